// The loader library and a small document per default class loader, read
// back through the node's getters.
#include "CCBTestSupport.h"

#include "CCBReader/CCBFile.h"
#include "CCBReader/CCClassLoaders.h"
#include "GUI/CCControlExtension/CCControlButton.h"
#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "GUI/CCScrollView/CCScrollView.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "sprite_nodes/CCSprite.h"

#include <fstream>
#include <sstream>

namespace engine::test {
namespace {

using namespace extension;

// Feeds small documents, most of one record, through the reader and compares the getters of the
// resulting node with the values written in. SetUp first writes the images and the sheet that the
// documents refer to. Most tests then call readOne, which builds the document, captures the log
// and casts the node; tests that need their own reader, the whole log or a nested child call read
// directly. A property is a number, a name and a value, and the number has to fit the kind of
// value, as 9 does for check, 12 for byteValue and 13 for color3.
class CCBClassLoadersRenderTest : public CCBReaderRenderTest {
protected:
    // The sizes come back in later expectations, so change them together: the "hero" frame of the
    // sheet reads back as 8 by 8 and a.png as 8 by 4. Because they differ, a test can tell from
    // the size alone which image a node received.
    void SetUp() override {
        CCBReaderRenderTest::SetUp();
        writePng("a.png", 8, 4);
        writePng("sheet.png", 8, 8);
        writeFile("sheet.plist", realisticSheet());
    }
    // The node a document of one record of the class reads to; fails the
    // test on a log line that names an unexpected property.
    template <typename T> T* readOne(const std::string& cls, std::vector<ccb::Prop> props) {
        CCNode* node = nullptr;
        // The lambda fills node by reference because captureStdout returns the printed text, not
        // the node. The properties are moved into the document, so props is spent after this line.
        std::string log = captureStdout([&] { node = read(docWith(cls, std::move(props))); });
        EXPECT_EQ(log.find("Unexpected property"), std::string::npos) << log;
        // A dynamic_cast of null gives null, so a failed read and a node of the wrong class both
        // end in the expectation below. It has to be an EXPECT, since a fatal ASSERT cannot be
        // used in a function that returns a value. The test therefore goes on after a failure, and
        // callers must check the pointer with their own ASSERT_NE before using it.
        auto* typed = dynamic_cast<T*>(node);
        EXPECT_NE(typed, nullptr) << cls;
        return typed;
    }
};

TEST_F(CCBClassLoadersRenderTest, TheSharedLibraryMapsTheDefaultNames) {
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary();
    for (const char* name :
         {"CCNode", "CCLayer", "CCLayerColor", "CCLayerGradient", "CCSprite", "CCLabelBMFont", "CCLabelTTF",
          "CCScale9Sprite", "CCBFile", "CCMenu", "CCMenuItemImage", "CCControlButton", "CCParticleSystemQuad"}) {
        EXPECT_NE(library->getCCNodeLoader(name), nullptr) << name;
    }
    // Names without a loader must give null rather than some general loader, and "ccnode" shows
    // that the lookup minds upper and lower case.
    for (const char* name : {"CCLabelAtlas", "CCMenuItem", "", "ccnode"}) {
        EXPECT_EQ(library->getCCNodeLoader(name), nullptr) << name;
    }
    // A name that is already taken keeps its first loader. The pointer fetched here is compared
    // with the one found after a second registration, and a document read afterwards must still
    // give a CCSprite.
    CCNodeLoader* sprite = library->getCCNodeLoader("CCSprite");
    auto* other = new CCNodeLoader();
    library->registerCCNodeLoader("CCSprite", other);
    other->release();
    EXPECT_EQ(library->getCCNodeLoader("CCSprite"), sprite);
    EXPECT_NE(dynamic_cast<CCSprite*>(read(docWith("CCSprite", {}))), nullptr);
}

TEST_F(CCBClassLoadersRenderTest, Layers) {
    CCNode* node = nullptr;
    std::string log = captureStdout([&] {
        node = read(docWith("CCLayer", {{9, "isTouchEnabled", ccb::check(true)},
                                        {9, "isAccelerometerEnabled", ccb::check(true)},
                                        {9, "isKeyboardEnabled", ccb::check(true)},
                                        {9, "isMouseEnabled", ccb::check(true)}}));
    });
    // Stricter than readOne, which looks for one phrase only: here nothing at all may be printed.
    // That is the check on the keyboard and mouse flags, which have no getter expectation below.
    EXPECT_EQ(log, "");
    auto* layer = dynamic_cast<CCLayer*>(node);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isTouchEnabled());
    EXPECT_TRUE(layer->isAccelerometerEnabled());
    // The loader belongs to the shared library, not to the node. Had it put a flag aside as a
    // custom property, the count would be above zero.
    EXPECT_EQ(
        CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary()->getCCNodeLoader("CCLayer")->getCustomProperties()->count(),
        0u);

