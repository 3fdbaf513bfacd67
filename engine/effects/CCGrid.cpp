// The grid base (texture, grabber, projection switch, the checks on sizes and
// positions), the 3D mesh and the tiled grid: their layouts, accessors,
// reuse and the one indexed draw each.
#include "effects/CCGrid.h"

#include "CCCamera.h"
#include "SceneRegistration.h"
#include "base_nodes/CCNode.h"
#include "effects/CCGrabber.h"
#include "kazmath/GL/matrix.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "support/Settings.h"
#include "support/ccUtils.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

namespace {

// These texts go to CCRefuse, which hands back the condition it is given, so the checks below can
// test it and report the refusal in one expression.
constexpr const char* kNotIntegers = "Numbers must be integers";
constexpr const char* kOutsideGrid = "The position lies outside the grid";
constexpr const char* kNoGeometry = "The grid is not initialised";
// The cap is read again at each size check, so a changed setting affects the next layout and
// leaves arrays already made alone.
const IntSetting kGridMaxCells("grid.max_cells", kCCGridMaxCellsDefault, 1, INT32_MAX);
constexpr const char* kBadGridSize = "A grid needs a whole number of cells from 1 to grid.max_cells on each side";

// 16-bit indices reach this many vertices.
constexpr size_t kShortIndexVertices = 65536;

// A window side in pixels as a texture side: the next power of two, 0 for
// no size (or one past what a texture can have).
uint32_t textureSide(float pixels) {
    // Written as a negated comparison so that NaN also ends here and gives 0. The upper bound is
    // tested before the cast, which is only defined for values the integer type can hold.
    if (!(pixels >= 1) || pixels > 65536.0f) {
        return 0;
    }
    // The cast drops any fraction first. A 960 x 640 window gives sides of 1024 and 1024.
    return ccNextPOT(static_cast<uint32_t>(pixels));
}

// A whole number from 0 below limit, or false.
bool wholeBelow(float value, size_t limit, size_t* out) {
    // NaN fails the first test and 2.5 the second. Infinity equals its own floor and passes both,
    // so the limit test below has to catch it before the cast.
    if (!(value >= 0) || value != std::floor(value)) {
        return false;
    }
    // Compared as doubles because a large limit could be rounded when converted to float.
    if (static_cast<double>(value) >= static_cast<double>(limit)) {
        return false;
    }
    *out = static_cast<size_t>(value);
    return true;
}

} // namespace

// --- CCGridBase -----------------------------------------------------------------

CCGridBase::CCGridBase() = default;

CCGridBase::~CCGridBase() {
    CC_SAFE_RELEASE(m_pTexture);
    CC_SAFE_RELEASE(m_pGrabber);
}

CCGridBase* CCGridBase::create(const CCSize& gridSize) {
    return createInitialised<CCGridBase>([&](CCGridBase* grid) { return grid->initWithSize(gridSize); });
}

CCGridBase* CCGridBase::create(const CCSize& gridSize, CCTexture2D* texture, bool flipped) {
    return createInitialised<CCGridBase>(
        [&](CCGridBase* grid) { return grid->initWithSize(gridSize, texture, flipped); });
}

// Fractions are cut before the range test: 15.7 x 10.2 becomes 15 x 10, while 0.5 becomes 0 and is
// refused. With the default cap, 512 x 512 (262144 cells) just fits and 513 x 512 does not. The
// outputs are written only on success.
bool CCGridBase::wholeGridSize(const CCSize& gridSize, size_t* columns, size_t* rows) {
    const int64_t cap = kGridMaxCells.value();
    const double w = std::floor(static_cast<double>(gridSize.width));
    const double h = std::floor(static_cast<double>(gridSize.height));
    // NaN fails every comparison; the product is taken only once both sides
    // are known to be small.
    if (!(w >= 1 && h >= 1 && w <= static_cast<double>(cap) && h <= static_cast<double>(cap)) ||
        static_cast<size_t>(w) * static_cast<size_t>(h) > static_cast<size_t>(cap)) {
        return CCRefuse(false, kBadGridSize);
    }
    *columns = static_cast<size_t>(w);
    *rows = static_cast<size_t>(h);
    return true;
}

