// The menu's touch tracking and layouts.
#include "menu_nodes/CCMenu.h"

#include "CCDirector.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCInteger.h"
#include "menu_nodes/CCMenuItem.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

// Follows one touch at a time across the menu's items and arranges the items in lines or tables. A
// touch is claimed only in the waiting state and only when it hits an item; moving it shifts the
// selection, and ending it activates the item still selected. m_eState and m_pSelectedItem carry
// this between the touch callbacks, and removing an item or leaving the stage adjusts them too.
// The layouts go through the children in order and place them around the menu's origin, which
// initWithArray puts at the window's centre.
unsigned int countAt(CCArray* array, unsigned int index) {
    return static_cast<unsigned int>(static_cast<CCInteger*>(array->objectAtIndex(index))->getValue());
}

} // namespace

CCMenu::~CCMenu() = default;

CCMenu* CCMenu::create() { return create(nullptr, nullptr); }

// The list must end with a null pointer, because the arguments are read until one is found.
CCMenu* CCMenu::create(CCMenuItem* item, ...) {
    va_list args;
    va_start(args, item);
    CCMenu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

CCMenu* CCMenu::createWithItems(CCMenuItem* firstItem, va_list args) {
    CCArray* items = nullptr;
    // The first item is a named parameter and not part of the va_list, so it is added separately.
    // When it is null the list is not read at all, and the null array makes an empty menu.
    if (firstItem) {
        items = CCArray::create(firstItem, nullptr);
        while (CCMenuItem* item = va_arg(args, CCMenuItem*)) {
            items->addObject(item);
        }
    }
    return createWithArray(items);
}

CCMenu* CCMenu::createWithItem(CCMenuItem* item) { return create(item, nullptr); }

CCMenu* CCMenu::createWithArray(CCArray* arrayOfItems) {
    return createInitialised<CCMenu>([&](CCMenu* menu) { return menu->initWithArray(arrayOfItems); });
}

bool CCMenu::init() { return initWithArray(nullptr); }

bool CCMenu::initWithArray(CCArray* arrayOfItems) {
    if (!CCLayer::init()) {
        return false;
    }
    // Priority and mode are set before touch is enabled, so that registration finds the final
    // priority.
    setTouchPriority(kCCMenuHandlerPriority);
    setTouchMode(kCCTouchesOneByOne);
    setTouchEnabled(true);
    m_bEnabled = true;

    const CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    // With the anchor ignored, the position places the node's own origin rather than its middle.
    // In a 960 x 640 window the origin lands at (480, 320), so a child at (0, 0) sits in the
    // centre, which the align methods rely on.
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setContentSize(winSize);
    setPosition(CCPoint(winSize.width / 2, winSize.height / 2));

    if (arrayOfItems) {
        for (unsigned int i = 0; i < arrayOfItems->count(); ++i) {
            // The index becomes the z-order, so the children keep the order of the array.
            addChild(static_cast<CCNode*>(arrayOfItems->objectAtIndex(i)), static_cast<int>(i));
        }
    }
    m_pSelectedItem = nullptr;
    m_eState = kCCMenuStateWaiting;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void CCMenu::addChild(CCNode* child) { addChild(child, child->getZOrder()); }

void CCMenu::addChild(CCNode* child, int zOrder) { addChild(child, zOrder, child->getTag()); }

// The shorter overloads end up here, so the type check covers them as well.
void CCMenu::addChild(CCNode* child, int zOrder, int tag) {
    CCAssert(dynamic_cast<CCMenuItem*>(child) != nullptr, "Menu only supports MenuItem objects as children");
    CCLayerRGBA::addChild(child, zOrder, tag);
}

void CCMenu::removeChild(CCNode* child, bool cleanup) {
    CCMenuItem* item = dynamic_cast<CCMenuItem*>(child);
    CCAssert(item != nullptr, "Menu only supports MenuItem objects as children");
    // Forgets the item, so that the rest of a running touch does not reach it. The state stays at
    // tracking: the touch then ends without activating anything, unless it first moves onto
    // another item.
    if (m_pSelectedItem == item) {
        m_pSelectedItem = nullptr;
    }
    CCLayerRGBA::removeChild(child, cleanup);
}

void CCMenu::onExit() {
    // A touch may be under way when the menu leaves. Without the return to waiting, ccTouchBegan
    // would refuse each touch after the menu is entered again.
    if (m_eState == kCCMenuStateTrackingTouch) {
        if (m_pSelectedItem) {
            m_pSelectedItem->unselected();
            m_pSelectedItem = nullptr;
        }
        m_eState = kCCMenuStateWaiting;
    }
    CCLayerRGBA::onExit();
}

void CCMenu::registerWithTouchDispatcher() {
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher()) {
        dispatcher->addTargetedDelegate(this, getTouchPriority(), true);
    }
}

void CCMenu::setHandlerPriority(int newPriority) {
    CCDirector::sharedDirector()->getTouchDispatcher()->setPriority(newPriority, this);
}

CCMenuItem* CCMenu::itemForTouch(CCTouch* touch) {
    const CCPoint location = touch->getLocation();
    if (m_pChildren == nullptr) {
        return nullptr;
    }
    // Where items overlap, the first match in child order wins. Hidden and disabled items are
    // passed over, so one behind them can still be hit.
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        auto* item = dynamic_cast<CCMenuItem*>(m_pChildren->objectAtIndex(i));
        if (item && item->isVisible() && item->isEnabled()) {
            const CCPoint local = item->convertToNodeSpace(location);
            CCRect r = item->rect();
            // The touch has been converted to the item's own space, so only the size of the
            // rectangle counts and its origin is moved to zero.
            r.origin = CCPointZero;
            if (r.containsPoint(local)) {
                return item;
            }
        }
    }
    return nullptr;
}

