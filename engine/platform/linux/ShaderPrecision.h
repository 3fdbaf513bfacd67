// The precision the built-in shader programs are compiled at. Their sources
// ask for lowp and mediump, which the device's GPU runs fastest with, and
// GLSL ES gives their samplers lowp; Mesa's GLES drivers compute every float
// in full precision and pay for each conversion to a lower one, a lowp
// sampler's fetch included. So where the GL's fragment stage offers high
// precision, the platform compiles the built-in programs' floats and
// samplers at highp, which changes no pixel beyond rounding; a game's own
// programs are compiled as they are written.
#pragma once

namespace engine {

// Whether the current GL context's fragment stage has high-precision floats
// (glGetShaderPrecisionFormat gives a precision above zero).
bool builtinProgramsAtHighPrecision();

} // namespace engine
