// Bodies of sys.localStorage over the store module, and the opening of the
// store when a global is made.
#include "jsb_sys.h"

#include "ScriptingCore.h"
#include "js_manual_conversions.h"

#include "platform/CCFileUtils.h"
#include "storage/LocalStorage.h"

#include <js/String.h>
#include <jsapi.h>

#include <cstring>
#include <string>

using namespace engine::extension;

namespace {

bool argumentText(JSContext* cx, JS::HandleValue v, const char** out) { return jsval_to_charptr(cx, v, out); }

bool processingError(JSContext* cx, const char* function) {
    return jsb::fail(cx, __FILE__, __LINE__, function, jsb::kErrorProcessing);
}

} // namespace

bool JSB_localStorageGetItem(JSContext* cx, JS::CallArgs& args) {
    const char* key = nullptr;
    if (!argumentText(cx, args[0], &key)) {
        return processingError(cx, __func__);
    }
    // A read that could not be done is no missing key: a game that starts a
    // new save when its save is missing would write over the real one.
    const LocalStorageRead read = localStorageRead(key);
    if (!read.failure.empty()) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, read.failure.c_str());
    }
    const char* value = read.value;
    if (!value || !*value) {
        args.rval().setString(JS_GetEmptyString(cx));
        return true;
    }
    // Stored texts are UTF-8 (setItem writes them so); one that is not
    // (written by another program) reads byte by byte.
    JSString* text = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(value, std::strlen(value)));
    if (!text) {
        JS_ClearPendingException(cx);
        args.rval().set(charptr_to_jsval(cx, value));
        return true;
    }
    args.rval().setString(text);
    return true;
}

bool JSB_localStorageSetItem(JSContext* cx, JS::CallArgs& args) {
    const char* key = nullptr;
    const char* value = nullptr;
    // The value is converted only after the key did: no script code runs
    // while an exception is pending.
    if (!argumentText(cx, args[0], &key) || !argumentText(cx, args[1], &value)) {
        return processingError(cx, __func__);
    }
    localStorageSetItem(key, value);
    return true;
}

bool JSB_localStorageRemoveItem(JSContext* cx, JS::CallArgs& args) {
    const char* key = nullptr;
    if (!argumentText(cx, args[0], &key)) {
        return processingError(cx, __func__);
    }
    localStorageRemoveItem(key);
    return true;
}

void jsb_open_local_storage(JSContext*, JS::HandleObject) {
    std::string path = engine::CCFileUtils::sharedFileUtils()->getWritablePath();
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += engine::extension::kLocalStorageFile;
    localStorageInit(path.c_str());
    // The host's clean-up closes it; the next global opens it again.
    ScriptingCore::getInstance()->addCleanupCallback(localStorageFree);
}