bool CCMenu::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    (void)event;
    // While one touch is tracked, a second finger is turned away here, so the selection belongs to
    // a single touch.
    if (m_eState != kCCMenuStateWaiting || !m_bVisible || !m_bEnabled) {
        return false;
    }
    // The menu's own flag does not tell whether an ancestor is hidden, so the whole parent chain
    // is checked.
    for (CCNode* c = m_pParent; c != nullptr; c = c->getParent()) {
        if (!c->isVisible()) {
            return false;
        }
    }
    // With no item under the touch this stores null and the state stays at waiting; returning
    // false leaves the touch to other receivers.
    m_pSelectedItem = itemForTouch(touch);
    if (m_pSelectedItem) {
        m_eState = kCCMenuStateTrackingTouch;
        m_pSelectedItem->selected();
        return true;
    }
    return false;
}

void CCMenu::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (m_eState == kCCMenuStateWaiting) {
        return;
    }
    CCAssert(m_eState == kCCMenuStateTrackingTouch, "[Menu ccTouchMoved] -- invalid state");
    CCMenuItem* current = itemForTouch(touch);
    // Items are notified only when the selection changes. Sliding off every item makes it null,
    // and sliding back on selects again, so lifting the finger outside activates nothing.
    if (current != m_pSelectedItem) {
        if (m_pSelectedItem) {
            m_pSelectedItem->unselected();
        }
        m_pSelectedItem = current;
        if (m_pSelectedItem) {
            m_pSelectedItem->selected();
        }
    }
}

void CCMenu::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    (void)touch;
    (void)event;
    CCAssert(m_eState == kCCMenuStateTrackingTouch, "[Menu ccTouchEnded] -- invalid state");
    // The callbacks may remove the item or the whole menu: both stay alive
    // until the touch is finished with.
    CCMenuItem* item = m_pSelectedItem;
    retain();
    if (item) {
        item->retain();
        item->unselected();
        // The callback may clear m_pSelectedItem through removeChild, so the local pointer is used
        // from here on.
        item->activate();
    }
    // Set only after the callback, so a touch that begins while it runs is refused.
    m_eState = kCCMenuStateWaiting;
    if (item) {
        item->release();
    }
    // May destroy the menu, so no member can be used after it.
    release();
}

void CCMenu::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    (void)touch;
    (void)event;
    CCAssert(m_eState == kCCMenuStateTrackingTouch, "[Menu ccTouchCancelled] -- invalid state");
    // Same clean-up as an ended touch, but the item is not activated.
    if (m_pSelectedItem) {
        m_pSelectedItem->unselected();
    }
    m_eState = kCCMenuStateWaiting;
}

void CCMenu::alignItemsVertically() { alignItemsVerticallyWithPadding(5); }

void CCMenu::alignItemsVerticallyWithPadding(float padding) {
    if (m_pChildren == nullptr) {
        return;
    }
    // Starts one padding short, because the loop adds one per child and n children have n - 1
    // gaps. Two items 40 high with padding 5 give -5 + 45 + 45 = 85.
    float height = -padding;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        height += child->getContentSize().height * child->getScaleY() + padding;
    }
    // y is the top edge of the next item, starting half the total above the origin. With the total
    // of 85 it starts at 42.5, so the centres fall at 22.5 and -22.5.
    float y = height / 2.0f;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        const float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(CCPoint(0, y - h / 2.0f));
        y -= h + padding;
    }
}

void CCMenu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(5); }

void CCMenu::alignItemsHorizontallyWithPadding(float padding) {
    if (m_pChildren == nullptr) {
        return;
    }
    float width = -padding;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        width += child->getContentSize().width * child->getScaleX() + padding;
    }
    // x is the left edge of the next item. Two items 100 wide with padding 5 total 205, so x
    // starts at -102.5 and the centres fall at -52.5 and 52.5.
    float x = -width / 2.0f;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        const float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(CCPoint(x + w / 2.0f, 0));
        x += w + padding;
    }
}

