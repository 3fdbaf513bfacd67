// Hand-written bindings of the file utilities, the caches and the menus.
// A menu item's script callback lives in the reserved slots of its script
// object (slot 0 the function, slot 1 its this), where the host's menu-item
// event reads it. Natives taken from script objects are checked for their
// class: a wrong object is "Invalid Native Object", never a blind cast.
#include "js_engine_manual_misc.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "js_engine_manual.h"
#include "js_manual_conversions.h"
#include "jsb_entry.h"
#include "jsb_generated_support.h"
#include "jsb_templates.h"
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "textures/CCTextureCache.h"

#include <js/Array.h>
#include <js/CallArgs.h>
#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/experimental/TypedData.h>
#include <jsapi.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using engine::CCArray;
using engine::CCFileUtils;
using engine::CCMenu;
using engine::CCMenuItem;
using engine::CCNode;

namespace {

using jsb::thisAs;

// The CCObject native of an argument as a T, or null (not an object, no
// native, or one of another class).
template <class T> T* argAs(JS::HandleValue v) { return v.isObject() ? jsb::nativeOf<T>(&v.toObject()) : nullptr; }

// Returns false with the exception pending, which is how a native reports failure to the engine,
// so callers can write `return invalidNative(cx);`.
bool invalidNative(JSContext* cx) {
    JS_ReportErrorUTF8(cx, "%s", jsb::kInvalidNative);
    return false;
}

// The script object of a made native (its existing one, else a new one of
// its class), or null.
template <class T> bool returnNative(JSContext* cx, JS::CallArgs& args, T* native) {
    return jsb::fromNative<T>(cx, native, args.rval());
}

// No conversion takes place here: a number, an object or null gives an empty text and raises
// nothing. The font and atlas creators rely on that, since they treat an empty text as "no item";
// the image creator tests isString itself before calling.
std::string utf8Of(JSContext* cx, JS::HandleValue v) {
    std::string text;
    if (v.isString()) {
        jsval_to_std_string(cx, v, &text);
    }
    return text;
}

// --- string lists ---------------------------------------------------------------

bool jsval_to_string_vector(JSContext* cx, JS::HandleValue v, std::vector<std::string>* out) {
    // Appends the string elements of a script array to out, in order, without clearing it first.
    // Elements of another type are passed over without an error, so the list can be shorter than
    // the array: ["a", 5, "b"] gives two entries, "a" and "b".
    JS::RootedObject obj(cx);
    // This call turns null and undefined into a null object and still succeeds, which is why obj
    // is tested again below. A primitive such as a plain string gets a wrapper object here and is
    // then refused as not being an array.
    if (!JS_ValueToObject(cx, v, &obj)) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Error converting value to object");
    }
    bool isArray = false;
    if (!obj || !JS::IsArrayObject(cx, obj, &isArray) || !isArray) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Object must be an array");
    }
    uint32_t length = 0;
    // A length that cannot be read counts as 0: the exception is dropped and the caller gets an
    // empty list and success.
    if (!JS::GetArrayLength(cx, obj, &length)) {
        JS_ClearPendingException(cx);
        length = 0;
    }
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        // An element whose read throws, for example through a getter, costs only that element. The
        // exception has to be cleared, because the loop goes on calling the engine and the
        // function ends in success.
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

// Builds a new script array with the strings in list order, or gives null if no array can be made.
// The returned value is not rooted, so a caller has to store it in a rooted place at once, as
// getStringList does with args.rval().
JS::Value string_vector_to_jsval(JSContext* cx, const std::vector<std::string>& list) {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (!array) {
        return JS::NullValue();
    }
    JS::RootedValue element(cx);
    for (size_t i = 0; i < list.size(); ++i) {
        // The text is handed over as a zero-terminated string, so an entry containing a zero byte
        // would end at that byte.
        element = c_string_to_jsval(cx, list[i].c_str());
        // If an element cannot be stored, the loop stops and the array goes back with the entries
        // set so far, without an exception.
        if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), element)) {
            JS_ClearPendingException(cx);
            break;
        }
    }
    return JS::ObjectValue(*array);
}

