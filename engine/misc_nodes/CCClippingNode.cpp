// The clipping node: the stencil bit of each nesting level, the GL stencil
// and depth-mask state saved and given back around each clipped visit, the
// alpha-test program for a threshold, and the unclipped fallbacks.
#include "misc_nodes/CCClippingNode.h"

#include <cstdio>

#include "CCDirector.h"
#include "base_nodes/NodeLoops.h"
#include "cocoa/CCArray.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "kazmath/GL/matrix.h"
#include "platform/CCCommon.h"
#include "platform/CCGL.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ColourWritesOff.h"
#include "shaders/ccGLStateCache.h"
#include "support/Create.h"

namespace engine {

namespace {

// Limits the drawing of a node's children to the pixels a stencil node covers, or to the others
// when inverted. visit() claims one stencil bit per nesting level, draws the stencil node into
// that bit with colour and depth writes off, then draws the children under a test of that bit and
// the bits below it, and finally puts back the GL state it found. The counters here are shared by
// all clipping nodes: g_sStencilLayer must return to its old value after a visit, or later nodes
// would use the wrong bit.
GLint g_sStencilBits = -1;
// Bit index of the innermost clipped visit under way, -1 when there is none.
GLint g_sStencilLayer = -1;
bool g_sStencilBitsUnread = true;
bool g_sNestingUnwarned = true;

// The program of a node and of its whole subtree.
void setProgram(CCNode* node, CCGLProgram* program) {
    node->setShaderProgram(program);
    CCArray* children = node->getChildren();
    if (!children) {
        return;
    }
    for (unsigned int i = 0; i < children->count(); ++i) {
        if (auto* child = dynamic_cast<CCNode*>(children->objectAtIndex(i))) {
            setProgram(child, program);
        }
    }
}

} // namespace

CCClippingNode::CCClippingNode() : m_pStencil(nullptr), m_fAlphaThreshold(0), m_bInverted(false) {}

CCClippingNode::~CCClippingNode() { CC_SAFE_RELEASE(m_pStencil); }

CCClippingNode* CCClippingNode::create() {
    return createInitialised<CCClippingNode>([](CCClippingNode* node) { return node->init(); });
}

CCClippingNode* CCClippingNode::create(CCNode* stencil) {
    return createInitialised<CCClippingNode>([&](CCClippingNode* node) { return node->init(stencil); });
}

bool CCClippingNode::init() { return init(nullptr); }

bool CCClippingNode::init(CCNode* stencil) {
    setStencil(stencil);
    m_fAlphaThreshold = 1;
    m_bInverted = false;
    if (g_sStencilBitsUnread) {
        glGetIntegerv(GL_STENCIL_BITS, &g_sStencilBits);
        if (g_sStencilBits <= 0) {
            CCLog("Stencil buffer is not enabled.");
        }
        g_sStencilBitsUnread = false;
    }
    return true;
}

int CCClippingNode::stencilBits() { return g_sStencilBits; }

// Must not run during a visit: the visit's closing decrement would take the layer from -1 to -2.
void CCClippingNode::resetStencilState() {
    g_sStencilBits = -1;
    g_sStencilLayer = -1;
    g_sStencilBitsUnread = true;
    g_sNestingUnwarned = true;
}

void CCClippingNode::setStencil(CCNode* stencil) {
    if (!mayHoldNode(this, stencil, "setStencil", "stencil", "clipping node", "the previous stencil is kept")) {
        return;
    }
    // Retained before the old one is released, so passing the current stencil again cannot free
    // it.
    CC_SAFE_RETAIN(stencil);
    CC_SAFE_RELEASE(m_pStencil);
    m_pStencil = stencil;
}

void CCClippingNode::appendHeldNodes(std::vector<CCNode*>& held) const {
    CCNode::appendHeldNodes(held);
    if (m_pStencil) {
        held.push_back(m_pStencil);
    }
}

void CCClippingNode::onEnter() {
    CCNode::onEnter();
    if (m_pStencil) {
        m_pStencil->onEnter();
    }
}

void CCClippingNode::onEnterTransitionDidFinish() {
    CCNode::onEnterTransitionDidFinish();
    if (m_pStencil) {
        m_pStencil->onEnterTransitionDidFinish();
    }
}

void CCClippingNode::onExitTransitionDidStart() {
    // Exit runs in the reverse order of enter: the stencil is told before the node and its
    // children.
    if (m_pStencil) {
        m_pStencil->onExitTransitionDidStart();
    }
    CCNode::onExitTransitionDidStart();
}

void CCClippingNode::onExit() {
    if (m_pStencil) {
        m_pStencil->onExit();
    }
    CCNode::onExit();
}

void CCClippingNode::visit() {
    // The framebuffer drawn into decides, not the surface read at the first
    // init: a grid's, or a render texture's made without a depth-stencil
    // buffer, has no stencil bits even when the window has them.
    const GLint bits = ccGLStencilBits();
    if (bits < 1) {
        CCNode::visit();
        return;
    }
    // A missing or hidden stencil covers nothing: normally no child is drawn, inverted they are
    // drawn whole.
    if (!m_pStencil || !m_pStencil->isVisible()) {
        if (m_bInverted) {
            CCNode::visit();
        }
        return;
    }
    // With 8 bits the levels are 0 to 7; a ninth nested node finds the layer at 7, 7 + 1 reaches
    // 8, and it draws unclipped.
    if (g_sStencilLayer + 1 >= bits) {
        if (g_sNestingUnwarned) {
            char warning[200] = {0};
            std::snprintf(warning, sizeof warning,
                          "Nesting more than %d stencils is not supported. Everything will be drawn without stencil "
                          "for this node and its childs.",
                          bits);
            CCLog("%s", warning);
            g_sNestingUnwarned = false;
        }
        CCNode::visit();
        return;
    }

    // Holds the stencil across the visit: its subtree may replace it.
    CCNode* stencil = m_pStencil;
    stencil->retain();

    g_sStencilLayer++;
    // At the third level the layer is 2: maskLayer is 4, maskLayerL is 3 for the enclosing levels,
    // and maskLayerLe is 7.
    const GLint maskLayer = 1 << g_sStencilLayer;
    const GLint maskLayerL = maskLayer - 1;
    const GLint maskLayerLe = maskLayer | maskLayerL;

    GLboolean currentStencilEnabled = GL_FALSE;
    GLuint currentStencilWriteMask = ~0u;
    GLenum currentStencilFunc = GL_ALWAYS;
    GLint currentStencilRef = 0;
    GLuint currentStencilValueMask = ~0u;
    GLenum currentStencilFail = GL_KEEP;
    GLenum currentStencilPassDepthFail = GL_KEEP;
    GLenum currentStencilPassDepthPass = GL_KEEP;
    // Saved because an enclosing clipping node may be halfway through its own children and needs
    // its test unchanged for the rest of them.
    currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_STENCIL_WRITEMASK, reinterpret_cast<GLint*>(&currentStencilWriteMask));
    glGetIntegerv(GL_STENCIL_FUNC, reinterpret_cast<GLint*>(&currentStencilFunc));
    glGetIntegerv(GL_STENCIL_REF, &currentStencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, reinterpret_cast<GLint*>(&currentStencilValueMask));
    glGetIntegerv(GL_STENCIL_FAIL, reinterpret_cast<GLint*>(&currentStencilFail));
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, reinterpret_cast<GLint*>(&currentStencilPassDepthFail));
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, reinterpret_cast<GLint*>(&currentStencilPassDepthPass));

    glEnable(GL_STENCIL_TEST);
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        CCLog("OpenGL error 0x%04X in %s %s %d\n", error, "engine/misc_nodes/CCClippingNode", "visit", __LINE__);
    }

    // The write mask also limits glClear and the stencil operations below, so the bits of
    // enclosing levels survive.
    glStencilMask(static_cast<GLuint>(maskLayer));
    glClear(GL_STENCIL_BUFFER_BIT);

    GLboolean currentDepthWriteMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &currentDepthWriteMask);
    // The stencil's shape must not leave depth values that would hide the content drawn after it.
    glDepthMask(GL_FALSE);
    ColourWritesOff noColour;

    // The layer's bit: 0 over the window (1 inverted), nothing drawn.
    glStencilFunc(GL_NEVER, maskLayer, static_cast<GLuint>(maskLayer));
    // GL_NEVER fails each fragment, so only the first operation acts; GL_REPLACE writes the
    // reference, which is this layer's bit.
    glStencilOp(!m_bInverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    ccDrawSolidRect(CCPointZero, CCPoint(CCDirector::sharedDirector()->getWinSize()), ccColor4F{1, 1, 1, 1});

    // The stencil's pixels set it (clear it inverted).
    glStencilFunc(GL_NEVER, maskLayer, static_cast<GLuint>(maskLayer));
    glStencilOp(!m_bInverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);

    // Stencil operations ignore alpha, so transparent pixels would count too; the alpha-test
    // program discards such fragments before they can mark the stencil.
    if (m_fAlphaThreshold < 1) {
        CCGLProgram* program =
            CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
        const GLint alphaValueLocation = glGetUniformLocation(program->getProgram(), kCCUniformAlphaTestValue);
        program->use();
        program->setUniformLocationWith1f(alphaValueLocation, m_fAlphaThreshold);
        // The stencil keeps the program afterwards.
        setProgram(stencil, program);
    }

    kmGLPushMatrix();
    // The stencil is not a child, so this node's transform is applied by hand; the pop undoes it
    // before CCNode::visit applies it for the children.
    transform();
    stencil->visit();
    kmGLPopMatrix();

    noColour.restore();
    glDepthMask(currentDepthWriteMask);

    // The content, where this layer's bit and every enclosing one are set.
    glStencilFunc(GL_EQUAL, maskLayerLe, static_cast<GLuint>(maskLayerLe));
    // Drawing the content leaves this layer's mask as it is. At the second level the test value is
    // 3, so a pixel passes where the lowest two bits are both 1.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    CCNode::visit();

    glStencilFunc(currentStencilFunc, currentStencilRef, currentStencilValueMask);
    glStencilOp(currentStencilFail, currentStencilPassDepthFail, currentStencilPassDepthPass);
    glStencilMask(currentStencilWriteMask);
    if (!currentStencilEnabled) {
        glDisable(GL_STENCIL_TEST);
    }

    // Lowered after the children, since clipping nodes among them count up from this level.
    g_sStencilLayer--;
    stencil->release();
}

} // namespace engine