void CCMenu::alignItemsInColumnsWithArray(CCArray* rows) {
    std::vector<unsigned int> counts;
    // A null array counts as an empty one, which is accepted only for a menu without children.
    for (unsigned int i = 0; rows && i < rows->count(); ++i) {
        counts.push_back(countAt(rows, i));
    }
    const unsigned int n = m_pChildren ? m_pChildren->count() : 0;
    // The first pass checks the counts and adds up the row heights, each row as tall as its
    // tallest item, with 5 between rows. Counts of 2 and 1 over three items 40 high give -5 + 45 +
    // 45 = 85.
    int height = -5;
    unsigned int row = 0;
    unsigned int rowHeight = 0;
    unsigned int columnsOccupied = 0;
    unsigned int rowColumns = 0;
    for (unsigned int i = 0; i < n; ++i) {
        auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        CCAssert(row < counts.size(), "");
        rowColumns = counts[row];
        CCAssert(rowColumns, "");
        rowHeight = std::max(rowHeight, static_cast<unsigned int>(child->getContentSize().height));
        ++columnsOccupied;
        if (columnsOccupied >= rowColumns) {
            height += static_cast<int>(rowHeight) + 5;
            columnsOccupied = 0;
            rowHeight = 0;
            ++row;
        }
    }
    // The last row has to be full: three children with counts of 2 and 2 fail here.
    CCAssert(!columnsOccupied, "");

    const CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    row = 0;
    rowHeight = 0;
    rowColumns = 0;
    float w = 0;
    float x = 0;
    // Halved as an integer, so a height of 85 starts the first row's top edge at 42.
    float y = static_cast<float>(height / 2);
    for (unsigned int i = 0; i < n; ++i) {
        auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        if (rowColumns == 0) {
            rowColumns = counts[row];
            // Spreads the row evenly over the window: at 960 wide, two items get a step of 320 and
            // stand at -160 and 160 from the centre.
            w = winSize.width / (1 + rowColumns);
            x = w;
        }
        rowHeight = std::max(rowHeight, static_cast<unsigned int>(child->getContentSize().height));
        // y is the top of the row and each item hangs from it by half its own height, so items of
        // different heights line up along their top edges.
        child->setPosition(CCPoint(x - winSize.width / 2, y - child->getContentSize().height / 2));
        x += w;
        ++columnsOccupied;
        if (columnsOccupied >= rowColumns) {
            y -= static_cast<float>(rowHeight + 5);
            columnsOccupied = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void CCMenu::alignItemsInRowsWithArray(CCArray* columns) {
    std::vector<unsigned int> counts;
    for (unsigned int i = 0; columns && i < columns->count(); ++i) {
        counts.push_back(countAt(columns, i));
    }
    const unsigned int n = m_pChildren ? m_pChildren->count() : 0;
    // Widths and heights are stored per column, because the second pass needs them at a column's
    // first item, before it has seen the others.
    std::vector<unsigned int> columnWidths;
    std::vector<int> columnHeights;
    int width = -10;
    int columnHeight = -5;
    unsigned int column = 0;
    unsigned int columnWidth = 0;
    unsigned int rowsOccupied = 0;
    unsigned int columnRows = 0;
    for (unsigned int i = 0; i < n; ++i) {
        auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        CCAssert(column < counts.size(), "");
        columnRows = counts[column];
        CCAssert(columnRows, "");
        columnWidth = std::max(columnWidth, static_cast<unsigned int>(child->getContentSize().width));
        columnHeight += static_cast<int>(child->getContentSize().height + 5);
        ++rowsOccupied;
        if (rowsOccupied >= columnRows) {
            // Closes a full column: its widest item gives the width, and the running values are
            // reset for the next one.
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += static_cast<int>(columnWidth) + 10;
            rowsOccupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }
    // As with rows, the counts must use up the children exactly, with no column left part filled.
    CCAssert(!rowsOccupied, "");

    const CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    column = 0;
    columnWidth = 0;
    columnRows = 0;
    float x = static_cast<float>(-width / 2);
    float y = 0;
    for (unsigned int i = 0; i < n; ++i) {
        auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        // Zero marks the start of a column; it is set back to zero below when the column is full.
        if (columnRows == 0) {
            columnRows = counts[column];
            y = static_cast<float>(columnHeights[column]);
        }
        columnWidth = std::max(columnWidth, static_cast<unsigned int>(child->getContentSize().width));
        // Uses the stored width, since columnWidth covers only the items visited so far; each item
        // of the column thus gets the same x.
        child->setPosition(CCPoint(x + static_cast<float>(columnWidths[column] / 2), y - winSize.height / 2));
        y -= child->getContentSize().height + 10;
        ++rowsOccupied;
        if (rowsOccupied >= columnRows) {
            x += static_cast<float>(columnWidth + 5);
            rowsOccupied = 0;
            columnRows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

} // namespace engine
