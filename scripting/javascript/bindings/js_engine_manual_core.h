// Hand-written rows of the core classes (shader program, texture, camera,
// colour layer, layer multiplex, set): the uniform setters that need as many
// values as their count asks for, the camera's vector getters, blend
// functions and texture parameters as plain numbers, the variadic multiplex
// creator and the set constructor. register_engine_core_rows adds them to
// the generated prototypes and constructors; a class not registered in this
// build just has its rows left out.
#pragma once

#include "ccTypes.h"
#include "js_manual_conversions.h"
#include "jsb_entry.h"
#include "jsb_generated_support.h"

#include <js/CallArgs.h>
#include <js/TypeDecls.h>

// Called by register_engine_js_extensions with the cc namespace object.
void register_engine_core_rows(JSContext* cx, JS::HandleObject ns);

bool js_engine_CCGLProgram_setUniformLocationWith2iv(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCGLProgram_setUniformLocationWith3iv(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCGLProgram_setUniformLocationWith4iv(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCGLProgram_setUniformLocationWithMatrix4fv(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCGLProgram_setUniformLocationWith4f(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCGLProgram_getProgram(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCGLProgram_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCGLProgram_createWithString(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccGLEnableVertexAttribs(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCTexture2D_setTexParameters(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCCamera_getEyeXYZ(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCCamera_getCenterXYZ(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCCamera_getUpXYZ(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCLayerColor_setBlendFunc(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCLayerMultiplex_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCSet_constructor(JSContext* cx, unsigned argc, JS::Value* vp);
