/*
 * Routes the four touch phases through one method, touches(), which walks two retained handler
 * arrays sorted by ascending priority, so a lower number is served earlier. init() must run first,
 * because the other methods use those arrays without checking them. While touches() runs,
 * m_bLocked makes the add and remove methods write to queues instead of the arrays, which keeps
 * the index walks valid although delegates may register or unregister from inside their callbacks.
 * The end of touches() unlocks and applies the queues.
 */
#include "touch_dispatcher/CCTouchDispatcher.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCSet.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"
#include "touch_dispatcher/CCTouchHandler.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
// These values are both the index passed to touches() and its switch labels, so each must stay
// below CCTOUCHMAX, which is 4.
enum { kBegan = 0, kMoved = 1, kEnded = 2, kCancelled = 3 };
} // namespace

// The members start as null, so a dispatcher destroyed before init() releases nothing. The removal
// queue is a plain C array without a reference count and is freed rather than released.
CCTouchDispatcher::~CCTouchDispatcher() {
    CC_SAFE_RELEASE(m_pTargetedHandlers);
    CC_SAFE_RELEASE(m_pStandardHandlers);
    CC_SAFE_RELEASE(m_pHandlersToAdd);
    if (m_pHandlersToRemove) {
        ccCArrayFree(m_pHandlersToRemove);
        m_pHandlersToRemove = nullptr;
    }
}

bool CCTouchDispatcher::init() {
    m_bDispatchEvents = true;
    m_pTargetedHandlers = CCArray::createWithCapacity(8);
    // The factory returns an autoreleased array; this retain keeps it beyond the current pool and
    // is balanced in the destructor. The same holds for the two arrays below.
    m_pTargetedHandlers->retain();
    m_pStandardHandlers = CCArray::createWithCapacity(4);
    m_pStandardHandlers->retain();
    m_pHandlersToAdd = CCArray::createWithCapacity(8);
    m_pHandlersToAdd->retain();
    m_pHandlersToRemove = ccCArrayNew(8);
    m_bToRemove = false;
    m_bToAdd = false;
    m_bToQuit = false;
    m_bLocked = false;
    // An identity table: phase i maps to i. touches() switches on the entry rather than on the
    // index, so changing an entry would redirect a phase to another callback.
    for (int i = 0; i < CCTOUCHMAX; ++i) {
        m_sHandlerHelperData[i] = i;
    }
    return true;
}

// Counts the handlers with a strictly lower priority and inserts at that position. With priorities
// 0, 5, 5, 9 and a new 5, only the 0 counts, so the index is 1 and the new handler stands before
// both older fives. The result is right only if the array is already sorted.
void CCTouchDispatcher::forceAddHandler(CCTouchHandler* handler, CCArray* array) {
    unsigned int index = 0;
    for (unsigned int i = 0; i < array->count(); ++i) {
        auto* h = static_cast<CCTouchHandler*>(array->objectAtIndex(i));
        if (h->getPriority() < handler->getPriority()) {
            ++index;
        }
        // The whole array is walked, even past the insertion point, so that a duplicate delegate
        // is found at any priority.
        CCAssert(h->getDelegate() != handler->getDelegate(), "");
    }
    array->insertObject(handler, index);
}

void CCTouchDispatcher::addHandler(CCTouchHandler* handler, CCArray* array) {
    if (!m_bLocked) {
        forceAddHandler(handler, array);
        return;
    }
    // From here on a dispatch is running, and inserting into the array now would shift the
    // handlers under its index.
    CCTouchDelegate* delegate = handler->getDelegate();
    if (ccCArrayContainsValue(m_pHandlersToRemove, delegate)) {
        // A removal queued in this dispatch is cancelled; the delegate keeps
        // its existing handler.
        ccCArrayRemoveValue(m_pHandlersToRemove, delegate);
        // The handler passed in is dropped here, so its priority and swallow flag do not replace
        // those of the existing one.
        return;
    }
    // A second registration is refused now, while the caller (a script, say)
    // can still be told, rather than when the queue is applied.
    CCAssert(findHandler(array, delegate) == nullptr, "");
    for (unsigned int i = 0; i < m_pHandlersToAdd->count(); ++i) {
        auto* queued = static_cast<CCTouchHandler*>(m_pHandlersToAdd->objectAtIndex(i));
        // True when both handlers are targeted or neither is. The queue mixes the two kinds, and
        // one delegate may wait in it once for each.
        bool sameKind = (dynamic_cast<CCTargetedTouchHandler*>(queued) != nullptr) ==
                        (dynamic_cast<CCTargetedTouchHandler*>(handler) != nullptr);
        CCAssert(!(sameKind && queued->getDelegate() == delegate), "");
    }
    m_pHandlersToAdd->addObject(handler);
    m_bToAdd = true;
}

void CCTouchDispatcher::addStandardDelegate(CCTouchDelegate* delegate, int priority) {
    addHandler(CCStandardTouchHandler::handlerWithDelegate(delegate, priority), m_pStandardHandlers);
}

