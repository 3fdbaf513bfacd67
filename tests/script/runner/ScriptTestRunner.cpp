// Runs one script test file in the real script host, headless: the file
// registers cases with test(name, fn); each runs in order, with assert
// helpers and gc() (a collection that moves objects) in the global object.
// Prints "FAIL <name>: <message>" per failed case and "N passed, N failed";
// exits non-zero when anything failed or the file itself did not run.
//
// Usage: velmo_script_tests FILE.js
#include "ScriptingCore.h"
#include "PythonPeer.h"
#include "XMLHTTPRequest.h"
#include "js_engine_manual.h"
#include "jsb_auto.h"
#include "jsb_entry.h"

#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"
#include "script_support/CCScriptSupport.h"

#include <js/CallArgs.h>
#include <js/Conversions.h>
#include <js/String.h>
#include <jsapi.h>

#include "CCDirector.h"
#include "CCScheduler.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const char* kPrelude = R"JS(
var __tests = [];
var global = this;
function test(name, fn) { __tests.push([name, fn]); }
function __describe(v) {
  if (typeof v === 'string') return JSON.stringify(v);
  try { return String(v); } catch (e) { return '<value>'; }
}
function assert(cond, message) {
  if (!cond) throw new Error('assertion failed' + (message ? ': ' + message : ''));
}
function assertEq(actual, expected, message) {
  var same = actual === expected || (actual !== actual && expected !== expected);
  if (!same) throw new Error('expected ' + __describe(expected) + ', got ' + __describe(actual) +
                             (message ? ' (' + message + ')' : ''));
}
function assertThrows(fn, messagePart) {
  try { fn(); } catch (e) {
    var text = String(e && e.message !== undefined ? e.message : e);
    if (messagePart !== undefined && text.indexOf(messagePart) < 0)
      throw new Error('threw "' + text + '", expected "' + messagePart + '"');
    return e;
  }
  throw new Error('expected an exception' + (messagePart ? ' "' + messagePart + '"' : ''));
}
function __runAll() {
  var passed = 0, failed = 0;
  for (var i = 0; i < __tests.length; ++i) {
    try { __tests[i][1](); ++passed; }
    catch (e) {
      ++failed;
      __fail(__tests[i][0], String(e) + (e && e.stack ? '\n' + e.stack : ''));
    }
  }
  return [passed, failed];
}
)JS";

bool gcNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    ScriptingCore::getInstance()->garbageCollect(true);
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

bool failNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string parts[2];
    for (unsigned i = 0; i < 2 && i < argc; ++i) {
        JS::RootedString s(cx, JS::ToString(cx, args[i]));
        if (!s) {
            return false;
        }
        JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, s);
        parts[i] = chars ? chars.get() : "";
    }
    printf("FAIL %s: %s\n", parts[0].c_str(), parts[1].c_str());
    args.rval().setUndefined();
    return true;
}

// waitFor(fn[, seconds]): runs frames (the director's scheduler, then the
// frame's autorelease pool), 2 ms apart, until fn() returns a true value
// (true) or the time is up (false).
bool waitForNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    double seconds = 10;
    if (argc > 1 && !JS::ToNumber(cx, args[1], &seconds)) {
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    JS::RootedValue result(cx);
    for (;;) {
        if (!JS_CallFunctionValue(cx, nullptr, args.get(0), JS::HandleValueArray::empty(), &result)) {
            return false;
        }
        if (JS::ToBoolean(result)) {
            args.rval().setBoolean(true);
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            args.rval().setBoolean(false);
            return true;
        }
        engine::CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
        engine::CCPoolManager::sharedPoolManager()->pop();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// httpPeer(): the base URL of the loopback HTTP peer, started on first use
// and stopped when the runner exits.
bool httpPeerNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    static std::unique_ptr<engine::test::PythonPeer> peer;
    if (!peer) {
        peer = std::make_unique<engine::test::PythonPeer>("http_server.py");
    }
    std::string base = peer->url("");
    JS::CallArgsFromVp(argc, vp).rval().setString(JS_NewStringCopyN(cx, base.data(), base.size()));
    return true;
}

void registerTestHelpers(JSContext* cx, JS::HandleObject global) {
    JS_DefineFunction(cx, global, "httpPeer", JSB_NATIVE(httpPeerNative), 0, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "waitFor", JSB_NATIVE(waitForNative), 2, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "gc", JSB_NATIVE(gcNative), 0, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "__fail", JSB_NATIVE(failNative), 2, JSPROP_PERMANENT);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE.js\n", argv[0]);
        return 2;
    }
    std::string file = std::filesystem::absolute(argv[1]).string();
    std::string dir = file.substr(0, file.rfind('/') + 1);
    engine::CCFileUtils::sharedFileUtils()->addSearchPath(dir.c_str());

    ScriptingCore* core = ScriptingCore::getInstance();
    core->addRegisterCallback(register_all_engine);
    core->addRegisterCallback(MinXmlHttpRequest::_js_register);
    core->addRegisterCallback(register_engine_js_extensions);
    core->addRegisterCallback(registerTestHelpers);
    engine::CCScriptEngineManager::sharedManager()->setScriptEngine(core);
    core->start();
    if (!core->evalString(kPrelude, "prelude.js")) {
        fprintf(stderr, "the test prelude did not run\n");
        return 2;
    }

    int passed = 0;
    int failed = 0;
    if (!core->runScript(file.c_str())) {
        printf("FAIL %s: the file did not run\n", file.c_str());
        failed = 1;
    } else {
        JSContext* cx = core->getGlobalContext();
        JS::RootedValue result(cx);
        if (!core->evalString("__runAll()", &result, "runner.js") || !result.isObject()) {
            printf("FAIL %s: the cases did not run\n", file.c_str());
            failed = 1;
        } else {
            JS::RootedObject counts(cx, &result.toObject());
            JS::RootedValue v(cx);
            JS_GetElement(cx, counts, 0, &v);
            passed = v.toInt32();
            JS_GetElement(cx, counts, 1, &v);
            failed = v.toInt32();
        }
    }
    engine::CCPoolManager::purgePoolManager();
    printf("%d passed, %d failed\n", passed, failed);
    engine::CCScriptEngineManager::purgeSharedManager();
    return failed == 0 && passed > 0 ? 0 : 1;
}
