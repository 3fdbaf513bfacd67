// ListView: a scroll view whose items stand in one column or one row, laid
// out by the inner container's linear layout with a margin between items
// and a gravity across the scroll direction. Items can be clones of a model
// widget; a touch on an item reports its start and end. Refreshes are lazy:
// any number of item changes before a frame cost one pass when it is drawn.
// Registered with the object factory as "ListView".
#pragma once

#include "Studio/GUI/ScrollView.h"

namespace engine::ui {

enum ListViewGravity {
    LISTVIEW_GRAVITY_LEFT = 0,
    LISTVIEW_GRAVITY_RIGHT = 1,
    LISTVIEW_GRAVITY_CENTER_HORIZONTAL = 2,
    LISTVIEW_GRAVITY_TOP = 3,
    LISTVIEW_GRAVITY_BOTTOM = 4,
    LISTVIEW_GRAVITY_CENTER_VERTICAL = 5
};

enum ListViewEventType { LISTVIEW_ONSELECTEDITEM_START = 0, LISTVIEW_ONSELECTEDITEM_END = 1 };

using SEL_ListViewEvent = void (CCObject::*)(CCObject*, ListViewEventType);
#define listvieweventselector(_SELECTOR) static_cast<::engine::ui::SEL_ListViewEvent>(&_SELECTOR)

class ListView : public ScrollView {
public:
    ListView();
    ~ListView() override;

    static ListView* create();
    static CCObject* createInstance();
    bool init() override;

    void setItemModel(Widget* model);
    void pushBackDefaultItem();
    void insertDefaultItem(int index);
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, int index);
    void removeLastItem();
    void removeItem(int index);
    void removeAllItems();
    Widget* getItem(unsigned int index);
    CCArray* getItems() { return m_pItems; }
    // -1 for null or a widget that is no item.
    unsigned int getIndex(Widget* item) const;
    void setGravity(ListViewGravity gravity);
    void setItemsMargin(float margin);
    float getItemsMargin() const { return m_fItemsMargin; }
    void setDirection(SCROLLVIEW_DIR direction) override;
    void requestRefreshView() { m_bRefreshViewDirty = true; }
    void refreshView();
    void addEventListenerListView(CCObject* target, SEL_ListViewEvent selector);
    int getCurSelectedIndex() const { return m_nCurSelectedIndex; }

    void sortAllChildren() override;
    const char* getDescription() const override { return "ListView"; }

    static ObjectFactory::TInfo Type;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    void interceptTouchEvent(int handleState, Widget* sender, const CCPoint& touchPoint) override;
    void remedyLayoutParameter(Widget* item);
    void selectedItemEvent(int state);

    Widget* m_pModel = nullptr;
    ListViewGravity m_eGravity = LISTVIEW_GRAVITY_CENTER_HORIZONTAL;
    float m_fItemsMargin = 0;
    CCObject* m_pListViewEventListener = nullptr;
    SEL_ListViewEvent m_pfnListViewEventSelector = nullptr;
    int m_nCurSelectedIndex = 0;
    bool m_bRefreshViewDirty = true;
    CCArray* m_pItems;
};

} // namespace engine::ui

// The script bindings name the enumerations as engine's.
namespace engine {
using ui::ListViewGravity;
} // namespace engine
