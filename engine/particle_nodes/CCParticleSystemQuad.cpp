// The quad renderer: its own quad, index and GL storage while standing
// alone, the batch node's atlas range while batched, the quad of each live
// particle written per frame and one indexed draw of the live ones.
#include "particle_nodes/CCParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CCDirector.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/Angles.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

namespace engine {

namespace {

// The unit for the quad array, the vertex buffer uploads and the copy into a batch atlas.
constexpr size_t kQuadBytes = sizeof(ccV3F_C4B_T2F_Quad);
// Past this many quads 16-bit indices wrap.
constexpr unsigned int kMaxShortIndexedQuads = 16384;

// Each quad has four vertices, so 16384 quads end at index 65535, the largest 16-bit value. One
// quad more needs index 65536 and therefore 4-byte indices.
unsigned int indexBytesFor(unsigned int quads) { return quads > kMaxShortIndexedQuads ? 4 : 2; }

// A colour component as a byte: times 255, truncated toward zero; values
// outside 0..1 (and NaN) saturate instead of wrapping.
GLubyte colourByte(float component) {
    float v = component * 255.0f;
    // The negated test is deliberate: a comparison with NaN is false, so NaN ends here and never
    // reaches the cast. As for rounding, 0.5 gives 127.5 and is stored as 127.
    if (!(v > 0)) {
        return 0;
    }
    return v >= 255.0f ? 255 : static_cast<GLubyte>(v);
}

} // namespace

CCParticleSystemQuad::CCParticleSystemQuad() = default;

// A batched emitter already gave up its arrays and GL objects in setBatchNode, so there is nothing
// to release in that case.
CCParticleSystemQuad::~CCParticleSystemQuad() {
    if (m_pBatchNode == nullptr) {
        releaseGLStorage();
    }
}

CCParticleSystemQuad* CCParticleSystemQuad::create() {
    return createInitialised<CCParticleSystemQuad>([](CCParticleSystemQuad* p) { return p->init(); });
}

CCParticleSystemQuad* CCParticleSystemQuad::create(const char* plistFile) {
    // initWithFile belongs to the base class, but it comes back to initWithTotalParticles below
    // through a virtual call, so the quads exist before the texture is read.
    return createInitialised<CCParticleSystemQuad>([&](CCParticleSystemQuad* p) { return p->initWithFile(plistFile); });
}

CCParticleSystemQuad* CCParticleSystemQuad::createWithTotalParticles(unsigned int numberOfParticles) {
    return createInitialised<CCParticleSystemQuad>(
        [&](CCParticleSystemQuad* p) { return p->initWithTotalParticles(numberOfParticles); });
}

// Each step feeds the next: the base class settles the count, allocMemory sizes the arrays from
// it, initIndices fills the index array, and setupVBOandVAO uploads both.
bool CCParticleSystemQuad::initWithTotalParticles(unsigned int numberOfParticles) {
    // A second initialisation would leave the quads sized for the old count.
    if (!CCRefuse(m_pQuads == nullptr && m_pIndices == nullptr, "Memory already alloced")) {
        return false;
    }
    if (!CCParticleSystem::initWithTotalParticles(numberOfParticles)) {
        return false;
    }
    if (!allocMemory()) {
        return false;
    }
    initIndices();
    setupVBOandVAO();
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

// Replaces both arrays with zeroed ones for the current count. It is all or nothing: on failure
// both pointers are null, which the other methods test for.
bool CCParticleSystemQuad::allocMemory() {
    CCAssert(!m_pBatchNode, "Memory should not be alloced when not using batchNode");
    std::free(m_pQuads);
    std::free(m_pIndices);
    // A count of 0 is valid, yet calloc may return null for a zero size, which would look like a
    // failed allocation; one spare quad avoids that.
    const size_t quads = std::max(m_uTotalParticles, 1u);
    // The width is fixed together with the array; initIndices, the upload and the draw call all go
    // by this member.
    m_uIndexBytes = indexBytesFor(m_uTotalParticles);
    m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(std::calloc(quads, kQuadBytes));
    m_pIndices = std::calloc(quads * 6, m_uIndexBytes);
    if (!m_pQuads || !m_pIndices) {
        CCLog("engine: Particle system: not enough memory");
        // One of the two allocations may have succeeded; freeing the null one does nothing.
        std::free(m_pQuads);
        std::free(m_pIndices);
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        return false;
    }
    return true;
}

void CCParticleSystemQuad::initIndices() {
    if (!CCRefuse(m_pIndices != nullptr, "Particle system: no index array while batched")) {
        return;
    }
    for (unsigned int i = 0; i < m_uTotalParticles; ++i) {
        // Two triangles sharing the edge between vertices 1 and 2. Quad 2, for example, gives 8,
        // 9, 10 and 11, 10, 9.
        const uint32_t v[6] = {i * 4, i * 4 + 1, i * 4 + 2, i * 4 + 3, i * 4 + 2, i * 4 + 1};
        const size_t at = static_cast<size_t>(i) * 6;
        // The narrowing loses nothing, since this width is chosen only for up to 16384 quads. The
        // 4-byte case can copy the values as they are.
        if (m_uIndexBytes == 2) {
            auto* out = static_cast<GLushort*>(m_pIndices) + at;
            for (int k = 0; k < 6; ++k) {
                out[k] = static_cast<GLushort>(v[k]);
            }
        } else {
            std::memcpy(static_cast<GLuint*>(m_pIndices) + at, v, sizeof(v));
        }
    }
}

// The offsets refer to whatever is bound to GL_ARRAY_BUFFER at the time of the call, so the vertex
// buffer must be bound first. With a vertex array object this runs once at setup, without one at
// each draw.
void CCParticleSystemQuad::describeAttributes() {
    const auto stride = static_cast<GLsizei>(sizeof(ccV3F_C4B_T2F));
    glEnableVertexAttribArray(kCCVertexAttrib_Position);
    // Only x and y are fed to the shader; GL supplies 0 for the missing z.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(kCCVertexAttrib_Color);
    // GL_TRUE makes GL scale the bytes from 0..255 back to 0..1.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, colors)));
    glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, texCoords)));
}

