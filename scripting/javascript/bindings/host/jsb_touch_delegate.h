// JSTouchDelegate: a touch delegate that forwards the dispatcher's touches to
// a script object, through the host's touch events; and the map that finds a
// script object's delegate (first registration wins). The key is a traced
// script object in a GC-aware map. Main thread only.
#pragma once

#include "cocoa/CCObject.h"
#include "js_proxy.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

#include <js/RootingAPI.h>

#include <cstddef>

namespace engine {
class CCTouch;
class CCSet;
class CCEvent;
} // namespace engine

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
    // A delegate without its object hears touches and forwards none.
    void dropScriptValues() override { m_obj = nullptr; }

private:
    JS::Heap<JSObject*> m_obj;
};
