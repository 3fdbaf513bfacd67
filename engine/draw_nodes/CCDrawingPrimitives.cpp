// The primitives' shared program, taken on first use and kept until
// ccDrawFree (the director's purge).
#include "draw_nodes/CCDrawingPrimitives.h"

#include "ccMacros.h"
#include "platform/CCGL.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"

namespace engine {

extern unsigned int g_uNumberOfDraws;

namespace {

bool s_bInitialized = false;
CCGLProgram* s_pShader = nullptr;
int s_nColorLocation = -1;
ccColor4F s_tColor = {1.0f, 1.0f, 1.0f, 1.0f};

void lazy_init() {
    if (s_bInitialized) {
        return;
    }
    s_pShader = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    CC_SAFE_RETAIN(s_pShader);
    s_nColorLocation = s_pShader ? s_pShader->getUniformLocationForName("u_color") : -1;
    CHECK_GL_ERROR_DEBUG();
    s_bInitialized = true;
}

// One draw of the points as the given primitive in one colour.
void drawPoints(const CCPoint* points, unsigned int count, ccColor4F color, GLenum mode) {
    lazy_init();
    if (s_pShader == nullptr) {
        return;
    }
    s_pShader->use();
    s_pShader->setUniformsForBuiltins();
    s_pShader->setUniformLocationWith4fv(s_nColorLocation, &color.r, 1);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    // Client-side arrays: no buffer may be bound while pointing at them.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, points);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    ++g_uNumberOfDraws;
}

} // namespace

void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color) {
    const CCPoint vertices[] = {origin, CCPoint(destination.x, origin.y), destination,
                                CCPoint(origin.x, destination.y)};
    ccDrawSolidPoly(vertices, 4, color);
}

void ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color) {
    drawPoints(poli, numberOfPoints, color, GL_TRIANGLE_FAN);
}

void ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon) {
    drawPoints(vertices, numOfVertices, s_tColor, closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP);
}

void ccDrawFree() {
    CC_SAFE_RELEASE_NULL(s_pShader);
    s_nColorLocation = -1;
    s_bInitialized = false;
}

} // namespace engine
