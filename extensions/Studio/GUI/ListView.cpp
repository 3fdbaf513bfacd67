// The list view: items, their parameters, the lazy refresh and item events.
#include "Studio/GUI/ListView.h"

#include "support/Create.h"

namespace engine::ui {

// Keeps an ordered array of item widgets beside the scroll view's own children and turns that
// order into z-orders, linear layout parameters and the extent of the inner container. Adding,
// inserting or removing one item changes the array and the child list together and raises
// m_bRefreshViewDirty; sortAllChildren later runs refreshView once for however many changes came
// before. Touches passed on from children arrive in interceptTouchEvent, which looks for the item
// holding the sender, stores its index and calls the registered listener. Cloning takes over the
// model, margin and gravity, and sends copied items through the normal append path.
ObjectFactory::TInfo ListView::Type("ListView", &ListView::createInstance);

// The array is made with new, so the list holds one reference of its own, which the destructor
// gives back.
ListView::ListView() : m_pItems(new CCArray()) { m_pItems->init(); }

ListView::~ListView() {
    m_pListViewEventListener = nullptr;
    m_pfnListViewEventSelector = nullptr;
    m_pItems->removeAllObjects();
    m_pItems->release();
    if (m_pModel) {
        m_pModel->release();
    }
}

ListView* ListView::create() {
    return createInitialised<ListView>([](ListView* view) { return view->init(); });
}

CCObject* ListView::createInstance() { return create(); }

bool ListView::init() {
    if (!ScrollView::init()) {
        return false;
    }
    setLayoutType(LAYOUT_LINEAR_VERTICAL);
    return true;
}

void ListView::setItemModel(Widget* model) {
    if (!model) {
        return; // ignored: a null model keeps the current one
    }
    // The new model is retained before the old one is released, so setting the current model again
    // cannot drop its last reference.
    model->retain();
    if (m_pModel) {
        m_pModel->release();
    }
    m_pModel = model;
}

// Writes the margin and gravity for one item according to its place in m_pItems. The margin is the
// gap before the item, on top in a column and on the left in a row, and the first item gets 0. A
// gravity that belongs to the other axis, such as TOP in a vertical list, leaves the parameter's
// gravity as it was.
void ListView::remedyLayoutParameter(Widget* item) {
    if (!item) {
        return; // ignored: no item, nothing to lay out
    }
    bool vertical = m_eDirection == SCROLLVIEW_DIR_VERTICAL;
    if (!vertical && m_eDirection != SCROLLVIEW_DIR_HORIZONTAL) {
        return;
    }
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
    bool fresh = parameter == nullptr;
    if (fresh) {
        parameter = LinearLayoutParameter::create();
    }
    int index = static_cast<int>(m_pItems->indexOfObject(item));
    // An item not in the array counts as not first and so receives the full margin.
    bool first = m_pItems->containsObject(item) && index == 0;
    float margin = first ? 0 : m_fItemsMargin;
    parameter->setMargin(vertical ? Margin(0, margin, 0, 0) : Margin(margin, 0, 0, 0));
    if (vertical) {
        switch (m_eGravity) {
        case LISTVIEW_GRAVITY_LEFT: parameter->setGravity(LINEAR_GRAVITY_LEFT); break;
        case LISTVIEW_GRAVITY_RIGHT: parameter->setGravity(LINEAR_GRAVITY_RIGHT); break;
        case LISTVIEW_GRAVITY_CENTER_HORIZONTAL: parameter->setGravity(LINEAR_GRAVITY_CENTER_HORIZONTAL); break;
        default: break;
        }
    } else {
        switch (m_eGravity) {
        case LISTVIEW_GRAVITY_TOP: parameter->setGravity(LINEAR_GRAVITY_TOP); break;
        case LISTVIEW_GRAVITY_BOTTOM: parameter->setGravity(LINEAR_GRAVITY_BOTTOM); break;
        case LISTVIEW_GRAVITY_CENTER_VERTICAL: parameter->setGravity(LINEAR_GRAVITY_CENTER_VERTICAL); break;
        default: break;
        }
    }
    // A parameter the item already had was changed in place; only a new one has to be attached.
    if (fresh) {
        item->setLayoutParameter(parameter);
    }
}

void ListView::pushBackDefaultItem() {
    if (m_pModel) {
        if (Widget* item = m_pModel->clone()) {
            pushBackCustomItem(item);
        }
    }
}

void ListView::insertDefaultItem(int index) {
    if (m_pModel) {
        if (Widget* item = m_pModel->clone()) {
            insertCustomItem(item, index);
        }
    }
}

void ListView::pushBackCustomItem(Widget* item) {
    if (!item) {
        return; // ignored: a null item is not added
    }
    // The item enters the array first because remedyLayoutParameter looks up its index to decide
    // whether it gets a margin.
    m_pItems->addObject(item);
    remedyLayoutParameter(item);
    addChild(item);
    m_bRefreshViewDirty = true;
}

void ListView::insertCustomItem(Widget* item, int index) {
    if (!item) {
        return; // ignored: a null item is not added
    }
    // An index outside the list appends (never a write past the array).
    if (index < 0 || static_cast<unsigned>(index) > m_pItems->count()) {
        index = static_cast<int>(m_pItems->count());
    }
    m_pItems->insertObject(item, static_cast<unsigned>(index));
    // Only the inserted item is laid out here. Items after it, such as a former first item that
    // now needs a margin, are corrected by the next refreshView.
    remedyLayoutParameter(item);
    addChild(item);
    m_bRefreshViewDirty = true;
}

void ListView::removeItem(int index) {
    if (index < 0 || static_cast<unsigned>(index) >= m_pItems->count()) {
        return; // ignored: an index outside the list names no item
    }
    auto* item = static_cast<Widget*>(m_pItems->objectAtIndex(static_cast<unsigned>(index)));
    // The array and the parent may hold the last references, so this one keeps the item alive
    // until both removals are done.
    item->retain();
    m_pItems->removeObject(item);
    removeChild(item);
    item->release();
    m_bRefreshViewDirty = true;
}

void ListView::removeLastItem() {
    if (m_pItems->count() > 0) {
        removeItem(static_cast<int>(m_pItems->count()) - 1);
    }
}

void ListView::removeAllItems() {
    m_pItems->removeAllObjects();
    removeAllChildren();
}

Widget* ListView::getItem(unsigned int index) {
    if (index >= m_pItems->count()) {
        return nullptr; // no item at an index outside the list
    }
    return static_cast<Widget*>(m_pItems->objectAtIndex(index));
}

unsigned int ListView::getIndex(Widget* item) const {
    if (!item) {
        return static_cast<unsigned>(-1);
    }
    return m_pItems->indexOfObject(item);
}

void ListView::setGravity(ListViewGravity gravity) {
    if (m_eGravity != gravity) {
        m_eGravity = gravity;
        m_bRefreshViewDirty = true;
    }
}

void ListView::setItemsMargin(float margin) {
    if (m_fItemsMargin != margin) {
        m_fItemsMargin = margin;
        m_bRefreshViewDirty = true;
    }
}

// The layout type and the scroll direction change together, so items are lined up along the axis
// that scrolls. Directions other than vertical and horizontal change neither.
void ListView::setDirection(SCROLLVIEW_DIR direction) {
    switch (direction) {
    case SCROLLVIEW_DIR_VERTICAL: setLayoutType(LAYOUT_LINEAR_VERTICAL); break;
    case SCROLLVIEW_DIR_HORIZONTAL: setLayoutType(LAYOUT_LINEAR_HORIZONTAL); break;
    default: return;
    }
    ScrollView::setDirection(direction);
}

void ListView::sortAllChildren() {
    ScrollView::sortAllChildren();
    if (m_bRefreshViewDirty) {
        refreshView();
        // Cleared after the pass, so a flag raised by the pass itself does not cause another one.
        m_bRefreshViewDirty = false;
    }
}

// Renumbers the items and sizes the inner container to hold them. Three items 40 high with a
// margin of 10 give gaps of 20 and a sum of 120, so the container becomes 140 high and as wide as
// the list.
void ListView::refreshView() {
    unsigned int count = m_pItems->count();
    for (unsigned int i = 0; i < count; ++i) {
        auto* item = static_cast<Widget*>(m_pItems->objectAtIndex(i));
        item->setZOrder(static_cast<int>(i));
        remedyLayoutParameter(item);
    }
    // The count is unsigned, so count - 1 would wrap to a huge number for an empty list; the test
    // gives 0 gaps instead.
    float gaps = count > 0 ? m_fItemsMargin * static_cast<float>(count - 1) : 0;
    float sum = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const CCSize& size = static_cast<Widget*>(m_pItems->objectAtIndex(i))->getSize();
        sum += m_eDirection == SCROLLVIEW_DIR_VERTICAL ? size.height : size.width;
    }
    switch (m_eDirection) {
    case SCROLLVIEW_DIR_VERTICAL: setInnerContainerSize(CCSize(m_size.width, gaps + sum)); break;
    case SCROLLVIEW_DIR_HORIZONTAL: setInnerContainerSize(CCSize(gaps + sum, m_size.height)); break;
    default: break;
    }
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    // The inner container takes its cross-axis size from m_size, so a resize needs a new pass.
    m_bRefreshViewDirty = true;
}

