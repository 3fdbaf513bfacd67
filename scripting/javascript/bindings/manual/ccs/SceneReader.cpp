// Body of the scene reader's purge row.
#include "jsb_ccs.h"

#include "jsb_generated_support.h"

// purge(): the reader is not reference counted and tells nobody it goes: its
// script object is unpaired first, so a later call on it raises instead of
// reaching the freed reader, and getInstance pairs the next reader afresh.
// Asking for the reader makes one when none exists, which purge deletes.
bool js_engine_studio_SceneReader_purge(JSContext*, JS::CallArgs&) {
    void* reader = jsb::pairingKey(engine::extension::SceneReader::sharedSceneReader());
    if (js_proxy* record = jsb_get_native_proxy(reader)) {
        jsb_remove_proxy(record, record);
    }
    engine::extension::SceneReader::purge();
    return true;
}