    // The three channels differ, so testing one is enough to catch a changed order: g must be 20,
    // not 10 or 30. In blendFunc the source comes first and the destination second, hence dst is
    // 0.
    auto* colour = readOne<CCLayerColor>("CCLayerColor", {{13, "color", ccb::color3(10, 20, 30)},
                                                          {12, "opacity", ccb::byteValue(40)},
                                                          {16, "blendFunc", ccb::blendFunc(1, 0)}});
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->getColor().g, 20);
    EXPECT_EQ(colour->getOpacity(), 40);
    EXPECT_EQ(colour->getBlendFunc().dst, 0u);

    // The values 1 to 8 are all different, so mixing up start and end, or two channels, shows at
    // once. Blue of the start colour is 3 and red of the end colour is 4.
    auto* gradient = readOne<CCLayerGradient>("CCLayerGradient", {{13, "startColor", ccb::color3(1, 2, 3)},
                                                                  {13, "endColor", ccb::color3(4, 5, 6)},
                                                                  {12, "startOpacity", ccb::byteValue(7)},
                                                                  {12, "endOpacity", ccb::byteValue(8)},
                                                                  {2, "vector", ccb::point(0, 1)}});
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getStartColor().b, 3);
    EXPECT_EQ(gradient->getEndColor().r, 4);
    EXPECT_EQ(gradient->getStartOpacity(), 7);
    EXPECT_EQ(gradient->getEndOpacity(), 8);
    EXPECT_TRUE(gradient->getVector().equals(CCPoint(0, 1)));

    auto* menu = readOne<CCMenu>("CCMenu", {{9, "isTouchEnabled", ccb::check(false)}});
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isTouchEnabled());
}

TEST_F(CCBClassLoadersRenderTest, SpritesAndLabels) {
    auto* sprite = readOne<CCSprite>("CCSprite", {{10, "displayFrame", ccb::spriteFrame("sheet.plist", "hero")},
                                                  {13, "color", ccb::color3(9, 8, 7)},
                                                  {12, "opacity", ccb::byteValue(99)},
                                                  {15, "flip", ccb::flip(false, true)}});
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getTextureRect().equals(CCRect(0, 0, 8, 8)));
    EXPECT_EQ(sprite->getColor().r, 9);
    EXPECT_EQ(sprite->getOpacity(), 99);
    EXPECT_TRUE(sprite->isFlipY());
    // A missing frame keeps the previous (empty) one.
    CCNode* missing = nullptr;
    // Reading goes on past the missing frame and still returns a node. The captured output is
    // dropped, as only the state of the sprite matters here.
    captureStdout([&] {
        missing = read(docWith("CCSprite", {{10, "displayFrame", ccb::spriteFrame("sheet.plist", "nobody")}}));
    });
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(static_cast<CCSprite*>(missing)->getTextureRect().equals(CCRectZero));

    // The alignments are stored as plain integers and read back as enum values: 1 is centred
    // horizontally and 2 is bottom vertically. The font size is the first number of floatScale,
    // 14.
    auto* ttf = readOne<CCLabelTTF>("CCLabelTTF", {{19, "fontName", ccb::text("DejaVu Sans")},
                                                   {26, "fontSize", ccb::floatScale(14, 0)},
                                                   {18, "string", ccb::text("Hello")},
                                                   {1, "dimensions", ccb::size(100, 20)},
                                                   {20, "horizontalAlignment", ccb::integer(1)},
                                                   {20, "verticalAlignment", ccb::integer(2)},
                                                   {13, "color", ccb::color3(0, 255, 0)}});
    ASSERT_NE(ttf, nullptr);
    EXPECT_STREQ(ttf->getFontName(), "DejaVu Sans");
    EXPECT_EQ(ttf->getFontSize(), 14.0f);
    EXPECT_STREQ(ttf->getString(), "Hello");
    EXPECT_TRUE(ttf->getDimensions().equals(CCSize(100, 20)));
    EXPECT_EQ(ttf->getHorizontalAlignment(), kCCTextAlignmentCenter);
    EXPECT_EQ(ttf->getVerticalAlignment(), kCCVerticalTextAlignmentBottom);

    // Both font files are copied in binary mode, so that no newline translation can alter the
    // image. They go under fonts/ and not beside a.png, so the bare name in the document has to be
    // joined with the root path.
    for (const char* file : {"blocks.fnt", "blocks.png"}) {
        std::ifstream in(std::string(VELMO_SOURCE_ROOT) + "/tests/script/cc/res/" + file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        writeFile(std::string("fonts/") + file, bytes.str());
    }
    auto* reader = newReader();
    // The root path must be set before the read, which joins it to the file name: "fonts/" and
    // "blocks.fnt" give "fonts/blocks.fnt". readOne takes no reader, hence the direct call and the
    // separate cast.
    reader->setCCBRootPath("fonts/");
    CCNode* node = read(docWith("CCLabelBMFont", {{17, "fntFile", ccb::text("blocks.fnt")},
                                                  {18, "string", ccb::text("ab")},
                                                  {12, "opacity", ccb::byteValue(50)}}),
                        reader);
    auto* bmfont = dynamic_cast<CCLabelBMFont*>(node);
    ASSERT_NE(bmfont, nullptr);
    EXPECT_STREQ(bmfont->getFntFile(), "fonts/blocks.fnt");
    EXPECT_STREQ(bmfont->getString(), "ab");
    EXPECT_EQ(bmfont->getOpacity(), 50);
}

