// ScriptingCore: the script host. Owns the SpiderMonkey context and the global
// object, runs script files and texts, defines the host's global functions,
// reports script errors, and answers the engine's script-engine protocol
// (node, menu, touch, keypad, accelerometer, schedule, configuration events).
//
// Stable API (bindings and the shell build on these):
//   ScriptingCore::getInstance()             the host, made on first use
//   ScriptingCore::destroyInstance()         the host ended, if there is one
//   addRegisterCallback(fn)                  fn(cx, global) runs at every
//                                            creation of the global (start,
//                                            reset), in call order
//   addCleanupCallback(fn)                   fn() runs at every clean-up
//                                            (reset, restart, end), before
//                                            the pairings break
//   start()  reset()  cleanup()
//   getGlobalContext()  getGlobalObject()
//   evalString(text, result, fileName)       compile and run a text
//   runScript(path)                          a file through the file utilities
//   executeFunctionWithOwner(owner, name, args[, result])
//   executeJSFunctionWithThisObj(this, fn, args[, result])
//   reportPendingException(cx)               "file:line:message", cleared
//   requestScriptInterrupt()                 ends the running script; any
//                                            thread but a signal handler
//   frameStarted()                           a frame hook calls it at the
//                                            start of every frame
//                                            (attachToFrameLoop() sets it)
//   js_log(format, ...)                      the host's diagnostic sink (jsb_log.h)
//
// SpiderMonkey is initialised once per process (JS_Init) and never shut down
// before exit: a reset makes a new global in a new realm after breaking every
// pairing, so no root of the old realm survives, and collects the old heap
// before the new global boots. There is no error reporter in
// this engine generation: every failed call into script takes the pending
// exception, reports it and clears it, so nothing stays pending.
#pragma once

#include "js_bindings_config.h"
#include "jsb_log.h"
#include "script_support/CCScriptSupport.h"

#include <js/CallArgs.h>
#include <js/GCAPI.h>
#include <js/RootingAPI.h>
#include <js/TypeDecls.h>
#include <js/Value.h>
#include <js/ValueArray.h>

#include <memory>
#include <string>
#include <vector>

struct JSErrorReport;

namespace jsb_internal {
class HostJobQueue;
}

namespace engine {
class CCNode;
class CCTouch;
class CCSet;
} // namespace engine

class ScriptingCore : public engine::CCScriptEngineProtocol {
public:
    using RegisterFunction = void (*)(JSContext* cx, JS::HandleObject global);
    using CleanupFunction = void (*)();

    static ScriptingCore* getInstance();
    // Ends the host, when there is one: its clean-up, its context and the
    // bindings' state (jsb_host_state.h). The client's end calls it before
    // static destruction begins.
    static void destroyInstance();
    ~ScriptingCore() override;

    // --- life cycle ---
    void addRegisterCallback(RegisterFunction fn);
    // Work of a registration that must end with its global (stores to
    // close, natives that script objects own); in call order, each function
    // once however often it is added.
    void addCleanupCallback(CleanupFunction fn);
    void start();
    // cleanup(), a full collection that takes the old global and all it
    // reached, then a new global in a new realm; every registration runs
    // again.
    void reset();
    // Breaks every pairing, drops the type records, the global and the roots
    // scripts added. The context itself stays (SpiderMonkey cannot start twice).
    void cleanup();
    void createGlobalContext();
    // cleanup() and the context itself; only at exit or when the host goes.
    void destroyContext();
    JSContext* getGlobalContext() { return m_cx; }
    JSObject* getGlobalObject();
    int getCurrentAppId() const { return m_appId; }
    bool isStarted() const { return m_global != nullptr; }

    // The start of a frame: runs a restart asked for by __restartVM, the
    // collection after a scene the director let go, and the queued promise
    // jobs, each named as the main thread's phase while it runs.
    void frameStarted();
    // Makes frameStarted() a frame hook of the frame driver, of the scripts'
    // stage: after the services' hooks, before the director's main loop (the
    // game shell calls it once at start-up; the host's end removes it).
    void attachToFrameLoop();
    // __restartVM's request: the reset happens at the next frameStarted().
    void requestRestart() { m_restartPending = true; }
    bool isRestartPending() const { return m_restartPending; }

    // Collects garbage now, every zone, as the scripts' forceGC asks;
    // shrinking also compacts (moves tenured objects), as the tests' gc() does.
    void garbageCollect(bool shrinking);
    // Object moving (nursery and compaction) on or off; off only for diagnosis
    // (setting "script.gc.moving", default true).
    void setObjectMoving(bool enabled);

    // --- running scripts ---
    // A file found through the file utilities: the source first, else its
    // precompiled container (only from the bundle). Null path: false.
    bool runScript(const char* path, JS::HandleObject global = nullptr, JSContext* cx = nullptr);
    bool evalString(const char* text, JS::MutableHandleValue result, const char* fileName = nullptr,
                    JSContext* cx = nullptr, JS::HandleObject global = nullptr);
    bool evalString(const char* text, const char* fileName = nullptr);

    // --- calling script functions ---
    // Calls owner[name](...args); false, calling nothing, when the property is
    // missing, unreadable or undefined. A failed call is reported.
    bool executeFunctionWithOwner(JS::HandleValue owner, const char* name,
                                  const JS::HandleValueArray& args = JS::HandleValueArray::empty());
    bool executeFunctionWithOwner(JS::HandleValue owner, const char* name, const JS::HandleValueArray& args,
                                  JS::MutableHandleValue result);
    // Calls callback with thisValue (undefined gives null); nothing when both
    // are undefined. A failed call is reported.
    void executeJSFunctionWithThisObj(JS::HandleValue thisValue, JS::HandleValue callback,
                                      const JS::HandleValueArray& args = JS::HandleValueArray::empty());
    void executeJSFunctionWithThisObj(JS::HandleValue thisValue, JS::HandleValue callback,
                                      const JS::HandleValueArray& args, JS::MutableHandleValue result);
    // Stores value in caller slot index (0 callback, 1 its this) of obj.
    bool setReservedSpot(uint32_t index, JS::HandleObject obj, JS::HandleValue value);

