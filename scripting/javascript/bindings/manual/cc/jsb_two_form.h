// The two-form setters: a record (a size or a point) given as one object or
// as its two numbers. Either form that does not convert is refused with the
// processing message; the count is the row's.
#pragma once

#include "jsb_generated_support.h"

namespace jsb {

template <class Value, class T>
bool setTwoForm(JSContext* cx, JS::CallArgs& args, T* native, bool (*fromRecord)(JSContext*, JS::HandleValue, Value*),
                void (T::*setter)(const Value&), const char* function) {
    Value value;
    if (args.length() == 2) {
        float a = 0;
        float b = 0;
        bool ok = toFloat(cx, args[0], &a);
        ok = ok && toFloat(cx, args[1], &b);
        if (!ok) {
            return fail(cx, __FILE__, __LINE__, function, kErrorProcessing);
        }
        value = Value(a, b);
    } else if (!fromRecord(cx, args[0], &value)) {
        return fail(cx, __FILE__, __LINE__, function, kErrorProcessing);
    }
    (native->*setter)(value);
    return true;
}

} // namespace jsb