TEST_F(CCBClassLoadersRenderTest, NineSliceSprite) {
    // The key is spelled "preferedSize" with one r, unlike the getter; a corrected spelling here
    // would no longer be the name the loader is tested with. The blend function has no getter
    // check, so for it the test shows only that the property is expected.
    auto* sprite = readOne<CCScale9Sprite>("CCScale9Sprite", {{10, "spriteFrame", ccb::spriteFrame("", "a.png")},
                                                              {1, "contentSize", ccb::size(5, 5)},
                                                              {7, "insetLeft", ccb::floatOnly(2)},
                                                              {7, "insetTop", ccb::floatOnly(1)},
                                                              {1, "preferedSize", ccb::size(30, 20)},
                                                              {16, "blendFunc", ccb::blendFunc(1, 1)},
                                                              {13, "color", ccb::color3(3, 4, 5)},
                                                              {12, "opacity", ccb::byteValue(6)}});
    ASSERT_NE(sprite, nullptr);
    EXPECT_NE(sprite->getBatchNode(), nullptr);
    EXPECT_TRUE(sprite->getPreferredSize().equals(CCSize(30, 20)));
    // The preferred size decides the final content size: the record's 5 by 5 gives way to 30 by
    // 20.
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(30, 20)));
    EXPECT_EQ(sprite->getInsetLeft(), 2.0f);
    EXPECT_EQ(sprite->getInsetTop(), 1.0f);
    EXPECT_EQ(sprite->getColor().b, 5);
    EXPECT_EQ(sprite->getOpacity(), 6);
}

TEST_F(CCBClassLoadersRenderTest, MenuItemImage) {
    CCNode* node = nullptr;
    captureStdout([&] {
        // One document mixes good and missing parts. The frame "gone" is not found and leaves the
        // selected image null, without disturbing the normal and disabled ones, and a callback
        // named "onNobody" does not stop the node from being read.
        node = read(docWith("CCMenuItemImage", {{10, "normalSpriteFrame", ccb::spriteFrame("sheet.plist", "hero")},
                                                {10, "selectedSpriteFrame", ccb::spriteFrame("sheet.plist", "gone")},
                                                {10, "disabledSpriteFrame", ccb::spriteFrame("", "a.png")},
                                                {9, "isEnabled", ccb::check(false)},
                                                {21, "block", ccb::block("onNobody", 2)}}));
    });
    auto* item = dynamic_cast<CCMenuItemImage*>(node);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->getNormalImage(), nullptr);
    EXPECT_TRUE(item->getNormalImage()->getContentSize().equals(CCSize(8, 8)));
    EXPECT_EQ(item->getSelectedImage(), nullptr);
    ASSERT_NE(item->getDisabledImage(), nullptr);
    EXPECT_TRUE(item->getDisabledImage()->getContentSize().equals(CCSize(8, 4)));
    EXPECT_FALSE(item->isEnabled());
}

