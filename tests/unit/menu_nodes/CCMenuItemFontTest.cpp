// The font menu item: the process-wide defaults, the per-item font and the
// label it rebuilds, and taps through a running menu reaching its callback.
#include <gtest/gtest.h>

#include "cocoa/CCSet.h"
#include "label_nodes/CCLabelTTF.h"
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/CCEGLView.h"
#include "support/Checks.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "unit/textures/TextureTestSupport.h"

using namespace engine;
using namespace engine::test;

namespace {

// Differs from the default name, so a test can tell a font that was set from one left at the
// default.
constexpr const char* kFont = "DejaVu Sans";

// Keeps the senders in call order as bare pointers without retaining them; they are good for
// comparing with a known item, not for use after that item is gone.
struct Target : CCObject {
    void tapped(CCObject* sender) { senders.push_back(sender); }
    std::vector<CCObject*> senders;
};

class MenuItemFontRenderTest : public DirectorRenderTest {
protected:
    void TearDown() override {
        // The font defaults are process-wide, so they are put back here; otherwise the first
        // test's check of 32 and "Marker Felt" would depend on which tests ran before it.
        CCMenuItemFont::setFontSize(32);
        CCMenuItemFont::setFontName("Marker Felt");
        // The menu was entered by hand, so it is exited by hand too, while the director and its
        // dispatcher are still up. A test without a menu, or with one already exited, skips this.
        if (menu && menu->isRunning()) {
            menu->onExit();
        }
        CCDirectorCaller::destroy();
        DirectorRenderTest::TearDown();
    }

    // The item returns its label under a more general type; the cast gives null if it is not a TTF
    // label, which is why tests assert on the result before using it.
    CCLabelTTF* labelOf(CCMenuItemFont* item) { return dynamic_cast<CCLabelTTF*>(item->getLabel()); }

    // A tap at menu-space (x, y); the menu sits at the window centre and the
    // screen's y runs down.
    void tap(float x, float y) {
        auto* touch = new CCTouch();
        touch->autorelease();
        CCSize win = director->getWinSize();
        // The y term comes to height / 2 - y: in a window 320 high, y = 0 gives 160 and y = 10
        // gives 150, higher up on the screen.
        touch->setTouchInfo(1, win.width / 2 + x, win.height - (win.height / 2 + y));
        CCSet* set = CCSet::create();
        set->addObject(touch);
        CCTouchDispatcher* dispatcher = director->getTouchDispatcher();
        // One set serves both calls, so the finger goes up exactly where it went down, with no
        // move between.
        dispatcher->touchesBegan(set, nullptr);
        dispatcher->touchesEnded(set, nullptr);
    }

    // Filled only by the test that taps; null tells the tear-down that there is nothing to exit.
    CCMenu* menu = nullptr;
};

TEST_F(MenuItemFontRenderTest, DefaultsApplyToItemsInitialisedAfterwards) {
    EXPECT_EQ(CCMenuItemFont::fontSize(), 32u);
    EXPECT_STREQ(CCMenuItemFont::fontName(), "Marker Felt");
    CCMenuItemFont* before = CCMenuItemFont::create("Play");
    EXPECT_EQ(before->fontSizeObj(), 32u);
    EXPECT_STREQ(before->fontNameObj(), "Marker Felt");

    CCMenuItemFont::setFontSize(24);
    CCMenuItemFont::setFontName(kFont);
    CCMenuItemFont* after = CCMenuItemFont::create("Play");
    EXPECT_EQ(after->fontSizeObj(), 24u);
    EXPECT_STREQ(after->fontNameObj(), kFont);
    // The item took its font when it was initialised, so later changes of the defaults do not
    // reach it.
    EXPECT_EQ(before->fontSizeObj(), 32u) << "an earlier item keeps its font";

    CCLabelTTF* label = labelOf(after);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getString(), "Play");
    EXPECT_STREQ(label->getFontName(), kFont);
    EXPECT_EQ(label->getFontSize(), 24);
    EXPECT_EQ(label->getHorizontalAlignment(), kCCTextAlignmentCenter) << "the three-argument label";
    EXPECT_GT(label->getContentSize().width, 0);
    // The item's own size is what a menu lays out and hit-tests, so it has to follow the label's.
    EXPECT_EQ(after->getContentSize().width, label->getContentSize().width);
    EXPECT_EQ(after->getContentSize().height, label->getContentSize().height);
    EXPECT_LT(after->getContentSize().height, labelOf(before)->getContentSize().height) << "24 is smaller than 32";

