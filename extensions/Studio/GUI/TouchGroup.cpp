// The touch group: widget trees under a root widget, touches routed by hit.
#include "Studio/GUI/TouchGroup.h"

#include "Studio/GUI/UIHelper.h"
#include "support/Create.h"

namespace engine::ui {

// Offers each new touch to the widget tree under one root and remembers which widgets were hit. A
// began touch walks the tree through checkTouchEvent and adds the hit widget to the selected list;
// moves go to everything in that list, and an ended or cancelled touch takes the widgets out one
// by one. Adding, removing and searching all go through the root, which init makes, so init has to
// run before widgets can be hosted.
TouchGroup::TouchGroup() : m_pSelectedWidgets(new CCArray()) { m_pSelectedWidgets->init(); }

TouchGroup::~TouchGroup() {
    m_pSelectedWidgets->removeAllObjects();
    m_pSelectedWidgets->release();
    if (m_pRootWidget) {
        m_pRootWidget->release();
    }
}

TouchGroup* TouchGroup::create() {
    return createInitialised<TouchGroup>([](TouchGroup* group) { return group->init(); });
}

bool TouchGroup::init() {
    if (!CCLayer::init()) {
        return false;
    }
    // A second init keeps the root it made first.
    if (!m_pRootWidget) {
        m_pRootWidget = Widget::create();
        // The layer's child list holds its own reference; this second one keeps the pointer valid
        // until the destructor, even if the root is taken off the layer.
        m_pRootWidget->retain();
        addChild(m_pRootWidget);
    }
    return true;
}

void TouchGroup::onEnter() {
    // One-by-one mode is what makes the dispatcher call ccTouchBegan and its siblings with a
    // single touch. Mode and flag are set before the base enters, because CCLayer::onEnter
    // registers a layer whose touches are enabled.
    setTouchMode(kCCTouchesOneByOne);
    setTouchEnabled(true);
    CCLayer::onEnter();
}

void TouchGroup::onEnterTransitionDidFinish() { CCLayer::onEnterTransitionDidFinish(); }

void TouchGroup::onExit() {
    // Touches go off at each exit and onEnter turns them on again, so a setting made by a caller
    // does not outlast a re-entry.
    setTouchEnabled(false);
    CCLayer::onExit();
}

void TouchGroup::addWidget(Widget* widget) {
    if (m_pRootWidget && widget) {
        m_pRootWidget->addChild(widget);
    }
}

void TouchGroup::removeWidget(Widget* widget) {
    if (m_pRootWidget && widget) {
        m_pRootWidget->removeChild(widget);
    }
}

// The root itself is tested first, so a tag it shares with a descendant returns the root. Without
// a root the answer is null.
Widget* TouchGroup::getWidgetByTag(int tag) { return UIHelper::seekWidgetByTag(m_pRootWidget, tag); }

Widget* TouchGroup::getWidgetByName(const char* name) { return UIHelper::seekWidgetByName(m_pRootWidget, name); }

void TouchGroup::clear() {
    if (m_pRootWidget) {
        m_pRootWidget->removeAllChildren();
    }
}

bool TouchGroup::checkTouchEvent(Widget* root, CCTouch* touch, CCEvent* event) {
    CCArray* children = root->getChildren();
    if (children) {
        // Backwards, so that a widget drawn over its siblings is asked before them. With children
        // A and B the order is B's subtree, A's subtree, then the root. The index is signed so
        // that an empty list starts at -1 and ends at once.
        for (int i = static_cast<int>(children->count()) - 1; i >= 0; --i) {
            auto* child = dynamic_cast<Widget*>(children->objectAtIndex(static_cast<unsigned>(i)));
            if (child && checkTouchEvent(child, touch, event)) {
                return true;
            }
        }
    }
    bool taken = root->onTouchBegan(touch, event);
    // The hit is asked apart from the return value. A hit widget is selected and ends the search
    // whatever it returned; one that returns true without a hit ends the search too, but hears
    // nothing more of the touch.
    if (root->isHit()) {
        m_pSelectedWidgets->addObject(root);
        return true;
    }
    return taken;
}

bool TouchGroup::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!m_pRootWidget) {
        return false; // no root widget: the touch is not taken
    }
    // The result is dropped on purpose: the layer claims the touch by the selected list, since
    // only listed widgets can receive the moves and the end.
    checkTouchEvent(m_pRootWidget, touch, event);
    return m_pSelectedWidgets->count() > 0;
}

void TouchGroup::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    // A copy: a widget's moved event may change what is selected.
    CCArray* selected = CCArray::createWithCapacity(m_pSelectedWidgets->count() + 1);
    selected->addObjectsFromArray(m_pSelectedWidgets);
    CCObject* widget = nullptr;
    CCARRAY_FOREACH(selected, widget) { static_cast<Widget*>(widget)->onTouchMoved(touch, event); }
}

void TouchGroup::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    // The count is read once, so a widget selected by a handler is not served in this round, and
    // the second test stops the loop when a handler shortens the list. With three selected and the
    // first handler removing one more, the loop runs twice.
    unsigned int count = m_pSelectedWidgets->count();
    for (unsigned int i = 0; i < count && m_pSelectedWidgets->count() > 0; ++i) {
        auto* widget = static_cast<Widget*>(m_pSelectedWidgets->objectAtIndex(0));
        // The array may be its last owner.
        widget->retain();
        m_pSelectedWidgets->removeObjectAtIndex(0);
        widget->onTouchEnded(touch, event);
        widget->release();
    }
}

void TouchGroup::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    // Drained in the same way as in ccTouchEnded, with the reference held across the handler for
    // the same reason.
    unsigned int count = m_pSelectedWidgets->count();
    for (unsigned int i = 0; i < count && m_pSelectedWidgets->count() > 0; ++i) {
        auto* widget = static_cast<Widget*>(m_pSelectedWidgets->objectAtIndex(0));
        widget->retain();
        m_pSelectedWidgets->removeObjectAtIndex(0);
        widget->onTouchCancelled(touch, event);
        widget->release();
    }
}

} // namespace engine::ui
