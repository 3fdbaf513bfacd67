// Bodies of the audio facade's hand-written rows.
#include "jsb_cc.h"

// end(): the facade is not reference counted and tells nobody it goes: a
// pairing left behind would hand the freed facade (or whatever later reuses
// its address) to the next call on the old object. Asking for the facade
// here creates nothing but the facade itself, which end() then deletes.
bool js_engine_SimpleAudioEngine_end(JSContext*, JS::CallArgs&) {
    void* facade = jsb::pairingKey(audio::SimpleAudioEngine::sharedEngine());
    if (js_proxy* record = jsb_get_native_proxy(facade)) {
        jsb_remove_proxy(record, record);
    }
    audio::SimpleAudioEngine::end();
    return true;
}
