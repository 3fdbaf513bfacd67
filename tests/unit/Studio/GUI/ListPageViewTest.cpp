// The list view's item placement, refresh and events, and the page view's
// placement, drags, animated turns and page edits, frame by frame.
#include "WidgetTestSupport.h"

#include "Studio/GUI/ListView.h"
#include "Studio/GUI/PageView.h"

namespace engine::test {
namespace {

using namespace engine::ui;

// Collects the events of both views in one list, in the order they arrive. It derives from
// CCObject because the listeners are registered as a CCObject target with a member selector.
class ItemEventLog : public CCObject {
public:
    void onList(CCObject*, ListViewEventType type) { events.push_back(static_cast<int>(type)); }
    // Page events are shifted by 10 to keep them apart from list events: type 0 is stored as 10.
    void onPage(CCObject*, PageViewEventType type) { events.push_back(10 + static_cast<int>(type)); }
    std::vector<int> events;
};

class ListPageTest : public WidgetTouchTest {
protected:
    void SetUp() override {
        WidgetTouchTest::SetUp();
        // Made with new, so the fixture owns this reference and gives it up in TearDown.
        items = new ItemEventLog();
    }
    void TearDown() override {
        items->release();
        WidgetTouchTest::TearDown();
    }
    // Advances the scheduler by hand in frames of 1/60 s, so animations move by a known amount
    // whatever the real clock does.
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            director->getScheduler()->update(1.0f / 60);
        }
    }
    // Content adaptation is turned off before the size is set, so the list measures exactly w by
    // h.
    static Widget* item(float w, float h) {
        Widget* widget = Widget::create();
        widget->ignoreContentAdaptWithSize(false);
        widget->setSize(CCSize(w, h));
        return widget;
    }
    // A page view 300 x 100 at the origin with three pages.
    PageView* threePages() {
        // The pages get no size of their own; the view sizes them and sets them 300 apart. Running
        // the group puts the view in a scene, where it can receive touches and scheduler ticks.
        PageView* pages = PageView::create();
        pages->setSize(CCSize(300, 100));
        pages->addEventListenerPageView(items, pagevieweventselector(ItemEventLog::onPage));
        for (int i = 0; i < 3; ++i) {
            Layout* page = Layout::create();
            page->setName(("p" + std::to_string(i)).c_str());
            pages->addPage(page);
        }
        group->addWidget(pages);
        run(group);
        return pages;
    }
    // The index must name an existing page, since getPage returns null otherwise. The position is
    // the page's left edge: 0 for the page in view.
    static float pageX(PageView* pages, int i) { return pages->getPage(i)->getPosition().x; }
    ItemEventLog* items = nullptr;
};

// Three items of 50 and two gaps of 10 need 170, less than the view's 200, so the inner container
// grows to 200 and stacking starts from there. Each item takes 60 with its gap, which puts the
// tops at 200, 140 and 80.
TEST_F(ListPageTest, AVerticalListStacksItsItemsFromTheTopWithTheMarginBetween) {
    ListView* list = ListView::create();
    list->setSize(CCSize(100, 200));
    list->setItemsMargin(10);
    Widget* a = item(50, 50);
    Widget* b = item(50, 50);
    Widget* c = item(50, 50);
    list->pushBackCustomItem(a);
    list->pushBackCustomItem(c);
    // Inserted between the two already there, so the order has to come from the index and not from
    // the time of adding.
    list->insertCustomItem(b, 1);
    // These two calls bring the placement up to date without drawing a frame. The list goes first,
    // so that the container then lays out what the list has set.
    list->sortAllChildren();
    list->getInnerContainer()->sortAllChildren();
    EXPECT_EQ(list->getInnerContainerSize().height, 200); // 170 grown to the view
    EXPECT_FLOAT_EQ(a->getTopInParent(), 200);
    EXPECT_FLOAT_EQ(b->getTopInParent(), 140);
    EXPECT_FLOAT_EQ(c->getTopInParent(), 80);
    EXPECT_FLOAT_EQ(a->getPosition().x, 50); // centred across
    EXPECT_EQ(list->getIndex(b), 1u);
    EXPECT_EQ(list->getItem(3), nullptr);
    // A widget that is not in the list gives the largest unsigned value, so the result must be
    // compared before it is used as an index.
    EXPECT_EQ(list->getIndex(Widget::create()), static_cast<unsigned>(-1));
    // Direction 3 is ignored; removing all keeps the container's size.
    list->setDirection(SCROLLVIEW_DIR_BOTH);
    EXPECT_EQ(list->getDirection(), SCROLLVIEW_DIR_VERTICAL);
    list->removeAllItems();
    list->sortAllChildren();
    EXPECT_EQ(list->getItems()->count(), 0u);
    EXPECT_EQ(list->getInnerContainerSize().height, 200);
    // Without a model the default items do nothing; with one they are clones.
    list->pushBackDefaultItem();
    EXPECT_EQ(list->getItems()->count(), 0u);
    list->setItemModel(item(10, 10));
    list->pushBackDefaultItem();
    list->insertDefaultItem(0);
    EXPECT_EQ(list->getItems()->count(), 2u);
    list->removeItem(7); // out of range: ignored
    list->removeLastItem();
    EXPECT_EQ(list->getItems()->count(), 1u);
}