TEST_F(CCBClassLoadersRenderTest, ControlButton) {
    // The digit after the bar picks the control state: 1 reads back as normal, 2 as highlighted
    // and 3 as disabled. So "title|2" is fetched with CCControlStateHighlighted, and
    // "titleColor|3" with CCControlStateDisabled.
    auto* button = readOne<CCControlButton>("CCControlButton", {{24, "title|2", ccb::text("OK")},
                                                                {13, "titleColor|3", ccb::color3(166, 166, 166)},
                                                                {19, "titleTTF|1", ccb::text("DejaVu Sans")},
                                                                {26, "titleTTFSize|1", ccb::floatScale(18, 0)},
                                                                {9, "zoomOnTouchDown", ccb::check(false)},
                                                                {2, "labelAnchorPoint", ccb::point(0, 1)},
                                                                {1, "preferedSize", ccb::size(80, 30)},
                                                                {9, "enabled", ccb::check(false)}});
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->getTitleForState(CCControlStateHighlighted), nullptr);
    EXPECT_STREQ(button->getTitleForState(CCControlStateHighlighted)->getCString(), "OK");
    EXPECT_EQ(button->getTitleColorForState(CCControlStateDisabled).r, 166);
    EXPECT_STREQ(button->getTitleTTFForState(CCControlStateNormal), "DejaVu Sans");
    EXPECT_EQ(button->getTitleTTFSizeForState(CCControlStateNormal), 18.0f);
    EXPECT_FALSE(button->getZoomOnTouchDown());
    EXPECT_TRUE(button->getLabelAnchorPoint().equals(CCPoint(0, 1)));
    EXPECT_TRUE(button->getPreferredSize().equals(CCSize(80, 30)));
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(CCBClassLoadersRenderTest, ParticleSystem) {
    // The emitter mode is listed ahead of gravity and speed, which in cocos2d-x belong to gravity
    // mode, number 0. A floatVar holds a base and its variance in one property, so floatVar(2,
    // 0.5f) is read back as a life of 2 and a life variance of 0.5.
    auto* p = readOne<CCParticleSystemQuad>("CCParticleSystemQuad",
                                            {{20, "emitterMode", ccb::integer(0)},
                                             {2, "posVar", ccb::point(3, 4)},
                                             {2, "gravity", ccb::point(0, -10)},
                                             {7, "emissionRate", ccb::floatOnly(25)},
                                             {7, "duration", ccb::floatOnly(-1)},
                                             {6, "totalParticles", ccb::integer(40)},
                                             {8, "life", ccb::floatVar(2, 0.5f)},
                                             {8, "startSize", ccb::floatVar(6, 1)},
                                             {8, "speed", ccb::floatVar(3, 0.25f)},
                                             {14, "endColor", ccb::color4FVar(0, 0, 1, 1, 0, 0, 0.5f, 0)},
                                             {16, "blendFunc", ccb::blendFunc(0x302, 1)},
                                             {11, "texture", ccb::texture("a.png")}});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getEmitterMode(), 0);
    EXPECT_TRUE(p->getPosVar().equals(CCPoint(3, 4)));
    EXPECT_EQ(p->getEmissionRate(), 25.0f);
    EXPECT_EQ(p->getDuration(), -1.0f);
    EXPECT_EQ(p->getTotalParticles(), 40u);
    EXPECT_EQ(p->getLife(), 2.0f);
    EXPECT_EQ(p->getLifeVar(), 0.5f);
    EXPECT_EQ(p->getStartSize(), 6.0f);
    EXPECT_EQ(p->getStartSizeVar(), 1.0f);
    EXPECT_EQ(p->getSpeedVar(), 0.25f);
    EXPECT_TRUE(p->getGravity().equals(CCPoint(0, -10)));
    // color4FVar takes four base channels and then four variances. Blue is the third of each
    // group, so the base is 1 and the variance 0.5.
    EXPECT_EQ(p->getEndColor().b, 1.0f);
    EXPECT_EQ(p->getEndColorVar().b, 0.5f);
    EXPECT_EQ(p->getBlendFunc().src, 0x302u);
    EXPECT_NE(p->getTexture(), nullptr);
}

