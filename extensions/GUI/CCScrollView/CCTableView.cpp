// CCTableView: row geometry, the layout pass, recycling, row edits and the
// cell touch events.
#include "GUI/CCScrollView/CCTableView.h"

#include <algorithm>

#include "actions/CCActionInterval.h"
#include "touch_dispatcher/CCTouch.h"

namespace engine::extension {

namespace {

// Lays out rows along one axis and keeps cells only for those in view. reloadData and the row
// edits refresh the row starts and the content size, while the scroll callback turns the content
// offset into a first and last row, recycles cells outside that range and asks the data source for
// missing ones. A shown row is recorded twice, as a cell in m_pCellsUsed and as a number in
// m_pIndices, and the two have to change together. Touches use the same offset-to-row search to
// find the cell under the finger.
constexpr float kRowMoveDuration = 0.2f;

// The caller owns the reference from new: the destructor releases both arrays, and reloadData
// releases the used one when it replaces it.
CCArrayForObjectSorting* newSortedArray() {
    auto* array = new CCArrayForObjectSorting();
    array->init();
    return array;
}

} // namespace

CCTableView::CCTableView() : m_pCellsUsed(newSortedArray()), m_pCellsFreed(newSortedArray()) {}

CCTableView::~CCTableView() {
    m_pCellsUsed->release();
    m_pCellsFreed->release();
}

bool CCTableView::initWithViewSize(CCSize size, CCNode* container) {
    if (!CCScrollView::initWithViewSize(size, container)) {
        return false;
    }
    m_eVordering = kCCTableViewFillTopDown;
    setDirection(kCCScrollViewDirectionVertical);
    // The call is qualified because the table's own setDelegate takes a CCTableViewDelegate and
    // hides the base one. This registration is what routes scroll events into scrollViewDidScroll.
    CCScrollView::setDelegate(this);
    return true;
}

unsigned int CCTableView::numberOfCells() { return m_pDataSource ? m_pDataSource->numberOfCellsInTableView(this) : 0; }

CCSize CCTableView::cellSize(unsigned int idx) {
    return m_pDataSource ? m_pDataSource->tableCellSizeForIndex(this, idx) : CCSizeZero;
}

CCTableViewCell* CCTableView::usedCellAt(unsigned int position) {
    return dynamic_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(position));
}

void CCTableView::setVerticalFillOrder(CCTableViewVerticalFillOrder order) {
    if (m_eVordering != order) {
        m_eVordering = order;
        if (m_pCellsUsed->count() > 0) {
            reloadData();
        }
    }
}

// --- geometry ----------------------------------------------------------------------

void CCTableView::_updateCellPositions() {
    const unsigned int n = numberOfCells();
    // One entry more than there are rows, so the end of row i can be read as entry i + 1. Rows 40,
    // 60 and 50 long give 0, 40, 100, 150, the last being the total length.
    m_vCellsPositions.resize(static_cast<size_t>(n) + 1, 0.0f);
    if (n > 0) {
        float current = 0;
        for (unsigned int i = 0; i < n; ++i) {
            m_vCellsPositions[i] = current;
            const CCSize size = cellSize(i);
            current += getDirection() == kCCScrollViewDirectionHorizontal ? size.width : size.height;
        }
        m_vCellsPositions[n] = current;
    }
}

void CCTableView::_updateContentSize() {
    CCSize size = CCSizeZero;
    const unsigned int n = numberOfCells();
    // The positions must be brought up to date first: the total is entry n, and with too few
    // entries the content size becomes zero.
    if (n > 0 && m_vCellsPositions.size() > n) {
        const float total = m_vCellsPositions[n];
        if (getDirection() == kCCScrollViewDirectionHorizontal) {
            size = CCSize(total, m_tViewSize.height);
        } else {
            size = CCSize(m_tViewSize.width, total);
        }
    }
    setContentSize(size);
    // While the direction stays the same, the scroll position is left alone. reloadData stores -1
    // in m_eOldDirection beforehand so that the offset starts over.
    if (m_eOldDirection != getDirection()) {
        if (getDirection() == kCCScrollViewDirectionHorizontal) {
            setContentOffset(CCPoint(0, 0));
        } else {
            setContentOffset(CCPoint(0, minContainerOffset().y));
        }
        m_eOldDirection = getDirection();
    }
}