// The items differ in height on purpose: centred, their bottoms would be at 40 and 30, so a shared
// bottom of 0 can only come from the gravity. The second starts after 30 of width and a margin of
// 5.
TEST_F(ListPageTest, AHorizontalListWithBottomGravityPutsItemsOnTheBottom) {
    ListView* list = ListView::create();
    list->setSize(CCSize(200, 100));
    list->setDirection(SCROLLVIEW_DIR_HORIZONTAL);
    list->setGravity(LISTVIEW_GRAVITY_BOTTOM);
    list->setItemsMargin(5);
    Widget* a = item(30, 20);
    Widget* b = item(30, 40);
    list->pushBackCustomItem(a);
    list->pushBackCustomItem(b);
    list->sortAllChildren();
    list->getInnerContainer()->sortAllChildren();
    EXPECT_FLOAT_EQ(a->getBottomInParent(), 0);
    EXPECT_FLOAT_EQ(b->getBottomInParent(), 0);
    EXPECT_FLOAT_EQ(a->getLeftInParent(), 0);
    EXPECT_FLOAT_EQ(b->getLeftInParent(), 35);
}

// The finger goes down on the second item and lifts at y 75, which lies in the first item's span
// of 70 to 100. The index stays 1, so the selection belongs to the item where the touch began, and
// the end is reported even after the finger has left it.
TEST_F(ListPageTest, ATouchOnAnItemReportsItsStartAndEndAndSelectsIt) {
    ListView* list = ListView::create();
    list->setSize(CCSize(100, 100));
    list->addEventListenerListView(items, listvieweventselector(ItemEventLog::onList));
    for (int i = 0; i < 3; ++i) {
        Widget* it = item(100, 30);
        // Without this the item would not take the touch and the list would have nothing to
        // report.
        it->setTouchEnabled(true);
        list->pushBackCustomItem(it);
    }
    group->addWidget(list);
    run(group);
    // One frame is drawn first, so that the items are in place when the touch looks for them.
    list->visit();
    // Items stack from the top: the second spans y 40 .. 70.
    touch(0, 50, 55);
    touch(1, 50, 75); // a scroll, not a tap
    touch(2, 50, 75);
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
    EXPECT_EQ(items->events, (std::vector<int>{0, 1}));
}

