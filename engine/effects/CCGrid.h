// The grids through which a node is drawn distorted: CCGridBase holds the
// screen-sized texture the node's subtree is captured into, the frame
// grabber and the projection switch; CCGrid3D cuts the texture into a mesh
// whose neighbouring cells share vertices, CCTiledGrid3D into independent
// tiles of four corners each. The grid actions move the current geometry;
// the original geometry is the undistorted reference they start from.
//
// Script-reachable misuse is refused (a script error inside a call from
// script, else one log line) instead of stopping the process: a grid size
// that is NaN, below 1 or past the setting grid.max_cells makes no grid
// (fractions are cut to whole numbers); positions must be whole, not
// negative and inside the arrays; an uninitialised grid has no geometry to
// read. The arrays keep the size they were made for until they are made
// again, whatever setGridSize stores in between. A grid of more vertices
// than 16-bit indices reach is drawn with 32-bit ones. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CCDirector.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "platform/CCGL.h"

namespace engine {

class CCGLProgram;
class CCGrabber;
class CCNode;
class CCTexture2D;

// The most cells (columns x rows) a grid may have; past it no grid is made.
constexpr int64_t kCCGridMaxCellsDefault = 262144;

class CCGridBase : public CCObject {
public:
    CCGridBase();
    ~CCGridBase() override;
    CCGridBase(const CCGridBase&) = delete;
    CCGridBase& operator=(const CCGridBase&) = delete;

    // New grids drawing into a texture of the window's size in pixels, or
    // into the texture given; null when the size is refused or the texture
    // cannot be made or attached.
    static CCGridBase* create(const CCSize& gridSize);
    static CCGridBase* create(const CCSize& gridSize, CCTexture2D* texture, bool flipped);

    // A zeroed RGBA texture of the next powers of two above the window size
    // in pixels, with the window size as content size.
    bool initWithSize(const CCSize& gridSize);
    // Inactive, reuse count 0, the size cut to whole cells, the step from
    // the texture's content size, then the vertex layout of the grid's kind.
    bool initWithSize(const CCSize& gridSize, CCTexture2D* texture, bool flipped);

    bool isActive() const { return m_bActive; }
    // Switching off re-applies the director's projection.
    void setActive(bool active);
    int getReuseGrid() const { return m_nReuseGrid; }
    void setReuseGrid(int reuseGrid) { m_nReuseGrid = reuseGrid; }
    const CCSize& getGridSize() const { return m_sGridSize; }
    // Stores the size only; the arrays are remade by calculateVertexPoints.
    void setGridSize(const CCSize& gridSize) { m_sGridSize = gridSize; }
    const CCPoint& getStep() const { return m_obStep; }
    void setStep(const CCPoint& step) { m_obStep = step; }
    bool isTextureFlipped() const { return m_bIsTextureFlipped; }
    // A changed flag remakes the arrays (undistorted again).
    void setTextureFlipped(bool flipped);
    CCTexture2D* getTexture() const { return m_pTexture; }

    // A viewport of the window in pixels, an orthographic projection of it
    // (depth -1..1) and the identity model-view.
    void set2DProjection();
    // Saves the projection kind, switches to the 2D projection and sends
    // drawing into the texture, cleared to transparent black.
    void beforeDraw();
    // Frame buffer and clear colour back, the saved projection again, the
    // target's camera when it is dirty, then the texture drawn through the
    // grid.
    void afterDraw(CCNode* target);

    // A plain grid base has no geometry: these do nothing.
    virtual void blit();
    virtual void reuse();
    virtual void calculateVertexPoints();

    // Whether the grid has geometry to draw through. A node draws an active
    // grid that has none (a plain base, one never initialised) as if it
    // had no grid.
    virtual bool isDrawable() const { return false; }

    // The cells across and up the arrays were made for (0 before that).
    size_t columns() const { return m_columns; }
    size_t rows() const { return m_rows; }
    // The index array as drawn: its length, element type and entries.
    size_t indexCount() const;
    GLenum indexType() const { return m_indices32.empty() ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT; }
    unsigned int indexAt(size_t i) const;

    // The grid size cut to whole cells, or false (refused) for NaN, below 1
    // or more cells than the setting grid.max_cells allows.
    static bool wholeGridSize(const CCSize& gridSize, size_t* columns, size_t* rows);

protected:
    // Stores count indices (made by index(i)) as 16-bit values when every
    // vertex of vertexCount is reachable with them, else as 32-bit ones.
    template <typename IndexOf> void fillIndices(size_t count, size_t vertexCount, IndexOf index);
    // One indexed draw of the current vertices (3 floats a vertex) with the
    // texture coordinates (2 floats a vertex).
    void drawElements(const float* vertices, const float* texCoords);
    // The texture's pixel size and content height in pixels, for the layout.
    void textureMetrics(float* width, float* height, float* imageHeight) const;
    // The position (x, y) as whole numbers below the limits; refused
    // otherwise, and for a grid without arrays.
    bool wholePosition(const CCPoint& pos, size_t limitX, size_t limitY, size_t* x, size_t* y) const;

    bool m_bActive = false;
    int m_nReuseGrid = 0;
    CCSize m_sGridSize;
    CCTexture2D* m_pTexture = nullptr;
    CCPoint m_obStep;
    CCGrabber* m_pGrabber = nullptr;
    bool m_bIsTextureFlipped = false;
    CCGLProgram* m_pShaderProgram = nullptr;
    ccDirectorProjection m_directorProjection = kCCDirectorProjectionDefault;
    size_t m_columns = 0;
    size_t m_rows = 0;
    std::vector<GLushort> m_indices16;
    std::vector<GLuint> m_indices32;
};

class CCGrid3D : public CCGridBase {
public:
    static CCGrid3D* create(const CCSize& gridSize);
    static CCGrid3D* create(const CCSize& gridSize, CCTexture2D* texture, bool flipped);

    // The point (x, y), 0 <= x <= columns, 0 <= y <= rows; a refused
    // position reads (0, 0, 0) and writes nothing.
    ccVertex3F vertex(const CCPoint& pos);
    ccVertex3F originalVertex(const CCPoint& pos);
    void setVertex(const CCPoint& pos, const ccVertex3F& vertex);

    void blit() override;
    // While the reuse count is above 0: the current vertices become the
    // original ones and the count goes down by one.
    void reuse() override;
    void calculateVertexPoints() override;
    bool isDrawable() const override;

    // The texture coordinate of point number i (column by column).
    ccTex2F texCoordAt(size_t i) const;

protected:
    bool pointIndex(const CCPoint& pos, size_t* index) const;

    std::vector<float> m_texCoordinates;
    std::vector<float> m_vertices;
    std::vector<float> m_originalVertices;
};

class CCTiledGrid3D : public CCGridBase {
public:
    static CCTiledGrid3D* create(const CCSize& gridSize);
    static CCTiledGrid3D* create(const CCSize& gridSize, CCTexture2D* texture, bool flipped);

    // The tile (x, y), 0 <= x < columns, 0 <= y < rows; a refused position
    // reads a quad of zeros and writes nothing.
    ccQuad3 tile(const CCPoint& pos);
    ccQuad3 originalTile(const CCPoint& pos);
    void setTile(const CCPoint& pos, const ccQuad3& coords);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;
    bool isDrawable() const override;

    // The texture coordinate of corner c (0..3) of tile number i.
    ccTex2F texCoordAt(size_t i, int c) const;

protected:
    bool tileIndex(const CCPoint& pos, size_t* index) const;

    std::vector<float> m_texCoordinates;
    std::vector<float> m_vertices;
    std::vector<float> m_originalVertices;
};

} // namespace engine