    // --- roots ---
    void removeAllRoots(JSContext* cx);
    void removeScriptObjectByCCObject(engine::CCObject* object) override;
    // Script-added roots ("addGCRootObject" and "removeGCRootObject"): the
    // object stays alive until its root is removed or the global goes.
    void addScriptRoot(JS::HandleObject obj);
    void removeScriptRoot(JS::HandleObject obj);
    // Script-added roots alive now.
    size_t scriptRootCount() const;

    // --- ending from outside ---
    // Asks the running script to end, from any thread (not from a signal
    // handler: it takes a lock): at its next interrupt check (loop heads,
    // calls) it ends uncatchably, reported as "file:line:script interrupted:
    // the client is ending". With no script running, the next one to run
    // ends unless cancelScriptInterrupt() withdraws the request first.
    static void requestScriptInterrupt();
    static void cancelScriptInterrupt();
    // Scripts the interrupt has ended so far (main thread): a script that
    // fails this way was cut by the client's end, not by its own fault.
    static unsigned long interruptsServed();

    // --- diagnostics ---
    // Passes "%s:%u:%s\n" (file or <no filename="filename">, line, message) to js_log.
    static void reportError(JSContext* cx, const char* message, JSErrorReport* report);
    // Takes the pending exception, reports it and clears it; false when none.
    static bool reportPendingException(JSContext* cx);

    // --- precompiled scripts ---
    // Directory whose .jsc files are trusted; default the bundle (resources)
    // directory. Containers found anywhere else are refused.
    void setPrecompiledScriptRoot(const std::string& directory) { m_precompiledRoot = directory; }
    std::string precompiledScriptRoot() const;

    // --- script-engine protocol ---
    engine::ccScriptType getScriptType() override { return engine::kScriptTypeJavascript; }
    int executeString(const char* code) override;
    int executeScriptFile(const char* filename) override { return 0; }
    int executeGlobalFunction(const char* functionName) override { return 0; }
    int executeNodeEvent(engine::CCNode* node, int kind) override;
    int executeMenuItemEvent(engine::CCMenuItem* item) override;
    int executeNotificationEvent(engine::CCNotificationCenter* center, const char* name) override { return 1; }
    int executeCallFuncActionEvent(engine::CCCallFunc* action, engine::CCObject* target = nullptr) override {
        return 1;
    }
    int executeSchedule(int handler, float dt, engine::CCNode* node = nullptr) override;
    int executeLayerTouchesEvent(engine::CCLayer* layer, int phase, engine::CCSet* touches) override;
    int executeLayerTouchEvent(engine::CCLayer* layer, int phase, engine::CCTouch* touch) override;
    int executeLayerKeypadEvent(engine::CCLayer* layer, int kind) override;
    int executeAccelerometerEvent(engine::CCLayer* layer, engine::CCAcceleration* value) override;
    int executeEvent(int handler, const char* eventName, engine::CCObject* source = nullptr,
                     const char* sourceClassName = nullptr) override {
        return 0;
    }
    bool handleAssert(const char* message) override { return false; }
    bool parseConfig(ConfigType kind, const std::string& text) override;

    // Touch events for script touch delegates (the owner is a plain object).
    int executeCustomTouchesEvent(int phase, engine::CCSet* touches, JS::HandleObject owner);
    int executeCustomTouchEvent(int phase, engine::CCTouch* touch, JS::HandleObject owner);
    int executeCustomTouchEvent(int phase, engine::CCTouch* touch, JS::HandleObject owner,
                                JS::MutableHandleValue result);

    // --- the host's script functions (bodies of tables/host/host.tbl) ---
    // garbageCollect(false): __jsc__.garbageCollect, forceGC and the global
    // garbageCollect.
    static bool forceGC(JSContext* cx, JS::CallArgs& args);
    static bool dumpRoot(JSContext* cx, JS::CallArgs& args);
    static bool addRootJS(JSContext* cx, JS::CallArgs& args);
    static bool removeRootJS(JSContext* cx, JS::CallArgs& args);
    static bool executeScript(JSContext* cx, JS::CallArgs& args);
    static bool log(JSContext* cx, JS::CallArgs& args);

private:
    ScriptingCore();
    bool ensureEngine();
    // A full collection after a scene ended, when script objects took on
    // native memory since the last one.
    void collectAfterScene();
    void callObjectFunctionForTouch(void* ownerNative, JS::HandleObject owner, const char* name,
                                    JS::HandleValue argument, JS::MutableHandleValue result, bool* called);

    JSContext* m_cx = nullptr;
    std::unique_ptr<JS::PersistentRootedObject> m_global;
    JS::Realm* m_outerRealm = nullptr;
    bool m_inRealm = false;
    std::vector<RegisterFunction> m_registrationList;
    std::vector<CleanupFunction> m_cleanupList;
    int m_appId = 1;
    bool m_restartPending = false;
    // A scene of the scripts was cleaned up since the frame began.
    bool m_sceneLeft = false;
    std::unique_ptr<JS::AutoDisableGenerationalGC> m_movingDisabler;
    // The context's promise jobs; made with the context, ended after it.
    std::unique_ptr<jsb_internal::HostJobQueue> m_jobs;
    std::string m_precompiledRoot;
};
