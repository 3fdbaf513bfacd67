// Opaque batches drawn front to back under the depth test: the same pixels
// as the plain order, for batched against own-drawn sprites, opaque against
// blended batches, scaled and turned sprites, several batches in one frame
// with a blended sprite between them, a 16-bit depth buffer under 70,000
// quads and a frame whose depth room runs out; no depth path into a render
// texture, over a game's own depth test or outside a begun frame; and the
// depth and blend state left as the next draw expects. The director's frame
// on the view (which has a depth buffer) takes the path.
#include <gtest/gtest.h>

#include <vector>

#include "SpriteTestSupport.h"
#include "base_nodes/CCNode.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform/linux/CCEGLView.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/CCTexture2D.h"
#include "textures/DepthOrder.h"

using namespace engine;
using namespace engine::test;

namespace {

constexpr int kSide = 64;

// Opaque texels of four colours, so that a quad drawn in the wrong order
// shows.
Pixel ftbTexel(int x, int y) {
    const Pixel colours[4] = {{250, 10, 10, 255}, {10, 250, 10, 255}, {10, 10, 250, 255}, {240, 240, 20, 255}};
    return colours[(y / 4) % 2 * 2 + (x / 4) % 2];
}

class FrontToBackRenderTest : public SpriteBundleRenderTest {
protected:
    void SetUp() override {
        SpriteBundleRenderTest::SetUp();
        writePng("opaque.png", 8, 8, ftbTexel);
        texture = CCTextureCache::sharedTextureCache()->addImage("opaque.png");
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(texture->isOpaque());
    }
    void TearDown() override {
        DepthOrder::setEnabled(true);
        glClearDepthf(1.0f);
        SpriteBundleRenderTest::TearDown();
    }

    // One frame as the director draws it, into a target with a depth buffer:
    // colour and depth cleared, the frame begun, the tree visited. Returns
    // the pixels; *drawn counts the batches that took the depth path.
    std::vector<uint8_t> frame(CCNode* rootNode, bool frontToBack, unsigned int* drawn = nullptr, int side = kSide) {
        OffscreenTarget target(side, side, true);
        EXPECT_TRUE(target.complete());
        DepthOrder::setEnabled(frontToBack);
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        pixelProjection(side, side);
        DepthOrder::beginFrame();
        rootNode->visit();
        DepthOrder::endFrame();
        if (drawn) {
            *drawn = DepthOrder::batchesDrawn();
        }
        return target.pixels();
    }

    // Overlapping sprites off the pixel grid, scaled and turned, under the
    // holder (a batch node or a plain node).
    void fill(CCNode* holder, int count, unsigned int seed, float scale = 1.0f) {
        scatterSprites(holder, texture, count, seed, -4.0f, kSide + 4.0f, scale);
    }
    CCSpriteBatchNode* batch(unsigned int capacity = 29) {
        return CCSpriteBatchNode::createWithTexture(texture, capacity);
    }

    CCTexture2D* texture = nullptr;
};

TEST_F(FrontToBackRenderTest, DepthPathGivesThePixelsOfThePlainAndTheOwnDrawnOrder) {
    // Batched with the path, batched without it, and each sprite drawing
    // itself with blending: one image.
    struct Scene {
        const char* name;
        bool batched;
        bool frontToBack;
        unsigned int batches;
    };
    const Scene scenes[] = {
        {"front to back", true, true, 1},
        {"plain order", true, false, 0},
        {"own-drawn sprites", false, true, 0},
    };
    std::vector<uint8_t> reference;
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        CCNode* rootNode = CCNode::create();
        CCNode* holder = scene.batched ? static_cast<CCNode*>(batch()) : CCNode::create();
        rootNode->addChild(holder);
        fill(holder, 40, 7);
        unsigned int drawn = 99;
        std::vector<uint8_t> pixels = frame(rootNode, scene.frontToBack, &drawn);
        EXPECT_EQ(drawn, scene.batches);
        if (reference.empty()) {
            reference = pixels;
        } else {
            EXPECT_TRUE(imagesNear(pixels, reference, kSide, kSide, 0, std::string("ftb-") + scene.name));
        }
    }
}