// Clears each pointer and name after freeing it, so a second call does no harm: it runs when the
// emitter joins a batch and in the destructor of an unbatched one.
void CCParticleSystemQuad::releaseGLStorage() {
    std::free(m_pQuads);
    std::free(m_pIndices);
    m_pQuads = nullptr;
    m_pIndices = nullptr;
    if (m_pBuffersVBO[0] || m_pBuffersVBO[1]) {
        glDeleteBuffers(2, m_pBuffersVBO);
    }
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    // The vertex array functions are pointers that can be null where the platform lacks them.
    if (m_uVAOname && ccglDeleteVertexArrays) {
        ccglDeleteVertexArrays(1, &m_uVAOname);
    }
    m_uVAOname = 0;
    ccGLBindVAO(0);
}

// Drops any earlier GL objects first, so it can be called again after the arrays grow or are
// rebuilt. Both arrays must be filled by then, as their contents are uploaded here.
void CCParticleSystemQuad::setupVBOandVAO() {
    if (m_pBuffersVBO[0] || m_pBuffersVBO[1]) {
        glDeleteBuffers(2, m_pBuffersVBO);
    }
    if (m_uVAOname && ccglDeleteVertexArrays) {
        ccglDeleteVertexArrays(1, &m_uVAOname);
    }
    m_uVAOname = 0;
    ccGLBindVAO(0);

    // Without vertex array support the name stays 0, and draw takes that as the sign to bind
    // everything itself.
    if (ccglGenVertexArrays) {
        ccglGenVertexArrays(1, &m_uVAOname);
        ccGLBindVAO(m_uVAOname);
    }
    glGenBuffers(2, m_pBuffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    // Sized for the full count, so postStep can overwrite the front part each update without
    // reallocating. The indices below do not change between updates, hence their static hint.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uTotalParticles * kQuadBytes), m_pQuads, GL_DYNAMIC_DRAW);
    if (m_uVAOname) {
        describeAttributes();
    }
    // The element buffer binding is part of the vertex array's state, so it is made while the
    // vertex array is still bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(static_cast<size_t>(m_uTotalParticles) * 6 * m_uIndexBytes), m_pIndices,
                 GL_STATIC_DRAW);
    // The vertex array must be unbound before the element buffer; the other way round it would
    // record buffer 0 and the indexed draw would lose its indices.
    ccGLBindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    CHECK_GL_ERROR_DEBUG();
}

// --- Texture --------------------------------------------------------------------

