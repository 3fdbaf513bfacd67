// The draw node's geometry (dots, segments, polygons as whole triangles), its
// growth and its upload: the whole storage goes to the GL buffer in the first
// draw after a change.
#include "draw_nodes/CCDrawNode.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"
#include "support/Checks.h"
#include "support/Create.h"

namespace engine {

// Raised once per render call, even when the node has no vertices.
extern unsigned int g_uNumberOfDraws;

namespace {

ccVertex2F v2f(float x, float y) { return vertex2(x, y); }
ccVertex2F v2fadd(const ccVertex2F& a, const ccVertex2F& b) { return v2f(a.x + b.x, a.y + b.y); }
ccVertex2F v2fsub(const ccVertex2F& a, const ccVertex2F& b) { return v2f(a.x - b.x, a.y - b.y); }
ccVertex2F v2fmult(const ccVertex2F& v, float s) { return v2f(v.x * s, v.y * s); }
ccVertex2F v2fneg(const ccVertex2F& v) { return v2f(-v.x, -v.y); }
// A quarter turn counterclockwise with y up: (1, 0) becomes (0, 1).
ccVertex2F v2fperp(const ccVertex2F& v) { return v2f(-v.y, v.x); }
float v2fdot(const ccVertex2F& a, const ccVertex2F& b) { return a.x * b.x + a.y * b.y; }
// (1, 0) for the zero vector.
ccVertex2F v2fnormalize(const ccVertex2F& v) {
    CCPoint n = ccpNormalize(CCPoint(v.x, v.y));
    return v2f(n.x, n.y);
}
ccVertex2F __v2f(const CCPoint& p) { return v2f(p.x, p.y); }
ccTex2F __t(const ccVertex2F& v) { return tex2(v.x, v.y); }
constexpr ccVertex2F v2fzero{0.0f, 0.0f};

// The texture coordinate is not a place in an image here but a vector whose length decides whether
// the fragment is kept.
ccV2F_C4B_T2F vertex(const ccVertex2F& position, const ccColor4B& color, const ccVertex2F& texCoord) {
    return ccV2F_C4B_T2F{position, color, __t(texCoord)};
}

} // namespace

// Makes no GL calls. Zero names and a null buffer mean "nothing yet", so the destructor also works
// on a node that was never initialised, and the first realloc acts as malloc.
CCDrawNode::CCDrawNode()
    : m_uVao(0), m_uVbo(0), m_uBufferCapacity(0), m_nBufferCount(0),
      m_pBuffer(nullptr), m_sBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, m_bBufferDirty(false) {}

CCDrawNode::~CCDrawNode() {
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    if (m_uVbo) {
        glDeleteBuffers(1, &m_uVbo);
    }
    if (m_uVao && ccglDeleteVertexArrays) {
        ccglDeleteVertexArrays(1, &m_uVao);
    }
    if (m_uVao) {
        ccGLBindVAO(0);
    }
}

CCDrawNode* CCDrawNode::create() {
    return createInitialised<CCDrawNode>([&](CCDrawNode* node) { return node->init(); });
}

bool CCDrawNode::init() {
    m_sBlendFunc = ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionLengthTexureColor));
    // Must come before the glBufferData call below, which takes its size and contents from this
    // storage. From capacity 0 it allocates exactly kInitialCapacity vertices.
    ensureCapacity(kInitialCapacity);

    if (ccglGenVertexArrays) {
        ccglGenVertexArrays(1, &m_uVao);
    }
    // The vertex array records the attribute layout together with the buffer bound at each
    // glVertexAttribPointer call, so both are bound before the attributes are described. render
    // then has to bind only the vertex array to draw.
    ccGLBindVAO(m_uVao);
    glGenBuffers(1, &m_uVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ccV2F_C4B_T2F) * m_uBufferCapacity), m_pBuffer,
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(kCCVertexAttrib_Position);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, sizeof(ccV2F_C4B_T2F),
                          reinterpret_cast<const GLvoid*>(offsetof(ccV2F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(kCCVertexAttrib_Color);
    // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ccV2F_C4B_T2F),
                          reinterpret_cast<const GLvoid*>(offsetof(ccV2F_C4B_T2F, colors)));
    glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, sizeof(ccV2F_C4B_T2F),
                          reinterpret_cast<const GLvoid*>(offsetof(ccV2F_C4B_T2F, texCoords)));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ccGLBindVAO(0);
    CHECK_GL_ERROR_DEBUG();
    m_bBufferDirty = true;
    return true;
}