bool CCGridBase::initWithSize(const CCSize& gridSize) {
    size_t columns = 0;
    size_t rows = 0;
    // Checked here although the other overload checks again, so that a refused size costs no pixel
    // buffer or texture.
    if (!wholeGridSize(gridSize, &columns, &rows)) {
        return false;
    }
    CCSize s = CCDirector::sharedDirector()->getWinSizeInPixels();
    const uint32_t width = textureSide(s.width);
    const uint32_t height = textureSide(s.height);
    if (width == 0 || height == 0) {
        CCLog("CCGrid: the window has no size to capture.");
        return false;
    }
    // Four bytes a pixel, zeroed, so the texture starts as transparent black. The first factor is
    // widened to size_t so the product is not computed in 32 bits.
    auto* data = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(width) * height * 4, 1));
    if (!data) {
        CCLog("engine: CCGrid: not enough memory.");
        return false;
    }
    auto* texture = new CCTexture2D();
    // The window size is passed as the content size, apart from the larger power-of-two sides. The
    // grid step comes from it, so the cells cover the window's part of the texture and not the
    // padding.
    const bool made = texture->initWithData(data, kCCTexture2DPixelFormat_RGBA8888, width, height, s);
    std::free(data);
    const bool ok = made && initWithSize(gridSize, texture, false);
    // Gives up the reference from new. After a successful init the grid's own retain keeps the
    // texture alive; if the texture could not be made, this destroys it.
    texture->release();
    return ok;
}

// The order matters: size, step and flipped flag must be in place before calculateVertexPoints,
// which reads all three. That call is virtual, so the grid's own kind supplies the layout; on a
// plain base it does nothing.
bool CCGridBase::initWithSize(const CCSize& gridSize, CCTexture2D* texture, bool flipped) {
    size_t columns = 0;
    size_t rows = 0;
    if (!wholeGridSize(gridSize, &columns, &rows) || !CCRefuse(texture != nullptr, kNoGeometry)) {
        return false;
    }
    // Set directly and not through setActive, which would also re-apply the director's projection.
    m_bActive = false;
    m_nReuseGrid = 0;
    m_sGridSize = CCSize(static_cast<float>(columns), static_cast<float>(rows));
    // Retain comes before release because the texture passed in may be the one already held,
    // perhaps by its last reference.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
    m_bIsTextureFlipped = flipped;

    const CCSize content = m_pTexture->getContentSize();
    // The size of one cell: a content size of 480 x 320 with 15 x 10 cells gives a step of 32 x
    // 32. The divisors are at least 1 after wholeGridSize.
    m_obStep.x = content.width / m_sGridSize.width;
    m_obStep.y = content.height / m_sGridSize.height;

    CC_SAFE_RELEASE_NULL(m_pGrabber);
    m_pGrabber = new CCGrabber();
    // Stops before the layout, so a new grid whose texture could not be attached has no vertices
    // and isDrawable stays false.
    if (!m_pGrabber->grab(m_pTexture)) {
        return false;
    }
    // Held without a retain, which is why the destructor does not release it.
    m_pShaderProgram = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    calculateVertexPoints();
    return true;
}

void CCGridBase::setActive(bool active) {
    m_bActive = active;
    // Runs on every call with false, even if the grid was already inactive.
    if (!active) {
        CCDirector* director = CCDirector::sharedDirector();
        director->setProjection(director->getProjection());
    }
}

