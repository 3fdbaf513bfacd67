// CCControl: state flags, the per-event invocation lists and the touch
// geometry every control shares.
#include "GUI/CCControlExtension/CCControl.h"

#include "CCDirector.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "support/Create.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

namespace engine::extension {

// Holds a control's flags and delivers its events to registered invocations. The invocations sit
// in m_pDispatchTable, one array per event, keyed by the event's bit value; adding, removing and
// sending all split a mask into bits and reach the arrays through dispatchListforControlEvent. The
// flag setters end in the virtual needsLayout, so a subclass redraws itself from there. Touches
// are hit-tested against the bounding box in the parent's space.
CCControl::CCControl() : m_pDispatchTable(new CCDictionary()) {}

CCControl::~CCControl() { m_pDispatchTable->release(); }

CCControl* CCControl::create() {
    return createInitialised<CCControl>([](CCControl* c) { return c->init(); });
}

bool CCControl::init() {
    if (!CCLayerRGBA::init()) {
        return false;
    }
    m_eState = CCControlStateNormal;
    // These setters are virtual: in a subclass they reach its overrides, and its needsLayout,
    // before the subclass's own init has gone on.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);
    setTouchPriority(1);
    // Running init again drops every target registered before.
    m_pDispatchTable->removeAllObjects();
    return true;
}

void CCControl::onEnter() { CCLayer::onEnter(); }

void CCControl::onExit() { CCLayer::onExit(); }

void CCControl::registerWithTouchDispatcher() {
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher()) {
        dispatcher->addTargetedDelegate(this, getTouchPriority(), true);
    }
}

void CCControl::setEnabled(bool enabled) {
    m_bEnabled = enabled;
    m_eState = enabled ? CCControlStateNormal : CCControlStateDisabled;
    needsLayout();
}

void CCControl::setSelected(bool selected) {
    // Selection is kept as a flag alone; m_eState stays as it was.
    m_bSelected = selected;
    needsLayout();
}

void CCControl::setHighlighted(bool highlighted) {
    m_bHighlighted = highlighted;
    needsLayout();
}

void CCControl::sendActionsForControlEvents(CCControlEvent controlEvents) {
    // A mask of 33 (touch down and touch up inside) matches at i = 0 and i = 5, giving bits 1 and
    // 32. Bits from 1 << 9 upwards are ignored.
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        CCControlEvent bit = 1u << i;
        if ((controlEvents & bit) == 0) {
            continue;
        }
        // A handler may add or remove invocations: walk a copy, kept alive.
        CCArray* list = dispatchListforControlEvent(bit);
        auto* snapshot = new CCArray();
        snapshot->initWithCapacity(list->count());
        snapshot->addObjectsFromArray(list);
        CCObject* item = nullptr;
        // An invocation removed by an earlier handler still runs in this pass, and one added now
        // waits for the next send.
        CCARRAY_FOREACH(snapshot, item) { static_cast<CCInvocation*>(item)->invoke(this); }
        snapshot->release();
    }
}

void CCControl::addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                    CCControlEvent controlEvents) {
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        CCControlEvent bit = 1u << i;
        if ((controlEvents & bit) != 0) {
            addTargetWithActionForControlEvent(target, action, bit);
        }
    }
}

void CCControl::addTargetWithActionForControlEvent(CCObject* target, SEL_CCControlHandler action,
                                                   CCControlEvent controlEvent) {
    dispatchListforControlEvent(controlEvent)->addObject(CCInvocation::create(target, action, controlEvent));
}

void CCControl::removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                       CCControlEvent controlEvents) {
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        CCControlEvent bit = 1u << i;
        if ((controlEvents & bit) != 0) {
            removeTargetWithActionForControlEvent(target, action, bit);
        }
    }
}

void CCControl::removeTargetWithActionForControlEvent(CCObject* target, SEL_CCControlHandler action,
                                                      CCControlEvent controlEvent) {
    CCArray* list = dispatchListforControlEvent(controlEvent);
    if (target == nullptr && action == nullptr) {
        list->removeAllObjects();
        return;
    }
    // Runs backwards because a removal shifts later items down by one, and those have been checked
    // already. The count is cast before the subtraction, so an empty list starts at -1 and the
    // loop does not run.
    for (int i = static_cast<int>(list->count()) - 1; i >= 0; --i) {
        auto* invocation = static_cast<CCInvocation*>(list->objectAtIndex(static_cast<unsigned int>(i)));
        // Null acts as a wildcard: a target with a null action removes all of that target's
        // invocations for the event.
        bool targetMatches = target == nullptr || invocation->getTarget() == target;
        bool actionMatches = action == nullptr || invocation->getAction() == action;
        if (targetMatches && actionMatches) {
            list->removeObjectAtIndex(static_cast<unsigned int>(i));
        }
    }
}

CCArray* CCControl::dispatchListforControlEvent(CCControlEvent controlEvent) {
    // The key is the bit itself, so touch up inside is stored under 32, not 5.
    auto* list = static_cast<CCArray*>(m_pDispatchTable->objectForKey(static_cast<int>(controlEvent)));
    if (list == nullptr) {
        list = CCArray::createWithCapacity(1);
        m_pDispatchTable->setObject(list, static_cast<int>(controlEvent));
    }
    return list;
}

CCPoint CCControl::getTouchLocation(CCTouch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool CCControl::isTouchInside(CCTouch* touch) {
    CCPoint location = touch->getLocation();
    // boundingBox is in the parent's coordinates, so the point must be too. Without a parent the
    // location is used unconverted.
    if (getParent() != nullptr) {
        location = getParent()->convertToNodeSpace(location);
    }
    return boundingBox().containsPoint(location);
}

bool CCControl::hasVisibleParents() {
    // Starts at the parent: the control's own visibility is left for the caller to check.
    for (CCNode* parent = getParent(); parent != nullptr; parent = parent->getParent()) {
        if (!parent->isVisible()) {
            return false;
        }
    }
    return true;
}

void CCControl::setOpacityModifyRGB(bool value) {
    m_bIsOpacityModifyRGB = value;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(getChildren(), child) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) {
            rgba->setOpacityModifyRGB(value);
        }
    }
}

} // namespace engine::extension
