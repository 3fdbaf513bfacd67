// Body of the attribute component's getCString row: its default is no text
// when omitted, which no conversion of a string argument can give.
#include "jsb_ccs.h"

#include "jsb_generated_support.h"

#include <string>

bool js_engine_studio_CCComAttribute_getCString(JSContext* cx, JS::CallArgs& args,
                                                engine::extension::CCComAttribute* self) {
    std::string key;
    std::string fallback;
    bool ok = jsb::toString(cx, args[0], &key);
    const bool given = args.length() > 1;
    if (given) {
        ok &= jsb::toString(cx, args[1], &fallback);
    }
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    const char* text = self->getCString(key.c_str(), given ? fallback.c_str() : nullptr);
    return jsb::fromCString(cx, text, args.rval());
}