CCPoint CCTableView::_offsetFromIndex(unsigned int idx) {
    // An index past the positions (rows the data source added since) is
    // placed at the end.
    const size_t at = std::min<size_t>(idx, m_vCellsPositions.empty() ? 0 : m_vCellsPositions.size() - 1);
    const float start = m_vCellsPositions.empty() ? 0 : m_vCellsPositions[at];
    CCPoint offset = getDirection() == kCCScrollViewDirectionHorizontal ? CCPoint(start, 0) : CCPoint(0, start);
    if (m_eVordering == kCCTableViewFillTopDown && m_pContainer != nullptr) {
        // Row starts count down from the top, while node coordinates grow upwards from the bottom.
        // With three rows of 40 in a container 120 high, row 0 lands at 120 - 0 - 40 = 80 and row
        // 2 at 120 - 80 - 40 = 0.
        offset.y = m_pContainer->getContentSize().height - offset.y - cellSize(idx).height;
    }
    return offset;
}

long CCTableView::searchIndex(CCPoint offset) {
    const long n = static_cast<long>(numberOfCells());
    const long known = static_cast<long>(m_vCellsPositions.size()) - 1;
    long low = 0;
    // The smaller of the two counts bounds the search, so reading entry index + 1 stays inside the
    // vector even when the data source has gained rows since the positions were computed.
    long high = std::min(n, known) - 1; // signed: an empty table searches nothing
    const float search = getDirection() == kCCScrollViewDirectionHorizontal ? offset.x : offset.y;
    while (high >= low) {
        const long index = low + (high - low) / 2;
        const float cellStart = m_vCellsPositions[static_cast<size_t>(index)];
        const float cellEnd = m_vCellsPositions[static_cast<size_t>(index) + 1];
        // Both ends are inclusive, so an offset on a shared edge belongs to whichever row is
        // probed first. With three rows of 40, offset 80 gives row 1, not row 2.
        if (search >= cellStart && search <= cellEnd) {
            return index;
        }
        if (search < cellStart) {
            high = index - 1;
        } else {
            low = index + 1;
        }
    }
    // low is still 0 only if the search never moved right, which means the offset lies before the
    // first row or there are no rows. With three rows of 40, offset -5 gives 0 and offset 130
    // gives -1.
    return low <= 0 ? 0 : -1;
}

unsigned int CCTableView::_indexFromOffset(CCPoint offset) {
    const long maxIdx = static_cast<long>(numberOfCells()) - 1;
    if (m_eVordering == kCCTableViewFillTopDown && m_pContainer != nullptr) {
        // Flips the offset into the top-down measure of the row starts: in a container 120 high, y
        // = 100 becomes 20, which is in row 0 when rows are 40 long.
        offset.y = m_pContainer->getContentSize().height - offset.y;
    }
    long index = searchIndex(offset);
    if (index != -1) {
        index = std::max(0L, index);
        // An empty table gets 0 from the search, and maxIdx is then -1, so this test turns the
        // result into the invalid index.
        if (index > maxIdx) {
            index = -1;
        }
    }
    return index == -1 ? kInvalidIndex : static_cast<unsigned int>(index);
}

// --- showing and recycling ------------------------------------------------------------

void CCTableView::_moveCellOutOfSight(CCTableViewCell* cell) {
    if (m_pTableViewDelegate != nullptr) {
        m_pTableViewDelegate->tableCellWillRecycle(this, cell);
    }
    if (cell == m_pTouchedCell) {
        m_pTouchedCell = nullptr; // the queue may hand it out and let it go
    }
    // The order matters here. The freed array takes its reference before the used array drops its
    // own, so the cell stays alive, and both removals look the cell up by its index, so reset has
    // to wait until they are done.
    m_pCellsFreed->addObject(cell);
    m_pCellsUsed->removeSortedObject(cell);
    m_pIndices.erase(cell->getIdx());
    cell->reset();
    if (cell->getParent() == m_pContainer) {
        // Removing with cleanup also stops the cell's running actions, so a slide begun by a row
        // removal cannot go on moving the cell after it is reused for another row.
        m_pContainer->removeChild(cell, true);
    }
}

