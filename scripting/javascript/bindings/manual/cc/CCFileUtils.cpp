// Bodies of the file utilities' hand-written rows: the search-path lists
// (an element that is no string is left out) and whole-file reads, and the
// purge, which unpairs the singleton's script object before deleting it.
#include "jsb_cc.h"

#include <js/Array.h>
#include <js/PropertyAndElement.h>
#include <js/experimental/TypedData.h>
#include <jsapi.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using engine::CCFileUtils;

namespace {

bool jsval_to_string_vector(JSContext* cx, JS::HandleValue v, std::vector<std::string>* out) {
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, v, &obj)) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Error converting value to object");
    }
    bool isArray = false;
    if (!obj || !JS::IsArrayObject(cx, obj, &isArray) || !isArray) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Object must be an array");
    }
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx, obj, &length)) {
        JS_ClearPendingException(cx);
        length = 0;
    }
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, obj, i, &element)) {
            JS_ClearPendingException(cx);
            continue;
        }
        if (element.isString()) {
            std::string text;
            if (jsval_to_std_string(cx, element, &text)) {
                out->push_back(text);
            }
        }
    }
    return true;
}

JS::Value string_vector_to_jsval(JSContext* cx, const std::vector<std::string>& list) {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (!array) {
        return JS::NullValue();
    }
    JS::RootedValue element(cx);
    for (size_t i = 0; i < list.size(); ++i) {
        element = c_string_to_jsval(cx, list[i].c_str());
        if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), element)) {
            JS_ClearPendingException(cx);
            break;
        }
    }
    return JS::ObjectValue(*array);
}

bool setStringList(JSContext* cx, JS::CallArgs& args, CCFileUtils* utils,
                   void (CCFileUtils::*setter)(const std::vector<std::string>&), const char* function) {
    std::vector<std::string> list;
    if (!jsval_to_string_vector(cx, args[0], &list)) {
        return jsb::fail(cx, __FILE__, __LINE__, function, jsb::kErrorProcessing);
    }
    (utils->*setter)(list);
    return true;
}

bool getStringList(JSContext* cx, JS::CallArgs& args, CCFileUtils* utils,
                   const std::vector<std::string>& (CCFileUtils::*getter)()) {
    std::vector<std::string> copy = (utils->*getter)();
    args.rval().set(string_vector_to_jsval(cx, copy));
    return true;
}

// Reads a whole file; false with an exception pending when it cannot.
bool readWholeFile(JSContext* cx, CCFileUtils* utils, const std::string& name, std::unique_ptr<unsigned char[]>* data,
                   unsigned long* size) {
    *size = 0;
    data->reset(utils->getFileData(name.c_str(), "rb", size));
    if (!*data || *size == 0) {
        JS_ReportErrorUTF8(cx, "get file(%s) data fails", name.c_str());
        return false;
    }
    return true;
}

} // namespace

bool js_engine_CCFileUtils_purgeFileUtils(JSContext*, JS::CallArgs&) {
    CCFileUtils* utils = CCFileUtils::sharedFileUtils();
    if (js_proxy* proxy = jsb_get_native_proxy(jsb::pairingKey(utils))) {
        jsb_remove_proxy(proxy, proxy);
    }
    CCFileUtils::purgeFileUtils();
    return true;
}

bool js_engine_CCFileUtils_setSearchResolutionsOrder(JSContext* cx, JS::CallArgs& args, CCFileUtils* self) {
    return setStringList(cx, args, self, &CCFileUtils::setSearchResolutionsOrder, __func__);
}

bool js_engine_CCFileUtils_setSearchPaths(JSContext* cx, JS::CallArgs& args, CCFileUtils* self) {
    return setStringList(cx, args, self, &CCFileUtils::setSearchPaths, __func__);
}

bool js_engine_CCFileUtils_getSearchPaths(JSContext* cx, JS::CallArgs& args, CCFileUtils* self) {
    return getStringList(cx, args, self, &CCFileUtils::getSearchPaths);
}

bool js_engine_CCFileUtils_getSearchResolutionsOrder(JSContext* cx, JS::CallArgs& args, CCFileUtils* self) {
    return getStringList(cx, args, self, &CCFileUtils::getSearchResolutionsOrder);
}

bool js_engine_CCFileUtils_getStringFromFile(JSContext* cx, JS::CallArgs& args, CCFileUtils* self,
                                             const std::string& name) {
    std::unique_ptr<unsigned char[]> data;
    unsigned long size = 0;
    if (!readWholeFile(cx, self, name, &data, &size)) {
        return false;
    }
    // Exactly the file's bytes: the buffer has no terminating zero.
    JS::UTF8Chars chars(reinterpret_cast<const char*>(data.get()), size);
    JS::RootedString text(cx, JS_NewStringCopyUTF8N(cx, chars));
    if (!text) {
        return false;
    }
    if (JS_GetStringLength(text) == 0) {
        args.rval().setNull();
    } else {
        args.rval().setString(text);
    }
    return true;
}

bool js_engine_CCFileUtils_getByteArrayFromFile(JSContext* cx, JS::CallArgs& args, CCFileUtils* self,
                                                const std::string& name) {
    std::unique_ptr<unsigned char[]> data;
    unsigned long size = 0;
    if (!readWholeFile(cx, self, name, &data, &size)) {
        return false;
    }
    JS::RootedObject array(cx, JS_NewUint8Array(cx, size));
    if (!array) {
        JS_ClearPendingException(cx);
        JS_ReportErrorUTF8(cx, "get file(%s) data fails", name.c_str());
        return false;
    }
    {
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        uint8_t* bytes = JS_GetUint8ArrayData(array, &shared, nogc);
        std::memcpy(bytes, data.get(), size);
    }
    args.rval().setObject(*array);
    return true;
}