    // The scope lasts until the end of the test body, and both bad texts, empty and null, are
    // expected to throw inside it. Code added below these lines would run in it as well.
    ScriptCallScope fromScript;
    EXPECT_THROW(CCMenuItemFont::create(""), ScriptError);
    EXPECT_THROW(CCMenuItemFont::create(nullptr), ScriptError);
}

TEST_F(MenuItemFontRenderTest, PerItemFontRebuildsTheLabel) {
    CCMenuItemFont::setFontName(kFont);
    CCMenuItemFont::setFontSize(16);
    CCMenuItemFont* item = CCMenuItemFont::create("Options");
    // Changing the text first gives the rebuild something to lose: a label remade from the text
    // given to create would show "Options" again.
    item->setString("Settings");
    CCLabelTTF* first = labelOf(item);
    // A copy, not a reference, because the item's size changes with the rebuild and the old height
    // is needed for comparison.
    const CCSize small = item->getContentSize();

    item->setFontSizeObj(32);
    CCLabelTTF* second = labelOf(item);
    ASSERT_NE(second, nullptr);
    // A font change replaces the label object, so a label pointer fetched earlier no longer
    // belongs to the item. The old one is only compared here, not used.
    EXPECT_NE(second, first);
    EXPECT_EQ(item->getChildrenCount(), 1u) << "the old label is gone";
    EXPECT_STREQ(second->getString(), "Settings") << "the text survives";
    EXPECT_EQ(second->getFontSize(), 32);
    EXPECT_GT(item->getContentSize().height, small.height);
    EXPECT_EQ(item->getContentSize().width, second->getContentSize().width);
    EXPECT_EQ(CCMenuItemFont::fontSize(), 16u) << "the default is untouched";

    // While disabled the label is grey; a rebuilt one has the default colour.
    item->setEnabled(false);
    EXPECT_EQ(second->getColor().r, 126);
    item->setFontNameObj("DejaVu Serif");
    CCLabelTTF* third = labelOf(item);
    EXPECT_STREQ(third->getFontName(), "DejaVu Serif");
    EXPECT_STREQ(item->fontNameObj(), "DejaVu Serif");
    EXPECT_EQ(third->getColor().r, 255);
    // Changing the name keeps the size set before it: each rebuild takes both the item's current
    // name and its current size.
    EXPECT_EQ(third->getFontSize(), 32);
}

TEST_F(MenuItemFontRenderTest, TapsThroughAMenuReachTheCallback) {
    captureStdout([&] { director->setOpenGLView(view); });
    director->setProjection(kCCDirectorProjection2D);
    // With dispatching off the dispatcher would drop the touches, and the two checks that no tap
    // arrived would pass for the wrong reason.
    director->getTouchDispatcher()->setDispatchEvents(true);

    CCMenuItemFont::setFontName(kFont);
    Target target;
    CCMenuItemFont* item = CCMenuItemFont::create("Start");
    item->setTarget(&target, menu_selector(Target::tapped));
    menu = CCMenu::create(item, nullptr);
    // No scene holds the menu, so it is entered by hand; this registers it for touches and makes
    // it running, which the tear-down looks for.
    menu->onEnter();
    const CCSize size = item->getContentSize();
    // Makes sure the label really has an extent, or the taps on it and beside it would prove
    // nothing.
    ASSERT_GT(size.width, 10);

    tap(0, 0);
    ASSERT_EQ(target.senders.size(), 1u);
    EXPECT_EQ(target.senders[0], item);
    EXPECT_FALSE(item->isSelected());

    // The single item is centred on the menu's origin, so half its width is its right edge: at
    // width 60 the edge is at 30 and the tap at 35, a miss by 5.
    tap(size.width / 2 + 5, 0); // beside the label
    EXPECT_EQ(target.senders.size(), 1u);

    item->setEnabled(false);
    tap(0, 0);
    EXPECT_EQ(target.senders.size(), 1u) << "a disabled item is not tapped";
}

} // namespace