CCTableViewCell* CCTableView::dequeueCell() {
    if (m_pCellsFreed->count() == 0) {
        return nullptr;
    }
    auto* cell = dynamic_cast<CCTableViewCell*>(m_pCellsFreed->objectAtIndex(0));
    // Removing the cell from the array drops the array's reference, so an extra one is taken first
    // and handed to the autorelease pool. The caller must retain the cell or add it to a parent to
    // keep it.
    cell->retain();
    m_pCellsFreed->removeObjectAtIndex(0);
    cell->autorelease();
    return cell;
}

CCTableViewCell* CCTableView::cellAtIndex(unsigned int idx) {
    // The set answers for rows that are not shown without the linear scan of the used array.
    if (m_pIndices.count(idx) == 0) {
        return nullptr;
    }
    return dynamic_cast<CCTableViewCell*>(m_pCellsUsed->objectWithObjectID(idx));
}

void CCTableView::setIndexForCell(unsigned int idx, CCTableViewCell* cell) {
    // With the anchor at the lower left corner, the position from _offsetFromIndex is that corner
    // of the cell.
    cell->setAnchorPoint(CCPoint(0, 0));
    cell->setPosition(_offsetFromIndex(idx));
    cell->setIdx(idx);
}

void CCTableView::addCellIfNecessary(CCTableViewCell* cell) {
    if (m_pContainer != nullptr && cell->getParent() != m_pContainer) {
        m_pContainer->addChild(cell);
    }
    // Both containers read the cell's index, so setIndexForCell must have run before this. A
    // recycled cell still carries the invalid index until then.
    m_pCellsUsed->insertSortedObject(cell);
    m_pIndices.insert(cell->getIdx());
}

void CCTableView::updateCellAtIndex(unsigned int idx) {
    if (idx == kInvalidIndex) {
        return; // ignored: the invalid index names no cell
    }
    const unsigned int n = numberOfCells();
    if (n == 0 || idx > n - 1) {
        return; // ignored: an index past the last cell names no cell
    }
    // The old cell is recycled before the data source is asked, so dequeueCell can hand that very
    // cell back for the same row.
    if (CCTableViewCell* shown = cellAtIndex(idx)) {
        _moveCellOutOfSight(shown);
    }
    // m_pDataSource needs no null test here, because without a data source numberOfCells gives 0
    // and the method has already returned.
    CCTableViewCell* cell = m_pDataSource->tableCellAtIndex(this, idx);
    if (cell == nullptr) {
        return; // no cell for this row: nothing shown there
    }
    setIndexForCell(idx, cell);
    addCellIfNecessary(cell);
}

void CCTableView::scrollViewDidScroll(CCScrollView*) {
    const unsigned int n = numberOfCells();
    if (n == 0 || m_pContainer == nullptr) {
        return;
    }
    // The delegate hears of the scroll before any cell is recycled or made, so cellAtIndex still
    // answers with the cells of the previous pass. An empty table does not reach this call.
    if (m_pTableViewDelegate != nullptr) {
        m_pTableViewDelegate->scrollViewDidScroll(this);
    }
    const unsigned int maxIdx = n - 1;
    const float scaleX = m_pContainer->getScaleX();
    const float scaleY = m_pContainer->getScaleY();
    CCPoint offset = getContentOffset() * -1;
    if (m_eVordering == kCCTableViewFillTopDown) {
        // Row 0 is at the top, so the first row is looked up at the view's top edge and the last
        // one at its bottom edge. With ten rows of 40, a view 100 high, scale 1 and content offset
        // -300, the top edge is 300 + 100 = 400, which flips to 0 and gives row 0; the bottom edge
        // is 300, which flips to 100 and gives row 2.
        offset.y = offset.y + m_tViewSize.height / scaleY;
    }
    unsigned int startIdx = _indexFromOffset(offset);
    // No row at this edge means it lies past the last one, so the range is held to the last row.
    if (startIdx == kInvalidIndex) {
        startIdx = maxIdx;
    }
    if (m_eVordering == kCCTableViewFillTopDown) {
        offset.y -= m_tViewSize.height / scaleY;
    } else {
        offset.y += m_tViewSize.height / scaleY;
    }
    offset.x += m_tViewSize.width / scaleX;
    unsigned int endIdx = _indexFromOffset(offset);
    if (endIdx == kInvalidIndex) {
        endIdx = maxIdx;
    }
    // The used array is in ascending order, so rows before the range are all at its front and rows
    // after it at its back. Each recycling shortens the array, which moves the loop on.
    while (m_pCellsUsed->count() > 0) {
        CCTableViewCell* cell = usedCellAt(0);
        if (cell == nullptr || cell->getIdx() >= startIdx) {
            break;
        }
        _moveCellOutOfSight(cell);
    }
    while (m_pCellsUsed->count() > 0) {
        CCTableViewCell* cell = usedCellAt(m_pCellsUsed->count() - 1);
        if (cell == nullptr || cell->getIdx() > maxIdx || cell->getIdx() <= endIdx) {
            break;
        }
        _moveCellOutOfSight(cell);
    }
    for (unsigned int i = startIdx; i <= endIdx && i != kInvalidIndex; ++i) {
        // Rows already shown keep their cells. A row for which the data source gave no cell is not
        // in the set, so it is asked for again on the next pass.
        if (m_pIndices.count(i) == 0) {
            updateCellAtIndex(i);
        }
    }
}