// --- rows -----------------------------------------------------------------------

using jsb::defineRows;
using jsb::kFixed;
using jsb::kKept;
using jsb::kListed;
using jsb::prototypeOf;
using jsb::Row;

} // namespace

// --- cc.FileUtils -------------------------------------------------------------------

namespace {

// Common body of the two list setters; the member pointer selects which list is replaced. The
// script array is converted completely before the setter runs, so an argument that is refused
// leaves the engine's list untouched.
bool setStringList(JSContext* cx, unsigned argc, JS::Value* vp,
                   void (CCFileUtils::*setter)(const std::vector<std::string>&)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CCFileUtils* utils = thisAs<CCFileUtils>(cx, args);
    JSB_PRECONDITION2(utils, cx, false, jsb::kInvalidNative);
    if (argc != 1) {
        return jsb::countError(cx, argc, 1);
    }
    std::vector<std::string> list;
    JSB_PRECONDITION2(jsval_to_string_vector(cx, args[0], &list), cx, false, jsb::kErrorProcessing);
    (utils->*setter)(list);
    args.rval().setUndefined();
    return true;
}

// Common body of the two list getters. Script receives a fresh array on each call, so changing
// that array does not change the engine's list; it has to be passed back through the matching
// setter.
bool getStringList(JSContext* cx, unsigned argc, JS::Value* vp,
                   const std::vector<std::string>& (CCFileUtils::*getter)()) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CCFileUtils* utils = thisAs<CCFileUtils>(cx, args);
    JSB_PRECONDITION2(utils, cx, false, jsb::kInvalidNative);
    if (argc != 0) {
        return jsb::countError(cx, argc, 0);
    }
    // The getter returns a reference into the file utilities. Working from a copy keeps the list
    // steady while the script array and its strings are being allocated.
    std::vector<std::string> copy = (utils->*getter)();
    args.rval().set(string_vector_to_jsval(cx, copy));
    return true;
}

// Reads a whole file named by the one argument; false with an exception
// pending when it cannot.
bool readWholeFile(JSContext* cx, JS::CallArgs& args, std::unique_ptr<unsigned char[]>* data, unsigned long* size) {
    // The order of checks decides which error a script sees: first a wrong `this`, then the
    // argument count, then a name that does not convert. Both file readers go through here before
    // they touch the data.
    CCFileUtils* utils = thisAs<CCFileUtils>(cx, args);
    JSB_PRECONDITION2(utils, cx, false, jsb::kInvalidNative);
    if (args.length() != 1) {
        return jsb::countError(cx, args.length(), 1);
    }
    std::string name;
    JSB_PRECONDITION2(jsval_to_std_string(cx, args[0], &name), cx, false, jsb::kErrorProcessing);
    *size = 0;
    // The unique_ptr takes ownership of the buffer and frees it with delete[] on each way out of
    // the calling native, so neither reader frees it by hand.
    data->reset(utils->getFileData(name.c_str(), "rb", size));
    // A file of zero bytes is reported with the same error as one that cannot be read. After a
    // true result the callers can therefore count on a buffer and a size of at least 1.
    if (!*data || *size == 0) {
        JS_ReportErrorUTF8(cx, "get file(%s) data fails", name.c_str());
        return false;
    }
    return true;
}

} // namespace

