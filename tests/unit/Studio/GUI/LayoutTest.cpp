// Layouts: the parameters they give their children, the linear and relative
// placements (a sibling later in the list, a cycle, a missing sibling), the
// lazy layout pass, the backgrounds, the clipping switches and the object
// factory's names.
#include "WidgetTestSupport.h"

#include "Studio/GUI/ListView.h"
#include "Studio/GUI/PageView.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

namespace engine::test {
namespace {

using namespace engine::ui;

// Counts the layout passes that ran (the dirty flag was set).
class CountingLayout : public Layout {
public:
    // Built by hand because Layout::create would return a plain Layout without the counter. init
    // runs before the object is handed to the autorelease pool, so callers get a ready layout and
    // don't release it themselves.
    static CountingLayout* create() {
        auto* layout = new CountingLayout();
        layout->init();
        layout->autorelease();
        return layout;
    }
    // Reads the flag before calling the base: a call that finds it set counts as one pass, and a
    // call that finds it clear adds nothing. Counting after the base call would miss passes, since
    // the flag is used up by the layout.
    void doLayout() override {
        passes += m_bDoLayoutDirty ? 1 : 0;
        Layout::doLayout();
    }
    // Public so that a test can reset it to 0 once the setup's own pass has run.
    int passes = 0;
};

// Makes a widget with a fixed size. Adapting to the content is switched off first, so that the
// size given here is the one the layouts measure; an empty widget has no content to take a size
// from.
Widget* sized(float w, float h, const char* name = "w") {
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setSize(CCSize(w, h));
    widget->setName(name);
    return widget;
}

// Dereferences the parameter directly, so the widget must already hold one of this type. A child
// of a layout whose type was never set has none.
Margin marginOf(Widget* w, LayoutParameterType type) { return w->getLayoutParameter(type)->getMargin(); }

class LayoutPlacementTest : public WidgetTouchTest {};

// With no margin the first child fills y 100 down to 80 and its centre is at 90, then 70 and 50.
// With a top margin of 5 on the second, its top drops from 80 to 75 and its centre to 65. The
// third moves down as well, from 50 to 45, because it starts at the second's bottom edge.
TEST_F(LayoutPlacementTest, VerticalChildrenStackFromTheTopWithTheirMargins) {
    // Three 100 x 20 children anchored at their centres in a layout 100 high;
    // the second's top margin varies.
    struct Case {
        float topMargin;
        // Expected centre y of each child, first child first.
        float y[3];
    } cases[] = {{0, {90, 70, 50}}, {5, {90, 65, 45}}};
    for (const Case& c : cases) {
        Layout* layout = Layout::create();
        layout->setSize(CCSize(100, 100));
        layout->setLayoutType(LAYOUT_LINEAR_VERTICAL);
        Widget* children[3];
        // The loop variable is a reference to the pointer, so assigning it fills the array.
        for (Widget*& child : children) {
            child = sized(100, 20);
            layout->addChild(child);
        }
        // The parameter exists because the layout type was set before addChild, which gave each
        // child a linear one.
        auto* second = static_cast<LinearLayoutParameter*>(children[1]->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
        // The margin's order is left, top, right, bottom.
        second->setMargin(Margin(0, c.topMargin, 0, 0));
        layout->doLayout();
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(children[i]->getPosition().y, c.y[i]) << c.topMargin << " child " << i;
            // A child as wide as the layout starts at x 0, so its centre is at 50.
            EXPECT_FLOAT_EQ(children[i]->getPosition().x, 50);
        }
    }
}

// Along the row each child takes 30 plus a right margin of 10, so the left edges are at 0, 40 and
// 80. Across it, a 10 high child in a layout 50 high has its bottom at 40 when placed at the top
// and at 0 when placed at the bottom.
TEST_F(LayoutPlacementTest, HorizontalChildrenRunFromTheLeftAndGravityPlacesThemAcross) {
    Layout* layout = Layout::create();
    layout->setSize(CCSize(200, 50));
    layout->setLayoutType(LAYOUT_LINEAR_HORIZONTAL);
    Widget* children[3];
    for (Widget*& child : children) {
        child = sized(30, 10);
        // A corner anchor, unlike the centre anchors of the vertical test. The checks below read
        // edges, not positions, so they hold for either anchor.
        child->setAnchorPoint(CCPoint(0, 0));
        auto* parameter = LinearLayoutParameter::create();
        parameter->setMargin(Margin(0, 0, 10, 0));
        // Set before addChild: the layout keeps a parameter the child already has, and the margin
        // of 10 survives.
        child->setLayoutParameter(parameter);
        layout->addChild(child);
    }
    // Only the second and third children get a gravity. The first keeps the default, which places
    // it at the top.
    static_cast<LinearLayoutParameter*>(children[1]->getLayoutParameter(LAYOUT_PARAMETER_LINEAR))
        ->setGravity(LINEAR_GRAVITY_BOTTOM);
    auto* third = static_cast<LinearLayoutParameter*>(children[2]->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
    third->setGravity(LINEAR_GRAVITY_BOTTOM);
    // setMargin replaces the whole margin, so the right margin of 10 is given again beside the new
    // top margin of 3.
    third->setMargin(Margin(0, 3, 10, 0));
    layout->doLayout();
    const float left[] = {0, 40, 80};
    const float bottom[] = {40, 0, -3}; // top gravity; bottom; bottom less its top margin
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(children[i]->getLeftInParent(), left[i]) << i;
        EXPECT_FLOAT_EQ(children[i]->getBottomInParent(), bottom[i]) << i;
    }
}

// The children are added with "below" ahead of the sibling it hangs from, so a single walk in list
// order could not place it. The pass has to place the anchor first and still end when two children
// wait for each other.
TEST_F(LayoutPlacementTest, RelativeChildrenFollowSiblingsLaterInTheListAndCyclesEnd) {
    Layout* layout = Layout::create();
    layout->setSize(CCSize(100, 100));
    layout->setLayoutType(LAYOUT_RELATIVE);
    Widget* below = sized(20, 10, "below");
    Widget* anchor = sized(40, 20, "anchor");
    Widget* centred = sized(10, 10, "centred");
    Widget* loopA = sized(10, 10, "a");
    Widget* loopB = sized(10, 10, "b");
    Widget* orphan = sized(10, 10, "orphan");
    for (Widget* w : {below, anchor, centred, loopA, loopB, orphan}) {
        layout->addChild(w);
    }
    // Usable once the widget is a child of the relative layout, which is what supplies the
    // parameter; hence the addChild loop comes first.
    auto rel = [](Widget* w) {
        return static_cast<RelativeLayoutParameter*>(w->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE));
    };
    rel(anchor)->setRelativeName("anchor");
    rel(anchor)->setAlign(RELATIVE_ALIGN_PARENT_TOP_LEFT);
    rel(anchor)->setMargin(Margin(5, 5, 0, 0));
    rel(below)->setAlign(RELATIVE_LOCATION_BELOW_LEFTALIGN);
    rel(below)->setRelativeToWidgetName("anchor");
    rel(below)->setMargin(Margin(1, 2, 0, 0));
    rel(centred)->setAlign(RELATIVE_CENTER_IN_PARENT);
    rel(centred)->setMargin(Margin(9, 9, 9, 9)); // ignored for centring
    // A corner anchor, so that copying the layout's centre into the position would fail: the box
    // would then span x 50 to 60 instead of 45 to 55.
    centred->setAnchorPoint(CCPoint(0, 1));
    // The two loop children each name the other, so neither can be placed first.
    rel(loopA)->setRelativeName("a");
    rel(loopA)->setRelativeToWidgetName("b");
    rel(loopA)->setAlign(RELATIVE_LOCATION_ABOVE_CENTER);
    rel(loopB)->setRelativeName("b");
    rel(loopB)->setRelativeToWidgetName("a");
    rel(loopB)->setAlign(RELATIVE_LOCATION_BELOW_CENTER);
    // Start positions that no placement rule here would produce, so finding them again after the
    // pass shows the children were left alone.
    loopA->setPosition(CCPoint(11, 12));
    loopB->setPosition(CCPoint(13, 14));
    rel(orphan)->setRelativeToWidgetName("nosuch");
    rel(orphan)->setAlign(RELATIVE_LOCATION_RIGHT_OF_TOPALIGN);
    rel(orphan)->setMargin(Margin(3, 4, 0, 0));
    layout->doLayout();
    // The anchor's top-left corner at (5, 95); below it, left edges aligned.
    EXPECT_FLOAT_EQ(anchor->getLeftInParent(), 5);
    EXPECT_FLOAT_EQ(anchor->getTopInParent(), 95);
    // The anchor's left edge plus the child's own left margin.
    EXPECT_FLOAT_EQ(below->getLeftInParent(), 5 + 1);
    // The anchor is 20 high with its top at 95, so its bottom is at 75; the child's top margin
    // takes off 2 more.
    EXPECT_FLOAT_EQ(below->getTopInParent(), 75 - 2);
    // Centred whatever its anchor.
    EXPECT_FLOAT_EQ(centred->getLeftInParent(), 45);
    EXPECT_FLOAT_EQ(centred->getBottomInParent(), 45);
    // The cycle: both keep where they were.
    EXPECT_EQ(loopA->getPosition().x, 11);
    EXPECT_EQ(loopB->getPosition().y, 14);
    // No such sibling: (0, 0) moved by the margin of its alignment.
    EXPECT_FLOAT_EQ(orphan->getPosition().x, 3);
    EXPECT_FLOAT_EQ(orphan->getPosition().y, -4);
}

// A new layout gives its children no parameters. Setting a type supplies the missing parameter to
// children already present, and a child holds one parameter per type side by side, so going to
// relative and back finds the same linear object with its changes.
TEST_F(LayoutPlacementTest, ParametersAreSuppliedByTypeAndKeptAcrossChanges) {
    Layout* layout = Layout::create();
    Widget* child = sized(1, 1);
    layout->addChild(child);
    EXPECT_EQ(child->getLayoutParameter(LAYOUT_PARAMETER_LINEAR), nullptr);
    EXPECT_EQ(child->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE), nullptr);
    layout->setLayoutType(LAYOUT_LINEAR_VERTICAL);
    // A dynamic cast, so a parameter of the wrong class also comes out null and stops the test at
    // the assertion.
    auto* linear = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->getGravity(), LINEAR_GRAVITY_NONE);
    linear->setGravity(LINEAR_GRAVITY_RIGHT);
    layout->setLayoutType(LAYOUT_RELATIVE);
    layout->setLayoutType(LAYOUT_LINEAR_HORIZONTAL);
    // Compares the pointers: an equal but newly made parameter would have lost the gravity set
    // above.
    EXPECT_EQ(child->getLayoutParameter(LAYOUT_PARAMETER_LINEAR), linear);
    EXPECT_NE(child->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE), nullptr);
    EXPECT_EQ(marginOf(child, LAYOUT_PARAMETER_LINEAR).left, 0);
}