void CCParticleSystemQuad::setTexture(CCTexture2D* texture) {
    // A null texture has no size to build a rectangle from, so it is only passed on and the
    // texture coordinates stay as they are.
    if (texture == nullptr) {
        CCParticleSystem::setTexture(nullptr);
        return;
    }
    CCSize s = texture->getContentSize();
    setTextureWithRect(texture, CCRect(0, 0, s.width, s.height));
}

void CCParticleSystemQuad::setTextureWithRect(CCTexture2D* texture, const CCRect& rect) {
    // Textures are compared by GL name, so setting the same one again skips the base class; the
    // coordinates are rewritten either way, since the rectangle may differ.
    if (!m_pTexture || !texture || texture->getName() != m_pTexture->getName()) {
        CCParticleSystem::setTexture(texture);
    }
    initTexCoordsWithRect(rect);
}

// Turns a rectangle in points into texture coordinates by way of pixels. At a content scale of 2,
// a 32 point wide rectangle at x 0 covers 64 pixels, so on a 128 pixel wide texture it runs from 0
// to 0.5.
void CCParticleSystemQuad::initTexCoordsWithRect(const CCRect& pointRect) {
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    CCRect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                pointRect.size.height * scale);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (m_pTexture) {
        wide = static_cast<float>(m_pTexture->getPixelsWide());
        high = static_cast<float>(m_pTexture->getPixelsHigh());
    }
    const float left = rect.origin.x / wide;
    // Rows count downward from the top of the image, so the bottom edge has the larger coordinate.
    const float bottom = rect.origin.y / high + rect.size.height / high;
    const float right = left + rect.size.width / wide;
    const float top = rect.origin.y / high;

    ccV3F_C4B_T2F_Quad* quads = nullptr;
    unsigned int start = 0;
    unsigned int end = m_uTotalParticles;
    if (m_pBatchNode) {
        CCTextureAtlas* atlas = m_pBatchNode->getTextureAtlas();
        quads = atlas ? atlas->getQuads() : nullptr;
        start = m_uAtlasIndex;
        end = m_uAtlasIndex + m_uTotalParticles;
        // The emitter's whole range has to fit the atlas, otherwise the loop below would write
        // past its quads.
        if (!atlas || end > atlas->getCapacity()) {
            return;
        }
    } else {
        quads = m_pQuads;
    }
    if (!quads) {
        return;
    }
    // Covers the quads of the full count, live or not, because updateQuadWithParticle writes only
    // colours and corners and relies on the coordinates being in place.
    for (unsigned int i = start; i < end; ++i) {
        quads[i].tl.texCoords = {left, top};
        quads[i].bl.texCoords = {left, bottom};
        quads[i].tr.texCoords = {right, top};
        quads[i].br.texCoords = {right, bottom};
    }
}

// Takes the texture of the frame and, through setTexture, maps all of it. The frame must have no
// offset, because each quad is centred on its particle and nothing here could apply one.
void CCParticleSystemQuad::setDisplayFrame(CCSpriteFrame* spriteFrame) {
    CCAssert(spriteFrame != nullptr, "Argument must be non-nil");
    CCAssert(spriteFrame->getOffsetInPixels().equals(CCPointZero),
             "QuadParticle only supports SpriteFrames with no offsets");
    CCTexture2D* texture = spriteFrame->getTexture();
    if (!m_pTexture || (texture && texture->getName() != m_pTexture->getName())) {
        setTexture(texture);
    }
}

// --- Per-frame hooks -----------------------------------------------------------------

