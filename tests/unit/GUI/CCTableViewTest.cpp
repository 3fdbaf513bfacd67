// The table view over a recording data source: row geometry (rows 40, 60 and
// 50), the shown rows over an offset sweep against a brute-force model in
// both fill orders, recycling (no cell made once the queue is warm, over
// 10,000 rows), an insert that keeps the index set on the shifted cells, a
// removal's slide, cells the data source withholds, and touches: the event
// orders of a tap and a drag, and a touch on an empty table.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "GUI/CCScrollView/CCTableView.h"
#include "platform/linux/CCDevice.h"
#include "support/Settings.h"

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

// Checks which rows the table shows, where it puts them, how it reuses cells and which touch
// events it sends. One object acts as data source and delegate: the tests set its row heights, the
// table asks it for sizes and cells, and it counts the cells made and recycled and logs each touch
// event as text. Heights must be filled in before the fixture builds a table, because building it
// reloads the data and puts it on the running root, where touches can reach it. A test that
// inserts or removes a row changes the heights first and then tells the table.
class RowSource : public CCTableViewDataSource, public CCTableViewDelegate {
public:
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int idx) override {
        // An index past the last row gets height 0 instead of a read outside the vector.
        return CCSize(100, idx < heights.size() ? heights[idx] : 0);
    }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override {
        // This return comes before the dequeue, so asking for a withheld row leaves the queue
        // untouched. The test that drains the queue by hand depends on that.
        if (withheld.count(idx) != 0) {
            return nullptr;
        }
        // A cell counts as made only when the queue has none to give, so a steady count proves
        // reuse.
        CCTableViewCell* cell = table->dequeueCell();
        if (cell == nullptr) {
            cell = new CCTableViewCell();
            cell->autorelease();
            ++made;
        }
        return cell;
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return static_cast<unsigned int>(heights.size()); }

    void scrollViewDidScroll(CCScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(CCScrollView*) override {}
    void tableCellTouched(CCTableView*, CCTableViewCell* cell) override { note("touched", cell); }
    void tableCellHighlight(CCTableView*, CCTableViewCell* cell) override { note("highlight", cell); }
    void tableCellUnhighlight(CCTableView*, CCTableViewCell* cell) override { note("unhighlight", cell); }
    void tableCellWillRecycle(CCTableView*, CCTableViewCell*) override { ++recycled; }

    // The row number is read when the event arrives, giving strings such as "highlight0". A
    // recycled cell has already lost its index.
    void note(const char* what, CCTableViewCell* cell) { events.push_back(what + std::to_string(cell->getIdx())); }

    std::vector<float> heights;
    std::set<unsigned int> withheld;
    int made = 0;
    int scrolls = 0;
    int recycled = 0;
    std::vector<std::string> events;
};

// A set hides two cells that carry the same row, so tests that care about duplicates also compare
// the number of children.
std::set<unsigned int> idsOfChildren(CCNode* container) {
    std::set<unsigned int> ids;
    if (CCArray* children = container->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            ids.insert(dynamic_cast<CCTableViewCell*>(children->objectAtIndex(i))->getIdx());
        }
    }
    return ids;
}

class TableViewTest : public ControlTouchTest {
protected:
    void SetUp() override {
        // The density is fixed and the remembered value dropped before the base set-up runs, so
        // touch tests don't depend on the machine.
        Settings::shared().set("device.dpi", "160");
        CCDevice::forgetDPI();
        ControlTouchTest::SetUp();
    }
    void TearDown() override {
        // The base class tears down while the settings still hold. Only then are they reset, so
        // the fixed density doesn't reach later tests.
        ControlTouchTest::TearDown();
        Settings::shared().reset();
        CCDevice::forgetDPI();
    }
    // The data source is attached before the reload that reads it. Adding the table to the root
    // retains it, so the autoreleased pointer stays valid while it is a child there.
    CCTableView* makeTable(CCSize viewSize, bool withDelegate = true) {
        auto* table = new CCTableView();
        table->autorelease();
        EXPECT_TRUE(table->initWithViewSize(viewSize));
        table->setDataSource(&source);
        if (withDelegate) {
            table->setDelegate(&source);
        }
        table->reloadData();
        run(table);
        return table;
    }
    RowSource source;
};

