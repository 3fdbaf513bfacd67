// How a TMX layer culls its quads to what meets the view (CCTMXLayerCull):
// the frames of a scrolled map, of a waiting layer, of a turned and scaled
// layer, of a moved tile sprite, of isometric tall tiles, hexagonal maps, a
// camera, a perspective projection and a render texture are those of the
// unculled draw, pixel for pixel, in the plain order and front to back under
// the depth test, while far fewer quads are drawn; under a grid, and after
// tile sprites are reordered, every quad is drawn. The switch is each
// layer's own: one layer drawing all its quads leaves the next culled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CCCamera.h"
#include "TileMapTestSupport.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "effects/CCGrid.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/mat4.h"
#include "kazmath/vec3.h"
#include "misc_nodes/CCRenderTexture.h"
#include "sprite_nodes/CCSprite.h"
#include "support/data_support/ccCArray.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/DepthOrder.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXMapInfo.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tilemap_parallax_nodes/CCTMXTilesetInfo.h"

using namespace engine;
using namespace engine::test;

namespace {

// Pixels that are not the clear colour of the frames below.
size_t litPixels(const std::vector<uint8_t>& image) {
    size_t lit = 0;
    for (size_t i = 0; i < image.size(); i += 4) {
        lit += std::abs(image[i] - 26) > 2 || std::abs(image[i + 1] - 51) > 2 || std::abs(image[i + 2] - 76) > 2;
    }
    return lit;
}

// --- The cull ----------------------------------------------------------------------------

constexpr int kViewWidth = 96;
constexpr int kViewHeight = 72;

class TMXLayerCullRenderTest : public TileMapRenderTest {
protected:
    void TearDown() override {
        DepthOrder::setEnabled(true);
        glClearDepthf(1.0f);
        TileMapRenderTest::TearDown();
    }
    // One frame as the director draws it, into a target with a depth buffer,
    // culled or not; frontToBack lets opaque layers take the depth path.
    std::vector<uint8_t> frame(CCNode* root, bool cull, bool frontToBack) {
        OffscreenTarget target(kViewWidth, kViewHeight, true);
        EXPECT_TRUE(target.complete());
        setCulling(root, cull);
        DepthOrder::setEnabled(frontToBack);
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        pixelProjection(kViewWidth, kViewHeight);
        if (projection) {
            projection();
        }
        DepthOrder::beginFrame();
        root->visit();
        DepthOrder::endFrame();
        setCulling(root, true);
        return target.pixels();
    }
    // The culled and the unculled frame agree, both ways of drawing; the
    // layer's quads drawn by the culled frame come back.
    unsigned int same(CCNode* root, CCTMXLayer* layer, const std::string& name) {
        unsigned int drawn = 0;
        for (bool frontToBack : {true, false}) {
            std::vector<uint8_t> all = frame(root, false, frontToBack);
            EXPECT_EQ(layer->getQuadsDrawn(), layer->getTextureAtlas()->getTotalQuads());
            std::vector<uint8_t> culled = frame(root, true, frontToBack);
            drawn = layer->getQuadsDrawn();
            EXPECT_TRUE(imagesNear(culled, all, kViewWidth, kViewHeight, 0,
                                   name + (frontToBack ? "-front-to-back" : "-plain")));
            shown = litPixels(all);
        }
        return drawn;
    }
    CCTMXLayer* load(const std::string& document) {
        map = CCTMXTiledMap::createWithXML(document.c_str(), tileFixtures().c_str());
        EXPECT_NE(map, nullptr);
        return map ? static_cast<CCTMXLayer*>(map->layerNamed("l")) : nullptr;
    }
    // Tiles filling most of the view, so the frames compared are not empty.
    bool filled() const { return shown > kViewWidth * kViewHeight / 2; }

