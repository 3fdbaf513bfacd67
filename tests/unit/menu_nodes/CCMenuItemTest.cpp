// Menu items: the label zoom against fixed frames, label colours, the image
// visibility table and toggle cycling.
#include "DirectorTest.h"

#include "cocoa/CCArray.h"
#include "menu_nodes/CCMenuItem.h"

using namespace engine;
using namespace engine::test;

namespace {

using MenuItemTest = DirectorTest;

// The resting scale is 2, so the zoom must end at 2 * 1.2 = 2.4. Had the second selection taken a
// scale in mid-zoom, say 2.1, as its resting value, it would aim at 2.52 and repeated taps would
// make the item grow.
TEST_F(MenuItemTest, LabelZoomNeverExceedsOnePointTwoTimesTheRestingScale) {
    // A plain coloured node serves as the label, so the test needs no font.
    CCNodeRGBA* label = CCNodeRGBA::create();
    label->setContentSize(CCSize(40, 10));
    CCMenuItemLabel* item = CCMenuItemLabel::create(label);
    item->retain(); // frames drain the autorelease pool
    EXPECT_EQ(item->getContentSize().width, 40);
    EXPECT_EQ(label->getAnchorPoint().x, 0);
    item->setScale(2);
    // A node's actions stay paused until it has been entered, so the zoom would not move without
    // this.
    item->onEnter();
    float largest = 0;
    // The scale is sampled after every frame, because a peak in the middle of a zoom would not
    // show in the final value.
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            frame(16667);
            largest = std::max(largest, item->getScale());
        }
    };
    item->selected();
    // Three frames of 16667 microseconds are about 50 ms, two about 33 ms, and the ten below about
    // 167 ms, long enough for the last zoom to finish.
    run(3);
    item->unselected(); // back before the zoom in has ended
    run(2);
    item->selected(); // a zoom runs: the resting scale is not re-read
    run(10);
    EXPECT_NEAR(item->getScale(), 2.4f, 1e-4);
    EXPECT_LE(largest, 2.4f + 1e-4f);
    item->activate();
    EXPECT_EQ(item->getScale(), 2) << "activation snaps back to the resting scale";
    // The zoom has to be stopped as well as the scale reset; an action still running would write
    // its own scale again on the next frame.
    EXPECT_EQ(item->numberOfRunningActions(), 0u);
    item->onExit();
    item->release();
}

TEST_F(MenuItemTest, DisabledLabelTakesTheDisabledColourAndGetsItsOwnBack) {
    CCNodeRGBA* label = CCNodeRGBA::create();
    label->setColor(ccc3(10, 200, 30));
    CCMenuItemLabel* item = CCMenuItemLabel::create(label);
    // Disabling puts the grey on the label itself, so the item must first remember the label's own
    // colour to be able to give it back.
    item->setEnabled(false);
    EXPECT_EQ(label->getColor().r, 126);
    EXPECT_EQ(label->getColor().g, 126);
    // The new colour is only stored here and is used the next time the item is disabled, as the
    // check for 3 below shows.
    item->setDisabledColor(ccc3(1, 2, 3));
    EXPECT_EQ(label->getColor().r, 126) << "not recoloured while disabled";
    item->setEnabled(true);
    EXPECT_EQ(label->getColor().g, 200);
    item->setEnabled(false);
    EXPECT_EQ(label->getColor().b, 3);
    item->selected();
    EXPECT_FALSE(item->isSelected()) << "a disabled label item ignores selection";
}

