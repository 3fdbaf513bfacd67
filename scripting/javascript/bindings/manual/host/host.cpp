// Bodies of the host's global functions: garbage collection, the roots
// scripts add, running further script files, log, and the platform, OS and
// version texts. __restartVM defers the restart to the next frame.
#include "jsb_host.h"

#include "ScriptHostRegistration.h"
#include "ScriptingCore.h"
#include "support/Settings.h"

#include <js/Conversions.h>
#include <js/String.h>
#include <jsapi.h>

#include <cstdio>
#include <string>

namespace {

// What __getPlatform and __getOS answer: the device the game was built for.
const engine::TextSetting kScriptPlatform("script.platform", "mobile");
const engine::TextSetting kScriptOs("script.os", "ios");

constexpr const char* kEngineVersion = "2.2.3";

bool setText(JSContext* cx, JS::CallArgs& args, const char* text) {
    JSString* str = JS_NewStringCopyZ(cx, text);
    if (!str) {
        return false;
    }
    args.rval().setString(str);
    return true;
}

} // namespace

bool ScriptingCore::forceGC(JSContext*, JS::CallArgs&) {
    getInstance()->garbageCollect(false);
    return true;
}

bool ScriptingCore::dumpRoot(JSContext*, JS::CallArgs&) { return true; }

bool ScriptingCore::addRootJS(JSContext* cx, JS::CallArgs& args) {
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, args[0], &obj) || !obj) {
        js_log("something went wrong when setting an object to the root");
        JS_ClearPendingException(cx);
        return true;
    }
    getInstance()->addScriptRoot(obj);
    return true;
}

bool ScriptingCore::removeRootJS(JSContext* cx, JS::CallArgs& args) {
    JS::RootedObject obj(cx);
    if (JS_ValueToObject(cx, args[0], &obj) && obj) {
        getInstance()->removeScriptRoot(obj);
    } else {
        JS_ClearPendingException(cx);
    }
    return true;
}

bool ScriptingCore::executeScript(JSContext* cx, JS::CallArgs& args) {
    if (args.length() == 0) {
        return true;
    }
    JS::RootedString pathString(cx, JS::ToString(cx, args[0]));
    if (!pathString) {
        return false;
    }
    JS::UniqueChars path = JS_EncodeStringToUTF8(cx, pathString);
    if (!path) {
        return false;
    }
    if (args.length() == 2 && args[1].isString()) {
        JS::RootedString nameString(cx, args[1].toString());
        JS::UniqueChars name = JS_EncodeStringToUTF8(cx, nameString);
        // No named global objects exist in this system.
        JS_ReportErrorUTF8(cx, "Invalid global object: %s", name ? name.get() : "");
        return false;
    }
    JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
    bool ok = getInstance()->runScript(path.get(), global, cx);
    // A failure was reported already; without an exception pending the
    // calling script ends quietly (an uncatchable stop, as the engine's own
    // failure would be).
    return ok;
}

bool ScriptingCore::log(JSContext* cx, JS::CallArgs& args) {
    if (args.length() == 0) {
        return true;
    }
    JS::RootedString str(cx, JS::ToString(cx, args[0]));
    if (!str) {
        return false;
    }
    JS::UniqueChars text = JS_EncodeStringToUTF8(cx, str);
    if (!text) {
        return false;
    }
    js_log("%s", text.get());
    return true;
}

// The later cc registration's form (no argument check): a permanent
// property cannot be redefined, so it is the first definition.
bool JSBCore_platform(JSContext* cx, JS::CallArgs& args) {
    std::string platform = kScriptPlatform.value();
    return setText(cx, args, platform.c_str());
}

bool JSBCore_os(JSContext* cx, JS::CallArgs& args) {
    std::string os = kScriptOs.value();
    return setText(cx, args, os.c_str());
}

bool JSBCore_version(JSContext* cx, JS::CallArgs& args) {
    char version[256];
    snprintf(version, 255, "%s - %s", kEngineVersion, JSB_version);
    return setText(cx, args, version);
}

bool JSB_core_restartVM(JSContext*, JS::CallArgs&) {
    // The running script lives in the realm a reset tears down: restart at
    // the start of the next frame instead of under its feet.
    ScriptingCore::getInstance()->requestRestart();
    return true;
}

void declareHostFunctionSettings() { engine::declareSettings({&kScriptPlatform, &kScriptOs}); }