void CCGridBase::setTextureFlipped(bool flipped) {
    // Setting the same value again leaves the current, possibly distorted, vertices alone.
    if (m_bIsTextureFlipped != flipped) {
        m_bIsTextureFlipped = flipped;
        // An uninitialised grid only keeps the flag for its layout to come.
        if (m_pTexture) {
            calculateVertexPoints();
        }
    }
}

void CCGridBase::set2DProjection() {
    CCSize size = CCDirector::sharedDirector()->getWinSizeInPixels();
    // The viewport is the window's size, not the texture's, so a capture fills only the lower left
    // part of a texture with larger sides. The layouts allow for this by dividing by the full
    // texture size.
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 orthoMatrix;
    kmMat4OrthographicProjection(&orthoMatrix, 0, size.width, 0, size.height, -1, 1);
    kmGLMultMatrix(&orthoMatrix);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    // The matrix stack was changed directly here, so the shader state has to be told that its
    // projection is out of date.
    ccSetProjectionMatrixDirty();
}

// Must be paired with afterDraw around the drawing of the subtree. Both have the same guard, so
// either both act or neither does.
void CCGridBase::beforeDraw() {
    // Without a texture there is nothing to capture into.
    if (!m_pGrabber || !m_pTexture) {
        return;
    }
    // Saved for afterDraw. set2DProjection changes the matrices without going through the
    // director's setProjection.
    m_directorProjection = CCDirector::sharedDirector()->getProjection();
    set2DProjection();
    m_pGrabber->beforeRender(m_pTexture);
}

void CCGridBase::afterDraw(CCNode* target) {
    if (!m_pGrabber || !m_pTexture) {
        return;
    }
    // The previous frame buffer must be back before blit, or the grid would be drawn into the very
    // texture it reads from.
    m_pGrabber->afterRender(m_pTexture);
    CCDirector::sharedDirector()->setProjection(m_directorProjection);
    if (target && target->getCamera()->isDirty()) {
        // Moving to the anchor point, applying the camera and moving back makes the camera turn
        // about the target's anchor instead of the origin.
        const CCPoint& offset = target->getAnchorPointInPoints();
        kmGLTranslatef(offset.x, offset.y, 0);
        target->getCamera()->locate();
        kmGLTranslatef(-offset.x, -offset.y, 0);
    }
    ccGLBindTexture2D(m_pTexture->getName());
    blit();
}

void CCGridBase::blit() {}

void CCGridBase::reuse() {}

void CCGridBase::calculateVertexPoints() {}

// At most one of the two index arrays is filled, because fillIndices clears both first. An empty
// 32-bit array therefore means the 16-bit one is in use, the rule indexType and drawElements also
// follow.
size_t CCGridBase::indexCount() const { return m_indices32.empty() ? m_indices16.size() : m_indices32.size(); }

unsigned int CCGridBase::indexAt(size_t i) const {
    if (!m_indices32.empty()) {
        return i < m_indices32.size() ? m_indices32[i] : 0;
    }
    return i < m_indices16.size() ? m_indices16[i] : 0;
}

// Both arrays are cleared before either grows, so if memory runs out in resize the grid has no
// indices and drawElements draws nothing.
template <typename IndexOf> void CCGridBase::fillIndices(size_t count, size_t vertexCount, IndexOf index) {
    m_indices16.clear();
    m_indices32.clear();
    // Equality still fits, since the last index is one less than the count. A mesh of 255 x 255
    // cells has 256 x 256 = 65536 points and uses 16 bits; 256 x 255 cells have 65792 points and
    // need 32.
    if (vertexCount <= kShortIndexVertices) {
        m_indices16.resize(count);
        for (size_t i = 0; i < count; ++i) {
            m_indices16[i] = static_cast<GLushort>(index(i));
        }
    } else {
        m_indices32.resize(count);
        for (size_t i = 0; i < count; ++i) {
            m_indices32[i] = static_cast<GLuint>(index(i));
        }
    }
}

