// CCTextureAtlas: a growable array of textured quads sharing one texture, with
// their index list and the GL buffers holding both; any run of quads draws with
// one call, in order or (for depth-tested opaque batches) in reverse. Indices
// are 32-bit, so atlases past 16,384 quads draw correctly; the index list
// covers the quads drawn so far, not the whole capacity.
//
// An owner of many regular quads (a tile layer) may hand them over unwritten
// with a writer: each block of quads is then written when first needed
// (drawn, updated, or read through getQuads) and sent to GL when a draw of
// runs first reaches it, into buffers that hold only the blocks drawn, so
// quads never shown cost neither memory traffic nor an upload (a run of them
// takes a call per stretch of blocks sent together). Any operation that
// moves quads, a plain draw and getQuads write them all first.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ccTypes.h"
#include "cocoa/CCObject.h"
#include "platform/CCGL.h"

namespace engine {

class CCTexture2D;

// Draw calls issued since the director's statistics last reset the count.
extern unsigned int g_uNumberOfDraws;

class CCTextureAtlas : public CCObject {
public:
    // Writes quads the atlas holds but has not been given.
    class QuadWriter {
    public:
        // Writes quads[from] to quads[to - 1].
        virtual void writeQuads(ccV3F_C4B_T2F_Quad* quads, unsigned int from, unsigned int to) = 0;

    protected:
        ~QuadWriter() = default;
    };

    CCTextureAtlas();
    ~CCTextureAtlas() override;
    CCTextureAtlas(const CCTextureAtlas&) = delete;
    CCTextureAtlas& operator=(const CCTextureAtlas&) = delete;

    // Autoreleased; null when initialisation fails.
    static CCTextureAtlas* createWithTexture(CCTexture2D* texture, unsigned int capacity);
    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);

    virtual unsigned int getTotalQuads() { return m_uTotalQuads; }
    virtual unsigned int getCapacity() { return m_uCapacity; }
    virtual CCTexture2D* getTexture() { return m_pTexture; }
    // Retains the new texture, then releases the old one.
    virtual void setTexture(CCTexture2D* texture);
    // Marks the atlas dirty: the caller may write through the pointer.
    virtual ccV3F_C4B_T2F_Quad* getQuads();
    // Replaces the pointer only: no copy, no change of ownership, not dirty
    // (but the next upload sends every quad).
    virtual void setQuads(ccV3F_C4B_T2F_Quad* quads);

    // Whether every vertex colour of the quads in use has full alpha. The
    // atlas counts translucent quads as they are written through it; writes
    // through getQuads() make it count them all once more.
    bool quadsOpaque();

    // Into an empty atlas: total becomes count, those quads being the
    // writer's, of which translucent have a vertex alpha below 255. The
    // capacity grows to count when smaller (the new storage is the writer's
    // to fill, not zeroed). False, the atlas left as it was, when the storage
    // cannot be had.
    bool deferQuads(unsigned int count, unsigned int translucent, QuadWriter* writer);
    // Writes every deferred quad now; the writer is not called again.
    void writeDeferredQuads();
    // For an atlas whose writer goes away: quads not written yet read as
    // zeros from now on.
    void forgetQuadWriter();
    // Whether some quads are still the writer's to write.
    bool hasDeferredQuads() const { return m_uUnwrittenBlocks > 0; }

    bool isDirty() const { return m_bDirty; }
    // Dirty from outside means any quad may have changed.
    void setDirty(bool dirty);

    // Total becomes at least index + 1.
    void updateQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    void insertQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    void removeQuadAtIndex(unsigned int index);
    void removeQuadsAtIndex(unsigned int index, unsigned int amount);
    // Keeps the storage; not marked dirty.
    void removeAllQuads();
    // On failure logs, empties the atlas to capacity 0 and returns false.
    bool resizeCapacity(unsigned int newCapacity);
    // Unchecked: the caller keeps the total within the capacity.
    void increaseTotalQuadsWith(unsigned int amount);
    // Moves a block of amount quads from oldIndex so that it starts at newIndex.
    void moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex);
    // Copies the quads from index to the end so that they start at newIndex;
    // total and dirty stay as they were.
    void moveQuadsFromIndex(unsigned int index, unsigned int newIndex);
    void fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount);

    void drawQuads();
    void drawNumberOfQuads(unsigned int n, unsigned int start = 0);
    // All quads in use, the last first: for the depth-tested opaque path,
    // where the first fragment drawn at a pixel is the one that stays.
    void drawQuadsFrontToBack();
    // Runs of quads, count pairs of (start, number) in increasing order, with
    // one upload: in order, or each run backwards and the last run first.
    void drawRuns(const unsigned int* runs, size_t count, bool frontToBack);

private:
    static constexpr long kCountUnknown = -1;

    void drawRange(unsigned int n, unsigned int start, bool reversed);
    // Sends what changed to the vertex buffer, which then holds at least
    // needed quads.
    void upload(size_t needed);
    // The index list for at least the first needed quads; false without one.
    bool ensureIndices(size_t needed);
    // Deferred quads: the blocks of [from, to) written and sent to GL.
    void prepareBlocks(size_t from, size_t to);
    // Draws quads of sent blocks from their pools; *bound is the vertex
    // buffer the attributes read.
    void drawFromPools(unsigned int start, unsigned int n, bool reversed, GLuint* bound);
    void deletePools();
    void writeBlocks(size_t first, size_t last);
    // Writes whatever is deferred and draws as any atlas from then on.
    void endDeferred();
    void bindForDrawing();
    void unbindAfterDrawing();
    void issueDraw(unsigned int n, unsigned int start, bool reversed);
    unsigned int countTranslucent(unsigned int from, unsigned int to) const;
    void setupIndices();
    void setupVBOandVAO();
    void mapBuffers();
    void describeAttributes();
    // Quads [from, to) no longer match the vertex buffer.
    void markChanged(unsigned int from, unsigned int to);
    void markAllChanged() { markChanged(0, UINT32_MAX); }

    GLuint* m_pIndices;
    // Quads the index list covers: forward, then backwards from the last.
    size_t m_uIndexedQuads = 0;
    GLuint m_uVAOname;
    GLuint m_pBuffersVBO[2];
    bool m_bDirty;
    unsigned int m_uTotalQuads;
    unsigned int m_uCapacity;
    CCTexture2D* m_pTexture;
    ccV3F_C4B_T2F_Quad* m_pQuads;
    size_t m_uUploadedQuads;
    // The quads written since the last upload, [from, to): a draw sends only
    // these when the buffer already holds the rest.
    unsigned int m_uChangedFrom;
    unsigned int m_uChangedTo;
    // Quads in use with a vertex alpha below 255, or kCountUnknown.
    long m_iTranslucentQuads;

    // Deferred quads: [0, m_uDeferredQuads) are the writer's (none when it
    // went: zeros), in blocks each written once and sent once per change.
    bool m_bDeferred = false;
    QuadWriter* m_pWriter = nullptr;
    unsigned int m_uDeferredQuads = 0;
    std::vector<uint8_t> m_vBlocks;
    size_t m_uUnwrittenBlocks = 0;
    // The vertex buffers of the deferred quads, a pool of blocks each, and
    // each block's place in them (place + 1; 0 until a draw first needs it).
    std::vector<GLuint> m_vPools;
    std::vector<uint32_t> m_vPlaces;
    size_t m_uPlacesUsed = 0;
    // Quads of a run whose places follow on in one pool.
    struct Piece {
        GLuint pool;
        size_t first, count;
    };
    std::vector<Piece> m_vPieces;
};

} // namespace engine