// Adding, removing and requesting only mark the layout dirty; the work waits for the next visit,
// however many changes came before it.
TEST_F(LayoutPlacementTest, ManyChildChangesInAFrameCostOneLayoutPass) {
    CountingLayout* layout = CountingLayout::create();
    layout->setSize(CCSize(50, 50));
    layout->setLayoutType(LAYOUT_LINEAR_VERTICAL);
    // Uses up the pass that the size and type changes asked for, so the count below covers the
    // child changes alone.
    layout->visit();
    layout->passes = 0;
    for (int i = 0; i < 20; ++i) {
        layout->addChild(sized(5, 5));
    }
    layout->removeChild(static_cast<CCNode*>(layout->getChildren()->objectAtIndex(0)));
    layout->requestDoLayout();
    // Two frames drawn: one pass, in the first.
    layout->visit();
    layout->visit();
    EXPECT_EQ(layout->passes, 1);
    // Of 20 children 19 remain, so index 18 is the last. The first one's centre is at 50 - 2.5 =
    // 47.5, and 18 steps of 5 bring the last to -42.5, below the layout's own bottom edge.
    EXPECT_FLOAT_EQ(static_cast<Widget*>(layout->getChildren()->objectAtIndex(18))->getPosition().y, 47.5f - 90);
}