void CCParticleSystemQuad::updateQuadWithParticle(sCCParticle* particle, const CCPoint& newPosition) {
    ccV3F_C4B_T2F_Quad* quad = nullptr;
    // A batched particle has its own atlas slot: with the emitter at 100 and atlasIndex 7 it
    // writes quad 107. Standing alone, the running index m_uParticleIdx picks the quad, which
    // packs the live ones at the front for postStep and draw.
    if (m_pBatchNode) {
        CCTextureAtlas* atlas = m_pBatchNode->getTextureAtlas();
        const unsigned int index = m_uAtlasIndex + particle->atlasIndex;
        if (!atlas || index >= atlas->getCapacity()) {
            return;
        }
        quad = &atlas->getQuads()[index];
    } else {
        if (!m_pQuads || m_uParticleIdx >= m_uTotalParticles) {
            return;
        }
        quad = &m_pQuads[m_uParticleIdx];
    }

    const ccColor4F& c = particle->color;
    // Premultiplied output scales the colour by alpha: red 1 at alpha 0.5 is stored as 127 with
    // alpha 127, while the straight form keeps red at 255.
    ccColor4B colour =
        m_bOpacityModifyRGB
            ? ccColor4B{colourByte(c.r * c.a), colourByte(c.g * c.a), colourByte(c.b * c.a), colourByte(c.a)}
            : ccColor4B{colourByte(c.r), colourByte(c.g), colourByte(c.b), colourByte(c.a)};
    quad->bl.colors = colour;
    quad->br.colors = colour;
    quad->tl.colors = colour;
    quad->tr.colors = colour;

    // The size is the full side of the square, so the corners lie half of it away from the centre.
    const float h = particle->size / 2;
    const float x = newPosition.x;
    const float y = newPosition.y;
    // A shortcut for unrotated particles: at angle 0 the rotation formulas give the same corners,
    // so this only saves the trigonometry.
    if (particle->rotation != 0) {
        const float x1 = -h;
        const float y1 = -h;
        const float x2 = h;
        const float y2 = h;
        // The formulas turn counter-clockwise for a positive angle with y up, so the minus sign
        // makes positive rotation clockwise. At 90 degrees and h 10, the bottom left corner (-10,
        // -10) moves to (-10, 10).
        const float r = -particle->rotation * kDegreesToRadians;
        const float cr = std::cos(r);
        const float sr = std::sin(r);
        // The letters go round the square from the bottom left: a is bl, b is br, c is tr and d is
        // tl.
        const float ax = x1 * cr - y1 * sr + x;
        const float ay = x1 * sr + y1 * cr + y;
        const float bx = x2 * cr - y1 * sr + x;
        const float by = x2 * sr + y1 * cr + y;
        const float cx = x2 * cr - y2 * sr + x;
        const float cy = x2 * sr + y2 * cr + y;
        const float dx = x1 * cr - y2 * sr + x;
        const float dy = x1 * sr + y2 * cr + y;
        quad->bl.vertices.x = ax;
        quad->bl.vertices.y = ay;
        quad->br.vertices.x = bx;
        quad->br.vertices.y = by;
        quad->tl.vertices.x = dx;
        quad->tl.vertices.y = dy;
        quad->tr.vertices.x = cx;
        quad->tr.vertices.y = cy;
    } else {
        quad->bl.vertices.x = x - h;
        quad->bl.vertices.y = y - h;
        quad->br.vertices.x = x + h;
        quad->br.vertices.y = y - h;
        quad->tl.vertices.x = x - h;
        quad->tl.vertices.y = y + h;
        quad->tr.vertices.x = x + h;
        quad->tr.vertices.y = y + h;
    }
}

void CCParticleSystemQuad::postStep() {
    // While batched both are empty, since releaseGLStorage cleared them, and the particles were
    // written straight into the atlas.
    if (!m_pQuads || m_pBuffersVBO[0] == 0) {
        return;
    }
    // Only the quads written in this update: the draw uses no other, so what
    // the buffer holds past them is never seen.
    const unsigned int live = std::min(m_uParticleIdx, m_uTotalParticles);
    if (live == 0) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    // Replaces only the front of the buffer: 10 live particles out of 500 upload 10 quads.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(live * kQuadBytes), m_pQuads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    CHECK_GL_ERROR_DEBUG();
}

