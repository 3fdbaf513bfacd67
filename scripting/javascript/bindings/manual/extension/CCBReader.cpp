// new cc._Reader: its forms in the order they are tried -- a reader copied
// from another reader, a reader over a loader library with up to three of
// the library's interfaces, and a reader without a library.
#include "jsb_extension.h"

#include "CCBReader/CCBMemberVariableAssigner.h"
#include "CCBReader/CCBReader.h"
#include "CCBReader/CCBSelectorResolver.h"
#include "CCBReader/CCNodeLoaderLibrary.h"
#include "CCBReader/CCNodeLoaderListener.h"

using engine::extension::CCBMemberVariableAssigner;
using engine::extension::CCBReader;
using engine::extension::CCBSelectorResolver;
using engine::extension::CCNodeLoaderLibrary;
using engine::extension::CCNodeLoaderListener;

namespace {

// No constructor form takes the arguments given (the message of a count
// that matches no form).
constexpr const char* kNoFormMatches = "wrong number of arguments";

// The native behind an argument, when it is an object with one.
engine::CCObject* pairedNative(const JS::Value& v) {
    return v.isObject() ? jsb::nativeAs<engine::CCObject>(jsb_get_native(&v.toObject())) : nullptr;
}

} // namespace

bool js_engine_extension_CCBReader_constructor(JSContext* cx, JS::CallArgs& args) {
    const unsigned given = args.length();
    if (given == 0) {
        return jsb::construct<CCBReader>(cx, args, new CCBReader());
    }
    engine::CCObject* first = pairedNative(args[0]);
    if (given == 1) {
        if (auto* other = dynamic_cast<CCBReader*>(first)) {
            return jsb::construct<CCBReader>(cx, args, new CCBReader(other));
        }
    }
    // The library forms: no script class wraps a library or its interfaces,
    // so these are met only with natives handed over by other bindings.
    if (auto* library = dynamic_cast<CCNodeLoaderLibrary*>(first)) {
        CCBMemberVariableAssigner* assigner = nullptr;
        CCBSelectorResolver* resolver = nullptr;
        CCNodeLoaderListener* listener = nullptr;
        bool ok = true;
        if (given >= 2) {
            assigner = dynamic_cast<CCBMemberVariableAssigner*>(pairedNative(args[1]));
            ok = ok && assigner != nullptr;
        }
        if (given >= 3) {
            resolver = dynamic_cast<CCBSelectorResolver*>(pairedNative(args[2]));
            ok = ok && resolver != nullptr;
        }
        if (given >= 4) {
            listener = dynamic_cast<CCNodeLoaderListener*>(pairedNative(args[3]));
            ok = ok && listener != nullptr;
        }
        if (ok) {
            return jsb::construct<CCBReader>(cx, args, new CCBReader(library, assigner, resolver, listener));
        }
    }
    return jsb_raise(cx, kNoFormMatches);
}