TEST_F(MenuItemTest, ImageVisibilityTable) {
    auto node = [] {
        CCNode* n = CCNode::create();
        n->setContentSize(CCSize(8, 6));
        return n;
    };
    CCNode* normal = node();
    CCNode* selected = node();
    CCNode* disabled = node();
    // All three images become children at once and stay so; a change of state only switches which
    // one is visible.
    CCMenuItemSprite* item = CCMenuItemSprite::create(normal, selected, disabled);
    EXPECT_EQ(item->getContentSize().width, 8);
    EXPECT_EQ(item->getChildByTag(kCCNormalTag), normal);
    EXPECT_EQ(item->getChildByTag(kCCDisableTag), disabled);
    // Packs the three flags into one string, so a check names the whole state: "-S-" means only
    // the selected image shows, and two visible at once would fail too.
    auto vis = [&] {
        return std::string(normal->isVisible() ? "N" : "-") + (selected->isVisible() ? "S" : "-") +
               (disabled->isVisible() ? "D" : "-");
    };
    EXPECT_EQ(vis(), "N--");
    item->selected();
    EXPECT_EQ(vis(), "-S-");
    item->unselected();
    EXPECT_EQ(vis(), "N--");
    item->setEnabled(false);
    EXPECT_EQ(vis(), "--D");
    // Setting the image it already has must neither remove nor add a child, so the count stays at
    // 3.
    item->setSelectedImage(selected); // the same image: unchanged
    EXPECT_EQ(item->getChildrenCount(), 3u);

    CCNode* plainNormal = node();
    CCMenuItemSprite* plain = CCMenuItemSprite::create(plainNormal, nullptr);
    plain->setEnabled(false);
    EXPECT_TRUE(plainNormal->isVisible()) << "no disabled image: stays normal";
    plain->setEnabled(true);
    // With no selected image either, the normal one has to stay up, or the item would vanish while
    // pressed.
    plain->selected();
    EXPECT_TRUE(plainNormal->isVisible());
}

TEST_F(MenuItemTest, ImageItemWithoutLoadableFilesHasNoImages) {
    CCMenuItemImage* bare = CCMenuItemImage::create();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getNormalImage(), nullptr);
    std::string log;
    CCMenuItemImage* missing = nullptr;
    // The output of the failed loads is captured to keep it out of the test's own.
    log = captureStdout([&] { missing = CCMenuItemImage::create("no-such-normal.png", "no-such-selected.png"); });
    ASSERT_NE(missing, nullptr) << "a failed load is not an error";
    EXPECT_EQ(missing->getNormalImage(), nullptr);
    EXPECT_EQ(missing->getSelectedImage(), nullptr);
    EXPECT_EQ(missing->getChildrenCount(), 0u);
    missing->selected(); // no normal image: no visibility to change
    // The state is kept apart from the images: the item counts as selected although there is
    // nothing to show for it.
    EXPECT_TRUE(missing->isSelected());
}

TEST_F(MenuItemTest, ToggleCyclesAndTheCallbackSeesTheNewIndex) {
    struct ToggleTarget : CCObject {
        // The index is read inside the callback, so the list proves that the toggle moves on
        // before it calls its target.
        void tapped(CCObject* sender) { seen.push_back(static_cast<CCMenuItemToggle*>(sender)->getSelectedIndex()); }
        std::vector<unsigned int> seen;
    } target;
    CCMenuItem* items[3] = {CCMenuItem::create(), CCMenuItem::create(), CCMenuItem::create()};
    // Only the first sub-item has a size. The toggle takes its width of 10 from it and centres it,
    // hence x = 10 / 2 = 5.
    items[0]->setContentSize(CCSize(10, 4));
    CCMenuItemToggle* toggle = CCMenuItemToggle::create();
    toggle->initWithItem(items[0]);
    toggle->addSubItem(items[1]);
    toggle->addSubItem(items[2]);
    toggle->setTarget(&target, menu_selector(ToggleTarget::tapped));
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getContentSize().width, 10);
    EXPECT_EQ(items[0]->getPosition().x, 5);
    // Starting at 0 with three sub-items, each activation goes to (index + 1) % 3: 1, 2, 0, then 1
    // again.
    for (int i = 0; i < 4; ++i) {
        toggle->activate();
    }
    EXPECT_EQ(target.seen, (std::vector<unsigned int>{1, 2, 0, 1}));
    EXPECT_EQ(toggle->selectedItem(), items[1]);
    // Only the selected sub-item is a child of the toggle; the other two are held in its list
    // alone.
    EXPECT_EQ(toggle->getChildrenCount(), 1u);

    toggle->setEnabled(false);
    // Disabling reaches the sub-items that are not children at the moment too, so one that is
    // cycled in later does not come up enabled.
    for (CCMenuItem* item : items) {
        EXPECT_FALSE(item->isEnabled());
    }
    toggle->activate();
    EXPECT_EQ(target.seen.size(), 4u) << "disabled: nothing changes";

    // No sub-items: activation cannot advance, and does not divide by zero.
    CCMenuItemToggle* empty = CCMenuItemToggle::create();
    empty->activate();
    EXPECT_EQ(empty->getChildrenCount(), 0u);
}

} // namespace