// One indexed draw for the whole emitter, using the buffers filled by postStep. Batched emitters
// must not get here, because their own buffers are gone.
void CCParticleSystemQuad::draw() {
    if (!m_pTexture) {
        return;
    }
    CCAssert(!m_pBatchNode, "draw should not be called when added to a particleBatchNode");
    ccGLEnable(m_eGLServerState);
    CCAssert(getShaderProgram(), "No shader program set for this node");
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();
    ccGLBindTexture2D(m_pTexture->getName());
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);

    // They differ when the emitter became visible after this frame's update.
    CCCheck(m_uParticleIdx == m_uParticleCount, "Abnormal error in particle quad");

    // Six indices per live quad, so 3 particles draw 18 indices; this works because the live quads
    // are contiguous from the start.
    const auto count = static_cast<GLsizei>(static_cast<size_t>(m_uParticleIdx) * 6);
    // Must match the width initIndices wrote, or GL would misread the index buffer.
    const GLenum type = m_uIndexBytes == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    if (m_uVAOname) {
        ccGLBindVAO(m_uVAOname);
        // The null pointer is a byte offset of 0 into the element buffer that the vertex array
        // remembers.
        glDrawElements(GL_TRIANGLES, count, type, nullptr);
        ccGLBindVAO(0);
    } else {
        // Without a vertex array nothing is remembered between draws, so the attributes and both
        // buffers are set up each time and the buffers unbound afterwards.
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
        describeAttributes();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
        glDrawElements(GL_TRIANGLES, count, type, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    g_uNumberOfDraws++;
    CHECK_GL_ERROR_DEBUG();
}

// --- Capacity and batching -------------------------------------------------------------

void CCParticleSystemQuad::setTotalParticles(unsigned int totalParticles) {
    // A new count for a batched emitter is refused here, so the growing branch below runs only
    // with the emitter's own arrays.
    if (!acceptsCount(totalParticles, "a count of")) {
        return;
    }
    // Storage only ever grows here; a count within the allocation just moves the limit and keeps
    // the arrays and GL buffers.
    if (totalParticles > m_uAllocatedParticles) {
        const size_t n = totalParticles;
        const unsigned int indexBytes = indexBytesFor(totalParticles);
        auto* particles =
            static_cast<sCCParticle*>(std::realloc(static_cast<void*>(m_pParticles), n * sizeof(sCCParticle)));
        // A successful realloc has already given up the old block, so each new pointer is stored
        // at once. If a later one fails, the members still point to valid memory and the counts
        // still have their old, smaller values.
        if (particles) {
            m_pParticles = particles;
        }
        auto* quads = static_cast<ccV3F_C4B_T2F_Quad*>(std::realloc(m_pQuads, n * kQuadBytes));
        if (quads) {
            m_pQuads = quads;
        }
        void* indices = std::realloc(m_pIndices, n * 6 * indexBytes);
        if (indices) {
            m_pIndices = indices;
        }
        if (!particles || !quads || !indices) {
            CCLog("Particle system: out of memory");
            return;
        }
        std::memset(static_cast<void*>(m_pParticles), 0, n * sizeof(sCCParticle));
        std::memset(m_pQuads, 0, n * kQuadBytes);
        std::memset(m_pIndices, 0, n * 6 * indexBytes);
        // Set only once all three blocks exist, and before initIndices reads it. Growing from
        // 10000 to 20000 quads switches from 2-byte to 4-byte indices.
        m_uIndexBytes = indexBytes;
        m_uAllocatedParticles = m_uTotalParticles = totalParticles;
        initIndices();
        setupVBOandVAO();
    } else {
        m_uTotalParticles = totalParticles;
    }
    // Reached from both branches, so even a smaller or equal count restarts the emitter; a refusal
    // or failed allocation returns before this.
    resetSystem();
}

void CCParticleSystemQuad::setBatchNode(CCParticleBatchNode* batchNode) {
    if (m_pBatchNode == batchNode) {
        return;
    }
    // Remembered first, because the base class call replaces m_pBatchNode and the cases below
    // depend on both values. A move straight from one batch to another matches neither case and
    // needs no storage of its own.
    CCParticleBatchNode* old = m_pBatchNode;
    CCParticleSystem::setBatchNode(batchNode);

    if (batchNode && !old) {
        CCTextureAtlas* atlas = batchNode->getTextureAtlas();
        // The sum is made in 64 bits so that it cannot wrap and slip under the capacity.
        if (atlas && m_pQuads && static_cast<uint64_t>(m_uAtlasIndex) + m_uTotalParticles <= atlas->getCapacity()) {
            // Carries over the current quads, texture coordinates included, and so has to come
            // before the arrays are released.
            std::memcpy(atlas->getQuads() + m_uAtlasIndex, m_pQuads, m_uTotalParticles * kQuadBytes);
        }
        releaseGLStorage();
    } else if (!batchNode && old) {
        // allocMemory asserts that there is no batch node, which holds by now because the base
        // class call has cleared it.
        if (!allocMemory()) {
            return;
        }
        initIndices();
        // Sits between allocation and upload on purpose: setTexture writes the coordinates into
        // the fresh, zeroed quads, and setupVBOandVAO then sends them to GL.
        if (old->getTexture()) {
            setTexture(old->getTexture());
        }
        setupVBOandVAO();
    }
}

} // namespace engine
