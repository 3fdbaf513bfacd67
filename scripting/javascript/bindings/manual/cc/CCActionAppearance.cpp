// Bodies of the appearance and camera actions' hand-written rows.
#include "jsb_cc.h"

// sphericalRadius(r, zenith, azimuth): the arguments are not read and nothing
// reaches the script; the native reads the camera of the current target, so
// an action never started (no target) has nothing to read and the call
// changes nothing.
bool js_engine_CCOrbitCamera_sphericalRadius(JSContext*, JS::CallArgs&, engine::CCOrbitCamera* self) {
    if (self->getTarget()) {
        float radius = 0;
        float zenith = 0;
        float azimuth = 0;
        self->sphericalRadius(&radius, &zenith, &azimuth);
    }
    return true;
}