// Half the width is 150. From page 0 a drag of 160 passes it and turns to page 1; from page 1 a
// drag of 140 falls short and slides back to page 1. The return also scrolls and sends the same
// single event, so an event does not mean that the page changed.
TEST_F(ListPageTest, PagesStandSideBySideAndADragTurnsPastHalfTheWidth) {
    PageView* pages = threePages();
    EXPECT_EQ(pageX(pages, 0), 0);
    EXPECT_EQ(pageX(pages, 1), 300);
    EXPECT_EQ(pageX(pages, 2), 600);
    struct Case {
        float drag;
        int page;
    } cases[] = {{160, 1}, {140, 1}};
    for (const Case& c : cases) {
        items->events.clear();
        touch(0, 200, 50);
        touch(1, 200 - c.drag, 50);
        // Lifts where the last move ended, so the drag distance is exactly the one in the table.
        touch(2, 200 - c.drag, 50);
        EXPECT_TRUE(pages->isAutoScrolling());
        steps(12); // 0.2 s
        // One more frame after the 0.2 s lets the scroll reach its end and switch itself off.
        steps(1);
        EXPECT_FALSE(pages->isAutoScrolling());
        EXPECT_EQ(pages->getCurPageIndex(), c.page) << c.drag;
        EXPECT_FLOAT_EQ(pageX(pages, c.page), 0) << c.drag;
        EXPECT_EQ(items->events, (std::vector<int>{10})) << c.drag;
    }
    // Dragging right on page 1 past the first page's edge stops it at 0.
    touch(0, 10, 50);
    // Page 0 is at -300 and the finger moves 310 to the right, which would put it at 10; it stops
    // at 0. The further move of 10 then changes nothing.
    touch(1, 320, 50);
    EXPECT_EQ(pageX(pages, 0), 0);
    touch(1, 330, 50);
    EXPECT_FLOAT_EQ(pageX(pages, 0), 0);
    EXPECT_FLOAT_EQ(pageX(pages, 1), 300);
    touch(2, 330, 50);
}

TEST_F(ListPageTest, TheFirstPageNeverComesRightOfZeroNorTheLastLeftOfTheEdge) {
    PageView* pages = threePages();
    touch(0, 100, 50);
    touch(1, 200, 50);
    EXPECT_EQ(pageX(pages, 0), 0);
    touch(2, 200, 50);
    pages->scrollToPage(2);
    // More than the 13 frames a turn takes in the drag test, so page 2 is at rest before the next
    // touch.
    steps(20);
    touch(0, 200, 50);
    touch(1, 50, 50);
    // The page's left edge plus its width is its right edge, which stays on the view's edge at 300
    // although the finger moved 150 to the left.
    EXPECT_FLOAT_EQ(pageX(pages, 2) + 300, 300);
    touch(2, 50, 50);
}

// Positions are relative to the current page, which stands at 0. Once page 3 is removed, page 2
// takes that place and page 0 ends up two widths to the left, at -600.
TEST_F(ListPageTest, InsertingAndRemovingPagesPlacesThemAgain) {
    PageView* pages = threePages();
    Layout* first = Layout::create();
    first->setName("new");
    pages->insertPage(first, 0);
    EXPECT_EQ(pageX(pages, 0), 0);
    EXPECT_EQ(pageX(pages, 1), 300);
    EXPECT_EQ(pageX(pages, 3), 900);
    // The page was added without a size, so the width is the view's.
    EXPECT_EQ(first->getSize().width, 300);
    // The current last page removed: the new last one becomes current.
    pages->scrollToPage(3);
    steps(30);
    // The removal below tests the current page only if the scroll has arrived, so the test stops
    // here otherwise.
    ASSERT_EQ(pages->getCurPageIndex(), 3);
    pages->removePageAtIndex(3);
    EXPECT_EQ(pages->getCurPageIndex(), 2);
    EXPECT_EQ(pageX(pages, 2), 0);
    EXPECT_EQ(pageX(pages, 0), -600);
    EXPECT_EQ(pages->getPages()->count(), 3u);
    // Refused: a widget that is no layout, a page already there, bad indexes.
    pages->insertPage(first, 1);
    pages->insertPage(Layout::create(), -1);
    EXPECT_EQ(pages->getPages()->count(), 3u);
    pages->addWidgetToPage(Widget::create(), 9, false);
    EXPECT_EQ(pages->getPages()->count(), 3u);
    // With the last argument true a missing page is created, but just one at the end: the count
    // goes from 3 to 4 and is not filled up to index 9.
    pages->addWidgetToPage(Widget::create(), 9, true);
    EXPECT_EQ(pages->getPages()->count(), 4u);
    EXPECT_EQ(pages->getPage(-1), nullptr);
    pages->removeAllPages();
    EXPECT_EQ(pages->getPages()->count(), 0u);
    pages->scrollToPage(0); // ignored
    EXPECT_FALSE(pages->isAutoScrolling());
}

} // namespace
} // namespace engine::test
