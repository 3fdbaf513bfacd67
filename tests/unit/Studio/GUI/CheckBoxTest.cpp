// The check box: its five images fit the widget's size or give it the
// background's, its looks by state and selection, the toggle and events of
// complete touches (none without the focus, none from setSelectedState),
// cloning and a check box made without its init.
#include "WidgetTestSupport.h"

#include "Studio/GUI/CheckBox.h"

namespace engine::test {
namespace {

using namespace engine::ui;

// Every check-box event it receives, as "0" (selected) or "1" (unselected).
class CheckBoxEventLog : public CCObject {
public:
    void onState(CCObject* sender, CheckBoxEventType type) {
        senders.push_back(sender);
        events += std::to_string(static_cast<int>(type));
    }
    std::string events;
    std::vector<CCObject*> senders;
};

class CheckBoxTest : public WidgetTouchTest {
protected:
    void SetUp() override {
        WidgetTouchTest::SetUp();
        writePng("bg.png", 20, 20);
        writePng("bgsel.png", 20, 20);
        writePng("cross.png", 10, 10);
        writePng("bgdis.png", 40, 10);
        writePng("crossdis.png", 10, 10);
        states = new CheckBoxEventLog();
    }
    void TearDown() override {
        states->release();
        WidgetTouchTest::TearDown();
    }
    static CheckBox* loadedBox() {
        CheckBox* box = CheckBox::create();
        box->loadTextures("bg.png", "bgsel.png", "cross.png", "bgdis.png", "crossdis.png");
        return box;
    }
    // Visibility of background, selected background, disabled background,
    // front cross and disabled cross, as five digits.
    static std::string looks(CheckBox* box) {
        std::string out;
        for (CCNode* r : {static_cast<CCNode*>(box->getBackGroundRenderer()),
                          static_cast<CCNode*>(box->getBackGroundSelectedRenderer()),
                          static_cast<CCNode*>(box->getBackGroundDisabledRenderer()),
                          static_cast<CCNode*>(box->getFrontCrossRenderer()),
                          static_cast<CCNode*>(box->getFrontCrossDisabledRenderer())}) {
            out += r->isVisible() ? '1' : '0';
        }
        return out;
    }
    CheckBoxEventLog* states = nullptr;
};

TEST_F(CheckBoxTest, TwoCompleteTouchesSelectThenUnselectAndTellTheListener) {
    CheckBox* box = loadedBox();
    box->setName("c");
    box->setPosition(CCPoint(100, 100));
    box->addEventListenerCheckBox(states, checkboxselector(CheckBoxEventLog::onState));
    log->listenTo(box);
    group->addWidget(box);
    run(group);
    EXPECT_FALSE(box->getSelectedState());
    EXPECT_FALSE(box->getFrontCrossRenderer()->isVisible());
    touch(0, 105, 105);
    touch(2, 105, 105);
    EXPECT_TRUE(box->getSelectedState());
    EXPECT_TRUE(box->getFrontCrossRenderer()->isVisible());
    touch(0, 95, 95);
    touch(2, 95, 95);
    EXPECT_FALSE(box->getSelectedState());
    EXPECT_EQ(states->events, "01");
    EXPECT_EQ(states->senders.at(0), box);
    EXPECT_EQ(log->text(), "c:0 c:2 c:0 c:2");
    // A touch that leaves the box before it ends: no toggle, no event.
    touch(0, 100, 100);
    touch(1, 150, 150);
    touch(2, 150, 150);
    EXPECT_FALSE(box->getSelectedState());
    EXPECT_EQ(states->events, "01");
    // Setting the state by hand tells no one; an equal value changes nothing.
    box->setSelectedState(true);
    box->setSelectedState(true);
    EXPECT_EQ(states->events, "01");
    EXPECT_TRUE(box->getFrontCrossRenderer()->isVisible());
}

TEST_F(CheckBoxTest, TheLooksFollowTheStateAndTheSelection) {
    CheckBox* box = loadedBox();
    struct Case {
        bool selected;
        const char* normal;
        const char* pressed;
        const char* disabled;
    } cases[] = {
        {false, "10000", "01000", "00100"},
        {true, "10010", "01010", "00101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        box->setSelectedState(c.selected);
        box->setBright(true);
        EXPECT_EQ(looks(box), c.normal);
        box->setBrightStyle(BRIGHT_HIGHLIGHT);
        EXPECT_EQ(looks(box), c.pressed);
        box->setBright(false);
        EXPECT_EQ(looks(box), c.disabled);
    }
    // Enabled again, the selected box shows its background and cross.
    box->setBright(true);
    EXPECT_EQ(looks(box), "10010");
    EXPECT_EQ(box->getVirtualRenderer(), box->getBackGroundRenderer());
}

TEST_F(CheckBoxTest, TheBackgroundSizesTheBoxAndACustomSizeStretchesAllFive) {
    CheckBox* box = loadedBox();
    EXPECT_EQ(box->getSize().width, 20);
    EXPECT_EQ(box->getContentSize().height, 20);
    box->ignoreContentAdaptWithSize(false);
    box->setSize(CCSize(40, 40));
    EXPECT_FLOAT_EQ(box->getBackGroundRenderer()->getScaleX(), 2);
    EXPECT_FLOAT_EQ(box->getFrontCrossRenderer()->getScaleY(), 4);
    EXPECT_FLOAT_EQ(box->getBackGroundDisabledRenderer()->getScaleX(), 1);
    EXPECT_FLOAT_EQ(box->getBackGroundDisabledRenderer()->getScaleY(), 4);
    box->ignoreContentAdaptWithSize(true);
    EXPECT_FLOAT_EQ(box->getFrontCrossRenderer()->getScaleY(), 1);
    EXPECT_EQ(box->getSize().width, 20);
    // A box without images keeps scale 1 at any size.
    CheckBox* bare = CheckBox::create();
    bare->ignoreContentAdaptWithSize(false);
    bare->setSize(CCSize(30, 30));
    EXPECT_FLOAT_EQ(bare->getBackGroundRenderer()->getScaleX(), 1);
    bare->setFlipX(true);
    EXPECT_TRUE(bare->getFrontCrossDisabledRenderer()->isFlipX());
}

TEST_F(CheckBoxTest, AClonesImagesAndSelectionAndABoxFromNewAnswers) {
    CheckBox* box = loadedBox();
    box->setSelectedState(true);
    auto* copy = dynamic_cast<CheckBox*>(box->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getSelectedState());
    EXPECT_EQ(copy->getSize().width, 20);
    EXPECT_EQ(copy->getBackGroundDisabledRenderer()->getContentSize().width, 40);
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_EQ(ObjectFactory::getInstance()->createGUI("CheckBox")->getDescription(), std::string("CheckBox"));

    auto* fresh = new CheckBox();
    EXPECT_TRUE(fresh->getSelectedState()) << "selected until its init";
    fresh->loadTextures("bg.png", "", nullptr, "bgdis.png", "");
    fresh->setSelectedState(false);
    EXPECT_EQ(fresh->getContentSize().width, 20);
    fresh->release();
}

} // namespace
} // namespace engine::test
