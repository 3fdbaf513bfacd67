// CCTableView: a scroll view that shows a long column (or row) of cells
// from a data source without a node per row. Only the rows inside the view
// have cells; a row that leaves the view is recycled into a queue that the
// data source takes cells from again (dequeueCell). Row starts are kept in
// one vector of n + 1 positions, and the row under an offset is found by a
// binary search. The table is its own scroll delegate: every scroll runs the
// layout pass, which then tells the table's delegate.
//
// Mended on the way: an insert rebuilds the index set from the shown cells
// (it shifted the cells but not the set); the search runs on signed indices,
// so an empty table finds nothing; a table without a data source, or a data
// source that gives no cell for a row, shows nothing there.
#pragma once

#include <set>
#include <vector>

#include "GUI/CCScrollView/CCScrollView.h"
#include "GUI/CCScrollView/CCSorting.h"
#include "GUI/CCScrollView/CCTableViewCell.h"

namespace engine::extension {

enum CCTableViewVerticalFillOrder {
    kCCTableViewFillTopDown = 0,
    kCCTableViewFillBottomUp = 1,
};

class CCTableView;

class CCTableViewDelegate : public CCScrollViewDelegate {
public:
    virtual void tableCellTouched(CCTableView* table, CCTableViewCell* cell) = 0;
    virtual void tableCellHighlight(CCTableView*, CCTableViewCell*) {}
    virtual void tableCellUnhighlight(CCTableView*, CCTableViewCell*) {}
    virtual void tableCellWillRecycle(CCTableView*, CCTableViewCell*) {}
};

class CCTableViewDataSource {
public:
    virtual ~CCTableViewDataSource() = default;
    // The size of one row; the table's common size unless overridden.
    virtual CCSize tableCellSizeForIndex(CCTableView* table, unsigned int idx) {
        (void)idx;
        return cellSizeForTable(table);
    }
    virtual CCSize cellSizeForTable(CCTableView*) { return CCSizeZero; }
    // A cell for the row, new or from dequeueCell; null shows nothing there.
    virtual CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) = 0;
    virtual unsigned int numberOfCellsInTableView(CCTableView* table) = 0;
};

class CCTableView : public CCScrollView, public CCScrollViewDelegate {
public:
    CCTableView();
    ~CCTableView() override;

    bool initWithViewSize(CCSize size, CCNode* container = nullptr);

    CCTableViewDataSource* getDataSource() const { return m_pDataSource; }
    void setDataSource(CCTableViewDataSource* source) { m_pDataSource = source; }
    CCTableViewDelegate* getDelegate() const { return m_pTableViewDelegate; }
    void setDelegate(CCTableViewDelegate* delegate) { m_pTableViewDelegate = delegate; }

    void setVerticalFillOrder(CCTableViewVerticalFillOrder order);
    CCTableViewVerticalFillOrder getVerticalFillOrder() const { return m_eVordering; }

    void reloadData();
    CCTableViewCell* cellAtIndex(unsigned int idx);
    void updateCellAtIndex(unsigned int idx);
    void insertCellAtIndex(unsigned int idx);
    void removeCellAtIndex(unsigned int idx);
    // A recycled cell (autoreleased), or null when none is free.
    CCTableViewCell* dequeueCell();

    // The layout pass.
    void scrollViewDidScroll(CCScrollView* view) override;
    void scrollViewDidZoom(CCScrollView*) override {}

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

    void _updateCellPositions();
    void _updateContentSize();
    CCPoint _offsetFromIndex(unsigned int idx);
    // The row under an offset in the container, the invalid index past the
    // last row (0 before the first).
    unsigned int _indexFromOffset(CCPoint offset);
    void _moveCellOutOfSight(CCTableViewCell* cell);

    // The rows that have a shown cell, ascending.
    const std::set<unsigned int>& shownIndices() const { return m_pIndices; }
    // The row starts and the total length.
    const std::vector<float>& cellPositions() const { return m_vCellsPositions; }

    static constexpr unsigned int kInvalidIndex = CCTableViewCell::kInvalidIndex;

protected:
    unsigned int numberOfCells();
    CCSize cellSize(unsigned int idx);
    // The binary search: a row, or -1.
    long searchIndex(CCPoint offset);
    void setIndexForCell(unsigned int idx, CCTableViewCell* cell);
    void addCellIfNecessary(CCTableViewCell* cell);
    CCTableViewCell* usedCellAt(unsigned int position);

    CCTableViewCell* m_pTouchedCell = nullptr;
    CCTableViewVerticalFillOrder m_eVordering = kCCTableViewFillTopDown;
    std::set<unsigned int> m_pIndices;
    std::vector<float> m_vCellsPositions;
    CCArrayForObjectSorting* m_pCellsUsed = nullptr;
    CCArrayForObjectSorting* m_pCellsFreed = nullptr;
    CCTableViewDataSource* m_pDataSource = nullptr;
    CCTableViewDelegate* m_pTableViewDelegate = nullptr;
    int m_eOldDirection = -1;
};

} // namespace engine::extension

namespace engine {
// The script bindings name enumerations in the engine namespace.
using extension::CCTableViewVerticalFillOrder;
} // namespace engine