// The handler kind must match the array: touches() casts the members of the targeted array to
// CCTargetedTouchHandler without a check.
void CCTouchDispatcher::addTargetedDelegate(CCTouchDelegate* delegate, int priority, bool swallowsTouches) {
    addHandler(CCTargetedTouchHandler::handlerWithDelegate(delegate, priority, swallowsTouches), m_pTargetedHandlers);
}

void CCTouchDispatcher::forceRemoveDelegate(CCTouchDelegate* delegate) {
    // Both arrays are searched because a delegate may be registered in each kind.
    for (CCArray* array : {m_pStandardHandlers, m_pTargetedHandlers}) {
        for (unsigned int i = 0; i < array->count(); ++i) {
            auto* handler = static_cast<CCTouchHandler*>(array->objectAtIndex(i));
            if (handler && handler->getDelegate() == delegate) {
                array->removeObjectAtIndex(i);
                // An array holds at most one handler for a delegate, so nothing is left to find,
                // and the walk ends before the shifted indexes matter.
                break;
            }
        }
    }
}

void CCTouchDispatcher::removeDelegate(CCTouchDelegate* delegate) {
    if (delegate == nullptr) {
        return;
    }
    if (!m_bLocked) {
        forceRemoveDelegate(delegate);
        return;
    }
    // A handler queued in this dispatch is dropped instead; an existing one stays.
    for (unsigned int i = 0; i < m_pHandlersToAdd->count(); ++i) {
        auto* handler = static_cast<CCTouchHandler*>(m_pHandlersToAdd->objectAtIndex(i));
        if (handler->getDelegate() == delegate) {
            m_pHandlersToAdd->removeObjectAtIndex(i);
            return;
        }
    }
    // Only the address is stored, without a retain; the handler still in the array keeps the
    // delegate alive until the queue is applied. Until then the delegate can still be called for
    // the rest of this dispatch.
    ccCArrayAppendValue(m_pHandlersToRemove, delegate);
    m_bToRemove = true;
}

void CCTouchDispatcher::forceRemoveAllDelegates() {
    m_pStandardHandlers->removeAllObjects();
    m_pTargetedHandlers->removeAllObjects();
}

void CCTouchDispatcher::removeAllDelegates() {
    if (!m_bLocked) {
        forceRemoveAllDelegates();
    } else {
        m_bToQuit = true;
    }
}

// The targeted array is searched first, so a delegate registered in both kinds yields its targeted
// handler.
CCTouchHandler* CCTouchDispatcher::findHandler(CCTouchDelegate* delegate) {
    if (CCTouchHandler* handler = findHandler(m_pTargetedHandlers, delegate)) {
        return handler;
    }
    return findHandler(m_pStandardHandlers, delegate);
}

CCTouchHandler* CCTouchDispatcher::findHandler(CCArray* array, CCTouchDelegate* delegate) {
    CCAssert(array != nullptr && delegate != nullptr, "");
    for (unsigned int i = 0; i < array->count(); ++i) {
        auto* handler = static_cast<CCTouchHandler*>(array->objectAtIndex(i));
        if (handler->getDelegate() == delegate) {
            return handler;
        }
    }
    return nullptr;
}

void CCTouchDispatcher::rearrangeHandlers(CCArray* array) {
    _ccArray* data = array->data;
    // Sorts the stored pointers in place. They only change position, so no reference count has to
    // be adjusted.
    std::sort(data->items, data->items + data->num, [](CCObject* a, CCObject* b) {
        return static_cast<CCTouchHandler*>(a)->getPriority() < static_cast<CCTouchHandler*>(b)->getPriority();
    });
}

void CCTouchDispatcher::setPriority(int priority, CCTouchDelegate* delegate) {
    CCAssert(delegate != nullptr, "");
    CCTouchHandler* handler = findHandler(delegate);
    CCAssert(handler != nullptr, "");
    if (handler->getPriority() != priority) {
        handler->setPriority(priority);
        rearrangeHandlers(m_pTargetedHandlers);
        rearrangeHandlers(m_pStandardHandlers);
    }
}