TEST_F(TableViewTest, RowGeometryOfFortySixtyFifty) {
    source.heights = {40, 60, 50};
    CCTableView* table = makeTable(CCSize(100, 150));
    // Running sums of the heights: 0, 40, 40 + 60 = 100, 100 + 50 = 150. There is one entry more
    // than there are rows, and the last is the total length.
    EXPECT_EQ(table->cellPositions(), (std::vector<float>{0, 40, 100, 150}));
    EXPECT_FLOAT_EQ(table->getContentSize().height, 150);
    EXPECT_FLOAT_EQ(table->getContentOffset().y, 0); // the top of the content in view
    ASSERT_NE(table->cellAtIndex(0), nullptr);
    // Top-down, a cell's y is the total less the row's end: 150 - 40 = 110, 150 - 100 = 50 and 150
    // - 150 = 0.
    EXPECT_FLOAT_EQ(table->cellAtIndex(0)->getPositionY(), 110);
    EXPECT_FLOAT_EQ(table->cellAtIndex(1)->getPositionY(), 50);
    EXPECT_FLOAT_EQ(table->cellAtIndex(2)->getPositionY(), 0);
    // Container y: the top row is row 0; past either end.
    struct Case {
        float y;
        unsigned int idx;
    } const cases[] = {{140, 0}, {80, 1}, {10, 2}, {-5, CCTableView::kInvalidIndex}, {170, 0}};
    for (const Case& c : cases) {
        // The container's y is turned into a length from the top: 140 gives 10, in row 0; 80 gives
        // 70, in row 1; 10 gives 140, in row 2. At -5 the length is 155, past the 150 of content,
        // so invalid. At 170 it is -20, which clamps to row 0.
        EXPECT_EQ(table->_indexFromOffset(CCPoint(0, c.y)), c.idx) << c.y;
    }
    // Bottom-up, a row's start is its y: row 2 sits at 100. Now it is 160 that lies past the end
    // and is invalid.
    table->setVerticalFillOrder(kCCTableViewFillBottomUp);
    EXPECT_FLOAT_EQ(table->cellAtIndex(0)->getPositionY(), 0);
    EXPECT_FLOAT_EQ(table->cellAtIndex(2)->getPositionY(), 100);
    EXPECT_EQ(table->_indexFromOffset(CCPoint(0, 10)), 0u);
    EXPECT_EQ(table->_indexFromOffset(CCPoint(0, 160)), CCTableView::kInvalidIndex);
}

TEST_F(TableViewTest, ShownRowsOverAnOffsetSweepMatchTheModel) {
    for (int i = 0; i < 120; ++i) {
        // The heights repeat 13, 20, 27, 34, 41, which is 135 for five rows and 3240 for all 120.
        // Uneven rows would expose a lookup that divides by one height.
        source.heights.push_back(static_cast<float>(13 + (i % 5) * 7));
    }
    std::vector<float> starts{0};
    for (float h : source.heights) {
        starts.push_back(starts.back() + h);
    }
    const float total = starts.back();
    const float viewHeight = 97;
    const int n = static_cast<int>(source.heights.size());
    // The row a content length falls in (none lies on a boundary below).
    auto rowAt = [&](float v) {
        if (v < 0) {
            return 0;
        }
        if (v > total) {
            return n - 1;
        }
        // The first start greater than v belongs to the next row, so one less is the row holding
        // v. With starts 0, 13, 33, a v of 14 finds 33 at position 2 and gives row 1.
        return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), v) - starts.begin()) - 1;
    };
    for (CCTableViewVerticalFillOrder order : {kCCTableViewFillTopDown, kCCTableViewFillBottomUp}) {
        CCTableView* table = makeTable(CCSize(100, viewHeight));
        table->setVerticalFillOrder(order);
        int checked = 0;
        // The sweep begins 30.25 points before the lowest offset and runs on to nearly 30, so it
        // also covers content pulled past both ends.
        for (float y = table->minContainerOffset().y - 30.25f; y < 30; y += 3.3f) {
            table->setContentOffset(CCPoint(0, y));
            // The view shows content lengths [-y, -y + view height] from
            // the bottom; top-down rows count from the content's top.
            float low = -y;
            float high = -y + viewHeight;
            if (order == kCCTableViewFillTopDown) {
                // With y = -3143, low is 3240 - (3143 + 97) = 0 and high is 3240 - 3143 = 97,
                // which the starts 0, 13, 33, 60, 94, 135 turn into rows 0 to 4.
                low = total - (-y + viewHeight);
                high = total - (-y);
            }
            std::set<unsigned int> expected;
            for (int r = rowAt(low); r <= rowAt(high); ++r) {
                expected.insert(static_cast<unsigned int>(r));
            }
            ASSERT_EQ(table->shownIndices(), expected) << "offset " << y << " order " << order;
            // The index set and the container's children are checked separately, so a cell left
            // behind after its index went would fail here.
            ASSERT_EQ(idsOfChildren(table->getContainer()), expected) << "offset " << y;
            ++checked;
        }
        // Guards against a sweep that ends early and passes without having compared much.
        EXPECT_GT(checked, 400);
        table->removeFromParent();
    }
}