    CCTMXTiledMap* map = nullptr;
    std::function<void()> projection;
    size_t shown = 0; // the lit pixels of the last unculled frame
};

TEST_F(TMXLayerCullRenderTest, ScrollingALargeMapDrawsTheUnculledFrames) {
    const int width = 120, height = 90;
    CCTMXLayer* layer = load(drawMap("orthogonal", width, height, 8, 8, 8, 8, drawGids(21, width * height, 8, true)));
    ASSERT_NE(layer, nullptr);
    unsigned int total = layer->getTextureAtlas()->getTotalQuads();
    // Off the pixel grid too, and past both ends of the map.
    const CCPoint positions[] = {CCPoint(0, 0),       CCPoint(-3.5f, -2.25f), CCPoint(-417.3f, -301.6f),
                                 CCPoint(-900, -660), CCPoint(-955, -715),    CCPoint(60, 40),
                                 CCPoint(-1000, 10)};
    int filledFrames = 0;
    for (const CCPoint& at : positions) {
        map->setPosition(at);
        unsigned int drawn = same(map, layer, "tmx-cull-scroll");
        // A view of 12 x 9 tiles draws a few rows of the map, not all of it.
        EXPECT_LT(drawn, total / 10) << at.x << "," << at.y;
        filledFrames += filled() ? 1 : 0;
    }
    EXPECT_GE(filledFrames, 3);
}

TEST_F(TMXLayerCullRenderTest, EachLayerHasItsOwnSwitch) {
    const int width = 120, height = 90;
    const std::string document =
        drawMap("orthogonal", width, height, 8, 8, 8, 8, drawGids(21, width * height, 8, false));
    CCTMXLayer* culled = load(document);
    ASSERT_NE(culled, nullptr);
    CCTMXTiledMap* first = map;
    CCTMXLayer* whole = load(document);
    ASSERT_NE(whole, nullptr);
    CCNode* root = CCNode::create();
    root->addChild(first);
    root->addChild(map);
    whole->setCullingEnabled(false);
    EXPECT_TRUE(culled->isCullingEnabled());
    EXPECT_FALSE(whole->isCullingEnabled());

    OffscreenTarget target(kViewWidth, kViewHeight, true);
    ASSERT_TRUE(target.complete());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    pixelProjection(kViewWidth, kViewHeight);
    DepthOrder::beginFrame();
    root->visit();
    DepthOrder::endFrame();
    const unsigned int total = whole->getTextureAtlas()->getTotalQuads();
    EXPECT_EQ(whole->getQuadsDrawn(), total);
    EXPECT_LT(culled->getQuadsDrawn(), total / 10);
}

TEST_F(TMXLayerCullRenderTest, AWaitingLayerDrawsWhatOneWrittenAtOnceDraws) {
    const int width = 200, height = 150;
    const std::vector<unsigned int> gids = drawGids(31, width * height, 4, true);
    const std::string document = drawMap("orthogonal", width, height, 8, 8, 8, 16, gids);
    CCTMXLayer* waiting = load(document);
    CCTMXTiledMap* waitingMap = map;
    CCTMXLayer* written = load(document);
    CCTMXTiledMap* writtenMap = map;
    ASSERT_NE(waiting, nullptr);
    ASSERT_NE(written, nullptr);
    CCTextureAtlas* atlas = waiting->getTextureAtlas();
    ASSERT_TRUE(atlas->hasDeferredQuads());
    written->getTextureAtlas()->getQuads();
    // A tile sprite taken, tinted and moved while the quads wait: the first
    // tile of row 145 from column 5 on, in the first view.
    int column = 5;
    while (gids[145 * width + column] == 0) {
        ++column;
    }
    for (CCTMXLayer* layer : {waiting, written}) {
        CCSprite* sprite = layer->tileAt(CCPoint(static_cast<float>(column), 145));
        ASSERT_NE(sprite, nullptr);
        sprite->setOpacity(90);
        sprite->setPosition(sprite->getPosition() + CCPoint(3, 5));
    }
    const CCPoint positions[] = {CCPoint(0, 0), CCPoint(-13.5f, -40.25f), CCPoint(-720, -400), CCPoint(-1520, -1100)};
    for (const CCPoint& at : positions) {
        waitingMap->setPosition(at);
        writtenMap->setPosition(at);
        for (bool frontToBack : {true, false}) {
            std::vector<uint8_t> culled = frame(waitingMap, true, frontToBack);
            std::vector<uint8_t> all = frame(writtenMap, false, frontToBack);
            EXPECT_TRUE(imagesNear(culled, all, kViewWidth, kViewHeight, 0, "tmx-waiting"));
            EXPECT_GT(litPixels(all), static_cast<size_t>(kViewWidth * kViewHeight / 2));
        }
    }
    EXPECT_TRUE(atlas->hasDeferredQuads()) << "the frames needed a few rows of quads";
    for (unsigned int i = 0; i < atlas->getTotalQuads(); ++i) {
        ASSERT_EQ(
            std::memcmp(&atlas->getQuads()[i], &written->getTextureAtlas()->getQuads()[i], sizeof(ccV3F_C4B_T2F_Quad)),
            0)
            << "quad " << i;
    }
}

TEST_F(TMXLayerCullRenderTest, TurnedScaledAndMovedTilesStayDrawn) {
    const int width = 60, height = 50;
    CCTMXLayer* layer = load(drawMap("orthogonal", width, height, 8, 8, 8, 16, drawGids(5, width * height, 4, true)));
    ASSERT_NE(layer, nullptr);
    // The map turned and scaled inside a moved parent.
    CCNode* parent = CCNode::create();
    parent->setPosition(CCPoint(40, -30));
    parent->setScale(0.75f);
    parent->addChild(map);
    map->setRotation(-20);
    map->setScaleX(1.5f);
    map->setPosition(CCPoint(-60, -80));
    // A tile sprite whose cell is far outside the view, moved into its
    // middle, turned and scaled.
    CCSprite* sprite = layer->tileAt(CCPoint(55, 2));
    ASSERT_NE(sprite, nullptr);
    CCPoint cell = layer->convertToWorldSpace(layer->positionAt(CCPoint(55, 2)));
    EXPECT_TRUE(cell.x > kViewWidth + 16 || cell.y > kViewHeight + 16 || cell.x < -16 || cell.y < -16)
        << cell.x << "," << cell.y;
    sprite->setPosition(layer->convertToNodeSpace(CCPoint(kViewWidth / 2.0f, kViewHeight / 2.0f)));
    sprite->setScale(2.5f);
    sprite->setRotation(30);
    unsigned int drawn = same(parent, layer, "tmx-cull-turned");
    EXPECT_TRUE(filled());
    EXPECT_LT(drawn, layer->getTextureAtlas()->getTotalQuads() / 2);
    // The sprite's quad is in the view: without it the frame differs.
    sprite->setVisible(false);
    std::vector<uint8_t> hidden = frame(parent, true, false);
    sprite->setVisible(true);
    EXPECT_NE(hidden, frame(parent, true, false));
    // Turned by a camera, then seen in perspective.
    map->getCamera()->setEyeXYZ(0.3f, -0.2f, 1);
    same(parent, layer, "tmx-cull-camera");
    EXPECT_TRUE(filled());
    map->getCamera()->restore();
    projection = [] {
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmMat4 perspective, look;
        kmMat4PerspectiveProjection(&perspective, 60, static_cast<float>(kViewWidth) / kViewHeight, 1, 1000);
        kmGLMultMatrix(&perspective);
        kmVec3 eye = {kViewWidth / 2.0f, -40, 120}, centre = {kViewWidth / 2.0f, kViewHeight / 2.0f, 0}, up = {0, 1, 0};
        kmMat4LookAt(&look, &eye, &centre, &up);
        kmGLMultMatrix(&look);
        kmGLMatrixMode(KM_GL_MODELVIEW);
    };
    drawn = same(parent, layer, "tmx-cull-perspective");
    EXPECT_TRUE(filled());
    EXPECT_LT(drawn, layer->getTextureAtlas()->getTotalQuads());
    projection = nullptr;
}

TEST_F(TMXLayerCullRenderTest, IsometricTallTilesAndHexagonalMaps) {
    struct Case {
        const char* name;
        const char* orientation;
        int gridWidth, gridHeight, tileWidth, tileHeight;
        std::string properties;
        CCPoint position;
    };
    const Case cases[] = {
        {"isometric tall tiles", "isometric", 8, 4, 8, 16, "", CCPoint(-200, -60)},
        {"isometric tall tiles, automatic vertex Z", "isometric", 8, 4, 8, 16,
         "<property name=\"cc_vertexz\" value=\"automatic\"/><property name=\"cc_alpha_func\" value=\"0.5\"/>",
         CCPoint(-130, -95)},
        {"hexagonal", "hexagonal", 8, 8, 8, 8, "", CCPoint(-170, -230)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = 70, height = 70;
        CCTMXLayer* layer = load(drawMap(c.orientation, width, height, c.gridWidth, c.gridHeight, c.tileWidth,
                                         c.tileHeight, drawGids(9, width * height, 4, true), "", c.properties));
        ASSERT_NE(layer, nullptr);
        map->setPosition(c.position);
        unsigned int drawn = same(map, layer, std::string("tmx-cull-") + c.orientation);
        EXPECT_TRUE(filled());
        EXPECT_LT(drawn, layer->getTextureAtlas()->getTotalQuads() / 4);
    }
}

TEST_F(TMXLayerCullRenderTest, RenderTexturesTranslucentLayersAndReorderedSprites) {
    const int width = 80, height = 60;
    CCTMXLayer* layer = load(
        drawMap("orthogonal", width, height, 8, 8, 8, 8, drawGids(13, width * height, 8, false), "opacity=\"0.5\""));
    ASSERT_NE(layer, nullptr);
    map->setPosition(CCPoint(-300, -200));
    EXPECT_LT(same(map, layer, "tmx-cull-translucent"), layer->getTextureAtlas()->getTotalQuads() / 4);
    EXPECT_TRUE(filled());

    // Into a render texture of its own size and projection, drawn in the frame.
    CCRenderTexture* texture = CCRenderTexture::create(40, 30);
    ASSERT_NE(texture, nullptr);
    CCNode* root = CCNode::create();
    auto* holder = CCSprite::createWithTexture(texture->getSprite()->getTexture());
    holder->setAnchorPoint(CCPointZero);
    holder->setScale(2);
    root->addChild(holder);
    auto drawInto = [&](bool cull) {
        setCulling(map, cull);
        texture->beginWithClear(0, 0, 0, 1);
        map->visit();
        texture->end();
        setCulling(map, true);
        return frame(root, cull, false);
    };
    std::vector<uint8_t> all = drawInto(false);
    std::vector<uint8_t> culled = drawInto(true);
    EXPECT_TRUE(imagesNear(culled, all, kViewWidth, kViewHeight, 0, "tmx-cull-render-texture"));
    EXPECT_GT(litPixels(all), all.size() / 4 / 2);

    // A tile sprite put in another order moves quads away from their cells:
    // the layer draws everything from then on.
    CCSprite* sprite = layer->tileAt(CCPoint(40, 25));
    ASSERT_NE(sprite, nullptr);
    sprite->setZOrder(-5);
    same(map, layer, "tmx-cull-reordered");
    EXPECT_TRUE(filled());
    EXPECT_EQ(layer->getQuadsDrawn(), layer->getTextureAtlas()->getTotalQuads());
}

TEST_F(TMXLayerCullRenderTest, UnderAnActiveGridEverythingIsDrawn) {
    const int width = 80, height = 60;
    CCTMXLayer* layer = load(drawMap("orthogonal", width, height, 8, 8, 8, 8, drawGids(17, width * height, 8, false)));
    ASSERT_NE(layer, nullptr);
    map->setPosition(CCPoint(-300, -200));
    CCNode* parent = CCNode::create();
    parent->addChild(map);
    // Over a texture of the view's size: what the grid grabs the map into.
    std::vector<uint8_t> zeros(static_cast<size_t>(kViewWidth) * kViewHeight * 4, 0);
    auto* texture = new CCTexture2D();
    texture->initWithData(zeros.data(), kCCTexture2DPixelFormat_RGBA8888, kViewWidth, kViewHeight,
                          CCSize(kViewWidth, kViewHeight));
    texture->autorelease();
    CCGrid3D* grid = CCGrid3D::create(CCSize(4, 4), texture, false);
    ASSERT_NE(grid, nullptr);
    grid->setActive(true);
    parent->setGrid(grid);
    EXPECT_EQ(same(parent, layer, "tmx-cull-grid"), layer->getTextureAtlas()->getTotalQuads());
    parent->setGrid(nullptr);
    EXPECT_LT(same(parent, layer, "tmx-cull-no-grid"), layer->getTextureAtlas()->getTotalQuads() / 4);
}

} // namespace