TEST_F(FrontToBackRenderTest, OnlyOpaqueBatchesTakeThePathAndBlendedOnesLookAsBefore) {
    for (GLubyte opacity : {GLubyte{255}, GLubyte{254}, GLubyte{128}}) {
        SCOPED_TRACE(static_cast<int>(opacity));
        std::vector<uint8_t> images[2];
        for (bool frontToBack : {true, false}) {
            CCNode* rootNode = CCNode::create();
            CCSpriteBatchNode* node = batch();
            rootNode->addChild(node);
            fill(node, 30, 11);
            CCSprite* last = static_cast<CCSprite*>(node->getChildren()->lastObject());
            last->setOpacity(opacity);
            unsigned int drawn = 99;
            images[frontToBack] = frame(rootNode, frontToBack, &drawn);
            EXPECT_EQ(drawn, frontToBack && opacity == 255 ? 1u : 0u);
        }
        EXPECT_TRUE(imagesNear(images[1], images[0], kSide, kSide, 0, "ftb-opacity"));
    }
}

TEST_F(FrontToBackRenderTest, SeveralBatchesWithABlendedSpriteBetweenKeepPaintersOrder) {
    // Batch A, a translucent own-drawn sprite over it, batch B over both,
    // and a colour layer last over a corner: each later draw stays in front.
    auto build = [this] {
        CCNode* rootNode = CCNode::create();
        CCSpriteBatchNode* a = batch();
        fill(a, 25, 21, 1.5f);
        rootNode->addChild(a, 0);
        CCSprite* veil = CCSprite::createWithTexture(texture);
        veil->setPosition(CCPoint(30.5f, 31.25f));
        veil->setScale(5);
        veil->setOpacity(120);
        rootNode->addChild(veil, 1);
        CCSpriteBatchNode* b = batch();
        fill(b, 25, 22);
        rootNode->addChild(b, 2);
        CCLayerColor* corner = CCLayerColor::create(ccc4(255, 255, 255, 255), 12, 12);
        rootNode->addChild(corner, 3);
        CCSpriteBatchNode* c = batch();
        fill(c, 10, 23, 0.8f);
        rootNode->addChild(c, 4);
        return rootNode;
    };
    unsigned int drawn = 0;
    std::vector<uint8_t> withPath = frame(build(), true, &drawn);
    EXPECT_EQ(drawn, 3u);
    std::vector<uint8_t> without = frame(build(), false);
    EXPECT_TRUE(imagesNear(withPath, without, kSide, kSide, 0, "ftb-several"));
}

TEST_F(FrontToBackRenderTest, SixteenBitDepthHoldsSeventyThousandQuadsInOneBatch) {
    // One depth for the whole batch: the count of quads does not matter.
    auto build = [this] {
        CCNode* rootNode = CCNode::create();
        CCSpriteBatchNode* node = batch(70000);
        fill(node, 70000, 31, 0.6f);
        rootNode->addChild(node);
        return rootNode;
    };
    GLint bits = 0;
    {
        OffscreenTarget probe(4, 4, true);
        glGetIntegerv(GL_DEPTH_BITS, &bits);
    }
    EXPECT_EQ(bits, 16);
    unsigned int drawn = 0;
    std::vector<uint8_t> withPath = frame(build(), true, &drawn);
    EXPECT_EQ(drawn, 1u);
    EXPECT_TRUE(imagesNear(withPath, frame(build(), false), kSide, kSide, 0, "ftb-70000"));
}

TEST_F(FrontToBackRenderTest, BatchesPastTheFramesDepthRoomDrawInThePlainOrder) {
    // A clear depth of 0.0005 leaves room for 15 depths at 16 bits; the
    // sixteenth and seventeenth batches fall back, and the frame still
    // shows painter's order.
    auto build = [this] {
        CCNode* rootNode = CCNode::create();
        for (int i = 0; i < 17; ++i) {
            CCSpriteBatchNode* node = batch();
            fill(node, 4, 40 + i, 2.0f);
            rootNode->addChild(node, i);
        }
        return rootNode;
    };
    glClearDepthf(0.0005f);
    unsigned int drawn = 0;
    std::vector<uint8_t> withPath = frame(build(), true, &drawn);
    EXPECT_EQ(drawn, 15u);
    glClearDepthf(1.0f);
    EXPECT_TRUE(imagesNear(withPath, frame(build(), false), kSide, kSide, 0, "ftb-room"));
}