// Does not look at `this`: the singleton is fetched directly, so the call works on whatever object
// the function is invoked.
bool js_engine_CCFileUtils_purgeFileUtils(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        return jsb::plainCountError(cx);
    }
    // The file utilities tell nobody when they go: the script object of the
    // singleton is unpaired first, so it answers "Invalid Native Object"
    // instead of reaching the deleted object.
    CCFileUtils* utils = CCFileUtils::sharedFileUtils();
    // The pairing is looked up by the address of the singleton, so this has to happen while the
    // object still exists. When no script object is paired with it there is nothing to remove, and
    // the purge goes ahead.
    if (js_proxy* proxy = jsb_get_native_proxy(jsb::pairingKey(utils))) {
        jsb_remove_proxy(proxy, proxy);
    }
    CCFileUtils::purgeFileUtils();
    args.rval().setUndefined();
    return true;
}

bool js_engine_CCFileUtils_setSearchResolutionsOrder(JSContext* cx, unsigned argc, JS::Value* vp) {
    return setStringList(cx, argc, vp, &CCFileUtils::setSearchResolutionsOrder);
}

bool js_engine_CCFileUtils_setSearchPaths(JSContext* cx, unsigned argc, JS::Value* vp) {
    return setStringList(cx, argc, vp, &CCFileUtils::setSearchPaths);
}

bool js_engine_CCFileUtils_getSearchPaths(JSContext* cx, unsigned argc, JS::Value* vp) {
    return getStringList(cx, argc, vp, &CCFileUtils::getSearchPaths);
}

bool js_engine_CCFileUtils_getSearchResolutionsOrder(JSContext* cx, unsigned argc, JS::Value* vp) {
    return getStringList(cx, argc, vp, &CCFileUtils::getSearchResolutionsOrder);
}

bool js_engine_CCFileUtils_getStringFromFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::unique_ptr<unsigned char[]> data;
    unsigned long size = 0;
    if (!readWholeFile(cx, args, &data, &size)) {
        return false;
    }
    // Exactly the file's bytes: the buffer has no terminating zero.
    JS::UTF8Chars chars(reinterpret_cast<const char*>(data.get()), size);
    // The bytes are decoded as UTF-8 with an explicit length, so a zero byte inside the file does
    // not cut the text short. If no string can be made, the native fails with the exception the
    // engine raised.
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

bool js_engine_CCFileUtils_getByteArrayFromFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::unique_ptr<unsigned char[]> data;
    unsigned long size = 0;
    if (!readWholeFile(cx, args, &data, &size)) {
        return false;
    }
    // A new typed array belonging to script, one element per byte. The file buffer is copied into
    // it below and freed on return, so the array never refers to native memory.
    JS::RootedObject array(cx, JS_NewUint8Array(cx, size));
    if (!array) {
        // The engine's own exception is replaced by the message used for an unreadable file, so a
        // script sees one kind of failure. The name is converted again because readWholeFile kept
        // its copy to itself.
        JS_ClearPendingException(cx);
        std::string name;
        jsval_to_std_string(cx, args[0], &name);
        JS_ReportErrorUTF8(cx, "get file(%s) data fails", name.c_str());
        return false;
    }
    {
        // The data pointer is valid only while no garbage collection can move or free the array's
        // storage. The block keeps the pointer's life down to the one memcpy; no call that may
        // allocate script memory belongs inside it.
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        uint8_t* bytes = JS_GetUint8ArrayData(array, &shared, nogc);
        std::memcpy(bytes, data.get(), size);
    }
    args.rval().setObject(*array);
    return true;
}

// --- caches -----------------------------------------------------------------------

bool js_engine_CCAnimationCache_addAnimationsWithDictionary(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* cache = thisAs<engine::CCAnimationCache>(cx, args);
    JSB_PRECONDITION2(cache, cx, false, jsb::kInvalidNative);
    // The second argument, a path, is optional; the count error names 1 as the expected number
    // even though 2 is accepted as well.
    if (argc < 1 || argc > 2) {
        return jsb::countError(cx, argc, 1);
    }
    engine::CCDictionary* dictionary = nullptr;
    std::string path;
    bool ok = jsval_to_ccdictionary(cx, args[0], &dictionary);
    if (argc == 2) {
        ok &= jsval_to_std_string(cx, args[1], &path);
    }
    // Undefined and null convert to no dictionary, which the engine cannot take.
    JSB_PRECONDITION2(ok && dictionary, cx, false, jsb::kErrorProcessing);
    // With one argument the engine gets a null path, which stays distinct from an empty text
    // passed by script. The pointer refers to the local string and is valid only until this native
    // returns.
    cache->addAnimationsWithDictionary(dictionary, argc == 2 ? path.c_str() : nullptr);
    args.rval().setUndefined();
    return true;
}

