// Bodies of the caches' hand-written rows: animations from a dictionary,
// and the texture cache's constructors, which refuse a second cache while
// the shared one lives (the engine allows one).
#include "jsb_cc.h"

namespace {
constexpr const char* kSecondTextureCache = "Attempted to allocate a second instance of a singleton.";
}

bool js_engine_CCAnimationCache_addAnimationsWithDictionary(JSContext* cx, JS::CallArgs& args,
                                                            engine::CCAnimationCache* self) {
    engine::CCDictionary* dictionary = nullptr;
    std::string path;
    bool ok = jsval_to_ccdictionary(cx, args[0], &dictionary);
    if (args.length() == 2) {
        ok &= jsval_to_std_string(cx, args[1], &path);
    }
    // Undefined and null convert to no dictionary, which the engine cannot take.
    if (!ok || !dictionary) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    self->addAnimationsWithDictionary(dictionary, args.length() == 2 ? path.c_str() : nullptr);
    return true;
}

bool js_engine_CCTextureCache_constructor(JSContext* cx, JS::CallArgs& args) {
    if (engine::CCTextureCache::hasSharedTextureCache()) {
        return jsb_raise(cx, kSecondTextureCache);
    }
    return jsb::construct<engine::CCTextureCache>(cx, args, new engine::CCTextureCache());
}

bool js_engine_CCTextureCache_ctor(JSContext* cx, JS::CallArgs& args) {
    if (engine::CCTextureCache::hasSharedTextureCache()) {
        return jsb_raise(cx, kSecondTextureCache);
    }
    return jsb::ctorPair<engine::CCTextureCache>(cx, args, new engine::CCTextureCache());
}
