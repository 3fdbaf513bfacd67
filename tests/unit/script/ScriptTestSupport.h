// Fixture for tests of the script host: a started host installed as the
// engine's script engine, helpers to evaluate script text and to force
// collections that move objects.
#pragma once

#include "EngineTest.h"
#include "ScriptingCore.h"
#include "js_proxy.h"

#include <jsapi.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

namespace engine::test {

// A native with a bound script class "BoundThing" (JSB_CLASS_FLAGS), for
// tests that need a registered type.
class BoundThing : public CCObject {
public:
    int value = 0;
    // Registers the class in the host's current global (once per global).
    static void registerIn(JSContext* cx, ScriptingCore* core);
    // A new native with one reference the caller owns.
    static BoundThing* make() { return new BoundThing(); }
    // Its script object, paired on demand.
    static JSObject* scriptObject(JSContext* cx, BoundThing* thing);
};

// A native that holds a script object without keeping it alive: alive()
// turns false at the collection that takes the object.
class WeakHolder {
public:
    WeakHolder(JSContext* cx, JSObject* obj);
    ~WeakHolder();
    WeakHolder(const WeakHolder&) = delete;
    WeakHolder& operator=(const WeakHolder&) = delete;
    bool alive() const { return m_obj.unbarrieredGet() != nullptr; }

private:
    static void update(JSTracer* trc, void* data);
    JSContext* m_cx;
    JS::Heap<JSObject*> m_obj;
};

// A statement from script that fails, the message it raises and the native
// function the failure names in its log lines (null: nothing is logged).
struct MessageCase {
    const char* statement;
    const char* message;
    const char* loggedFunction;
};

class ScriptHostTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Evaluates text in the host's global; false when it fails (reported).
    bool eval(const char* text, JS::MutableHandleValue result);
    // The value of text as a number, string or boolean (the test fails when
    // evaluation fails or the kind differs).
    double evalNumber(const char* text);
    std::string evalString(const char* text);
    bool evalBool(const char* text);
    // A minor and a shrinking collection: moves nursery and tenured objects.
    void moveEverything();

    // The client's script surface in the global: every registration of the
    // one registration list, in order.
    void registerEngine();
    // Only the generated engine classes, before the extension rows replace
    // some of their functions (tests of the generated pattern itself).
    void registerGeneratedClassesOnly();
    // Runs text in the global; the test stops when it throws.
    void run(const std::string& text);
    // The message a statement raises, "ok" when it raises nothing.
    std::string outcome(const std::string& statement);
    // The statement raises the case's message, logs the two error lines
    // naming its function before the message (or logs no error at all), and
    // leaves no exception pending.
    void expectMessage(const MessageCase& c);
    // Each class of the table made by new answers its getter (class name,
    // getter call on the object); after step (a frame, say) and a moving
    // collection nothing holds the natives, and each getter raises "Invalid
    // Native Object".
    void expectNewObjectsAnswerThenDie(std::initializer_list<std::pair<const char*, const char*>> made,
                                       const std::function<void()>& step);

    ScriptingCore* core = nullptr;
    JSContext* cx = nullptr;
    // A fresh writable directory for each test (with its trailing "/").
    std::string writableDirectory;
};

} // namespace engine::test