namespace {
// Both ways of creating the cache from script raise this same text.
constexpr const char* kSecondTextureCache = "Attempted to allocate a second instance of a singleton.";
}

bool js_engine_CCTextureCache_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        return jsb::countError(cx, argc, 0);
    }
    // The engine allows one texture cache; a script asking for a second one
    // gets the engine's message as a script error.
    if (engine::CCTextureCache::hasSharedTextureCache()) {
        return jsb_raise(cx, kSecondTextureCache);
    }
    // The new object is created in the argument itself, so the test for a shared cache above has
    // to come first; afterwards a second cache would already have been constructed.
    return jsb::construct<engine::CCTextureCache>(cx, args, new engine::CCTextureCache());
}

// Uses the same guard as the constructor above, but goes through ctorPair and accepts any number
// of arguments.
bool js_engine_CCTextureCache_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (engine::CCTextureCache::hasSharedTextureCache()) {
        return jsb_raise(cx, kSecondTextureCache);
    }
    return jsb::ctorPair<engine::CCTextureCache>(cx, args, new engine::CCTextureCache());
}

// --- menus and menu items ---------------------------------------------------------------

namespace {

// The item's script object with the callback and its this in the reserved
// slots; an undefined argument leaves its slot as it was.
JSObject* bindMenuItem(JSContext* cx, CCMenuItem* item, JS::HandleValue callback, JS::HandleValue target) {
    // The proxy is requested with the base type CCMenuItem whatever kind of item was made. Without
    // a script object there are no slots to hold the callback, so the result is null and nothing
    // is bound.
    js_proxy* proxy = js_get_or_create_proxy<CCMenuItem>(cx, item);
    if (!proxy || !proxy->obj) {
        return nullptr;
    }
    JS::RootedObject obj(cx, proxy->obj.get());
    // Only undefined means "leave alone"; null is written and replaces an earlier callback. The
    // same goes for the target below, so setCallback(f) after setCallback(g, obj) changes the
    // function to f and keeps obj as its this.
    if (!callback.isUndefined()) {
        jsb_set_reserved_slot(obj, JSB_SLOT_CALLBACK, callback);
    }
    if (!target.isUndefined()) {
        jsb_set_reserved_slot(obj, JSB_SLOT_THIS, target);
    }
    // The result is a plain, unrooted pointer. A caller must store or root it before the next call
    // that can allocate script memory; returnBound puts it straight into the return value.
    return obj;
}

// Shared ending of the menu item creators that take a callback: binds callback and target to the
// new item and returns its script object. A null item is a quiet null for the script, not an
// error.
bool returnBound(JSContext* cx, JS::CallArgs& args, CCMenuItem* item, JS::HandleValue callback,
                 JS::HandleValue target) {
    args.rval().setNull();
    if (!item) {
        return true;
    }
    JSObject* obj = bindMenuItem(cx, item, callback, target);
    if (obj) {
        args.rval().setObject(*obj);
    }
    // With no script object the return value is still the null set above. The call counts as
    // failed only if an exception explains why; otherwise the script simply receives null.
    return !JS_IsExceptionPending(cx);
}

// Accepts callable objects as well as plain functions. The sprite creator uses it to tell a
// callback from a disabled-state node in the third position.
bool isFunction(JS::HandleValue v) { return v.isObject() && JS::IsCallable(&v.toObject()); }

// Resolves every argument from first on to a native of class T into array;
// false (with the error raised) at the first that is not one.
template <class T> bool nativesToArray(JSContext* cx, const JS::CallArgs& args, unsigned first, CCArray* array) {
    // Null and undefined are errors here, not gaps, so on success the array holds exactly
    // args.length() - first entries in argument order. After a failure it may be partly filled,
    // and the callers return without using it.
    for (unsigned i = first; i < args.length(); ++i) {
        T* native = argAs<T>(args[i]);
        if (!native) {
            return invalidNative(cx);
        }
        array->addObject(native);
    }
    return true;
}

} // namespace