TEST_F(TableViewTest, ScrollingTenThousandRowsMakesNoCellAfterWarmUp) {
    source.heights.assign(10000, 20);
    CCTableView* table = makeTable(CCSize(100, 100));
    const float top = table->minContainerOffset().y;
    // Warm-up: one pass over the rows. At most 7 rows touch a 100-point view.
    for (float y = top; y <= 0; y += 37) {
        table->setContentOffset(CCPoint(0, y));
    }
    const int warm = source.made;
    EXPECT_LE(warm, 7);
    // The way back uses another step than the warm-up, so rows meet the view's edges at different
    // alignments.
    for (float y = 0; y >= top; y -= 41) {
        table->setContentOffset(CCPoint(0, y));
    }
    table->setContentOffset(CCPoint(0, top)); // and jumps across the table
    table->setContentOffset(CCPoint(0, top / 2));
    // The jump to the middle shares no row with the view it leaves. The count can hold only if the
    // old cells are recycled before new ones are asked for.
    EXPECT_EQ(source.made, warm);
    // Each pass takes nearly every row in and out of view, so this is a loose floor.
    EXPECT_GT(source.recycled, 9000);
    EXPECT_EQ(table->getContainer()->getChildrenCount(), table->shownIndices().size());
}

TEST_F(TableViewTest, InsertShiftsCellsAndTheIndexSetTogether) {
    source.heights.assign(10, 10);
    CCTableView* table = makeTable(CCSize(100, 45));
    // The view's 45 points end halfway through row 4, which counts as shown.
    ASSERT_EQ(table->shownIndices(), (std::set<unsigned int>{0, 1, 2, 3, 4}));
    CCTableViewCell* second = table->cellAtIndex(2);
    CCTableViewCell* fourth = table->cellAtIndex(4);
    source.heights.insert(source.heights.begin() + 2, 10);
    table->insertCellAtIndex(2);
    // Old rows 2, 3 and 4 become 3, 4 and 5 and a new cell fills row 2. Row 5 now starts at 50,
    // outside the view, but its cell stays.
    EXPECT_EQ(table->shownIndices(), (std::set<unsigned int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(table->shownIndices(), idsOfChildren(table->getContainer()));
    // Comparing pointers shows that the same cells moved on by one index and weren't rebuilt.
    EXPECT_EQ(table->cellAtIndex(3), second);
    EXPECT_EQ(table->cellAtIndex(5), fourth);
    EXPECT_NE(table->cellAtIndex(2), second);
    // Updating a shifted row replaces its cell: one cell per row still.
    const int made = source.made;
    table->updateCellAtIndex(5);
    EXPECT_EQ(source.made, made); // the recycled cell came back
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 6u);
    EXPECT_EQ(table->cellAtIndex(3), second);
    EXPECT_EQ(table->shownIndices(), idsOfChildren(table->getContainer()));
    // Out of range: nothing.
    table->insertCellAtIndex(11);
    table->insertCellAtIndex(CCTableView::kInvalidIndex);
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 6u);
}

TEST_F(TableViewTest, RemoveSlidesRowsUpAndTheNextInFromTheRight) {
    source.heights.assign(6, 10);
    // The odd length at the far end makes the slide distance below telling: an x of 10 is the
    // length of a short row, not of the last one.
    source.heights.push_back(30);
    CCTableView* table = makeTable(CCSize(100, 25), false);
    ASSERT_EQ(table->shownIndices(), (std::set<unsigned int>{0, 1, 2}));
    CCTableViewCell* third = table->cellAtIndex(2);
    source.heights.erase(source.heights.begin() + 1);
    table->removeCellAtIndex(1);
    // The cell of old row 2 closes the gap as row 1, and another cell comes in as row 2.
    EXPECT_EQ(table->cellAtIndex(1), third);
    EXPECT_EQ(table->shownIndices(), (std::set<unsigned int>{0, 1, 2}));
    CCTableViewCell* incoming = table->cellAtIndex(2);
    ASSERT_NE(incoming, nullptr);
    EXPECT_FLOAT_EQ(incoming->getPositionX(), 10); // one row's length to the right
    // An interval action's first step only starts its clock, so a second, longer frame is needed
    // to finish the slide.
    frame();
    frame(250000);
    EXPECT_FLOAT_EQ(incoming->getPositionX(), 0);
    EXPECT_FLOAT_EQ(third->getPositionY(), table->_offsetFromIndex(1).y);
    // Not shown, or invalid: ignored.
    table->removeCellAtIndex(5);
    table->removeCellAtIndex(CCTableView::kInvalidIndex);
    EXPECT_EQ(table->shownIndices().size(), 3u);
}

