// Bodies and guards of the emitter's rows: the blend function; initParticle
// and updateQuadWithParticle, which no script can hand a particle record of
// the system's own, so after their checks they refuse without calling the
// engine; the dictionary of initWithDictionary, which must hold something;
// and setBatchNode, which takes only the batch node that holds the system.
#include "jsb_cc.h"

#include "cocoa/CCDictionary.h"

#include "jsb_blend_func.h"

using engine::CCDictionary;
using engine::CCParticleBatchNode;
using engine::CCParticleSystem;

bool js_engine_CCParticleSystem_setBlendFunc(JSContext* cx, JS::CallArgs& args, CCParticleSystem* self) {
    return jsb::setBlendFuncOf(cx, args, self);
}

bool js_engine_CCParticleSystem_initParticle(JSContext* cx, JS::CallArgs& args, CCParticleSystem* self) {
    return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
}

bool js_engine_CCParticleSystem_updateQuadWithParticle(JSContext* cx, JS::CallArgs& args, CCParticleSystem* self) {
    // The position converts as a point first; either way no record exists.
    engine::CCPoint position;
    if (!jsb::toPoint(cx, args[1], &position)) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
}

bool jsb_particle_dictionary_given(JSContext* cx, CCParticleSystem*, CCDictionary* dictionary) {
    if (dictionary != nullptr && dictionary->count() > 0) {
        return true;
    }
    JS_ReportErrorUTF8(cx, "wrong number of arguments");
    return false;
}

bool jsb_particle_dictionary_given(JSContext* cx, CCParticleSystem* self, CCDictionary* dictionary, const char*) {
    return jsb_particle_dictionary_given(cx, self, dictionary);
}

bool jsb_particle_batch_holds(JSContext* cx, CCParticleSystem* self, CCParticleBatchNode* batch) {
    if (batch == self->getBatchNode() || (batch == self->getParent() && batch != nullptr)) {
        return true;
    }
    return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
}
