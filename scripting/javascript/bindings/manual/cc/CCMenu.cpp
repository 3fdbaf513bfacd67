// Bodies of the menus' hand-written rows: the creators of menus and menu
// items with their script callbacks, setCallback, and the menu's alignment
// by row and column counts. A menu item's script callback lives in the
// reserved slots of its script object (slot 0 the function, slot 1 its
// this), where the host's menu-item event reads it. Natives taken from
// script objects are checked for their class: a wrong object is "Invalid
// Native Object", never a blind cast.
#include "jsb_cc.h"

#include "cocoa/CCArray.h"

#include <js/CallAndConstruct.h>
#include <jsapi.h>

#include <string>

using engine::CCArray;
using engine::CCMenu;
using engine::CCMenuItem;
using engine::CCNode;

namespace {

// The native of an argument as a T, or null (not an object, no native, or
// one of another class).
template <class T> T* argAs(JS::HandleValue v) { return v.isObject() ? jsb::nativeOf<T>(&v.toObject()) : nullptr; }

bool invalidNative(JSContext* cx) { return jsb::invalidNativeAtOnce(cx, jsb::kInvalidNative); }

// The script object of a made native (its existing one, else a new one of
// its class), or null.
template <class T> bool returnNative(JSContext* cx, JS::CallArgs& args, T* native) {
    return jsb::fromNative<T>(cx, native, args.rval());
}

std::string utf8Of(JSContext* cx, JS::HandleValue v) {
    std::string text;
    if (v.isString() && !jsval_to_std_string(cx, v, &text)) {
        // A text the engine cannot produce counts as none given.
        JS_ClearPendingException(cx);
        text.clear();
    }
    return text;
}

} // namespace

namespace {

// The item's script object with the callback and its this in the reserved
// slots; an undefined argument leaves its slot as it was.
JSObject* bindMenuItem(JSContext* cx, CCMenuItem* item, JS::HandleValue callback, JS::HandleValue target) {
    js_proxy* proxy = js_get_or_create_proxy<CCMenuItem>(cx, item);
    if (!proxy || !proxy->obj) {
        return nullptr;
    }
    JS::RootedObject obj(cx, proxy->obj.get());
    if (!callback.isUndefined()) {
        jsb_set_reserved_slot(obj, JSB_SLOT_CALLBACK, callback);
    }
    if (!target.isUndefined()) {
        jsb_set_reserved_slot(obj, JSB_SLOT_THIS, target);
    }
    return obj;
}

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
    return !JS_IsExceptionPending(cx);
}

bool isFunction(JS::HandleValue v) { return v.isObject() && JS::IsCallable(&v.toObject()); }