bool js_engine_CCMenu_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc == 0) {
        return returnNative(cx, args, CCMenu::create());
    }
    // A menu's children are menu items.
    CCArray* items = CCArray::createWithCapacity(argc);
    // Arguments are resolved before the menu exists, so a wrong one in any position raises the
    // error and no half-filled menu is created.
    if (!nativesToArray<CCMenuItem>(cx, args, 0, items)) {
        return false;
    }
    return returnNative(cx, args, CCMenu::createWithArray(items));
}

bool js_engine_CCMenuItem_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 1) {
        return jsb::plainCountError(cx);
    }
    JS::RootedValue callback(cx, args[0]);
    // The target is taken only from a call with exactly two arguments; with one, or with more than
    // two, the slot for this is left unset by this call.
    JS::RootedValue target(cx, argc == 2 ? args[1] : JS::UndefinedValue());
    return returnBound(cx, args, CCMenuItem::create(), callback, target);
}

// Accepts (normal, selected[, callback[, this]]) and (normal, selected, disabled[, callback[,
// this]]). The type of the third argument selects the form, so it has to be examined before the
// later positions can be assigned.
bool js_engine_CCMenuItemSprite_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 2 || argc > 5) {
        JS_ReportErrorUTF8(cx, "Invalid number of arguments. Expecting: 2 <= args <= 5");
        return false;
    }
    CCNode* normal = argAs<CCNode>(args[0]);
    // The second argument is examined only when the first gave a node; either one missing leads to
    // the same error.
    CCNode* selected = normal ? argAs<CCNode>(args[1]) : nullptr;
    if (!normal || !selected) {
        return invalidNative(cx);
    }
    CCNode* disabled = nullptr;
    JS::RootedValue callback(cx);
    JS::RootedValue target(cx);
    if (argc >= 3) {
        // For example, (a, b, f, o) takes f as callback and o as its this, while (a, b, c, f, o)
        // takes c as the disabled node and moves the other two one place along.
        if (isFunction(args[2])) {
            callback = args[2];
            if (argc == 4) {
                target = args[3];
            }
        } else {
            disabled = argAs<CCNode>(args[2]);
            // A third argument that is neither callable nor a node is refused. That includes null
            // and undefined, so a script without a disabled node has to omit the argument, not
            // pass a placeholder.
            if (!disabled) {
                return invalidNative(cx);
            }
            if (argc >= 4) {
                callback = args[3];
            }
            if (argc == 5) {
                target = args[4];
            }
        }
    }
    return returnBound(cx, args, engine::CCMenuItemSprite::create(normal, selected, disabled), callback, target);
}