void CCTableView::reloadData() {
    m_eOldDirection = -1;
    m_pTouchedCell = nullptr;
    // The cells are not taken out of the used array one by one, since that would shift positions
    // under the loop. reset leaves them without valid ids, so the array can no longer be searched
    // and is replaced as a whole below.
    for (unsigned int i = 0; i < m_pCellsUsed->count(); ++i) {
        CCTableViewCell* cell = usedCellAt(i);
        if (cell == nullptr) {
            continue;
        }
        if (m_pTableViewDelegate != nullptr) {
            m_pTableViewDelegate->tableCellWillRecycle(this, cell);
        }
        m_pCellsFreed->addObject(cell);
        cell->reset();
        if (cell->getParent() == m_pContainer) {
            m_pContainer->removeChild(cell, true);
        }
    }
    m_pIndices.clear();
    m_pCellsUsed->release();
    m_pCellsUsed = newSortedArray();
    // Positions come first, then the content size that uses their total, then the layout pass that
    // needs both.
    _updateCellPositions();
    _updateContentSize();
    if (numberOfCells() > 0) {
        scrollViewDidScroll(this);
    }
}

// --- row edits ---------------------------------------------------------------------------

void CCTableView::insertCellAtIndex(unsigned int idx) {
    if (idx == kInvalidIndex) {
        return; // ignored: the invalid index names no cell
    }
    const unsigned int n = numberOfCells();
    // The data source must count the new row before this call: to append to five rows it already
    // reports six, and idx 5 is accepted.
    if (n == 0 || idx > n - 1) {
        return; // ignored: an index past the last cell names no cell
    }
    if (auto* shifted = dynamic_cast<CCTableViewCell*>(m_pCellsUsed->objectWithObjectID(idx))) {
        const unsigned int from = m_pCellsUsed->indexOfSortedObject(shifted);
        // Adding 1 to each index from this position to the end keeps the ascending order: shown
        // rows 3, 4, 5 with an insert at 4 become 3, 5, 6, leaving 4 free for the new cell.
        for (unsigned int i = from; i < m_pCellsUsed->count(); ++i) {
            CCTableViewCell* cell = usedCellAt(i);
            setIndexForCell(cell->getIdx() + 1, cell);
        }
        // The set follows the shifted cells, as a removal's does.
        m_pIndices.clear();
        for (unsigned int i = 0; i < m_pCellsUsed->count(); ++i) {
            m_pIndices.insert(usedCellAt(i)->getIdx());
        }
    }
    if (CCTableViewCell* cell = m_pDataSource->tableCellAtIndex(this, idx)) {
        setIndexForCell(idx, cell);
        addCellIfNecessary(cell);
    }
    _updateCellPositions();
    _updateContentSize();
}