// Resolves every argument from first on to a native of class T into array;
// false (with the error raised) at the first that is not one.
template <class T> bool nativesToArray(JSContext* cx, const JS::CallArgs& args, unsigned first, CCArray* array) {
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

bool js_engine_CCMenu_create(JSContext* cx, JS::CallArgs& args) {
    unsigned given = args.length();
    if (given == 0) {
        return returnNative(cx, args, CCMenu::create());
    }
    // A menu's children are menu items.
    CCArray* items = CCArray::createWithCapacity(given);
    if (!nativesToArray<CCMenuItem>(cx, args, 0, items)) {
        return false;
    }
    return returnNative(cx, args, CCMenu::createWithArray(items));
}

bool js_engine_CCMenuItem_create(JSContext* cx, JS::CallArgs& args) {
    unsigned given = args.length();
    JS::RootedValue callback(cx, args[0]);
    JS::RootedValue target(cx, given == 2 ? args[1] : JS::UndefinedValue());
    return returnBound(cx, args, CCMenuItem::create(), callback, target);
}

bool js_engine_CCMenuItemSprite_create(JSContext* cx, JS::CallArgs& args) {
    unsigned given = args.length();
    CCNode* normal = argAs<CCNode>(args[0]);
    CCNode* selected = normal ? argAs<CCNode>(args[1]) : nullptr;
    if (!normal || !selected) {
        return invalidNative(cx);
    }
    CCNode* disabled = nullptr;
    JS::RootedValue callback(cx);
    JS::RootedValue target(cx);
    if (given >= 3) {
        if (isFunction(args[2])) {
            callback = args[2];
            if (given == 4) {
                target = args[3];
            }
        } else {
            disabled = argAs<CCNode>(args[2]);
            if (!disabled) {
                return invalidNative(cx);
            }
            if (given >= 4) {
                callback = args[3];
            }
            if (given == 5) {
                target = args[4];
            }
        }
    }
    return returnBound(cx, args, engine::CCMenuItemSprite::create(normal, selected, disabled), callback, target);
}

bool js_engine_CCMenuItemImage_create(JSContext* cx, JS::CallArgs& args) {
    unsigned given = args.length();
    std::string files[3];
    bool isFile[3] = {args[0].isString(), args[1].isString(), given >= 3 && args[2].isString()};
    for (int i = 0; i < 3; ++i) {
        if (isFile[i]) {
            files[i] = utf8Of(cx, args[i]);
        }
    }
    JS::RootedValue callback(cx);
    JS::RootedValue target(cx);
    if (isFile[2]) {
        if (given >= 4) {
            callback = args[3];
        }
        if (given == 5) {
            target = args[4];
        }
    } else if (given >= 3) {
        callback = args[2];
        if (given == 4) {
            target = args[3];
        }
    }
    auto name = [&](int i) { return isFile[i] ? files[i].c_str() : nullptr; };
    return returnBound(cx, args, engine::CCMenuItemImage::create(name(0), name(1), name(2)), callback, target);
}

bool js_engine_CCMenuItemLabel_create(JSContext* cx, JS::CallArgs& args) {
    unsigned given = args.length();
    CCNode* label = argAs<CCNode>(args[0]);
    if (!label) {
        return invalidNative(cx);
    }
    JS::RootedValue callback(cx, given >= 2 ? args[1] : JS::UndefinedValue());
    JS::RootedValue target(cx, given == 3 ? args[2] : JS::UndefinedValue());
    return returnBound(cx, args, engine::CCMenuItemLabel::create(label), callback, target);
}

bool js_engine_CCMenuItemFont_create(JSContext* cx, JS::CallArgs& args) {
    unsigned given = args.length();
    std::string text = utf8Of(cx, args[0]);
    JS::RootedValue callback(cx, given >= 2 ? args[1] : JS::UndefinedValue());
    JS::RootedValue target(cx, given == 3 ? args[2] : JS::UndefinedValue());
    // An item needs a text; without one there is no item.
    if (text.empty()) {
        args.rval().setNull();
        return true;
    }
    return returnBound(cx, args, engine::CCMenuItemFont::create(text.c_str()), callback, target);
}

bool js_engine_CCMenuItemAtlasFont_create(JSContext* cx, JS::CallArgs& args) {
    unsigned given = args.length();
    std::string text = utf8Of(cx, args[0]);
    std::string charMap = utf8Of(cx, args[1]);
    int32_t width = 0;
    int32_t height = 0;
    int32_t start = 0;
    bool ok = jsval_to_int32(cx, args[2], &width);
    ok &= jsval_to_int32(cx, args[3], &height);
    ok &= jsval_to_int32(cx, args[4], &start);
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    JS::RootedValue callback(cx, given >= 6 ? args[5] : JS::UndefinedValue());
    JS::RootedValue target(cx, given == 7 ? args[6] : JS::UndefinedValue());
    // The item needs a text and a character map; without them there is no item.
    if (text.empty() || charMap.empty()) {
        args.rval().setNull();
        return true;
    }
    auto* item = engine::CCMenuItemAtlasFont::create(text.c_str(), charMap.c_str(), width, height,
                                                     static_cast<char>(start & 0xFF));
    return returnBound(cx, args, item, callback, target);
}

bool js_engine_CCMenuItemToggle_create(JSContext* cx, JS::CallArgs& args) {
    // Every item is resolved before the toggle is made.
    CCArray* items = CCArray::createWithCapacity(args.length());
    if (!nativesToArray<CCMenuItem>(cx, args, 0, items)) {
        return false;
    }
    auto* toggle = engine::CCMenuItemToggle::create();
    toggle->initWithItem(static_cast<CCMenuItem*>(items->objectAtIndex(0)));
    for (unsigned i = 1; i < items->count(); ++i) {
        toggle->addSubItem(static_cast<CCMenuItem*>(items->objectAtIndex(i)));
    }
    return returnNative(cx, args, toggle);
}

bool jsb_check_menu_callback(JSContext* cx, JS::CallArgs& args) {
    if (args[0].isUndefined()) {
        JS_ReportErrorUTF8(cx, "The callback function is undefined.");
        return false;
    }
    return true;
}

bool js_engine_CCMenuItem_setCallback(JSContext* cx, JS::CallArgs& args, CCMenuItem* self) {
    JS::RootedValue target(cx, args.length() == 2 ? args[1] : JS::UndefinedValue());
    if (!bindMenuItem(cx, self, args[0], target)) {
        return !JS_IsExceptionPending(cx);
    }
    return true;
}

namespace {
bool alignItems(JSContext* cx, JS::CallArgs& args, CCMenu* menu, bool rows) {
    CCArray* counts = nullptr;
    if (!jsvals_variadic_to_ccarray(cx, args.array(), args.length(), &counts) || !counts) {
        JS_ReportErrorUTF8(cx, rows ? "Error in js_engine_CCMenu_alignItemsInRows"
                                    : "Error in js_engine_CCMenu_alignItemsInColumns");
        return false;
    }
    if (rows) {
        menu->alignItemsInRowsWithArray(counts);
    } else {
        menu->alignItemsInColumnsWithArray(counts);
    }
    return true;
}
} // namespace

bool js_engine_CCMenu_alignItemsInRows(JSContext* cx, JS::CallArgs& args, CCMenu* self) {
    return alignItems(cx, args, self, true);
}

bool js_engine_CCMenu_alignItemsInColumns(JSContext* cx, JS::CallArgs& args, CCMenu* self) {
    return alignItems(cx, args, self, false);
}
