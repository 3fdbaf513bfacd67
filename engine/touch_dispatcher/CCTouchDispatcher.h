// The touch dispatcher: offers each touch to the targeted delegates in
// priority order (claiming and swallowing), then the rest of the set to the
// standard delegates. Changes requested while a dispatch runs are queued and
// applied, removals first, when it ends.
#pragma once

#include "cocoa/CCObject.h"
#include "support/data_support/ccCArray.h"
#include "touch_dispatcher/EGLTouchDelegate.h"

namespace engine {

class CCArray;
class CCTouchDelegate;
class CCTouchHandler;

enum {
    CCTOUCHMAX = 4,
};

class CCTouchDispatcher : public CCObject, public EGLTouchDelegate {
public:
    CCTouchDispatcher() = default;
    ~CCTouchDispatcher() override;

    bool init();

    bool isDispatchEvents() const { return m_bDispatchEvents; }
    // While off, touches are dropped, not queued.
    void setDispatchEvents(bool dispatchEvents) { m_bDispatchEvents = dispatchEvents; }

    // Among equal priorities the newest delegate is served first. A delegate
    // registered twice in the same kind is a programming error.
    void addStandardDelegate(CCTouchDelegate* delegate, int priority);
    void addTargetedDelegate(CCTouchDelegate* delegate, int priority, bool swallowsTouches);
    // Null is ignored.
    void removeDelegate(CCTouchDelegate* delegate);
    void removeAllDelegates();
    // Precondition: the delegate has a handler. Not deferred.
    void setPriority(int priority, CCTouchDelegate* delegate);

    void touches(CCSet* touches, CCEvent* event, unsigned int index);

    void touchesBegan(CCSet* touches, CCEvent* event) override;
    void touchesMoved(CCSet* touches, CCEvent* event) override;
    void touchesEnded(CCSet* touches, CCEvent* event) override;
    void touchesCancelled(CCSet* touches, CCEvent* event) override;

    CCTouchHandler* findHandler(CCTouchDelegate* delegate);
    CCTouchHandler* findHandler(CCArray* array, CCTouchDelegate* delegate);

    CCArray* getTargetedHandlers() const { return m_pTargetedHandlers; }
    CCArray* getStandardHandlers() const { return m_pStandardHandlers; }

protected:
    void forceRemoveDelegate(CCTouchDelegate* delegate);
    void forceAddHandler(CCTouchHandler* handler, CCArray* array);
    void forceRemoveAllDelegates();
    void rearrangeHandlers(CCArray* array);
    void addHandler(CCTouchHandler* handler, CCArray* array);

    CCArray* m_pTargetedHandlers = nullptr;
    CCArray* m_pStandardHandlers = nullptr;
    bool m_bLocked = false;
    bool m_bToAdd = false;
    bool m_bToRemove = false;
    CCArray* m_pHandlersToAdd = nullptr;
    _ccCArray* m_pHandlersToRemove = nullptr;
    bool m_bToQuit = false;
    bool m_bDispatchEvents = false;
    int m_sHandlerHelperData[CCTOUCHMAX] = {0, 1, 2, 3};
};

} // namespace engine
