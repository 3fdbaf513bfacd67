// The hand-written row of cc.AudioEngine: end, which must break the script
// object's pairing before the facade it stands for is deleted.
#pragma once

#include <js/TypeDecls.h>

// cc.AudioEngine.end(): no arguments; unpairs the singleton's script object
// (later calls on it give "Invalid Native Object"), then ends the facade and
// the platform audio engine behind it.
bool js_engine_SimpleAudioEngine_end(JSContext* cx, unsigned argc, JS::Value* vp);