void CCGridBase::drawElements(const float* vertices, const float* texCoords) {
    const size_t count = indexCount();
    if (count == 0 || !m_pShaderProgram) {
        return;
    }
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    // Client-side arrays: no buffer object may stay bound from other drawing.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // With an element buffer bound, GL would read the index pointer below as an offset into that
    // buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    // Must pick the same array as indexType, otherwise GL would read the indices with the wrong
    // width.
    const void* indices = m_indices32.empty() ? static_cast<const void*>(m_indices16.data())
                                              : static_cast<const void*>(m_indices32.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), indexType(), indices);
    g_uNumberOfDraws++;
}

// Needs a texture; both layouts check for one before calling.
void CCGridBase::textureMetrics(float* width, float* height, float* imageHeight) const {
    *width = static_cast<float>(m_pTexture->getPixelsWide());
    *height = static_cast<float>(m_pTexture->getPixelsHigh());
    *imageHeight = m_pTexture->getContentSizeInPixels().height;
}

// Three refusals in order: no arrays yet, not whole or negative, out of range. The limits come
// from the callers' m_columns and m_rows, which describe the arrays, and not from m_sGridSize,
// which setGridSize may have changed since.
bool CCGridBase::wholePosition(const CCPoint& pos, size_t limitX, size_t limitY, size_t* x, size_t* y) const {
    if (!CCRefuse(m_columns > 0, kNoGeometry)) {
        return false;
    }
    const bool whole = pos.x >= 0 && pos.y >= 0 && pos.x == std::floor(pos.x) && pos.y == std::floor(pos.y);
    if (!CCRefuse(whole, kNotIntegers)) {
        return false;
    }
    // y is not looked at when x fails, so the outputs mean something only when this returns true.
    return CCRefuse(wholeBelow(pos.x, limitX, x) && wholeBelow(pos.y, limitY, y), kOutsideGrid);
}

// --- CCGrid3D -----------------------------------------------------------------------

CCGrid3D* CCGrid3D::create(const CCSize& gridSize) {
    return createInitialised<CCGrid3D>([&](CCGrid3D* grid) { return grid->initWithSize(gridSize); });
}

CCGrid3D* CCGrid3D::create(const CCSize& gridSize, CCTexture2D* texture, bool flipped) {
    return createInitialised<CCGrid3D>([&](CCGrid3D* grid) { return grid->initWithSize(gridSize, texture, flipped); });
}