TEST_F(LayoutPlacementTest, BackgroundColourLayersReplaceEachOtherAtZMinusTwo) {
    Layout* layout = Layout::create();
    layout->setSize(CCSize(30, 20));
    // The colour is set while no layer exists yet; the layer made by the next call has to pick it
    // up.
    layout->setBackGroundColor(ccColor3B{10, 20, 30});
    layout->setBackGroundColorType(LAYOUT_COLOR_SOLID);
    auto* solid = dynamic_cast<CCLayerColor*>(layout->getColorRenderer());
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->getColor().g, 20);
    EXPECT_EQ(solid->getContentSize().width, 30);
    layout->setBackGroundColorType(LAYOUT_COLOR_GRADIENT);
    // The old layer must be detached, or both colours would be drawn.
    EXPECT_EQ(solid->getParent(), nullptr);
    auto* gradient = dynamic_cast<CCLayerGradient*>(layout->getColorRenderer());
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getZOrder(), -2);
    EXPECT_EQ(gradient->getParent(), layout);
    // Plain children of the node, not widget children.
    EXPECT_EQ(layout->getChildrenCount(), 0u);
    layout->setBackGroundColorOpacity(7);
    EXPECT_EQ(gradient->getOpacity(), 7);
    layout->setBackGroundImage("");
    EXPECT_EQ(layout->getBackGroundImageRenderer(), nullptr);
}

