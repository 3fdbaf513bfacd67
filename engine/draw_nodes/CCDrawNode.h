// CCDrawNode: a node that gathers filled discs, round-ended segments and
// polygons with optional borders into one triangle buffer in node space and
// draws it with one call a frame. The "ShaderPositionLengthTextureColor"
// program keeps the fragments whose interpolated texture coordinate has a
// length of at most 1, which cuts the discs and round ends out of square
// triangles. Main thread only.
#pragma once

#include "base_nodes/CCNode.h"
#include "ccTypes.h"
#include "platform/CCGL.h"

namespace engine {

class CCDrawNode : public CCNode {
public:
    // Vertices of an empty node's storage.
    static constexpr unsigned int kInitialCapacity = 512;

    CCDrawNode();
    ~CCDrawNode() override;
    CCDrawNode(const CCDrawNode&) = delete;
    CCDrawNode& operator=(const CCDrawNode&) = delete;

    // New, initialised, autoreleased; null when init fails.
    static CCDrawNode* create();
    // Blend function, program, storage and GL objects; always true.
    bool init() override;

    // A disc: 6 vertices.
    void drawDot(const CCPoint& pos, float radius, const ccColor4F& color);
    // A band of half-width radius between the points with semicircular ends:
    // 18 vertices. Equal ends give a disc.
    void drawSegment(const CCPoint& from, const CCPoint& to, float radius, const ccColor4F& color);
    // A convex polygon: 9 x count - 6 vertices. With a visible border
    // (width and alpha above 0) the fill is exactly the polygon and the
    // border a band of 2 x borderWidth centred on its edges; without one the
    // fill is inset by half a unit and fringed by a one-unit band. Fewer
    // than 2 points append nothing.
    void drawPolygon(const CCPoint* verts, unsigned int count, const ccColor4F& fillColor, float borderWidth,
                     const ccColor4F& borderColor);
    // Empties the buffer; its storage stays.
    void clear();

    ccBlendFunc getBlendFunc() const { return m_sBlendFunc; }
    void setBlendFunc(const ccBlendFunc& blendFunc) { m_sBlendFunc = blendFunc; }

    // Without a program (a script may set none) nothing is drawn.
    void draw() override;

    // Room for count more vertices: the storage grows by the larger of its
    // capacity and count. The GL buffer follows at the next render.
    void ensureCapacity(unsigned int count);
    // Uploads the storage when it changed, then draws it.
    void render();

    unsigned int getCapacity() const { return m_uBufferCapacity; }
    unsigned int getVertexCount() const { return static_cast<unsigned int>(m_nBufferCount); }
    const ccV2F_C4B_T2F* getBuffer() const { return m_pBuffer; }
    bool isDirty() const { return m_bBufferDirty; }

protected:
    GLuint m_uVao;
    GLuint m_uVbo;
    unsigned int m_uBufferCapacity;
    GLsizei m_nBufferCount;
    ccV2F_C4B_T2F* m_pBuffer;
    ccBlendFunc m_sBlendFunc;
    bool m_bBufferDirty;
};

} // namespace engine