// Lays the points out column by column: point (x, y) has number x * (h + 1) + y, which pointIndex
// repeats and must match. The step is used as it stands; only initWithSize derives it from the
// size.
void CCGrid3D::calculateVertexPoints() {
    size_t w = 0;
    size_t h = 0;
    // The size is checked again because setGridSize stores whatever it is given.
    if (!CCRefuse(m_pTexture != nullptr, kNoGeometry) || !wholeGridSize(m_sGridSize, &w, &h)) {
        return;
    }
    float width = 0;
    float height = 0;
    float imageH = 0;
    textureMetrics(&width, &height, &imageH);

    // One more point than cells in each direction, since neighbouring cells share their edges: 2 x
    // 3 cells have 3 x 4 = 12 points.
    const size_t points = (w + 1) * (h + 1);
    try {
        std::vector<float> vertices(points * 3);
        std::vector<float> texCoords(points * 2);
        for (size_t x = 0; x < w; ++x) {
            for (size_t y = 0; y < h; ++y) {
                const float x1 = static_cast<float>(x) * m_obStep.x;
                const float x2 = x1 + m_obStep.x;
                const float y1 = static_cast<float>(y) * m_obStep.y;
                const float y2 = y1 + m_obStep.y;
                // Corners run around the cell: a lower left, b lower right, c upper right, d upper
                // left. With h = 3, cell (1, 2) has a = 6, b = 10, c = 11 and d = 7.
                const size_t a = x * (h + 1) + y;
                const size_t b = (x + 1) * (h + 1) + y;
                const size_t c = (x + 1) * (h + 1) + (y + 1);
                const size_t d = x * (h + 1) + (y + 1);
                const size_t corner[4] = {a, b, c, d};
                const float px[4] = {x1, x2, x2, x1};
                const float py[4] = {y1, y1, y2, y2};
                // An inner point is written by all four cells around it, with the position and
                // texture coordinate each cell works out for it.
                for (int i = 0; i < 4; ++i) {
                    float* v = &vertices[corner[i] * 3];
                    v[0] = px[i];
                    v[1] = py[i];
                    v[2] = 0;
                    float* t = &texCoords[corner[i] * 2];
                    // Divided by the full texture width: content 960 wide in a 1024 texture ends
                    // at 0.9375, not 1.
                    t[0] = px[i] / width;
                    // When flipped, the row is counted down from the content's top and not the
                    // texture's: with content 640 high in a 1024 texture, y = 0 reads 0.625 and y
                    // = 640 reads 0.
                    t[1] = m_bIsTextureFlipped ? (imageH - py[i]) / height : py[i] / height;
                }
            }
        }
        // Cell y * w + x holds the triangles (a, b, d) and (b, c, d).
        fillIndices(w * h * 6, points, [w, h](size_t i) {
            const size_t cell = i / 6;
            const size_t x = cell % w;
            const size_t y = cell / w;
            const size_t a = x * (h + 1) + y;
            const size_t b = (x + 1) * (h + 1) + y;
            const size_t c = (x + 1) * (h + 1) + (y + 1);
            const size_t d = x * (h + 1) + (y + 1);
            const size_t order[6] = {a, b, d, b, c, d};
            return order[i % 6];
        });
        // The copy has to come before the move, which empties the local vector.
        m_originalVertices = vertices;
        m_vertices = std::move(vertices);
        m_texCoordinates = std::move(texCoords);
    } catch (const std::bad_alloc&) {
        CCLog("engine: CCGrid: not enough memory.");
        return;
    }
    // Set only once the arrays are stored, because the position checks use these counts as the
    // bounds for indexing them.
    m_columns = w;
    m_rows = h;
    // Writes the cut size back, so a stored width of 10.5 reads as 10 from now on.
    m_sGridSize = CCSize(static_cast<float>(w), static_cast<float>(h));
}

bool CCGrid3D::isDrawable() const { return m_pTexture && m_pGrabber && !m_vertices.empty(); }

// Gives the index of the point's first float, not the point's number. With 3 rows, (1, 2) is point
// 1 * 4 + 2 = 6 and starts at float 18.
bool CCGrid3D::pointIndex(const CCPoint& pos, size_t* index) const {
    size_t x = 0;
    size_t y = 0;
    // The limits are one above the cell counts because the far edges have points too.
    if (!wholePosition(pos, m_columns + 1, m_rows + 1, &x, &y)) {
        return false;
    }
    *index = (x * (m_rows + 1) + y) * 3;
    return true;
}

// A refused position gives the same value as a real point at the origin, so the result alone does
// not show a refusal.
ccVertex3F CCGrid3D::vertex(const CCPoint& pos) {
    size_t i = 0;
    if (!pointIndex(pos, &i)) {
        return vertex3(0, 0, 0);
    }
    return vertex3(m_vertices[i], m_vertices[i + 1], m_vertices[i + 2]);
}

// The reference shape: it changes with a new layout or through reuse, but not through setVertex.
ccVertex3F CCGrid3D::originalVertex(const CCPoint& pos) {
    size_t i = 0;
    if (!pointIndex(pos, &i)) {
        return vertex3(0, 0, 0);
    }
    return vertex3(m_originalVertices[i], m_originalVertices[i + 1], m_originalVertices[i + 2]);
}

