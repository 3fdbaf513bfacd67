// The widget base: its first state, the size and position rules (absolute
// and percent, before and after entering), the lists of widget children and
// plain nodes, display states, searches and cloning.
#include "Studio/GUI/UIHelper.h"
#include "WidgetTestSupport.h"

namespace engine::test {
namespace {

using namespace engine::ui;

// Records the display hooks it receives.
class LookWidget : public Widget {
public:
    // The one reference from new is handed to the autorelease pool, so a test uses the widget
    // without releasing it. init runs on the finished LookWidget, so any hook it triggers already
    // reaches the overrides below.
    static LookWidget* create() {
        auto* widget = new LookWidget();
        widget->init();
        widget->autorelease();
        return widget;
    }
    // One letter for each hook call, in call order. Comparing the whole string therefore checks
    // which hooks ran, how often and in what sequence.
    std::string looks;

protected:
    void onPressStateChangedToNormal() override { looks += "N"; }
    void onPressStateChangedToPressed() override { looks += "P"; }
    void onPressStateChangedToDisabled() override { looks += "D"; }
};

// Adds nothing of its own: group, log and widgetAt come from WidgetTouchTest, whose SetUp makes a
// fresh group and log for each test.
class WidgetBaseTest : public WidgetTouchTest {};

TEST_F(WidgetBaseTest, ANewWidgetStartsEnabledBrightNamedDefaultAndIgnoringItsSize) {
    Widget* w = Widget::create();
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->isBright());
    EXPECT_EQ(w->getBrightStyle(), BRIGHT_NORMAL);
    EXPECT_FALSE(w->isTouchEnabled());
    EXPECT_STREQ(w->getName(), "default");
    EXPECT_EQ(w->getAnchorPoint().x, 0.5f);
    EXPECT_EQ(w->getAnchorPoint().y, 0.5f);
    EXPECT_TRUE(w->isIgnoreContentAdaptWithSize());
    EXPECT_STREQ(w->getDescription(), "Widget");
    EXPECT_EQ(w->getWidgetType(), 0);
    // A widget that was never initialised still has its lists.
    auto* bare = new Widget();
    EXPECT_EQ(bare->getChildrenCount(), 0u);
    EXPECT_EQ(bare->getNodes()->count(), 0u);
    EXPECT_EQ(bare->getLayoutParameter(LAYOUT_PARAMETER_LINEAR), nullptr);
    // Made with new and never given to the autorelease pool, so the test holds the reference and
    // has to drop it here.
    bare->release();
}

// Three children cover the three ways a size is settled: from a percentage of the parent, from an
// absolute size that yields a percentage, and from the content while the custom size is only
// remembered.
TEST_F(WidgetBaseTest, SizesFollowTheRulesBeforeAndAfterEnteringTheScene) {
    Widget* parent = Widget::create();
    parent->ignoreContentAdaptWithSize(false);
    parent->setSize(CCSize(200, 100));
    Widget* percent = Widget::create();
    percent->ignoreContentAdaptWithSize(false);
    percent->setSizeType(SIZE_PERCENT);
    percent->setSizePercent(CCPoint(0.5f, 0.5f));
    Widget* absolute = Widget::create();
    absolute->ignoreContentAdaptWithSize(false);
    absolute->setSize(CCSize(50, 20));
    absolute->setPositionType(POSITION_PERCENT);
    absolute->setPositionPercent(CCPoint(0.25f, 0.5f));
    Widget* ignoring = Widget::create();
    ignoring->setSize(CCSize(30, 30));
    parent->addChild(percent);
    parent->addChild(absolute);
    parent->addChild(ignoring);
    // Not running: the percentages wait for the scene.
    EXPECT_EQ(percent->getSize().width, 0);
    EXPECT_EQ(absolute->getSizePercent().x, 0);
    // Entering resolves the waiting values against the parent's 200 x 100. The percent child
    // becomes 0.5 * 200 = 100 by 0.5 * 100 = 50. The absolute one works the other way: 50 / 200 =
    // 0.25 and 20 / 100 = 0.2. Its position is 0.25 * 200 = 50 and 0.5 * 100 = 50.
    run(parent);
    struct Case {
        const char* what;
        float got, want;
    } cases[] = {
        {"percent width", percent->getSize().width, 100},
        {"percent height", percent->getSize().height, 50},
        {"absolute width percent", absolute->getSizePercent().x, 0.25f},
        {"absolute height percent", absolute->getSizePercent().y, 0.2f},
        {"percent position x", absolute->getPosition().x, 50},
        {"percent position y", absolute->getPosition().y, 50},
        // Ignoring: the custom size is kept, the effective size is the content.
        {"ignoring custom", ignoring->getCustomSize().width, 30},
        {"ignoring size", ignoring->getSize().width, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.got, c.want) << c.what;
    }
    // Turning the flag off brings back the custom size of 30 set before entering; no second
    // setSize is needed.
    ignoring->ignoreContentAdaptWithSize(false);
    EXPECT_EQ(ignoring->getSize().width, 30);
    // The parent's size change re-measures its children.
    parent->setSize(CCSize(400, 40));
    // The stored percentages are applied again to 400 x 40: 0.5 * 400 = 200, 0.5 * 40 = 20, and
    // the percent position 0.25 * 400 = 100.
    EXPECT_FLOAT_EQ(percent->getSize().width, 200);
    EXPECT_FLOAT_EQ(percent->getSize().height, 20);
    EXPECT_FLOAT_EQ(absolute->getPosition().x, 100);
    // A parent of size 0: the percentages become 0, never a division.
    parent->setSize(CCSize(0, 0));
    EXPECT_EQ(absolute->getSizePercent().x, 0);
    // Only the derived percentage falls to 0. The absolute size is the source value here and does
    // not depend on the parent.
    EXPECT_EQ(absolute->getSize().width, 50);
    // While running, setting a position also derives its percentage from the parent. With a parent
    // of width 0 that is 0 rather than 7 / 0, and the position itself stays at 7, as the edges
    // below show.
    absolute->setPosition(CCPoint(7, 7));
    EXPECT_EQ(absolute->getPositionPercent().x, 0);
    // The edges follow the anchor.
    EXPECT_FLOAT_EQ(absolute->getLeftInParent(), 7 - 25);
    // The size is 50 x 20 with the anchor in the middle, so the left edge is half the width before
    // 7, at -18, and the top is half the height above 7, at 17, because y grows upwards.
    EXPECT_FLOAT_EQ(absolute->getTopInParent(), 7 + 10);
}

// Even a percentage of 1 gives 0 below a touch group's root. Widgets put straight into a group
// therefore need absolute values to be seen or hit, as the second widget shows by keeping its 10
// width and y of 40.
TEST_F(WidgetBaseTest, TheTouchGroupsRootMeasuresZeroSoPercentsResolveToZero) {
    Widget* percent = Widget::create();
    percent->ignoreContentAdaptWithSize(false);
    percent->setSizeType(SIZE_PERCENT);
    percent->setSizePercent(CCPoint(1, 1));
    percent->setPositionType(POSITION_PERCENT);
    percent->setPositionPercent(CCPoint(0.5f, 0.5f));
    Widget* absolute = widgetAt("a", 30, 40, 10, 10);
    group->addWidget(percent);
    group->addWidget(absolute);
    run(group);
    EXPECT_EQ(percent->getSize().width, 0);
    EXPECT_EQ(percent->getPosition().x, 0);
    EXPECT_EQ(absolute->getSize().width, 10);
    EXPECT_EQ(absolute->getPosition().y, 40);
}

TEST_F(WidgetBaseTest, PlainNodesStayApartFromTheWidgetChildren) {
    Widget* w = Widget::create();
    Widget* a = Widget::create();
    a->setTag(1);
    a->setName("a");
    CCNode* node = CCNode::create();
    // The same tag as the widget a on purpose: each lookup has to search its own list, or one of
    // them would return the other's object.
    node->setTag(1);
    w->addChild(a);
    w->addNode(node);
    EXPECT_EQ(w->getChildByTag(1), a);
    EXPECT_EQ(w->getNodeByTag(1), node);
    EXPECT_EQ(w->getChildByName("a"), a);
    EXPECT_EQ(w->getChildByName("nosuch"), nullptr);
    EXPECT_EQ(w->getChildrenCount(), 1u);
    // Clears the widget children only. The plain node keeps its parent and its place in the node
    // list until it is removed through removeNodeByTag.
    w->removeAllChildren();
    EXPECT_EQ(w->getChildrenCount(), 0u);
    EXPECT_EQ(node->getParent(), w);
    EXPECT_EQ(w->getNodes()->count(), 1u);
    w->removeNodeByTag(1);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(w->getNodes()->count(), 0u);
    w->removeNodeByTag(1); // nothing left: nothing happens
}

// The z orders 2, 1, 2, 0 belong to a, b, c, d. Sorted, d (0) comes first, then b (1), then a and
// c (both 2) in the order they were added.
TEST_F(WidgetBaseTest, SortingKeepsTheWidgetListInTheNodesOrder) {
    Widget* w = Widget::create();
    const char* names[] = {"a", "b", "c", "d"};
    const int z[] = {2, 1, 2, 0};
    for (int i = 0; i < 4; ++i) {
        Widget* child = Widget::create();
        child->setName(names[i]);
        w->addChild(child, z[i]);
    }
    // No frame is drawn in this test, so the sort is called by hand before the list is read.
    w->sortAllChildren();
    std::string order;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(w->getChildren(), child) { order += static_cast<Widget*>(child)->getName(); }
    EXPECT_EQ(order, "dbac"); // a before c: equal z orders keep their arrival
}

TEST_F(WidgetBaseTest, DisplayHooksRunAsTheStatesChange) {
    LookWidget* w = LookWidget::create();
    // Drops whatever was recorded during create, so the string holds only the calls that follow.
    w->looks.clear();
    w->setBright(true); // always, even when normal already
    w->setFocused(true);
    w->setFocused(true); // unchanged: nothing
    w->setFocused(false);
    w->setBrightStyle(BRIGHT_NORMAL); // unchanged
    w->setBright(false);
    w->setFocused(true);
    // N comes from setBright(true), P from gaining focus, N from losing it, D from
    // setBright(false). The last D is the focus change: a widget that is not bright shows its
    // disabled look instead of the pressed one.
    EXPECT_EQ(w->looks, "NPNDD");
}

// The tree is "ok" with children a and b, and deep below a. a and deep share the name "x", deep
// and b share the tag 7, so each search has two candidates and its visiting order decides the
// answer.
TEST_F(WidgetBaseTest, SearchesArePreOrderAndTheRelativeOneLooksAtDirectChildrenOnly) {
    Widget* rootWidget = Widget::create();
    rootWidget->setName("ok");
    Widget* a = Widget::create();
    Widget* deep = Widget::create();
    Widget* b = Widget::create();
    a->setName("x");
    deep->setName("x");
    deep->setTag(7);
    deep->setActionTag(9);
    b->setTag(7);
    a->addChild(deep);
    rootWidget->addChild(a);
    rootWidget->addChild(b);
    auto* rel = RelativeLayoutParameter::create();
    rel->setRelativeName("r");
    deep->setLayoutParameter(rel);
    EXPECT_EQ(UIHelper::seekWidgetByName(rootWidget, "ok"), rootWidget);
    EXPECT_EQ(UIHelper::seekWidgetByName(rootWidget, "x"), a);
    EXPECT_EQ(UIHelper::seekWidgetByTag(rootWidget, 7), deep); // a's subtree before b
    EXPECT_EQ(UIHelper::seekActionWidgetByActionTag(rootWidget, 9), deep);
    EXPECT_EQ(UIHelper::seekWidgetByName(rootWidget, "nosuch"), nullptr);
    EXPECT_EQ(UIHelper::seekWidgetByName(nullptr, "x"), nullptr);
    // deep is a grandchild of rootWidget, so the search by relative name misses it from there and
    // finds it only when started at its parent a.
    EXPECT_EQ(UIHelper::seekWidgetByRelativeName(rootWidget, "r"), nullptr);
    EXPECT_EQ(UIHelper::seekWidgetByRelativeName(a, "r"), deep);
}

TEST_F(WidgetBaseTest, ACloneCopiesTheWidgetAndItsChildrenButNotItsNodesOrListener) {
    Widget* model = Widget::create();
    model->setName("model");
    model->setTag(3);
    model->setActionTag(4);
    model->ignoreContentAdaptWithSize(false);
    model->setSize(CCSize(40, 30));
    model->setSizeType(SIZE_PERCENT);
    // Stored without effect on the size for now: the model is not running, so its size stays 40 x
    // 30.
    model->setSizePercent(CCPoint(0.5f, 0.25f));
    model->setPositionType(POSITION_PERCENT);
    model->setPosition(CCPoint(5, 6));
    model->setColor(ccColor3B{1, 2, 3});
    model->setOpacity(99);
    model->setFlipX(true);
    model->setTouchEnabled(true);
    auto* linear = LinearLayoutParameter::create();
    linear->setGravity(LINEAR_GRAVITY_RIGHT);
    linear->setMargin(Margin(1, 2, 3, 4));
    model->setLayoutParameter(linear);
    model->addChild(Widget::create());
    model->addChild(Widget::create());
    model->addNode(CCNode::create());
    log->listenTo(model);

    Widget* copy = model->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getName(), "model");
    EXPECT_EQ(copy->getTag(), 3);
    EXPECT_EQ(copy->getActionTag(), 4);
    // Still the custom 40, although the size type is percent: the copy has not entered a scene, so
    // 0.5 has not been applied to anything.
    EXPECT_EQ(copy->getSize().width, 40);
    EXPECT_EQ(copy->getCustomSize().height, 30);
    EXPECT_EQ(copy->getSizeType(), SIZE_PERCENT);
    EXPECT_EQ(copy->getSizePercent().y, 0.25f);
    EXPECT_EQ(copy->getPositionType(), POSITION_PERCENT);
    EXPECT_EQ(copy->getPosition().y, 6);
    EXPECT_EQ(copy->getColor().b, 3);
    EXPECT_EQ(copy->getOpacity(), 99);
    EXPECT_TRUE(copy->isFlipX());
    // Only the horizontal flip was set on the model, so this shows that the two flags are not
    // mixed up in the copy.
    EXPECT_FALSE(copy->isFlipY());
    EXPECT_EQ(copy->getChildrenCount(), 2u);
    EXPECT_EQ(copy->getNodes()->count(), 0u);
    auto* copied = dynamic_cast<LinearLayoutParameter*>(copy->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
    ASSERT_NE(copied, nullptr);
    // The copy gets a parameter object of its own. Sharing the model's would let a later change to
    // one widget's layout move the other.
    EXPECT_NE(copied, linear);
    EXPECT_EQ(copied->getGravity(), LINEAR_GRAVITY_RIGHT);
    EXPECT_EQ(copied->getMargin().bottom, 4);
    // No listener came along: a touch on the copy reports nothing.
    copy->setPosition(CCPoint(50, 50));
    copy->setSizeType(SIZE_ABSOLUTE);
    group->addWidget(copy);
    run(group);
    touch(0, 50, 50);
    touch(2, 50, 50);
    EXPECT_EQ(log->text(), "");
}

TEST_F(WidgetBaseTest, LayoutParametersCloneTheirOwnClassAndCopyDerivedFieldsOnlyWithinIt) {
    auto* rel = RelativeLayoutParameter::create();
    rel->setAlign(RELATIVE_LOCATION_BELOW_CENTER);
    rel->setRelativeName("n");
    rel->setRelativeToWidgetName("m");
    rel->setMargin(Margin(1, 2, 3, 4));
    // clone answers with the base type; the cast succeeds only if the object made is really a
    // RelativeLayoutParameter, not a plain LayoutParameter.
    auto* copy = dynamic_cast<RelativeLayoutParameter*>(rel->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAlign(), RELATIVE_LOCATION_BELOW_CENTER);
    EXPECT_STREQ(copy->getRelativeName(), "n");
    EXPECT_STREQ(copy->getRelativeToWidgetName(), "m");
    // Changing the clone's name must leave the source at "n", so the two hold separate strings.
    copy->setRelativeName("changed");
    EXPECT_STREQ(rel->getRelativeName(), "n");
    auto* linear = LinearLayoutParameter::create();
    linear->setGravity(LINEAR_GRAVITY_TOP);
    // Source and target are of different classes, so only the shared base part goes over: the
    // right margin becomes 3, the third value of Margin(1, 2, 3, 4), while the gravity stays TOP.
    linear->copyProperties(rel);
    EXPECT_EQ(linear->getMargin().right, 3);
    EXPECT_EQ(linear->getGravity(), LINEAR_GRAVITY_TOP);
    Widget* w = Widget::create();
    w->setLayoutParameter(nullptr); // ignored
    // The ignored null left no entry behind, and a lookup for a type the widget does not hold
    // answers null.
    EXPECT_EQ(w->getLayoutParameter(LAYOUT_PARAMETER_NONE), nullptr);
    EXPECT_EQ(LayoutParameter::create()->getLayoutType(), LAYOUT_PARAMETER_NONE);
    EXPECT_EQ(linear->getLayoutType(), LAYOUT_PARAMETER_LINEAR);
    EXPECT_EQ(rel->getLayoutType(), LAYOUT_PARAMETER_RELATIVE);
}

} // namespace
} // namespace engine::test