// A UI file naming a frame the cache does not hold: the background stays
// empty, for a plain and a nine-slice renderer alike, instead of stopping
// the process at the sprite's frame check.
TEST_F(LayoutPlacementTest, ABackgroundFrameTheCacheDoesNotHoldLeavesTheImageEmpty) {
    for (bool scale9 : {false, true}) {
        SCOPED_TRACE(scale9 ? "nine-slice" : "plain");
        Layout* layout = Layout::create();
        layout->setSize(CCSize(40, 30));
        // Chosen before the image is set, because it decides which kind of renderer receives the
        // image.
        layout->setBackGroundImageScale9Enabled(scale9);
        layout->setBackGroundImage("nothere.png", UI_TEX_TYPE_PLIST);
        CCNode* image = layout->getBackGroundImageRenderer();
        // The renderer exists and stays attached; only its picture is missing.
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getParent(), layout);
        // With no frame a plain renderer has width 0, while a nine-slice one takes the layout's
        // width of 40.
        EXPECT_EQ(layout->getBackGroundImageTextureSize().width, scale9 ? 40 : 0);
    }
}

// The stencil exists only while stencil clipping is both chosen and enabled. Changing the type
// while clipping is on must remove or make it at once, without clipping being enabled again.
TEST_F(LayoutPlacementTest, SwitchingToScissorClippingDropsTheStencilAndKeepsClipping) {
    Layout* layout = Layout::create();
    layout->setSize(CCSize(10, 10));
    layout->setClippingEnabled(true);
    EXPECT_NE(layout->getClippingStencil(), nullptr);
    layout->setClippingType(LAYOUT_CLIPPING_SCISSOR);
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
    EXPECT_TRUE(layout->isClippingEnabled());
    layout->setClippingType(LAYOUT_CLIPPING_STENCIL);
    EXPECT_NE(layout->getClippingStencil(), nullptr);
}

// "Panel" and "Layout" both give a Layout, so data using either name loads. An unknown name gives
// null, which callers have to check.
TEST_F(LayoutPlacementTest, TheFactoryMakesTheContainersByNameAndTheOldPanelName) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    struct Case {
        const char* name;
        const char* description;
    } cases[] = {{"Panel", "Layout"},
                 {"Layout", "Layout"},
                 {"ScrollView", "ScrollView"},
                 {"ListView", "ListView"},
                 {"PageView", "PageView"}};
    for (const Case& c : cases) {
        Widget* widget = factory->createGUI(c.name);
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_STREQ(widget->getDescription(), c.description) << c.name;
    }
    // The description is just a string, so the class itself is checked too.
    EXPECT_NE(dynamic_cast<Layout*>(factory->createGUI("Panel")), nullptr);
    EXPECT_EQ(factory->createGUI("nosuch"), nullptr);
}

// Each property is set to something other than a new layout's value, so a property the clone
// failed to copy would show.
TEST_F(LayoutPlacementTest, ACloneOfALayoutKeepsItsTypeClippingAndColours) {
    Layout* model = Layout::create();
    model->setSize(CCSize(40, 40));
    model->setLayoutType(LAYOUT_LINEAR_VERTICAL);
    model->setClippingEnabled(true);
    model->setClippingType(LAYOUT_CLIPPING_SCISSOR);
    model->setBackGroundColorType(LAYOUT_COLOR_SOLID);
    model->setBackGroundColor(ccColor3B{1, 2, 3});
    model->addChild(sized(4, 4));
    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getLayoutType(), LAYOUT_LINEAR_VERTICAL);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_EQ(copy->getClippingType(), LAYOUT_CLIPPING_SCISSOR);
    EXPECT_EQ(copy->getBackGroundColor().b, 3);
    EXPECT_EQ(copy->getChildrenCount(), 1u);
    // The cloned child must have its own linear parameter, or the copy could not place it.
    EXPECT_NE(static_cast<Widget*>(copy->getChildren()->objectAtIndex(0))->getLayoutParameter(LAYOUT_PARAMETER_LINEAR),
              nullptr);
}

} // namespace
} // namespace engine::test
