// Bodies and guards of the armature animation's rows: the movement name and
// index checks of the play rows (an unknown movement is one line naming it
// and the armature, then an argument error, and nothing starts), the array
// forms, which build the native lists themselves (names from strings or
// numbers, indexes from numbers), and the movement and frame event
// listeners.
#include "jsb_ccs.h"

#include "JSArmatureWrapper.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "js_manual_conversions.h"
#include "jsb_call.h"
#include "platform/CCCommon.h"

#include <cmath>
#include <string>
#include <vector>

using engine::CCArray;
using engine::CCDictionary;
using engine::CCInteger;
using engine::CCString;
using engine::extension::CCArmature;
using engine::extension::CCArmatureAnimation;
using engine::extension::CCBone;
using engine::extension::MovementEventType;

namespace {

bool movementIndexKnown(CCArmatureAnimation* animation, int index) {
    engine::extension::CCAnimationData* data = animation->getAnimationData();
    return data && index >= 0 && static_cast<size_t>(index) < data->movementNames.size();
}

// The line before the argument error of a play of a movement the armature
// lacks: the error names neither.
void logUnknownMovement(CCArmatureAnimation* animation, const std::string& movement) {
    CCArmature* armature = animation->getArmature();
    const std::string name = armature != nullptr ? armature->getName() : std::string();
    engine::CCLog("armature \"%s\" has no movement %s", name.c_str(), movement.c_str());
}

std::string movementNamed(const std::string& text) { return "\"" + text + "\""; }

std::string movementAt(int32_t index) { return "at index " + std::to_string(index); }

// The elements of a script array; false when the value is no array.
bool arrayElements(JSContext* cx, JS::HandleValue value, JS::MutableHandleValueVector out) {
    bool isArray = false;
    if (!value.isObject() || !JS::IsArrayObject(cx, value, &isArray) || !isArray) {
        return false;
    }
    JS::RootedObject array(cx, &value.toObject());
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx, array, &length)) {
        return false;
    }
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, array, i, &element) || !out.append(element)) {
            return false;
        }
    }
    return true;
}

// The optional durationTo and loop of the array forms (-1 and true when
// left out); every given argument is converted.
bool listOptions(JSContext* cx, JS::CallArgs& args, int32_t* durationTo, bool* loop) {
    bool ok = true;
    *durationTo = -1;
    *loop = true;
    if (args.length() >= 2) {
        ok = jsb::toInt32(cx, args[1], durationTo) && ok;
    }
    if (args.length() >= 3) {
        ok = jsb::toBool(cx, args[2], loop) && ok;
    }
    return ok;
}

void replaceListener(CCArmatureAnimation* animation, const char* key, JSArmatureWrapper* listener) {
    auto* holder = dynamic_cast<CCDictionary*>(animation->getListenerHolder());
    if (!holder) {
        holder = CCDictionary::create();
        animation->setListenerHolder(holder);
    }
    // The listener replaced may be the one whose call is running: it lives
    // to the end of the frame.
    if (engine::CCObject* old = holder->objectForKey(std::string(key))) {
        old->retain();
        old->autorelease();
    }
    holder->setObject(listener, key);
}

JSArmatureWrapper* newListener(JSContext* cx, JS::CallArgs& args, const char* registeredBy) {
    auto* listener = new JSArmatureWrapper();
    listener->autorelease();
    listener->setJSCallbackFunc(cx, args[0], registeredBy);
    listener->setJSCallbackThis(args[1]);
    return listener;
}

} // namespace

bool jsb_studio_movement_name(JSContext* cx, CCArmatureAnimation* cobj, const char* name, int32_t, int32_t, int32_t,
                              int32_t) {
    if (cobj->hasMovement(name)) {
        return true;
    }
    logUnknownMovement(cobj, movementNamed(name != nullptr ? name : ""));
    return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
}

bool jsb_studio_movement_index(JSContext* cx, CCArmatureAnimation* cobj, int32_t index, int32_t, int32_t, int32_t,
                               int32_t) {
    if (movementIndexKnown(cobj, index)) {
        return true;
    }
    logUnknownMovement(cobj, movementAt(index));
    return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
}

bool js_engine_studio_CCArmatureAnimation_playWithArray(JSContext* cx, JS::CallArgs& args, CCArmatureAnimation* self) {
    JS::RootedValueVector elements(cx);
    bool ok = arrayElements(cx, args[0], &elements);
    int32_t durationTo = -1;
    bool loop = true;
    ok = listOptions(cx, args, &durationTo, &loop) && ok;
    CCArray* names = CCArray::create();
    for (size_t i = 0; ok && i < elements.length(); ++i) {
        std::string name;
        if (!(elements[i].isString() || elements[i].isNumber()) || !jsb::toString(cx, elements[i], &name)) {
            ok = false;
            break;
        }
        if (!self->hasMovement(name.c_str())) {
            logUnknownMovement(self, movementNamed(name));
            ok = false;
            break;
        }
        names->addObject(CCString::create(name));
    }
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    self->playWithArray(names, durationTo, loop);
    return true;
}

bool js_engine_studio_CCArmatureAnimation_playWithIndexArray(JSContext* cx, JS::CallArgs& args,
                                                             CCArmatureAnimation* self) {
    JS::RootedValueVector elements(cx);
    bool ok = arrayElements(cx, args[0], &elements);
    int32_t durationTo = -1;
    bool loop = true;
    ok = listOptions(cx, args, &durationTo, &loop) && ok;
    CCArray* indexes = CCArray::create();
    for (size_t i = 0; ok && i < elements.length(); ++i) {
        int32_t index = 0;
        if (!elements[i].isNumber() || !jsb::toInt32(cx, elements[i], &index)) {
            ok = false;
            break;
        }
        if (!movementIndexKnown(self, index)) {
            logUnknownMovement(self, movementAt(index));
            ok = false;
            break;
        }
        indexes->addObject(CCInteger::create(index));
    }
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    self->playWithIndexArray(indexes, durationTo, loop);
    return true;
}

bool js_engine_CCArmatureAnimation_setMovementEventCallFunc(JSContext* cx, JS::CallArgs& args,
                                                            CCArmatureAnimation* self) {
    JSArmatureWrapper* listener = newListener(cx, args, "setMovementEventCallFunc");
    self->setMovementEventCallFunc(listener, movementEvent_selector(JSArmatureWrapper::movementCallbackFunc));
    replaceListener(self, "moveEvent", listener);
    return true;
}

bool js_engine_CCArmatureAnimation_setFrameEventCallFunc(JSContext* cx, JS::CallArgs& args, CCArmatureAnimation* self) {
    JSArmatureWrapper* listener = newListener(cx, args, "setFrameEventCallFunc");
    self->setFrameEventCallFunc(listener, frameEvent_selector(JSArmatureWrapper::frameCallbackFunc));
    replaceListener(self, "frameEvent", listener);
    return true;
}