// The three leading arguments are image names, the third optional. As in the sprite creator, the
// third argument decides where callback and target are found, but here the test is whether it is a
// string.
bool js_engine_CCMenuItemImage_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 2 || argc > 5) {
        JS_ReportErrorUTF8(cx, "Invalid number of arguments. Expecting: 2 <= args <= 5");
        return false;
    }
    std::string files[3];
    // The count is tested before args[2] is read, because two arguments are enough and the third
    // may not exist. The flags also separate "no name" from an empty name, which the texts in
    // files alone could not show.
    bool given[3] = {args[0].isString(), args[1].isString(), argc >= 3 && args[2].isString()};
    for (int i = 0; i < 3; ++i) {
        if (given[i]) {
            files[i] = utf8Of(cx, args[i]);
        }
    }
    JS::RootedValue callback(cx);
    JS::RootedValue target(cx);
    // For example, ("a", "b", f, o) gives callback f and target o from positions 2 and 3, while
    // ("a", "b", "c", f, o) reads them from positions 3 and 4.
    if (given[2]) {
        if (argc >= 4) {
            callback = args[3];
        }
        if (argc == 5) {
            target = args[4];
        }
    } else if (argc >= 3) {
        callback = args[2];
        if (argc == 4) {
            target = args[3];
        }
    }
    // A name that was not a string reaches the engine as null and raises no error here. The
    // pointers refer to the strings in files, which live until the native returns.
    auto name = [&](int i) { return given[i] ? files[i].c_str() : nullptr; };
    return returnBound(cx, args, engine::CCMenuItemImage::create(name(0), name(1), name(2)), callback, target);
}

bool js_engine_CCMenuItemLabel_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 1 || argc > 3) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %d, was expecting %d or %d or %d", static_cast<int>(argc), 1,
                           2, 3);
        return false;
    }
    // Any node is accepted as the label, and it is required: null or an object of another class
    // raises the error before an item is made.
    CCNode* label = argAs<CCNode>(args[0]);
    if (!label) {
        return invalidNative(cx);
    }
    JS::RootedValue callback(cx, argc >= 2 ? args[1] : JS::UndefinedValue());
    JS::RootedValue target(cx, argc == 3 ? args[2] : JS::UndefinedValue());
    return returnBound(cx, args, engine::CCMenuItemLabel::create(label), callback, target);
}

bool js_engine_CCMenuItemFont_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 1 || argc > 3) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %d, was expecting %d or %d or %d", static_cast<int>(argc), 1,
                           2, 3);
        return false;
    }
    // A text that is not a string is not converted: create(5) yields an empty text here and so
    // returns null below, without an exception.
    std::string text = utf8Of(cx, args[0]);
    JS::RootedValue callback(cx, argc >= 2 ? args[1] : JS::UndefinedValue());
    JS::RootedValue target(cx, argc == 3 ? args[2] : JS::UndefinedValue());
    // An item needs a text; without one there is no item.
    if (text.empty()) {
        args.rval().setNull();
        return true;
    }
    return returnBound(cx, args, engine::CCMenuItemFont::create(text.c_str()), callback, target);
}

bool js_engine_CCMenuItemAtlasFont_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 5) {
        return jsb::plainCountError(cx);
    }
    std::string text = utf8Of(cx, args[0]);
    std::string charMap = utf8Of(cx, args[1]);
    int32_t width = 0;
    int32_t height = 0;
    int32_t start = 0;
    // The three numbers are converted in turn and judged together, so one bad value among them
    // gives a single processing error and no item is created.
    bool ok = jsval_to_int32(cx, args[2], &width);
    ok &= jsval_to_int32(cx, args[3], &height);
    ok &= jsval_to_int32(cx, args[4], &start);
    JSB_PRECONDITION2(ok, cx, false, jsb::kErrorProcessing);
    JS::RootedValue callback(cx, argc >= 6 ? args[5] : JS::UndefinedValue());
    JS::RootedValue target(cx, argc == 7 ? args[6] : JS::UndefinedValue());
    // The item needs a text and a character map; without them there is no item.
    if (text.empty() || charMap.empty()) {
        args.rval().setNull();
        return true;
    }
    // The start character is reduced to its low byte: 46 stays 46, and 302 (0x12E) also becomes 46
    // (0x2E).
    auto* item = engine::CCMenuItemAtlasFont::create(text.c_str(), charMap.c_str(), width, height,
                                                     static_cast<char>(start & 0xFF));
    return returnBound(cx, args, item, callback, target);
}

