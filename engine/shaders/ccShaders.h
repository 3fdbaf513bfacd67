// The sources of the built-in shader programs. Each is compiled behind the
// program's fixed prefix (precision line and built-in uniform declarations),
// so the sources use CC_MVPMatrix and the other built-ins without declaring
// them.
#pragma once

#include "platform/CCGL.h"

namespace engine {

extern const GLchar* ccPosition_uColor_frag;
extern const GLchar* ccPosition_uColor_vert;

extern const GLchar* ccPositionColor_frag;
extern const GLchar* ccPositionColor_vert;

extern const GLchar* ccPositionTexture_frag;
extern const GLchar* ccPositionTexture_vert;

extern const GLchar* ccPositionTextureA8Color_frag;
extern const GLchar* ccPositionTextureA8Color_vert;

extern const GLchar* ccPositionTextureColor_frag;
extern const GLchar* ccPositionTextureColor_vert;

extern const GLchar* ccPositionTextureColorAlphaTest_frag;

extern const GLchar* ccPositionTexture_uColor_frag;
extern const GLchar* ccPositionTexture_uColor_vert;

extern const GLchar* ccPositionColorLengthTexture_frag;
extern const GLchar* ccPositionColorLengthTexture_vert;

extern const GLchar* ccExSwitchMask_frag;

} // namespace engine
