// The button and the image view: the fit of each state to the widget's
// size, the press feedback with and without a pressed image, the nine-slice
// switch and its ignore-size memory, the title's colour and place, cloning,
// flips, inert empty names, the factory names, and widgets made without
// their init.
#include "WidgetTestSupport.h"

#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "Studio/GUI/Button.h"
#include "Studio/GUI/ImageView.h"
#include "actions/CCActionManager.h"
#include "label_nodes/CCLabelTTF.h"

namespace engine::test {
namespace {

using namespace engine::ui;
using engine::extension::CCScale9Sprite;

// The three images shrink by half from one to the next, 100 x 40, 50 x 20 and 25 x 10, so one
// widget size gives each state a scale of its own and a mixed-up renderer shows.
class ButtonImageViewTest : public WidgetTouchTest {
protected:
    void SetUp() override {
        WidgetTouchTest::SetUp();
        writePng("normal.png", 100, 40);
        writePng("pressed.png", 50, 20);
        writePng("disabled.png", 25, 10);
    }
    // Runs the running actions of every node for dt seconds (the first step
    // of an action only starts its clock).
    void advance(float dt) {
        director->getActionManager()->update(dt);
        director->getActionManager()->update(dt);
    }
    static CCPoint scaleOf(CCNode* node) { return CCPoint(node->getScaleX(), node->getScaleY()); }
};

// A macro, not a function, so that a failure is reported at the calling line. It evaluates p
// twice, so p must be free of side effects, and the do-while makes it one statement.
#define EXPECT_PT(p, ex, ey)                                                                                           \
    do {                                                                                                               \
        EXPECT_FLOAT_EQ((p).x, ex);                                                                                    \
        EXPECT_FLOAT_EQ((p).y, ey);                                                                                    \
    } while (0)

TEST_F(ButtonImageViewTest, EachButtonStateFitsTheWidgetSizeOrGivesItsOwn) {
    Button* button = Button::create();
    button->loadTextures("normal.png", "pressed.png", "disabled.png");
    // Ignore-size on: the widget takes the normal image's size, no scaling.
    EXPECT_EQ(button->getSize().width, 100);
    EXPECT_EQ(button->getSize().height, 40);
    EXPECT_PT(scaleOf(button->getNormalRenderer()), 1, 1);
    EXPECT_PT(button->getNormalScales(), 1, 1);
    EXPECT_TRUE(button->isNormalTextureLoaded() && button->isPressedTextureLoaded());

    // A scale is the widget's size over the image's: 200 x 40 gives 200 / 100 = 2 and 40 / 40 = 1
    // for the normal image, and 200 / 25 = 8 and 40 / 10 = 4 for the disabled one. The axes are
    // scaled apart, so an image may be stretched.
    struct Case {
        float width, height;
        float normalX, normalY, pressedX, pressedY, disabledX, disabledY;
    } cases[] = {
        {200, 40, 2, 1, 4, 2, 8, 4},
        {50, 80, 0.5f, 2, 1, 4, 2, 8},
    };
    // While ignore-size is on the widget keeps the image's size, so it must be off before setSize
    // can drive the scales.
    button->ignoreContentAdaptWithSize(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        button->setSize(CCSize(c.width, c.height));
        EXPECT_PT(scaleOf(button->getNormalRenderer()), c.normalX, c.normalY);
        EXPECT_PT(button->getNormalScales(), c.normalX, c.normalY);
        EXPECT_PT(scaleOf(button->getPressedRenderer()), c.pressedX, c.pressedY);
        EXPECT_PT(button->getPressedScales(), c.pressedX, c.pressedY);
        EXPECT_PT(scaleOf(button->getDisabledRenderer()), c.disabledX, c.disabledY);
    }
    // Back to ignore-size: scale 1 and the image's size again.
    button->ignoreContentAdaptWithSize(true);
    EXPECT_PT(scaleOf(button->getNormalRenderer()), 1, 1);
    EXPECT_PT(button->getPressedScales(), 1, 1);
    EXPECT_EQ(button->getSize().width, 100);
}

TEST_F(ButtonImageViewTest, AnImageThatCannotBeReadKeepsScaleOneAndEmptyNamesChangeNothing) {
    Button* button = Button::create();
    button->ignoreContentAdaptWithSize(false);
    button->setSize(CCSize(60, 60));
    // A missing file and a kind that loads nothing: the renderer has no
    // size, so it stays at scale 1 instead of an infinite one.
    const std::pair<const char*, int> loads[] = {{"missing.png", 0}, {"normal.png", 7}};
    for (const auto& [name, kind] : loads) {
        SCOPED_TRACE(name);
        button->loadTextureNormal(name, static_cast<TextureResType>(kind));
        EXPECT_EQ(button->getNormalFileName(), name);
        EXPECT_EQ(button->getNormalTextureType(), kind);
        EXPECT_PT(scaleOf(button->getNormalRenderer()), 1, 1);
        // The name and kind are recorded even when nothing is loaded, so this flag says that a
        // name was given, not that an image was read.
        EXPECT_TRUE(button->isNormalTextureLoaded());
    }
    Button* fresh = Button::create();
    // The first call uses the plist kind so that its trace can be told apart: had the empty or
    // null name got through, the kind would have turned to local.
    fresh->loadTextureNormal("normal.png", UI_TEX_TYPE_PLIST);
    fresh->loadTextureNormal("", UI_TEX_TYPE_LOCAL);
    fresh->loadTextureNormal(nullptr, UI_TEX_TYPE_LOCAL);
    EXPECT_EQ(fresh->getNormalFileName(), "normal.png");
    EXPECT_EQ(fresh->getNormalTextureType(), UI_TEX_TYPE_PLIST);
    Button* untouched = Button::create();
    untouched->loadTextures("", nullptr, "");
    EXPECT_FALSE(untouched->isNormalTextureLoaded() || untouched->isPressedTextureLoaded());
    EXPECT_EQ(untouched->getNormalFileName(), "");
}

// The zoom adds 0.1 to the scale. With a pressed image of 50 x 20 in a 100 x 40 widget the pressed
// scale is 2, so the zoom ends at 2.1; without one the normal image goes from 1 to 1.1 at once,
// whether or not the action is enabled.
TEST_F(ButtonImageViewTest, ThePressFeedbackFollowsItsTable) {
    struct Case {
        bool pressedImage;
        bool action;
        // While pressed: the images shown and the normal renderer's scale at
        // once; the pressed renderer's scale after the zoom (0 when none).
        bool normalShown, pressedShown;
        float normalScaleAtOnce, pressedZoomTo;
    } cases[] = {
        {true, true, false, true, 2.1f, 2.1f},
        {true, false, false, true, 2.0f, 0},
        {false, true, true, true, 1.1f, 0},
        {false, false, true, true, 1.1f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pressedImage << c.action);
        Button* button = Button::create();
        button->loadTextureNormal("normal.png");
        if (c.pressedImage) {
            button->loadTexturePressed("pressed.png");
            // The size set next equals the normal image's, which keeps the normal scale at 1 while
            // the half-size pressed image needs 2.
            button->ignoreContentAdaptWithSize(false);
            button->setSize(CCSize(100, 40)); // pressed scales (2, 2)
        }
        button->setPressedActionEnabled(c.action);
        // The action manager holds a node's actions paused until the node is running, so the
        // button goes on stage before its style changes.
        run(button);
        button->setBrightStyle(BRIGHT_HIGHLIGHT);
        EXPECT_EQ(button->getNormalRenderer()->isVisible(), c.normalShown);
        EXPECT_EQ(button->getPressedRenderer()->isVisible(), c.pressedShown);
        EXPECT_FALSE(button->getDisabledRenderer()->isVisible());
        if (c.pressedImage && !c.action) {
            // No zoom: nothing is rescaled.
            EXPECT_PT(scaleOf(button->getNormalRenderer()), 1, 1);
        } else {
            // With the pressed image and the action both present, the hidden normal image is set
            // to 2.1 too, the zoom's end scale, and must come back to 1 when the normal style
            // returns.
            EXPECT_PT(scaleOf(button->getNormalRenderer()), c.normalScaleAtOnce, c.normalScaleAtOnce);
        }
        // The pressed renderer answers here even in the rows without a pressed image, where the
        // normal one is what is seen.
        EXPECT_EQ(button->getVirtualRenderer(), button->getPressedRenderer());
        if (c.pressedZoomTo > 0) {
            EXPECT_EQ(button->getPressedRenderer()->numberOfRunningActions(), 1u);
            // Longer than the zoom lasts, so the scale read next is its end value.
            advance(0.06f);
            EXPECT_PT(scaleOf(button->getPressedRenderer()), c.pressedZoomTo, c.pressedZoomTo);
        } else {
            EXPECT_EQ(button->getPressedRenderer()->numberOfRunningActions(), 0u);
        }
        // Back to normal: the normal image at its scales, zooming when the
        // pressed image and the action are there.
        button->setBrightStyle(BRIGHT_NORMAL);
        EXPECT_TRUE(button->getNormalRenderer()->isVisible());
        EXPECT_FALSE(button->getPressedRenderer()->isVisible());
        advance(0.06f);
        EXPECT_PT(scaleOf(button->getNormalRenderer()), 1, 1);
        // Disabled: only the disabled image, scales reset at once.
        button->setBright(false);
        EXPECT_TRUE(button->getDisabledRenderer()->isVisible());
        EXPECT_FALSE(button->getNormalRenderer()->isVisible() || button->getPressedRenderer()->isVisible());
        EXPECT_EQ(button->getVirtualRenderer(), button->getDisabledRenderer());
        button->removeFromParent();
    }
}

TEST_F(ButtonImageViewTest, ATouchPressesTheButtonAndReachesItsListener) {
    Button* button = Button::create();
    button->setName("b");
    button->loadTextures("normal.png", "pressed.png", "");
    button->setPosition(CCPoint(100, 100));
    log->listenTo(button);
    group->addWidget(button);
    run(group);
    // The button spans x 50 to 150 and y 80 to 120, so (120, 110) is inside it and (100, 125) lies
    // 5 above its top edge.
    touch(0, 120, 110);
    EXPECT_TRUE(button->getPressedRenderer()->isVisible());
    EXPECT_FALSE(button->getNormalRenderer()->isVisible());
    touch(2, 120, 110);
    EXPECT_TRUE(button->getNormalRenderer()->isVisible());
    // Outside the 100 x 40 image, centred at (100, 100).
    touch(0, 100, 125);
    touch(2, 100, 125);
    // One pair for two touches: the second, which began outside, did not reach the listener.
    EXPECT_EQ(log->text(), "b:0 b:2");
}

TEST_F(ButtonImageViewTest, TheNineSliceSwitchRemembersIgnoreSizeAndReplacesTheRenderers) {
    Button* button = Button::create();
    button->loadTextures("normal.png", "pressed.png", "disabled.png");
    button->setCapInsets(CCRect(2, 2, 4, 4));
    // The widget stays at the image's size for now, as ignore-size is on by default. Once
    // nine-slice turns that off below, 150 x 60 takes over and becomes the content size.
    button->setSize(CCSize(150, 60)); // the custom size, kept while ignoring
    CCNode* plain = button->getNormalRenderer();
    button->setScale9Enabled(false);
    EXPECT_EQ(button->getNormalRenderer(), plain) << "the current value replaces nothing";
    button->setScale9Enabled(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    auto* normal = dynamic_cast<CCScale9Sprite*>(button->getNormalRenderer());
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->getContentSize().width, 150);
    EXPECT_EQ(normal->getContentSize().height, 60);
    // The insets were set while the renderers were still plain sprites, so the button has to store
    // them and hand them to the nine-slice sprite made by the switch.
    EXPECT_EQ(normal->getCapInsets().size.width, 4);
    EXPECT_NE(dynamic_cast<CCScale9Sprite*>(button->getDisabledRenderer()), nullptr);
    EXPECT_EQ(button->getNormalFileName(), "normal.png");
    EXPECT_EQ(button->getChildrenCount(), 0u) << "renderers are no widget children";
    // Nine-slice refuses ignore-size; turning it off restores it.
    button->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    button->setScale9Enabled(false);
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
    EXPECT_NE(dynamic_cast<CCSprite*>(button->getNormalRenderer()), nullptr);
    // The image's own width again and not the custom 150, since ignore-size is back.
    EXPECT_EQ(button->getSize().width, 100);
    EXPECT_TRUE(button->getNormalRenderer()->isVisible()) << "the normal look shown again";
}

TEST_F(ButtonImageViewTest, TheTitleKeepsItsColourInAClonesAndStaysAtTheCentre) {
    Button* button = Button::create();
    button->setTitleText("go");
    button->setTitleFontSize(20);
    button->setTitleColor(ccColor3B{255, 0, 0});
    button->loadTextureNormal("normal.png");
    button->setPressedActionEnabled(true);
    // The title is at the centre of the 100 x 40 button anchored at the middle.
    EXPECT_PT(button->getTitleRenderer()->getPosition(), 0, 0);
    button->setAnchorPoint(CCPoint(0, 0));
    // The place is the size times 0.5 minus the anchor: with the anchor at (0, 0) that is 100 x
    // 0.5 = 50 and 40 x 0.5 = 20, and with the middle anchor it is (0, 0).
    EXPECT_PT(button->getTitleRenderer()->getPosition(), 50, 20);
    button->ignoreContentAdaptWithSize(false);
    button->setSize(CCSize(300, 300));
    // A size change alone does not move it.
    EXPECT_PT(button->getTitleRenderer()->getPosition(), 50, 20);
    EXPECT_EQ(button->getTitleColor().r, 255);
    EXPECT_EQ(button->getTitleColor().g, 0);
    // The title colour works as a tint handed down to the label: the white label's green of 255
    // under a tint of 0 shows as 0, while its own colour is left alone.
    EXPECT_EQ(button->getTitleRenderer()->getDisplayedColor().g, 0);
    EXPECT_EQ(button->getTitleRenderer()->getColor().g, 255) << "the label's own colour stays white";

    auto* copy = dynamic_cast<Button*>(button->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getTitleText(), "go");
    EXPECT_EQ(copy->getTitleFontSize(), 20);
    EXPECT_EQ(copy->getTitleColor().g, 0);
    EXPECT_EQ(copy->getTitleRenderer()->getDisplayedColor().g, 0);
    EXPECT_EQ(copy->getNormalFileName(), "normal.png");
    EXPECT_TRUE(copy->isNormalTextureLoaded());
    EXPECT_EQ(copy->getSize().width, 300);
    // The clone must carry over the size and the ignore-size setting along with the image: only
    // then does the normal image get 300 / 100 = 3 and 300 / 40 = 7.5.
    EXPECT_PT(copy->getNormalScales(), 3, 7.5f);
}

TEST_F(ButtonImageViewTest, AnImageViewFitsFlipsAndSwitchesToNineSlice) {
    ImageView* image = ImageView::create();
    // An image view takes no touches unless told to, unlike the button, which the factory test
    // finds enabled when made.
    EXPECT_FALSE(image->isTouchEnabled());
    image->loadTexture("normal.png");
    EXPECT_EQ(image->getSize().width, 100);
    image->ignoreContentAdaptWithSize(false);
    image->setSize(CCSize(50, 80));
    EXPECT_PT(scaleOf(image->getVirtualRenderer()), 0.5f, 2);
    // A texture rect since the load counts in the fit, once the size changes.
    image->setTextureRect(CCRect(0, 0, 25, 40));
    EXPECT_PT(scaleOf(image->getVirtualRenderer()), 0.5f, 2);
    // The same size as before still runs the fit again, now against the 25 x 40 rect: 50 / 25 = 2
    // and 80 / 40 = 2.
    image->setSize(CCSize(50, 80));
    EXPECT_PT(scaleOf(image->getVirtualRenderer()), 2, 2);
    image->setFlipX(true);
    EXPECT_TRUE(static_cast<CCSprite*>(image->getVirtualRenderer())->isFlipX());

    image->setCapInsets(CCRect(1, 1, 2, 2));
    image->setScale9Enabled(true);
    auto* scale9 = dynamic_cast<CCScale9Sprite*>(image->getVirtualRenderer());
    ASSERT_NE(scale9, nullptr);
    EXPECT_EQ(scale9->getContentSize().height, 80);
    EXPECT_EQ(scale9->getCapInsets().size.width, 2);
    image->setFlipX(true);
    // A nine-slice sprite is mirrored through its scale, so the flip is read as -1 here, where the
    // plain sprite has a flag.
    EXPECT_EQ(scale9->getScaleX(), -1);
    image->setFlipX(false);
    EXPECT_EQ(scale9->getScaleX(), 1);
    CCSize before = scale9->getContentSize();
    image->setTextureRect(CCRect(0, 0, 3, 3));
    EXPECT_EQ(scale9->getContentSize().width, before.width) << "ignored in nine-slice mode";

    // The clone is made in nine-slice mode, so it has to take over the switch and the insets as
    // well as the file name.
    auto* copy = dynamic_cast<ImageView*>(image->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getFileName(), "normal.png");
    EXPECT_EQ(copy->getCapInsets().size.width, 2);
    EXPECT_STREQ(copy->getDescription(), "ImageView");
}

TEST_F(ButtonImageViewTest, TheFactoryMakesThemByNameAndTheOlderButtonName) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    const std::pair<const char*, const char*> cases[] = {
        {"Button", "Button"}, {"TextButton", "Button"}, {"ImageView", "ImageView"}};
    for (const auto& [name, description] : cases) {
        Widget* widget = factory->createGUI(name);
        ASSERT_NE(widget, nullptr) << name;
        // A widget made as "TextButton" describes itself as "Button", so the name it was asked for
        // by cannot be read back from it.
        EXPECT_STREQ(widget->getDescription(), description);
    }
    EXPECT_NE(dynamic_cast<Button*>(factory->createGUI("TextButton")), nullptr);
    EXPECT_TRUE(factory->createGUI("Button")->isTouchEnabled());
}

TEST_F(ButtonImageViewTest, WidgetsMadeWithoutTheirInitAnswerAndDieCleanly) {
    // Plain new leaves out both the init and the autorelease that create would do. The setters
    // then meet a widget whose init has not run, and its single reference is ended by the release
    // below.
    auto* button = new Button();
    button->loadTextures("normal.png", "pressed.png", "disabled.png");
    button->setTitleText("t");
    // Swaps the renderers of a widget that had no init; the flip and the colour set after it then
    // have to work on the new ones.
    button->setScale9Enabled(true);
    button->setFlipX(true);
    button->setColor(ccColor3B{1, 2, 3});
    EXPECT_STREQ(button->getTitleText(), "t");
    EXPECT_NE(button->getNormalRenderer(), nullptr);
    button->release();
    auto* image = new ImageView();
    image->loadTexture("normal.png");
    image->setScale9Enabled(true);
    EXPECT_NE(image->getVirtualRenderer(), nullptr);
    image->release();
}

} // namespace
} // namespace engine::test
