// JSArmatureWrapper: the native listener that turns an armature animation's
// movement and frame events, and a background armature load's progress,
// into calls of a script function with the `this` given at registration.
// The event listeners live in the controller's listener holder (a
// dictionary under "moveEvent" and "frameEvent"), apart from its user
// object, so a script's setUserObject drops none; a load's listener lives
// while the loader holds it.
#pragma once

#include "Studio/Armature/CCArmature.h"
#include "js_bindings_core.h"

class JSArmatureWrapper : public JSCallbackWrapper {
public:
    void movementCallbackFunc(engine::extension::CCArmature* armature, engine::extension::MovementEventType type,
                              const char* movementID);
    void frameCallbackFunc(engine::extension::CCBone* bone, const char* frameEventName, int originFrameIndex,
                           int currentFrameIndex);
    void addArmatureFileInfoAsyncCallbackFunc(float percent);
};