void CCDrawNode::ensureCapacity(unsigned int count) {
    // The sum is taken in 64 bits so that a large count cannot wrap around and pass as fitting.
    if (static_cast<uint64_t>(m_nBufferCount) + count <= m_uBufferCapacity) {
        return;
    }
    // With 500 of 512 vertices used, asking for 18 grows the storage to 1024, while asking for
    // 2000 grows it to 2512. Adding at least count is enough because the used part never exceeds
    // the old capacity.
    uint64_t capacity = static_cast<uint64_t>(m_uBufferCapacity) + std::max(m_uBufferCapacity, count);
    // realloc keeps the vertices but may move them, so pointers into m_pBuffer must be taken after
    // this method has returned.
    auto* grown = static_cast<ccV2F_C4B_T2F*>(std::realloc(m_pBuffer, capacity * sizeof(ccV2F_C4B_T2F)));
    // Out of memory ends the process here rather than writing past the old
    // storage.
    CCAssertFatal(grown != nullptr, "CCDrawNode: out of memory for vertices");
    m_pBuffer = grown;
    m_uBufferCapacity = static_cast<unsigned int>(capacity);
}

// Lays two triangles over the square around the disc, with texture coordinates of -1 and 1 at the
// corners, so the interpolated vector is the offset from the centre in radii. For radius 5 at (10,
// 10) the square runs from (5, 5) to (15, 15); its edge midpoints have length 1 and are kept, its
// corners have length 1.41 and are cut.
void CCDrawNode::drawDot(const CCPoint& pos, float radius, const ccColor4F& color) {
    const unsigned int vertexCount = 2 * 3;
    ensureCapacity(vertexCount);
    const ccColor4B c = ccc4BFromccc4F(color);
    const ccV2F_C4B_T2F a = vertex(v2f(pos.x - radius, pos.y - radius), c, v2f(-1.0f, -1.0f));
    const ccV2F_C4B_T2F b = vertex(v2f(pos.x - radius, pos.y + radius), c, v2f(-1.0f, 1.0f));
    const ccV2F_C4B_T2F cc = vertex(v2f(pos.x + radius, pos.y + radius), c, v2f(1.0f, 1.0f));
    const ccV2F_C4B_T2F d = vertex(v2f(pos.x + radius, pos.y - radius), c, v2f(1.0f, -1.0f));
    ccV2F_C4B_T2F* out = m_pBuffer + m_nBufferCount;
    const ccV2F_C4B_T2F triangles[] = {a, b, cc, a, cc, d};
    for (const ccV2F_C4B_T2F& v : triangles) {
        *out++ = v;
    }
    m_nBufferCount += vertexCount;
    m_bBufferDirty = true;
}

void CCDrawNode::drawSegment(const CCPoint& from, const CCPoint& to, float radius, const ccColor4F& color) {
    const unsigned int vertexCount = 6 * 3;
    ensureCapacity(vertexCount);
    const ccVertex2F a = __v2f(from);
    const ccVertex2F b = __v2f(to);
    // n is the unit normal to the left of the direction from a to b, and t, a further quarter
    // turn, points back from b towards a. When the points coincide, n falls back to (1, 0), the
    // body has no area and the two caps together form the disc.
    const ccVertex2F n = v2fnormalize(v2fperp(v2fsub(b, a)));
    const ccVertex2F t = v2fperp(n);
    const ccVertex2F nw = v2fmult(n, radius);
    const ccVertex2F tw = v2fmult(t, radius);
    // v0 and v1 lie beyond b, v2 and v3 beside b, v4 and v5 beside a, v6 and v7 beyond a. From (0,
    // 0) to (10, 0) with radius 2, nw is (0, 2) and tw is (-2, 0), so v0 is (12, -2), v1 (12, 2),
    // v2 (10, -2), v5 (0, 2) and v7 (-2, 2).
    const ccVertex2F v0 = v2fsub(b, v2fadd(nw, tw));
    const ccVertex2F v1 = v2fadd(b, v2fsub(nw, tw));
    const ccVertex2F v2 = v2fsub(b, nw);
    const ccVertex2F v3 = v2fadd(b, nw);
    const ccVertex2F v4 = v2fsub(a, nw);
    const ccVertex2F v5 = v2fadd(a, nw);
    const ccVertex2F v6 = v2fsub(a, v2fsub(nw, tw));
    const ccVertex2F v7 = v2fadd(a, v2fadd(nw, tw));
    const ccColor4B c = ccc4BFromccc4F(color);

    // Each texture coordinate is the corner's offset from its end point divided by the radius.
    // Outer cap corners therefore have length 1.41, while across the body the vector runs from n
    // to -n and never exceeds 1.
    const ccV2F_C4B_T2F triangles[] = {
        // The end cap at B, cut to a half disc.
        vertex(v0, c, v2fneg(v2fadd(n, t))),
        vertex(v1, c, v2fsub(n, t)),
        vertex(v2, c, v2fneg(n)),
        vertex(v3, c, n),
        vertex(v1, c, v2fsub(n, t)),
        vertex(v2, c, v2fneg(n)),
        // The body, never cut.
        vertex(v3, c, n),
        vertex(v4, c, v2fneg(n)),
        vertex(v2, c, v2fneg(n)),
        vertex(v3, c, n),
        vertex(v4, c, v2fneg(n)),
        vertex(v5, c, n),
        // The end cap at A.
        vertex(v6, c, v2fsub(t, n)),
        vertex(v4, c, v2fneg(n)),
        vertex(v5, c, n),
        vertex(v6, c, v2fsub(t, n)),
        vertex(v7, c, v2fadd(n, t)),
        vertex(v5, c, n),
    };
    ccV2F_C4B_T2F* out = m_pBuffer + m_nBufferCount;
    for (const ccV2F_C4B_T2F& v : triangles) {
        *out++ = v;
    }
    m_nBufferCount += vertexCount;
    m_bBufferDirty = true;
}