TEST_F(TableViewTest, DequeueWithheldCellsAndNoDataSource) {
    auto* bare = new CCTableView();
    bare->autorelease();
    EXPECT_EQ(bare->dequeueCell(), nullptr);
    bare->reloadData(); // no data source: nothing
    bare->updateCellAtIndex(0);
    bare->insertCellAtIndex(0);
    bare->removeCellAtIndex(0);
    EXPECT_EQ(bare->cellAtIndex(0), nullptr);

    source.heights.assign(8, 10);
    source.withheld = {1};
    CCTableView* table = makeTable(CCSize(100, 25));
    // The 25-point view covers rows 0 to 2. The withheld row leaves a gap in the index set and
    // does not stop the row after it.
    EXPECT_EQ(table->shownIndices(), (std::set<unsigned int>{0, 2}));
    EXPECT_EQ(table->cellAtIndex(1), nullptr);
    // Recycled cells come back in the order they were recycled.
    CCTableViewCell* first = table->cellAtIndex(0);
    CCTableViewCell* third = table->cellAtIndex(2);
    source.withheld = {0, 1, 2, 3, 4, 5, 6, 7};
    // The reload recycles both shown cells, and the source refuses every row before it dequeues,
    // so both are still queued for the checks below.
    table->reloadData();
    EXPECT_EQ(first->getIdx(), CCTableViewCell::kInvalidIndex);
    EXPECT_EQ(table->dequeueCell(), first);
    EXPECT_EQ(table->dequeueCell(), third);
    EXPECT_EQ(table->dequeueCell(), nullptr);
}

TEST_F(TableViewTest, TapAndDragEventOrders) {
    source.heights.assign(10, 20);
    CCTableView* table = makeTable(CCSize(100, 100));
    // Row 0 is the top 20 points of the view (y 80..100).
    touch(0, 50, 90);
    touch(2, 50, 90);
    EXPECT_EQ(source.events, (std::vector<std::string>{"highlight0", "unhighlight0", "touched0"}));
    source.events.clear();
    // A y of 50 is 50 points below the top, inside row 2 (40 to 60). The moves that follow make
    // this a drag, which ends the highlight and sends no touched event.
    touch(0, 50, 50);
    touch(1, 50, 60);
    touch(1, 50, 70);
    touch(2, 50, 70);
    EXPECT_EQ(source.events, (std::vector<std::string>{"highlight2", "unhighlight2"}));
    source.events.clear();
    // Released over another row: no touched.
    touch(0, 50, 50);
    touch(1, 50, 51);
    EXPECT_FALSE(table->isTouchMoved());
    // The one-point move was too small to count as a drag. Shifting the content by 40, two rows,
    // puts another row under the finger, so the release sends neither unhighlight nor touched.
    table->setContentOffset(CCPoint(0, table->getContentOffset().y + 40));
    touch(2, 50, 51);
    EXPECT_EQ(source.events, (std::vector<std::string>{"highlight2"}));
}

TEST_F(TableViewTest, TouchOnAnEmptyTableReadsNothing) {
    CCTableView* table = makeTable(CCSize(100, 100));
    // With no rows the list still holds its closing entry, a total length of 0.
    EXPECT_TRUE(table->cellPositions() == std::vector<float>{0});
    EXPECT_EQ(table->_indexFromOffset(CCPoint(0, 0)), CCTableView::kInvalidIndex);
    touch(0, 50, 50);
    touch(1, 50, 70);
    touch(2, 50, 70);
    touch(0, 10, 10);
    // One touch ends after a move and the other is cancelled. Neither finds a cell, so the
    // delegate hears nothing.
    touch(3, 10, 10);
    EXPECT_TRUE(source.events.empty());
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 0u);
}

} // namespace