// The point belongs to every cell that touches it, so moving an inner one bends four cells. Only
// the current vertices change.
void CCGrid3D::setVertex(const CCPoint& pos, const ccVertex3F& vertex) {
    size_t i = 0;
    if (!pointIndex(pos, &i)) {
        return;
    }
    m_vertices[i] = vertex.x;
    m_vertices[i + 1] = vertex.y;
    m_vertices[i + 2] = vertex.z;
}

void CCGrid3D::reuse() {
    if (m_nReuseGrid > 0 && !m_vertices.empty()) {
        // Later reads of the original shape now see the distorted one, so the next action goes on
        // from there. With a count of 2, two calls do this and a third changes nothing.
        m_originalVertices = m_vertices;
        --m_nReuseGrid;
    }
}

void CCGrid3D::blit() {
    if (!m_vertices.empty()) {
        drawElements(m_vertices.data(), m_texCoordinates.data());
    }
}

ccTex2F CCGrid3D::texCoordAt(size_t i) const {
    // i counts points, while the array holds two floats for each; the test covers the second of
    // them.
    if (i * 2 + 1 >= m_texCoordinates.size()) {
        return tex2(0, 0);
    }
    return tex2(m_texCoordinates[i * 2], m_texCoordinates[i * 2 + 1]);
}

// --- CCTiledGrid3D --------------------------------------------------------------

CCTiledGrid3D* CCTiledGrid3D::create(const CCSize& gridSize) {
    return createInitialised<CCTiledGrid3D>([&](CCTiledGrid3D* grid) { return grid->initWithSize(gridSize); });
}

CCTiledGrid3D* CCTiledGrid3D::create(const CCSize& gridSize, CCTexture2D* texture, bool flipped) {
    return createInitialised<CCTiledGrid3D>(
        [&](CCTiledGrid3D* grid) { return grid->initWithSize(gridSize, texture, flipped); });
}

// Each tile gets four corners of its own, so neighbours repeat positions and can be moved apart. A
// tile takes 12 position floats and 8 texture floats, and tiles follow each other column by
// column.
void CCTiledGrid3D::calculateVertexPoints() {
    size_t w = 0;
    size_t h = 0;
    if (!CCRefuse(m_pTexture != nullptr, kNoGeometry) || !wholeGridSize(m_sGridSize, &w, &h)) {
        return;
    }
    float width = 0;
    float height = 0;
    float imageH = 0;
    textureMetrics(&width, &height, &imageH);

    const size_t tiles = w * h;
    try {
        std::vector<float> vertices(tiles * 12);
        std::vector<float> texCoords(tiles * 8);
        // Both pointers simply run forward, so the nesting of the loops (x outside, y inside)
        // fixes the tile order that tileIndex relies on.
        float* v = vertices.data();
        float* t = texCoords.data();
        for (size_t x = 0; x < w; ++x) {
            for (size_t y = 0; y < h; ++y) {
                const float x1 = static_cast<float>(x) * m_obStep.x;
                const float x2 = x1 + m_obStep.x;
                const float y1 = static_cast<float>(y) * m_obStep.y;
                const float y2 = y1 + m_obStep.y;
                // Corner order is lower left, lower right, upper left, upper right, unlike the
                // mesh, which goes around the cell. ccQuad3 values are copied straight in and out
                // in this order.
                const float px[4] = {x1, x2, x1, x2};
                const float py[4] = {y1, y1, y2, y2};
                // Only the texture row is mirrored, within the content height; positions stay the
                // same.
                const float ty1 = m_bIsTextureFlipped ? imageH - y1 : y1;
                const float ty2 = m_bIsTextureFlipped ? imageH - y2 : y2;
                const float ty[4] = {ty1, ty1, ty2, ty2};
                for (int c = 0; c < 4; ++c) {
                    *v++ = px[c];
                    *v++ = py[c];
                    *v++ = 0;
                    *t++ = px[c] / width;
                    *t++ = ty[c] / height;
                }
            }
        }
        fillIndices(tiles * 6, tiles * 4, [](size_t i) {
            const size_t tile = i / 6;
            // The two triangles share the diagonal between corners 1 and 2, so tile 2 gives 8, 9,
            // 10, 9, 10, 11. They wind in opposite directions, so face culling has to be off for
            // both to show.
            const size_t order[6] = {0, 1, 2, 1, 2, 3};
            return tile * 4 + order[i % 6];
        });
        // Copied before the move, since the move leaves the local vector empty.
        m_originalVertices = vertices;
        m_vertices = std::move(vertices);
        m_texCoordinates = std::move(texCoords);
    } catch (const std::bad_alloc&) {
        CCLog("engine: CCGrid: not enough memory.");
        return;
    }
    m_columns = w;
    m_rows = h;
    m_sGridSize = CCSize(static_cast<float>(w), static_cast<float>(h));
}

