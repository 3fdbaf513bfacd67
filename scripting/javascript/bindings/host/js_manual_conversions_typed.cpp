// The value conversions of typed arrays and buffer views: their data in
// place, or a plain array's elements converted into a buffer that lives
// until the end of the frame.
#include "js_manual_conversions.h"

#include "js_manual_conversions_support.h"

#include "jsb_entry.h"

#include "cocoa/CCObject.h"

#include <js/Array.h>
#include <js/Exception.h>
#include <js/PropertyAndElement.h>
#include <js/experimental/TypedData.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <cstring>
#include <vector>

using namespace engine;
using namespace jsb::conversions;

namespace {

// The holder of converted typed-array elements until the end of the frame.
class ConvertedElements : public CCObject {
public:
    // Packed elements, four bytes each. Pointers into this storage are handed to callers, so it
    // must not be resized once they are out.
    std::vector<uint8_t> bytes;
};

} // namespace

bool JSB_check_arraybufferview(JSContext* cx, JS::HandleValue v) {
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, v, &obj) || !obj) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Error converting value to object");
    }
    // A primitive was wrapped by the conversion above and is refused here, so a value that passes
    // is itself an object and callers may use toObject on it.
    if (!JS_IsArrayBufferViewObject(obj)) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Not an ArrayBufferView object");
    }
    return true;
}

bool JSB_get_arraybufferview_dataptr(JSContext* cx, JS::HandleValue v, uint32_t* count, void** data) {
    if (!JSB_check_arraybufferview(cx, v)) {
        return false;
    }
    size_t length = 0;
    bool shared = false;
    uint8_t* bytes = nullptr;
    // The length is in bytes, not elements: a Float32Array of 3 reports 12. The pointer leads into
    // the view's own storage, so writes through it reach the script.
    js::GetArrayBufferViewLengthAndData(&v.toObject(), &length, &shared, &bytes);
    *count = static_cast<uint32_t>(length);
    *data = bytes;
    return true;
}

bool JSB_jsval_typedarray_to_elements(JSContext* cx, JS::HandleValue v, int viewType, bool* typed,
                                      std::vector<uint8_t>* copy) {
    *typed = false;
    // Both outputs are reset first, so after a failure they read as not typed and empty.
    copy->clear();
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, v, &obj) || !obj) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Error converting value to object");
    }
    if (JS_IsTypedArrayObject(obj)) {
        int type = static_cast<int>(JS_GetArrayBufferViewType(obj));
        // The element type must match exactly; typed arrays are not converted, and on success the
        // caller reads the data from the value itself.
        if (type != viewType) {
            return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "TypedArray type different than expected type");
        }
        if (viewType > 6) {
            return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Unsupported typedarray type");
        }
        *typed = true;
        return true;
    }
    if (isArray(cx, obj)) {
        uint32_t length = 0;
        if (!JS::GetArrayLength(cx, obj, &length)) {
            JS_ClearPendingException(cx);
            return false;
        }
        // An empty array passes for any view type, since there is nothing to convert; otherwise
        // only types packed in four bytes are taken.
        if (length > 0 && (viewType < 4 || viewType > 6)) {
            return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Unsupported typedarray type");
        }
        // Widened before multiplying, as 1073741824 * 4 would wrap to 0 in 32 bits. The buffer is
        // local, so a failed read leaves copy empty.
        std::vector<uint8_t> bytes(static_cast<size_t>(length) * 4);
        JS::RootedValue element(cx);
        for (uint32_t i = 0; i < length; ++i) {
            if (!JS_GetElement(cx, obj, i, &element)) {
                JS_ClearPendingException(cx);
                return false;
            }
            // Elements that are no numbers: integers of what ToNumber gives
            // (NaN 0), floats as ToNumber gives them; a failed ToNumber 0.
            if (viewType == 4 || viewType == 5) {
                int32_t n = 0;
                if (!jsval_to_int32(cx, element, &n)) {
                    n = 0;
                }
                // Copied as bytes because the vector holds no int objects to assign to; element 1
                // lands at offset 4.
                std::memcpy(bytes.data() + 4 * static_cast<size_t>(i), &n, 4);
            } else {
                double d = 0;
                if (!toNumber(cx, element, &d)) {
                    d = 0;
                }
                float f = static_cast<float>(d);
                std::memcpy(bytes.data() + 4 * static_cast<size_t>(i), &f, 4);
            }
        }
        *copy = std::move(bytes);
        return true;
    }
    return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Object shall be a TypedArray or Sequence");
}

bool JSB_jsval_typedarray_to_dataptr(JSContext* cx, JS::HandleValue v, uint32_t* count, void** data, int viewType) {
    bool typed = false;
    std::vector<uint8_t> copy;
    if (!JSB_jsval_typedarray_to_elements(cx, v, viewType, &typed, &copy)) {
        return false;
    }
    if (typed) {
        JSObject* obj = &v.toObject();
        *count = static_cast<uint32_t>(JS_GetTypedArrayLength(obj));
        // The token covers only this scope, so the caller must be done with the pointer before
        // anything can trigger a collection.
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        *data = JS_GetArrayBufferViewData(obj, &shared, nogc);
        return true;
    }
    // An empty array succeeds without writing count or data, so callers set both beforehand.
    if (copy.empty()) {
        return true;
    }
    // The converted elements live in a holder the frame's pool releases.
    auto* holder = new ConvertedElements();
    // The pool takes over the reference from new, so the caller frees nothing and must not keep
    // the pointer past the frame.
    holder->autorelease();
    holder->bytes = std::move(copy);
    *count = static_cast<uint32_t>(holder->bytes.size() / 4);
    *data = holder->bytes.data();
    return true;
}