bool js_engine_CCMenuItemToggle_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 1) {
        return jsb::plainCountError(cx);
    }
    // Every item is resolved before the toggle is made.
    CCArray* items = CCArray::createWithCapacity(argc);
    // Either each argument becomes an entry or the native fails, and at least one argument is
    // guaranteed above. That makes index 0 valid below and the casts to CCMenuItem correct, since
    // nothing else is put into the array.
    if (!nativesToArray<CCMenuItem>(cx, args, 0, items)) {
        return false;
    }
    auto* toggle = engine::CCMenuItemToggle::create();
    // The first item initialises the toggle and the others follow as sub-items in argument order.
    // This creator takes no callback; a script sets one afterwards through setCallback.
    toggle->initWithItem(static_cast<CCMenuItem*>(items->objectAtIndex(0)));
    for (unsigned i = 1; i < items->count(); ++i) {
        toggle->addSubItem(static_cast<CCMenuItem*>(items->objectAtIndex(i)));
    }
    return returnNative(cx, args, toggle);
}

bool js_engine_CCMenuItem_setCallback(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1 && argc != 2) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %d, was expecting %d or %d", static_cast<int>(argc), 1, 2);
        return false;
    }
    // bindMenuItem reads undefined as "leave the slot as it is", so without this check
    // setCallback(undefined) would appear to succeed and change nothing. Null is let through and
    // overwrites the stored callback.
    if (args[0].isUndefined()) {
        JS_ReportErrorUTF8(cx, "The callback function is undefined.");
        return false;
    }
    CCMenuItem* item = thisAs<CCMenuItem>(cx, args);
    if (!item) {
        return invalidNative(cx);
    }
    // An omitted target is passed on as undefined, so the this stored by an earlier call stays in
    // place.
    JS::RootedValue target(cx, argc == 2 ? args[1] : JS::UndefinedValue());
    if (!bindMenuItem(cx, item, args[0], target)) {
        return !JS_IsExceptionPending(cx);
    }
    args.rval().setUndefined();
    return true;
}

namespace {
// Common body of the two alignment natives; rows picks the engine call and the name in the error
// message. The arguments are packed into one array in call order.
bool alignItems(JSContext* cx, unsigned argc, JS::Value* vp, bool rows) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CCMenu* menu = thisAs<CCMenu>(cx, args);
    if (!menu) {
        return invalidNative(cx);
    }
    CCArray* counts = nullptr;
    // A conversion that succeeds but yields no array is refused as well, so the engine's alignment
    // methods are not reached with a null list.
    if (!jsvals_variadic_to_ccarray(cx, args.array(), argc, &counts) || !counts) {
        JS_ReportErrorUTF8(cx, rows ? "Error in js_engine_CCMenu_alignItemsInRows"
                                    : "Error in js_engine_CCMenu_alignItemsInColumns");
        return false;
    }
    if (rows) {
        menu->alignItemsInRowsWithArray(counts);
    } else {
        menu->alignItemsInColumnsWithArray(counts);
    }
    args.rval().setUndefined();
    return true;
}
} // namespace

bool js_engine_CCMenu_alignItemsInRows(JSContext* cx, unsigned argc, JS::Value* vp) {
    return alignItems(cx, argc, vp, true);
}

bool js_engine_CCMenu_alignItemsInColumns(JSContext* cx, unsigned argc, JS::Value* vp) {
    return alignItems(cx, argc, vp, false);
}

// --- registration -------------------------------------------------------------------

