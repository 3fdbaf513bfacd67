// What a whole-client test reads back from the running game's scripts: an
// expression evaluated in the script host's global, as text.
#pragma once

#include <js/Conversions.h>
#include <jsapi.h>

#include <string>

#include "ScriptingCore.h"

namespace shelltest {

// The expression's value as the scripts' String() gives it; "<error>" when
// it throws.
inline std::string scriptText(const char* expression) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getGlobalContext();
    JS::RootedObject g(cx, core->getGlobalObject());
    JSAutoRealm realm(cx, g);
    JS::RootedValue v(cx);
    if (!core->evalString(expression, &v, "probe.js")) {
        return "<error>";
    }
    JS::RootedString s(cx, JS::ToString(cx, v));
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, s);
    return chars.get();
}

} // namespace shelltest
