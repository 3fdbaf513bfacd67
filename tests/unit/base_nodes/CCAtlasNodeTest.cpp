// The atlas node: blend function and premultiplied colour from the texture,
// tile counts, the failed initialisation, and opacity cascading from a parent
// into what a child atlas draws.
#include <gtest/gtest.h>

#include "base_nodes/CCAtlasNode.h"
#include "label_nodes/CCLabelAtlas.h"
#include "shaders/ccGLStateCache.h"
#include "support/Checks.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "unit/textures/TextureTestSupport.h"

using namespace engine;
using namespace engine::test;

namespace {

// A texture that claims premultiplied alpha, as text and decoded PNGs do.
class PremultipliedTexture : public CCTexture2D {
public:
    void markPremultiplied() { setPremultipliedAlpha(true); }
};

class AtlasNodeRenderTest : public DirectorRenderTest {
protected:
    CCTexture2D* makeTexture(int w, int h, bool premultiplied, Pixel p = {255, 255, 255, 255}) {
        CCImage* image = solidImage(w, h, p);
        EXPECT_NE(image, nullptr);
        auto* texture = new PremultipliedTexture();
        EXPECT_TRUE(texture->initWithImage(image));
        if (premultiplied) {
            texture->markPremultiplied();
        }
        image->release();
        texture->autorelease();
        return texture;
    }
};

TEST_F(AtlasNodeRenderTest, PremultipliedTexturesScaleTheColourByOpacity) {
    auto* node = new CCAtlasNode();
    ASSERT_TRUE(node->initWithTexture(makeTexture(4, 4, true), 2, 2, 3));
    node->autorelease();
    EXPECT_TRUE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getBlendFunc().src, static_cast<uint32_t>(GL_ONE));
    EXPECT_EQ(node->getBlendFunc().dst, static_cast<uint32_t>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(node->getQuadsToDraw(), 3u);
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 3u);

    node->setOpacity(128);
    node->setColor({255, 255, 255});
    EXPECT_EQ(node->getDisplayedColor().r, 128);
    EXPECT_EQ(node->getDisplayedColor().g, 128);
    EXPECT_EQ(node->getColor().r, 255) << "the colour as set";
    node->setOpacity(255);
    EXPECT_EQ(node->getDisplayedColor().r, 255) << "the colour follows the new opacity";

    node->setOpacityModifyRGB(false);
    node->setOpacity(128);
    node->setColor({200, 100, 0});
    EXPECT_EQ(node->getDisplayedColor().r, 200);
}

TEST_F(AtlasNodeRenderTest, PlainTexturesBlendBySourceAlpha) {
    auto* node = new CCAtlasNode();
    ASSERT_TRUE(node->initWithTexture(makeTexture(256, 64, false), 24, 32, 1));
    node->autorelease();
    EXPECT_FALSE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getBlendFunc().src, static_cast<uint32_t>(GL_SRC_ALPHA));
    EXPECT_EQ(node->getBlendFunc().dst, static_cast<uint32_t>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(node->getItemsPerRow(), 10u);
    EXPECT_EQ(node->getItemsPerColumn(), 2u);

    // Giving it a premultiplied texture switches the colour rule over.
    node->setTexture(makeTexture(4, 4, true));
    EXPECT_TRUE(node->isOpacityModifyRGB());
}

TEST_F(AtlasNodeRenderTest, UnloadableTileFilesFail) {
    std::string log = captureStdout([&] { EXPECT_EQ(CCAtlasNode::create("no-such-tiles.png", 8, 8, 4), nullptr); });
    EXPECT_NE(log.find("engine: Could not initialize CCAtlasNode. Invalid Texture."), std::string::npos) << log;
    ScriptCallScope fromScript;
    auto* node = new CCAtlasNode();
    EXPECT_THROW(node->initWithTileFile(nullptr, 8, 8, 4), ScriptError);
    delete node;
}

TEST_F(AtlasNodeRenderTest, OpacityCascadesIntoWhatChildrenDraw) {
    OffscreenTarget target(8, 4);
    ASSERT_TRUE(target.complete());
    glClearColor(0, 0, 0, 1);
    pixelProjection(8, 4);

    CCNodeRGBA* parent = CCNodeRGBA::create();
    // Two one-cell labels of a white 4x4 map: each draws a white 4x4 quad.
    CCLabelAtlas* cascading = CCLabelAtlas::create("A", "", 4, 4, 'A');
    EXPECT_EQ(cascading, nullptr) << "an empty map file name fails";
    CCTexture2D* white = makeTexture(4, 4, false);
    auto* left = new CCLabelAtlas();
    auto* right = new CCLabelAtlas();
    ASSERT_TRUE(left->initWithString("A", white, 4, 4, 'A'));
    ASSERT_TRUE(right->initWithString("A", white, 4, 4, 'A'));
    right->setPosition(CCPoint(4, 0));
    parent->addChild(left);
    parent->addChild(right);
    left->release();
    right->release();
    left->setCascadeOpacityEnabled(true);

    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    EXPECT_EQ(left->getDisplayedOpacity(), 128);
    EXPECT_EQ(right->getDisplayedOpacity(), 128);
    right->setOpacity(255); // its own flag is off: it does not pull the parent's
    EXPECT_EQ(right->getDisplayedOpacity(), 255);

    glClear(GL_COLOR_BUFFER_BIT);
    parent->visit();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // White at alpha 128 over opaque black, blended by source alpha (the
    // target's alpha blends the same way: 0.5 x 0.5 + 1 x 0.5).
    EXPECT_TRUE(pixelNear(target.pixel(1, 1), {128, 128, 128, 191}, 1));
    EXPECT_TRUE(pixelNear(target.pixel(6, 2), {255, 255, 255, 255}, 0));
}

} // namespace