TEST_F(CCBClassLoadersRenderTest, ScrollViewTakesItsViewSizeAndAnEmbeddedContainer) {
    // The inner document has to be on disk before the outer one is read. The container property
    // says just "page", and the reader finds page.ccbi from it.
    writeDocument("page.ccbi", docWith("CCLayer", {{1, "contentSize", ccb::size(300, 500)}}));
    auto* scroll = readOne<CCScrollView>("CCScrollView", {{1, "contentSize", ccb::size(100, 80)},
                                                          {23, "container", ccb::text("page")},
                                                          {9, "clipsToBounds", ccb::check(false)},
                                                          {9, "bounces", ccb::check(false)},
                                                          {7, "scale", ccb::floatOnly(2)},
                                                          {20, "direction", ccb::integer(1)}});
    ASSERT_NE(scroll, nullptr);
    // Two sizes must stay apart. The content size in the record becomes the view size, 100 by 80,
    // and the scale of 2 does not change it, while the container keeps the 300 by 500 of its own
    // document.
    EXPECT_TRUE(scroll->getViewSize().equals(CCSize(100, 80)));
    ASSERT_NE(scroll->getContainer(), nullptr);
    EXPECT_NE(dynamic_cast<CCLayer*>(scroll->getContainer()), nullptr);
    EXPECT_TRUE(scroll->getContainer()->getContentSize().equals(CCSize(300, 500)));
    EXPECT_FALSE(scroll->isClippingToBounds());
    EXPECT_FALSE(scroll->isBounceable());
    EXPECT_EQ(scroll->getDirection(), kCCScrollViewDirectionVertical);
}

TEST_F(CCBClassLoadersRenderTest, EmbeddedFileTakesThePlaceholdersPlace) {
    ccb::Document inner = docWith("CCSprite", {{10, "displayFrame", ccb::spriteFrame("", "a.png")}});
    // Only inner.ccbi is written. The placeholder asks for "inner.png", so the read succeeds only
    // if the extension is swapped.
    writeDocument("inner.ccbi", inner);
    ccb::Document outer;
    ccb::Node placeholder;
    placeholder.cls = "CCBFile";
    placeholder.props = {
        {0, "position", ccb::position(5, 6)}, {5, "rotation", ccb::degrees(90)},
        {4, "scale", ccb::scaleLock(2, 3)},   {6, "tag", ccb::integer(12)},
        {9, "visible", ccb::check(false)},    {23, "ccbFile", ccb::text("inner.png")}}; // the extension is replaced
    outer.root.children = {placeholder};
    CCNode* rootNode = read(outer);
    ASSERT_NE(rootNode, nullptr);
    // The child at index 0 must be the inner document's root itself, a CCSprite, and not a CCBFile
    // node wrapped around it.
    auto* embedded = dynamic_cast<CCSprite*>(static_cast<CCNode*>(rootNode->getChildren()->objectAtIndex(0)));
    ASSERT_NE(embedded, nullptr);
    EXPECT_TRUE(embedded->getPosition().equals(CCPoint(5, 6)));
    EXPECT_EQ(embedded->getRotation(), 90.0f);
    EXPECT_EQ(embedded->getScaleX(), 2.0f);
    EXPECT_EQ(embedded->getScaleY(), 3.0f);
    EXPECT_EQ(embedded->getTag(), 12);
    // Position, rotation, scale and tag pass from the placeholder to the embedded root, but
    // visibility does not: the placeholder says false and the sprite stays visible.
    EXPECT_TRUE(embedded->isVisible());
    // The embedded root carries an animation manager as its user object, the same place from which
    // a document's manager is fetched for playing its sequences.
    EXPECT_NE(dynamic_cast<CCBAnimationManager*>(embedded->getUserObject()), nullptr);
}

} // namespace
} // namespace engine::test