// The target is stored as a plain pointer and is not retained here, so it must stay alive while
// registered. Passing null for either argument turns the event off.
void ListView::addEventListenerListView(CCObject* target, SEL_ListViewEvent selector) {
    m_pListViewEventListener = target;
    m_pfnListViewEventSelector = selector;
}

void ListView::selectedItemEvent(int state) {
    if (m_pListViewEventListener && m_pfnListViewEventSelector) {
        (m_pListViewEventListener->*m_pfnListViewEventSelector)(this, state == 0 ? LISTVIEW_ONSELECTEDITEM_START
                                                                                 : LISTVIEW_ONSELECTEDITEM_END);
    }
}

void ListView::interceptTouchEvent(int handleState, Widget* sender, const CCPoint& touchPoint) {
    ScrollView::interceptTouchEvent(handleState, sender, touchPoint);
    // State 1 is a move: the base class may scroll on it, but it neither changes the selection nor
    // sends an event.
    if (handleState == 1) {
        return;
    }
    // The sender may lie deep inside an item, so the walk climbs until it meets the widget
    // directly under the inner container, which is the one that can be in m_pItems.
    for (Widget* parent = sender; parent; parent = parent->getWidgetParent()) {
        if (parent->getWidgetParent() == m_pInnerContainer) {
            m_nCurSelectedIndex = static_cast<int>(getIndex(parent));
            break;
        }
    }
    selectedItemEvent(handleState);
}

Widget* ListView::createCloneInstance() { return ListView::create(); }

void ListView::copyClonedWidgetChildren(Widget* model) {
    auto* list = dynamic_cast<ListView*>(model);
    if (!list) {
        return; // ignored: only a list view hands on its items
    }
    CCObject* item = nullptr;
    CCARRAY_FOREACH(list->getItems(), item) {
        if (Widget* copy = static_cast<Widget*>(item)->clone()) {
            pushBackCustomItem(copy);
        }
    }
}

void ListView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model) {
        return; // ignored: only a widget of the same kind hands on its properties
    }
    ScrollView::copySpecialProperties(widget);
    if (model->m_pModel) {
        // The clone shares the same model widget, each list holding its own reference, while the
        // items themselves are cloned.
        setItemModel(model->m_pModel);
    }
    setItemsMargin(model->m_fItemsMargin);
    setGravity(model->m_eGravity);
}

} // namespace engine::ui
