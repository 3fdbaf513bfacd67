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

// Appends the array's strings to *out; an element that is no string, or
// that cannot be read, is left out. Anything but an array is refused.
bool jsval_to_string_vector(JSContext* cx, JS::HandleValue v, std::vector<std::string>* out) {
    // The callback gets a single void pointer, so the context and the output list travel together
    // in this struct. It lives on the stack, which is enough because it is used only during the
    // call below.
    struct Reading {
        JSContext* cx;
        std::vector<std::string>* out;
    } reading{cx, out};
    auto each = [](JS::HandleValue element, void* data) {
        auto* r = static_cast<Reading*>(data);
        std::string text;
        // The type is tested first, so a number or object is never turned into text: ["a", 5, "b"]
        // gives "a" and "b".
        if (element.isString() && jsval_to_std_string(r->cx, element, &text)) {
            r->out->push_back(text);
        }
        // A skipped element returns true as well, since leaving it out is not a failure.
        return true;
    };
    if (!jsval_each_element(cx, v, each, &reading, JsvalUnreadable::PassOver)) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Object must be an array");
    }
    return true;
}

// Gives null when the array cannot be made. If storing an element fails, the loop stops and the
// array is returned with what it holds so far: a failure at index 2 leaves elements 0 and 1.
// Neither case leaves an exception pending from that step.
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

// The whole list is converted before the setter runs, so a refused argument leaves the native's
// list untouched. The caller passes its own __func__ as function, so that the error names the row
// and not this helper.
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
    // The getter returns a reference to a list it does not hand over; the copy keeps the
    // conversion independent of that list while script objects are allocated.
    std::vector<std::string> copy = (utils->*getter)();
    args.rval().set(string_vector_to_jsval(cx, copy));
    return true;
}

// Reads a whole file; false with an exception pending when it cannot.
bool readWholeFile(JSContext* cx, CCFileUtils* utils, const std::string& name, std::unique_ptr<unsigned char[]>* data,
                   unsigned long* size) {
    *size = 0;
    // The unique_ptr takes over the returned buffer and frees it with delete[], on the failure
    // paths too.
    data->reset(utils->getFileData(name.c_str(), "rb", size));
    // An empty file counts as a failure, so after success both callers can rely on at least one
    // byte.
    if (!*data || *size == 0) {
        JS_ReportErrorUTF8(cx, "get file(%s) data fails", name.c_str());
        return false;
    }
    return true;
}

} // namespace

bool js_engine_CCFileUtils_purgeFileUtils(JSContext*, JS::CallArgs&) {
    CCFileUtils* utils = CCFileUtils::sharedFileUtils();
    // The pairing is looked up by the native's address, so this has to happen while the object
    // still exists. Left in place, the entry would go on referring to a deleted native.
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
    // Exactly the file's bytes: the buffer has no terminating zero. A file in
    // another encoding (a table a spreadsheet saved as Latin-1) is refused,
    // naming the file and where its text stops being UTF-8.
    size_t invalid = 0;
    // On success invalid equals size; otherwise it is the offset of the first malformed sequence,
    // which makes it a valid index into data below.
    const std::u16string chars = utf8_bytes_to_utf16(reinterpret_cast<const char*>(data.get()), size, &invalid);
    if (invalid != size) {
        constexpr char kHex[] = "0123456789ABCDEF";
        const unsigned char byte = data[invalid];
        // The byte is written as two hex digits, high half first: 0xE9 gives kHex[14] and kHex[9],
        // so "0xE9".
        const std::string message = "get file(" + name + ") text fails: " + self->fullPathForFilename(name.c_str()) +
                                    " is not UTF-8: a malformed sequence at byte offset " + std::to_string(invalid) +
                                    " (0x" + kHex[byte >> 4] + kHex[byte & 0xF] + ")";
        // The message contains a file name and path, so it is passed as an argument; a percent
        // sign in it would otherwise be read as a format directive.
        JS_ReportErrorUTF8(cx, "%s", message.c_str());
        return false;
    }
    // The length is passed explicitly, so zero characters inside the file stay in the string. On
    // failure the engine's own exception is left pending.
    JS::RootedString text(cx, JS_NewUCStringCopyN(cx, chars.data(), chars.size()));
    if (!text) {
        return false;
    }
    // A text of no characters reaches the script as null, not as "".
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
        // The engine's allocation error is replaced, so the script gets the same message as for a
        // file that cannot be read.
        JS_ClearPendingException(cx);
        JS_ReportErrorUTF8(cx, "get file(%s) data fails", name.c_str());
        return false;
    }
    {
        // The bytes may sit inside the array object itself, which a collection can move, so
        // nothing may allocate while the raw pointer is in use. The block ends that restriction
        // right after the copy.
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        uint8_t* bytes = JS_GetUint8ArrayData(array, &shared, nogc);
        std::memcpy(bytes, data.get(), size);
    }
    args.rval().setObject(*array);
    return true;
}