void CCTableView::removeCellAtIndex(unsigned int idx) {
    if (idx == kInvalidIndex || m_pIndices.count(idx) == 0) {
        return; // ignored: only a shown cell can be removed
    }
    CCTableViewCell* cell = cellAtIndex(idx);
    if (cell == nullptr) {
        return;
    }
    // The position is taken while the cell is still in the array; after the removal it names the
    // following cell. With rows 3 to 7 shown and row 5 removed, from is 2 and the old rows 6 and 7
    // become 5 and 6.
    const unsigned int from = m_pCellsUsed->indexOfSortedObject(cell);
    _moveCellOutOfSight(cell);
    _updateCellPositions();
    m_pIndices.clear();
    for (unsigned int i = 0; i < from && i < m_pCellsUsed->count(); ++i) {
        m_pIndices.insert(usedCellAt(i)->getIdx());
    }
    // Counting down with i - 1 keeps the unsigned counter from passing below zero when from is 0.
    for (unsigned int i = m_pCellsUsed->count(); i > from; --i) {
        CCTableViewCell* moved = usedCellAt(i - 1);
        const unsigned int newIdx = moved->getIdx() - 1;
        moved->setAnchorPoint(CCPoint(0, 0));
        moved->runAction(CCMoveTo::create(kRowMoveDuration, _offsetFromIndex(newIdx)));
        moved->setIdx(newIdx);
        m_pIndices.insert(newIdx);
    }
    if (m_pCellsUsed->count() == 0) {
        return;
    }
    const unsigned int last = usedCellAt(m_pCellsUsed->count() - 1)->getIdx();
    const unsigned int n = numberOfCells();
    // The removal leaves room for one more row at the end. In the example above last is 6, so row
    // 7 is fetched if the data source still has one.
    if (last + 1 < n) {
        updateCellAtIndex(last + 1);
        CCTableViewCell* incoming = usedCellAt(m_pCellsUsed->count() - 1);
        // The data source may have given no cell, in which case the last used cell is an old one
        // that must not be moved.
        if (incoming != nullptr && incoming->getIdx() == last + 1 && m_vCellsPositions.size() > last + 1) {
            // Slides in from the right.
            const CCPoint target = incoming->getPosition();
            incoming->setPosition(CCPoint(target.x + m_vCellsPositions[last + 1] - m_vCellsPositions[last], target.y));
            incoming->runAction(CCMoveTo::create(kRowMoveDuration, target));
        }
    }
}

// --- touches -------------------------------------------------------------------------------

bool CCTableView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!isVisible()) {
        return false;
    }
    const bool touchResult = CCScrollView::ccTouchBegan(touch, event);
    // The base class has run first, so m_pTouches already includes this touch. One finger picks a
    // cell; a second one means a gesture other than a tap, and the highlight is withdrawn.
    if (m_pTouches->count() == 1 && m_pContainer != nullptr) {
        const unsigned int index = _indexFromOffset(m_pContainer->convertTouchToNodeSpace(touch));
        m_pTouchedCell = index == kInvalidIndex ? nullptr : cellAtIndex(index);
        if (m_pTouchedCell != nullptr && m_pTableViewDelegate != nullptr) {
            m_pTableViewDelegate->tableCellHighlight(this, m_pTouchedCell);
        }
    } else if (m_pTouchedCell != nullptr) {
        if (m_pTableViewDelegate != nullptr) {
            m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        }
        m_pTouchedCell = nullptr;
    }
    return touchResult;
}

void CCTableView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    CCScrollView::ccTouchMoved(touch, event);
    // Once the scroll view counts the touch as a drag, it can no longer end as a tap on the cell.
    if (m_pTouchedCell != nullptr && isTouchMoved()) {
        if (m_pTableViewDelegate != nullptr) {
            m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        }
        m_pTouchedCell = nullptr;
    }
}

void CCTableView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (!isVisible()) {
        return;
    }
    if (m_pTouchedCell != nullptr && m_pContainer != nullptr) {
        const unsigned int index = _indexFromOffset(m_pContainer->convertTouchToNodeSpace(touch));
        CCTableViewCell* touched = m_pTouchedCell;
        // Cleared before the delegate is called, since its handler may reload the table or edit
        // rows, and the member should not point at a cell that has been recycled.
        m_pTouchedCell = nullptr;
        // A tap counts only if the row under the finger still shows the cell that was picked at
        // the start.
        if (index != kInvalidIndex && cellAtIndex(index) == touched && m_pTableViewDelegate != nullptr) {
            m_pTableViewDelegate->tableCellUnhighlight(this, touched);
            m_pTableViewDelegate->tableCellTouched(this, touched);
        }
    }
    m_pTouchedCell = nullptr;
    CCScrollView::ccTouchEnded(touch, event);
}

void CCTableView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    CCScrollView::ccTouchCancelled(touch, event);
    if (m_pTouchedCell != nullptr) {
        if (m_pTableViewDelegate != nullptr) {
            m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        }
        m_pTouchedCell = nullptr;
    }
}

} // namespace engine::extension
