// cc.AudioEngine.end.
#include "js_audio_manual.h"

#include "SimpleAudioEngine.h"
#include "jsb_generated_support.h"

bool js_engine_SimpleAudioEngine_end(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        return jsb::plainCountError(cx);
    }
    // The facade is not reference counted and tells nobody it goes: a pairing
    // left behind would hand the freed facade (or whatever later reuses its
    // address) to the next call on the old object. Asking for the facade here
    // creates nothing but the facade itself, which end() then deletes.
    void* facade = jsb::pairingKey(audio::SimpleAudioEngine::sharedEngine());
    if (js_proxy* record = jsb_get_native_proxy(facade)) {
        jsb_remove_proxy(record, record);
    }
    audio::SimpleAudioEngine::end();
    args.rval().setUndefined();
    return true;
}
