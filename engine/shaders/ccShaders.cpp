// The built-in shader sources (GLSL ES 1.00). Fragment stages lower the
// default precision to lowp on GL ES, except the length-texture one, which
// qualifies its varyings instead.
#include "shaders/ccShaders.h"

namespace engine {

// The colour is written as it arrives, with no premultiplying, so the blend function has to suit
// the form the caller supplied.
const GLchar* ccPosition_uColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// One colour serves the whole draw, so no colour array is needed. The point size matters only when
// points are drawn, and it must be set for them, as GL ES has no fixed point size to fall back on.
const GLchar* ccPosition_uColor_vert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

const GLchar* ccPositionColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// Hands on a colour per vertex, which GL interpolates across the primitive. The varying has the
// same name as in the uniform-colour pair, and varyings link by name.
const GLchar* ccPositionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Shows the texel unchanged: no vertex or uniform colour takes part, so tint and opacity have no
// effect with this program.
const GLchar* ccPositionTexture_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord);
}
)";

const GLchar* ccPositionTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// An alpha-only texture samples as black, so only its alpha is used and the colour comes from the
// vertices. Vertex colour (1, 0, 0, 0.5) over a texel alpha of 0.5 gives (1, 0, 0, 0.25): the red
// is not scaled, so the blend function has to apply the alpha.
const GLchar* ccPositionTextureA8Color_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb,
                        v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

const GLchar* ccPositionTextureA8Color_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Multiplies channel by channel, alpha included. A vertex colour of (1, 1, 1, 0.5) halves only the
// alpha; a premultiplied texture needs its opacity in the vertex RGB as well.
const GLchar* ccPositionTextureColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
}
)";

// Supplies the two varyings that the alpha-test and switch-mask fragment stages read too, so
// renaming one here breaks linking with them.
const GLchar* ccPositionTextureColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// A discarded fragment writes neither colour nor stencil, so a mask drawn with this takes the
// shape of the image. The test reads the texture's own alpha, before the vertex colour is applied,
// so fading a node does not change the shape. With a threshold of 0.5, a texel alpha of exactly
// 0.5 is dropped.
const GLchar* ccPositionTextureColorAlphaTest_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float CC_alpha_value;

void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);

    // The alpha test that GL ES 2 no longer has.
    if (texColor.a <= CC_alpha_value)
        discard;

    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Tints with one colour for the whole draw, in place of a colour per vertex.
const GLchar* ccPositionTexture_uColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;

varying vec2 v_texCoord;

uniform sampler2D CC_Texture0;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;
}
)";

const GLchar* ccPositionTexture_uColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Cuts a disc of radius 1 out of the coordinates. At (0.6, 0.6) the length is about 0.85 and step
// gives 1; at (0.8, 0.8) it is about 1.13 and step gives 0. Outside the disc the output is all
// zeros, not a discard.
const GLchar* ccPositionColorLengthTexture_frag = R"(
#ifdef GL_ES

varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// Premultiplies the colour: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5), which calls for GL_ONE
// as the source blend factor. The attribute is spelt a_texcoord, unlike a_texCoord elsewhere, and
// binding by name has to follow that.
const GLchar* ccPositionColorLengthTexture_vert = R"(
#ifdef GL_ES
attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;

varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;

#else
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;

    gl_Position = CC_MVPMatrix * a_position;
}
)";

// Takes only the alpha of the mask and lays it over the image with the same coordinates, so both
// textures cover the same area. RGB is not scaled by the mask: where its alpha is 0 the colour
// remains, and the blend function must use the source alpha to hide it. The two samplers need
// separate texture units.
const GLchar* ccExSwitchMask_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform sampler2D u_mask;

void main()
{
    vec4 texColor = texture2D(u_texture, v_texCoord);
    vec4 maskColor = texture2D(u_mask, v_texCoord);
    vec4 finalColor = vec4(texColor.r, texColor.g, texColor.b, maskColor.a * texColor.a);
    gl_FragColor = v_fragmentColor * finalColor;
}
)";

} // namespace engine