TEST_F(FrontToBackRenderTest, NoPathIntoARenderTextureOverTheGamesDepthTestOrOutsideAFrame) {
    struct Case {
        const char* name;
        int setup; // 0 render texture, 1 the game's depth test, 2 depth writes off, 3 no frame
    };
    const Case cases[] = {{"render texture", 0}, {"game's depth test", 1}, {"depth writes off", 2}, {"no frame", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> images[2];
        for (bool frontToBack : {true, false}) {
            CCSpriteBatchNode* node = batch();
            fill(node, 20, 51);
            OffscreenTarget target(kSide, kSide, true);
            DepthOrder::setEnabled(frontToBack);
            glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            pixelProjection(kSide, kSide);
            if (c.setup != 3) {
                DepthOrder::beginFrame();
            }
            if (c.setup == 0) {
                CCRenderTexture* snapshot =
                    CCRenderTexture::create(kSide, kSide, kCCTexture2DPixelFormat_RGBA8888, GL_DEPTH24_STENCIL8_OES);
                ASSERT_NE(snapshot, nullptr);
                snapshot->beginWithClear(0.1f, 0.2f, 0.3f, 1.0f, 1.0f);
                node->visit();
                snapshot->end();
                snapshot->setPosition(CCPoint(kSide / 2.0f, kSide / 2.0f));
                snapshot->visit();
            } else {
                if (c.setup == 1) {
                    glEnable(GL_DEPTH_TEST);
                    glDepthFunc(GL_LEQUAL);
                } else if (c.setup == 2) {
                    glDepthMask(GL_FALSE);
                }
                node->visit();
                EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), c.setup == 1);
                glDisable(GL_DEPTH_TEST);
                glDepthMask(GL_TRUE);
            }
            EXPECT_EQ(DepthOrder::batchesDrawn(), 0u);
            DepthOrder::endFrame();
            images[frontToBack] = target.pixels();
        }
        EXPECT_TRUE(imagesNear(images[1], images[0], kSide, kSide, 0, "ftb-no-path"));
    }
}

TEST_F(FrontToBackRenderTest, DepthAndBlendStateComeBackForTheNextDraw) {
    CCSpriteBatchNode* node = batch();
    fill(node, 10, 61);
    OffscreenTarget target(kSide, kSide, true);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    pixelProjection(kSide, kSide);
    glDepthFunc(GL_GEQUAL);
    glDepthRangef(0.25f, 0.75f);
    DepthOrder::beginFrame();
    node->visit();
    EXPECT_EQ(DepthOrder::batchesDrawn(), 1u);
    DepthOrder::endFrame();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_GEQUAL);
    GLfloat range[2] = {0, 0};
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_FLOAT_EQ(range[0], 0.25f);
    EXPECT_FLOAT_EQ(range[1], 0.75f);
    GLint src = 0;
    GLint dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, static_cast<GLint>(node->getBlendFunc().src));
    EXPECT_EQ(dst, static_cast<GLint>(node->getBlendFunc().dst));
    glDepthFunc(GL_LESS);
    glDepthRangef(0.0f, 1.0f);
}

TEST_F(FrontToBackRenderTest, TheDirectorsFrameOnTheViewTakesThePath) {
    GLint bits = 0;
    ccGLBindFramebuffer(0);
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    ASSERT_GT(bits, 0) << "the view has no depth buffer";
    CCScene* scene = CCScene::create();
    CCSpriteBatchNode* node = batch();
    fill(node, 20, 71);
    scene->addChild(node);
    CCDirector* shared = CCDirector::sharedDirector();
    captureStdout([&] { shared->setOpenGLView(view); });
    shared->runWithScene(scene);
    shared->drawScene(); // the first frame only hands the scene over
    shared->drawScene();
    EXPECT_EQ(DepthOrder::batchesDrawn(), 1u);
    // Outside the frame nothing takes it.
    DepthOrder::beginBatch();
    EXPECT_EQ(DepthOrder::batchesDrawn(), 1u);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

} // namespace