void CCDrawNode::drawPolygon(const CCPoint* verts, unsigned int count, const ccColor4F& fillColor, float borderWidth,
                             const ccColor4F& borderColor) {
    // Fewer than two points have no edges, and 9 x count - 6 would not count
    // the vertices the loops below write.
    if (verts == nullptr || count < 2) {
        return;
    }
    // The fill takes 3 x (count - 2) vertices and the edges 6 x count: 6 + 24 = 30 for a
    // quadrilateral, 0 + 12 = 12 for two points. This must match what the loops write, since it
    // sizes the storage and advances the count.
    const uint64_t vertexCount = 9ULL * count - 6;
    // Keeps the running total within GLsizei, the type of m_nBufferCount and of the draw call's
    // count. A polygon that would exceed it is dropped whole.
    if (vertexCount + static_cast<uint64_t>(m_nBufferCount) >
        static_cast<uint64_t>(std::numeric_limits<GLsizei>::max())) {
        return;
    }

    // offset is the miter vector at a point, to be scaled by the wanted distance; n is the unit
    // normal of the edge leaving that point.
    struct ExtrudeVerts {
        ccVertex2F offset;
        ccVertex2F n;
    };
    auto* extrude = static_cast<ExtrudeVerts*>(std::malloc(sizeof(ExtrudeVerts) * count));
    CCAssertFatal(extrude != nullptr, "CCDrawNode: out of memory for a polygon");
    for (unsigned int i = 0; i < count; ++i) {
        // Adding count before subtracting 1 keeps the unsigned index from wrapping at i = 0: with
        // 4 points it gives 3, the last one.
        const ccVertex2F v0 = __v2f(verts[(i + count - 1) % count]);
        const ccVertex2F v1 = __v2f(verts[i]);
        const ccVertex2F v2 = __v2f(verts[(i + 1) % count]);
        // Normals lie to the left of the edges, which is outward when the points run clockwise
        // with y up.
        const ccVertex2F n1 = v2fnormalize(v2fperp(v2fsub(v1, v0)));
        const ccVertex2F n2 = v2fnormalize(v2fperp(v2fsub(v2, v1)));
        // Dividing n1 + n2 by this gives a vector whose projection on both normals is 1, so
        // scaling it by w shifts both edges by w. Normals (1, 0) and (0, 1) give divisor 1 and
        // offset (1, 1); a straight run gives divisor 2 and the normal itself. Two-point polygons
        // have opposite normals and take the other branch.
        const double divisor = static_cast<double>(v2fdot(n1, n2)) + 1.0;
        ccVertex2F offset;
        if (divisor > 1e-6) {
            offset = v2f(static_cast<float>((static_cast<double>(n1.x) + n2.x) / divisor),
                         static_cast<float>((static_cast<double>(n1.y) + n2.y) / divisor));
        } else {
            // The outline turns back on itself here: no miter exists, so the
            // band follows the leaving edge.
            offset = n2;
        }
        extrude[i] = ExtrudeVerts{offset, n2};
    }

    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    ensureCapacity(static_cast<unsigned int>(vertexCount));
    // Taken after ensureCapacity, which may have moved the storage.
    ccV2F_C4B_T2F* cursor = m_pBuffer + m_nBufferCount;
    // Without a border the fill is pulled in by half a unit along the miters, to meet the inner
    // side of the fringe added below.
    const float inset = outline ? 0.0f : 0.5f;
    const ccColor4B fill = ccc4BFromccc4F(fillColor);
    // A fan around point 0, hence the need for a convex outline: 4 points give (0, 1, 2) and (0,
    // 2, 3), and 2 points give none. The zero texture coordinates keep the whole interior.
    for (unsigned int i = 0; i + 2 < count; ++i) {
        const ccVertex2F v0 = v2fsub(__v2f(verts[0]), v2fmult(extrude[0].offset, inset));
        const ccVertex2F v1 = v2fsub(__v2f(verts[i + 1]), v2fmult(extrude[i + 1].offset, inset));
        const ccVertex2F v2 = v2fsub(__v2f(verts[i + 2]), v2fmult(extrude[i + 2].offset, inset));
        *cursor++ = vertex(v0, fill, v2fzero);
        *cursor++ = vertex(v1, fill, v2fzero);
        *cursor++ = vertex(v2, fill, v2fzero);
    }

    const ccColor4B border = ccc4BFromccc4F(borderColor);
    // One quad per edge, the last one closing the outline through j = 0. Neighbouring quads use
    // the same miter offset at their common point, so they meet without a gap.
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned int j = (i + 1) % count;
        const ccVertex2F v0 = __v2f(verts[i]);
        const ccVertex2F v1 = __v2f(verts[j]);
        const ccVertex2F n0 = extrude[i].n;
        const ccVertex2F offset0 = extrude[i].offset;
        const ccVertex2F offset1 = extrude[j].offset;
        if (outline) {
            // The texture vector runs from -n0 to n0 across the band, so no part of it is cut.
            // With borderWidth 3 and a corner at (0, 0) whose offset is (1, 1), the inner point is
            // (-3, -3) and the outer one (3, 3).
            const ccVertex2F inner0 = v2fsub(v0, v2fmult(offset0, borderWidth));
            const ccVertex2F inner1 = v2fsub(v1, v2fmult(offset1, borderWidth));
            const ccVertex2F outer0 = v2fadd(v0, v2fmult(offset0, borderWidth));
            const ccVertex2F outer1 = v2fadd(v1, v2fmult(offset1, borderWidth));
            *cursor++ = vertex(inner0, border, v2fneg(n0));
            *cursor++ = vertex(inner1, border, v2fneg(n0));
            *cursor++ = vertex(outer1, border, n0);
            *cursor++ = vertex(inner0, border, v2fneg(n0));
            *cursor++ = vertex(outer0, border, n0);
            *cursor++ = vertex(outer1, border, n0);
        } else {
            // The inner points are those of the inset fill. The texture vector grows from zero
            // there to length 1 at the outer side, so the whole fringe stays within the limit.
            const ccVertex2F inner0 = v2fsub(v0, v2fmult(offset0, 0.5f));
            const ccVertex2F inner1 = v2fsub(v1, v2fmult(offset1, 0.5f));
            const ccVertex2F outer0 = v2fadd(v0, v2fmult(offset0, 0.5f));
            const ccVertex2F outer1 = v2fadd(v1, v2fmult(offset1, 0.5f));
            *cursor++ = vertex(inner0, fill, v2fzero);
            *cursor++ = vertex(inner1, fill, v2fzero);
            *cursor++ = vertex(outer1, fill, n0);
            *cursor++ = vertex(inner0, fill, v2fzero);
            *cursor++ = vertex(outer0, fill, n0);
            *cursor++ = vertex(outer1, fill, n0);
        }
    }

    // Advanced only once all vertices are written; the cast cannot lose bits because of the range
    // check above.
    m_nBufferCount += static_cast<GLsizei>(vertexCount);
    m_bBufferDirty = true;
    std::free(extrude);
}

void CCDrawNode::clear() {
    m_nBufferCount = 0;
    m_bBufferDirty = true;
}

void CCDrawNode::draw() {
    ccGLEnable(m_eGLServerState);
    CCGLProgram* program = getShaderProgram();
    // A script may have taken the program away: draw nothing then.
    if (!CCCheck(program != nullptr, "No shader program set for this node")) {
        return;
    }
    // The program has to be current before its uniforms are set, as GL applies uniforms to the
    // program in use.
    program->use();
    program->setUniformsForBuiltins();
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    render();
}

void CCDrawNode::render() {
    if (m_bBufferDirty) {
        glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
        // Sends the full capacity rather than the used part, which also resizes the GL buffer
        // after the storage has grown. Calls that append between two renders share this one
        // upload.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ccV2F_C4B_T2F) * m_uBufferCapacity), m_pBuffer,
                     GL_STREAM_DRAW);
        m_bBufferDirty = false;
    }
    ccGLBindVAO(m_uVao);
    glDrawArrays(GL_TRIANGLES, 0, m_nBufferCount);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ++g_uNumberOfDraws;
    CHECK_GL_ERROR_DEBUG();
}

} // namespace engine