bool CCTiledGrid3D::isDrawable() const { return m_pTexture && m_pGrabber && !m_vertices.empty(); }

// Gives the index of the tile's first float: with 3 rows, tile (1, 2) is number 5 and starts at
// float 60. The limits are the plain cell counts, as a tile is a cell and not a point.
bool CCTiledGrid3D::tileIndex(const CCPoint& pos, size_t* index) const {
    size_t x = 0;
    size_t y = 0;
    if (!wholePosition(pos, m_columns, m_rows, &x, &y)) {
        return false;
    }
    *index = (m_rows * x + y) * 12;
    return true;
}

ccQuad3 CCTiledGrid3D::tile(const CCPoint& pos) {
    // Zeroed first, so a refused position returns zeros without a separate branch.
    ccQuad3 quad{};
    size_t i = 0;
    if (tileIndex(pos, &i)) {
        std::memcpy(&quad, &m_vertices[i], sizeof quad);
    }
    return quad;
}

ccQuad3 CCTiledGrid3D::originalTile(const CCPoint& pos) {
    ccQuad3 quad{};
    size_t i = 0;
    if (tileIndex(pos, &i)) {
        std::memcpy(&quad, &m_originalVertices[i], sizeof quad);
    }
    return quad;
}

// Changes this tile's four corners only; neighbours have their own copies, and the original tile
// stays as it was.
void CCTiledGrid3D::setTile(const CCPoint& pos, const ccQuad3& coords) {
    size_t i = 0;
    if (tileIndex(pos, &i)) {
        std::memcpy(&m_vertices[i], &coords, sizeof coords);
    }
}

void CCTiledGrid3D::reuse() {
    if (m_nReuseGrid > 0 && !m_vertices.empty()) {
        // Turns the current tiles into the reference that originalTile reads.
        m_originalVertices = m_vertices;
        --m_nReuseGrid;
    }
}

void CCTiledGrid3D::blit() {
    if (!m_vertices.empty()) {
        drawElements(m_vertices.data(), m_texCoordinates.data());
    }
}

ccTex2F CCTiledGrid3D::texCoordAt(size_t i, int c) const {
    // Eight floats a tile and two a corner: corner 3 of tile 2 starts at 16 + 6 = 22. A negative c
    // wraps around here, but the test below rejects it before the value is used.
    const size_t at = i * 8 + static_cast<size_t>(c) * 2;
    if (c < 0 || c > 3 || at + 1 >= m_texCoordinates.size()) {
        return tex2(0, 0);
    }
    return tex2(m_texCoordinates[at], m_texCoordinates[at + 1]);
}

// The memcpy calls in tile, originalTile and setTile move a whole ccQuad3 to or from 12
// consecutive floats; padding or another element type would make them run into the next tile.
static_assert(sizeof(ccQuad3) == 12 * sizeof(float), "a tile is 12 floats");

// The setting is local to this source file, so this function is how it gets declared from outside.
void declareGridSettings() { declareSettings({&kGridMaxCells}); }

} // namespace engine