void register_engine_js_misc(JSContext* cx, JS::HandleObject, JS::HandleObject) {
    JS::RootedObject menu(cx, prototypeOf(TypeTest<CCMenu>::s_id()));
    // kListed rows show up when a script enumerates the object and can be overwritten by
    // assignment, but not deleted.
    static const Row menuRows[] = {
        {"alignItemsInRows", JSB_NATIVE(js_engine_CCMenu_alignItemsInRows), 1, kListed},
        {"alignItemsInColumns", JSB_NATIVE(js_engine_CCMenu_alignItemsInColumns), 1, kListed},
    };
    defineRows(cx, menu, menuRows);

    JS::RootedObject fileUtils(cx, prototypeOf(TypeTest<CCFileUtils>::s_id()));
    // Two kinds of flags are mixed here. A script may assign its own function over the four
    // search-list rows (kKept), while the two file readers (kFixed) are read-only; none of the six
    // can be deleted or shows up in enumeration.
    static const Row fileUtilsRows[] = {
        {"setSearchResolutionsOrder", JSB_NATIVE(js_engine_CCFileUtils_setSearchResolutionsOrder), 1, kKept},
        {"setSearchPaths", JSB_NATIVE(js_engine_CCFileUtils_setSearchPaths), 1, kKept},
        {"getSearchPaths", JSB_NATIVE(js_engine_CCFileUtils_getSearchPaths), 0, kKept},
        {"getSearchResolutionsOrder", JSB_NATIVE(js_engine_CCFileUtils_getSearchResolutionsOrder), 0, kKept},
        {"getStringFromFile", JSB_NATIVE(js_engine_CCFileUtils_getStringFromFile), 1, kFixed},
        {"getByteArrayFromFile", JSB_NATIVE(js_engine_CCFileUtils_getByteArrayFromFile), 1, kFixed},
    };
    defineRows(cx, fileUtils, fileUtilsRows);

    JS::RootedObject menuItem(cx, prototypeOf(TypeTest<CCMenuItem>::s_id()));
    static const Row menuItemRows[] = {
        {"setCallback", JSB_NATIVE(js_engine_CCMenuItem_setCallback), 2, kFixed},
    };
    defineRows(cx, menuItem, menuItemRows);

    // Pairs a script expression that finds a class object with the one function to add to it. The
    // creators go on the class object itself, so scripts call cc.Menu.create(...) without an
    // instance.
    struct Creator {
        const char* lookup;
        Row row;
    };
    static const Creator creators[] = {
        {"(function () { return cc.Menu; })()", {"create", JSB_NATIVE(js_engine_CCMenu_create), 0, kFixed}},
        {"(function () { return cc.MenuItem; })()", {"create", JSB_NATIVE(js_engine_CCMenuItem_create), 1, kFixed}},
        {"(function () { return cc.MenuItemSprite; })()",
         {"create", JSB_NATIVE(js_engine_CCMenuItemSprite_create), 1, kFixed}},
        {"(function () { return cc.MenuItemImage; })()",
         {"create", JSB_NATIVE(js_engine_CCMenuItemImage_create), 1, kFixed}},
        {"(function () { return cc.MenuItemLabel; })()",
         {"create", JSB_NATIVE(js_engine_CCMenuItemLabel_create), 1, kFixed}},
        {"(function () { return cc.MenuItemAtlasFont; })()",
         {"create", JSB_NATIVE(js_engine_CCMenuItemAtlasFont_create), 1, kFixed}},
        {"(function () { return cc.MenuItemFont; })()",
         {"create", JSB_NATIVE(js_engine_CCMenuItemFont_create), 1, kFixed}},
        {"(function () { return cc.MenuItemToggle; })()",
         {"_create", JSB_NATIVE(js_engine_CCMenuItemToggle_create), 1, kFixed}},
    };
    for (const Creator& creator : creators) {
        // Only classes this build registered get their creator.
        JS::RootedObject target(cx, jsb::evaluatedObject(cx, creator.lookup));
        // The target is a single row and not an array, so the pointer-and-count form of defineRows
        // is needed.
        defineRows(cx, target, &creator.row, 1);
    }
    // Leaves no exception pending from the lookups and definitions above, so that the code running
    // next in this context does not start out in a failed state.
    JS_ClearPendingException(cx);
}