// Runs one phase: targeted handlers touch by touch, then standard handlers with what is left, then
// the queued changes. It does not look at m_bDispatchEvents; the four phase methods below do that.
void CCTouchDispatcher::touches(CCSet* pTouches, CCEvent* event, unsigned int index) {
    CCAssert(index < CCTOUCHMAX, "");
    m_bLocked = true;

    unsigned int targetedCount = m_pTargetedHandlers->count();
    unsigned int standardCount = m_pStandardHandlers->count();
    // Swallowing has to hide touches from the standard handlers without altering the caller's set,
    // so a copy is needed only when both kinds exist. With two targeted and no standard handlers,
    // the original set is used and never changed here.
    bool needsMutableSet = targetedCount > 0 && standardCount > 0;
    CCSet* mutableTouches = needsMutableSet ? pTouches->mutableCopy() : pTouches;

    if (targetedCount > 0) {
        // Walked over a held snapshot: a delegate that changes the set it was
        // given cannot pull a touch out from under the walk.
        std::vector<CCObject*> order(pTouches->begin(), pTouches->end());
        for (CCObject* object : order) {
            object->retain();
        }
        for (CCObject* object : order) {
            auto* touch = static_cast<CCTouch*>(object);
            for (unsigned int i = 0; i < m_pTargetedHandlers->count(); ++i) {
                auto* handler = static_cast<CCTargetedTouchHandler*>(m_pTargetedHandlers->objectAtIndex(i));
                if (!handler) {
                    break;
                }
                bool claimed = false;
                CCTouchDelegate* delegate = handler->getDelegate();
                // Only the began phase asks for a claim. Later phases go just to the handlers
                // whose claimed set holds the touch, so a delegate that answered false hears no
                // more of it.
                if (index == kBegan) {
                    claimed = delegate->ccTouchBegan(touch, event);
                    if (claimed) {
                        handler->getClaimedTouches()->addObject(touch);
                    }
                } else if (handler->getClaimedTouches()->containsObject(touch)) {
                    claimed = true;
                    switch (m_sHandlerHelperData[index]) {
                    case kMoved: delegate->ccTouchMoved(touch, event); break;
                    case kEnded:
                        delegate->ccTouchEnded(touch, event);
                        // Forgotten only after the callback, so the touch still counts as claimed
                        // while the delegate handles its end.
                        handler->getClaimedTouches()->removeObject(touch);
                        break;
                    case kCancelled:
                        delegate->ccTouchCancelled(touch, event);
                        handler->getClaimedTouches()->removeObject(touch);
                        break;
                    default: break;
                    }
                }
                // A swallowed touch reaches no later targeted handler and leaves the standard set,
                // and this repeats in each phase. A claim without swallowing lets the walk go on,
                // so several handlers can claim one touch.
                if (claimed && handler->isSwallowsTouches()) {
                    if (needsMutableSet) {
                        mutableTouches->removeObject(touch);
                    }
                    break;
                }
            }
        }
        for (CCObject* object : order) {
            object->release();
        }
    }

    // If three touches came and one was swallowed, each standard delegate gets the same set of
    // two. If all were swallowed, none is called.
    if (standardCount > 0 && mutableTouches->count() > 0) {
        for (unsigned int i = 0; i < m_pStandardHandlers->count(); ++i) {
            auto* handler = static_cast<CCTouchHandler*>(m_pStandardHandlers->objectAtIndex(i));
            if (!handler) {
                break;
            }
            CCTouchDelegate* delegate = handler->getDelegate();
            switch (m_sHandlerHelperData[index]) {
            case kBegan: delegate->ccTouchesBegan(mutableTouches, event); break;
            case kMoved: delegate->ccTouchesMoved(mutableTouches, event); break;
            case kEnded: delegate->ccTouchesEnded(mutableTouches, event); break;
            case kCancelled: delegate->ccTouchesCancelled(mutableTouches, event); break;
            default: break;
            }
        }
    }

    // Only the copy is owned here; the caller's own set must not be released.
    if (needsMutableSet) {
        mutableTouches->release();
    }

    m_bLocked = false;
    if (m_bToRemove) {
        m_bToRemove = false;
        for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i) {
            forceRemoveDelegate(static_cast<CCTouchDelegate*>(m_pHandlersToRemove->items[i]));
        }
        ccCArrayRemoveAllValues(m_pHandlersToRemove);
    }
    if (m_bToAdd) {
        m_bToAdd = false;
        // Taken out first: a handler's insertion cannot disturb the walk.
        CCArray* queued = m_pHandlersToAdd;
        m_pHandlersToAdd = CCArray::createWithCapacity(8);
        m_pHandlersToAdd->retain();
        for (unsigned int i = 0; i < queued->count(); ++i) {
            // The queue holds both kinds, so the target array is found from the handler's dynamic
            // type.
            auto* handler = static_cast<CCTouchHandler*>(queued->objectAtIndex(i));
            CCArray* target =
                dynamic_cast<CCTargetedTouchHandler*>(handler) ? m_pTargetedHandlers : m_pStandardHandlers;
            // A delegate that already has a handler in the target is skipped, as forceAddHandler()
            // would assert on it.
            if (findHandler(target, handler->getDelegate()) == nullptr) {
                forceAddHandler(handler, target);
            }
        }
        queued->release();
    }
    // Applied last, so a removeAllDelegates() made during the dispatch also clears the handlers
    // just taken from the queue.
    if (m_bToQuit) {
        m_bToQuit = false;
        forceRemoveAllDelegates();
    }
}

void CCTouchDispatcher::touchesBegan(CCSet* touches, CCEvent* event) {
    if (m_bDispatchEvents) {
        this->touches(touches, event, kBegan);
    }
}

void CCTouchDispatcher::touchesMoved(CCSet* touches, CCEvent* event) {
    if (m_bDispatchEvents) {
        this->touches(touches, event, kMoved);
    }
}

void CCTouchDispatcher::touchesEnded(CCSet* touches, CCEvent* event) {
    if (m_bDispatchEvents) {
        this->touches(touches, event, kEnded);
    }
}

void CCTouchDispatcher::touchesCancelled(CCSet* touches, CCEvent* event) {
    if (m_bDispatchEvents) {
        this->touches(touches, event, kCancelled);
    }
}

} // namespace engine
