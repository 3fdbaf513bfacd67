// Native holders that carry script functions into the engine's services:
// JSCallbackWrapper (function, this, extra data), JSCallFuncWrapper (the
// target of a call-function action), JSScheduleWrapper (one script function
// scheduled for one script object, with the two tables that find wrappers by
// function and by object) and JSTouchDelegate (a touch delegate forwarding to
// a script object).
//
// Every script value a wrapper holds is a JS::Heap member traced strongly by
// the host for the wrapper's whole life, so a moving collection updates it and
// nothing a wrapper may still pass on is collected under it. The tables are
// keyed by script objects held the same way; lookups compare the objects
// after the collector has updated them, so moves never leave a stale key.
// Main thread only.
#pragma once

#include "cocoa/CCArray.h"
#include "cocoa/CCObject.h"
#include "js_proxy.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

#include <js/RootingAPI.h>
#include <js/Value.h>

#include <map>

namespace engine {
class CCNode;
class CCScheduler;
class CCTouch;
class CCSet;
class CCEvent;
} // namespace engine

class JSCallbackWrapper : public engine::CCObject, public JSBTraced {
public:
    JSCallbackWrapper() = default;
    ~JSCallbackWrapper() override = default;

    void setJSCallbackFunc(const JS::Value& func) { m_callback = func; }
    void setJSCallbackThis(const JS::Value& thisValue) { m_this = thisValue; }
    void setJSExtraData(const JS::Value& data) { m_extra = data; }
    JS::Value getJSCallbackFunc() const { return m_callback.get(); }
    JS::Value getJSCallbackThis() const { return m_this.get(); }
    JS::Value getJSExtraData() const { return m_extra.get(); }

    void trace(JSTracer* trc) override;

protected:
    JS::Heap<JS::Value> m_callback{JS::UndefinedValue()};
    JS::Heap<JS::Value> m_this{JS::UndefinedValue()};
    JS::Heap<JS::Value> m_extra{JS::UndefinedValue()};
};

class JSCallFuncWrapper : public JSCallbackWrapper {
public:
    // The action's selector: calls the function with the node's script object
    // (and the extra data when there is one).
    void callbackFunc(engine::CCNode* node);
    // No operation files call-function wrappers by node: always null.
    static engine::CCArray* getTargetForNativeNode(engine::CCNode* node);
};

class JSScheduleWrapper : public JSCallbackWrapper {
public:
    JSScheduleWrapper() = default;
    ~JSScheduleWrapper() override = default;

    // --- the two tables (each array retains its wrappers) ---
    static void setTargetForSchedule(const JS::Value& func, JSScheduleWrapper* wrapper);
    static engine::CCArray* getTargetForSchedule(const JS::Value& func);
    static void setTargetForJSObject(JSObject* obj, JSScheduleWrapper* wrapper);
    static engine::CCArray* getTargetForJSObject(JSObject* obj);
    static void removeTargetForJSObject(JSObject* obj, JSScheduleWrapper* wrapper);
    static void removeAllTargetsForJSObject(JSObject* obj);
    static void removeAllTargetsForMinPriority(int minPriority);
    static void removeAllTargets();
    // Entries of each table (tests and leak checks).
    static size_t functionEntryCount();
    static size_t objectEntryCount();

    // The first wrapper of obj whose callback is func, or null.
    static JSScheduleWrapper* findForObject(JSObject* obj, const JS::Value& func);
    // Pauses, resumes or removes every wrapper of obj in scheduler (the host's
    // node exit, enter and cleanup events).
    static void pauseAllForJSObject(JSObject* obj, engine::CCScheduler* scheduler);
    static void resumeAllForJSObject(JSObject* obj, engine::CCScheduler* scheduler);
    static void cleanupForJSObject(JSObject* obj, engine::CCScheduler* scheduler);

    // Timer selector of timer wrappers.
    void scheduleFunc(float dt);
    // Per-frame update of update wrappers: calls "update" of the this object.
    void update(float dt) override;

    void setTargetForNativeNode(engine::CCObject* target) { m_pTarget = target; }
    engine::CCObject* getTargetForNativeNode() const { return m_pTarget; }
    void setPureJSTarget(JSObject* obj) { m_pPureJSTarget = obj; }
    JSObject* getPureJSTarget() const { return m_pPureJSTarget.get(); }
    void setPriority(int priority) { m_priority = priority; }
    int getPriority() const { return m_priority; }
    void setUpdateSchedule(bool isUpdate) { m_isUpdateSchedule = isUpdate; }
    bool isUpdateSchedule() const { return m_isUpdateSchedule; }

    void trace(JSTracer* trc) override;

private:
    engine::CCObject* m_pTarget = nullptr;
    JS::Heap<JSObject*> m_pPureJSTarget;
    int m_priority = 0;
    bool m_isUpdateSchedule = false;
};

class JSTouchDelegate : public engine::CCObject, public engine::CCTouchDelegate, public JSBTraced {
public:
    JSTouchDelegate() = default;
    ~JSTouchDelegate() override = default;

    void setJSObject(JSObject* obj) { m_obj = obj; }
    JSObject* getJSObject() const { return m_obj.get(); }

    // The delegate of obj (the first registered), or null.
    static JSTouchDelegate* delegateForJSObject(JSObject* obj);
    static void setDelegateForJSObject(JSObject* obj, JSTouchDelegate* delegate);
    static void removeDelegateForJSObject(JSObject* obj);
    static size_t delegateCount();

    bool ccTouchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void ccTouchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void ccTouchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void ccTouchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;
    void ccTouchesBegan(engine::CCSet* touches, engine::CCEvent* event) override;
    void ccTouchesMoved(engine::CCSet* touches, engine::CCEvent* event) override;
    void ccTouchesEnded(engine::CCSet* touches, engine::CCEvent* event) override;
    void ccTouchesCancelled(engine::CCSet* touches, engine::CCEvent* event) override;

    void trace(JSTracer* trc) override;

private:
    JS::Heap<JSObject*> m_obj;
};
