// Quad storage, its rearranging operations and the one-call draw.
#include "textures/CCTextureAtlas.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/CCCommon.h"
#include "shaders/ccGLStateCache.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"

namespace engine {

unsigned int g_uNumberOfDraws = 0;

namespace {

constexpr size_t kQuadBytes = sizeof(ccV3F_C4B_T2F_Quad);
constexpr size_t kIndexBytesPerQuad = 6 * sizeof(GLuint);
// The index list holds every quad twice: in order, then in reverse order for
// drawing front to back.
constexpr size_t kIndicesPerQuad = 12;
// The index list grows by doubling, from this many quads.
constexpr size_t kMinIndexedQuads = 4096;

// Deferred quads are written and sent in blocks of this many: about a row of
// a view's tiles, so a view over a large map touches little beyond itself.
constexpr size_t kBlockQuads = 64;
constexpr uint8_t kBlockWritten = 1;
constexpr uint8_t kBlockSent = 2;
// And they reach GL in vertex buffers of this many blocks, a block taking the
// next free place when a draw first needs it: GL clears a new store, so one
// of the whole capacity, or of the quads between the rows of a view, would
// cost far more than what is drawn.
constexpr size_t kPoolBlocks = 64;
constexpr size_t kPoolQuads = kPoolBlocks * kBlockQuads;

size_t blocksFor(size_t quads) { return (quads + kBlockQuads - 1) / kBlockQuads; }

bool translucent(const ccV3F_C4B_T2F_Quad& q) {
    return (q.bl.colors.a & q.br.colors.a & q.tl.colors.a & q.tr.colors.a) != 0xFF;
}

} // namespace

CCTextureAtlas::CCTextureAtlas()
    : m_pIndices(nullptr), m_uVAOname(0), m_pBuffersVBO{0, 0}, m_bDirty(false), m_uTotalQuads(0), m_uCapacity(0),
      m_pTexture(nullptr), m_pQuads(nullptr), m_uUploadedQuads(0), m_uChangedFrom(0), m_uChangedTo(0),
      m_iTranslucentQuads(0) {}

CCTextureAtlas::~CCTextureAtlas() {
    deletePools();
    std::free(m_pQuads);
    std::free(m_pIndices);
    if (m_pBuffersVBO[0] || m_pBuffersVBO[1]) {
        glDeleteBuffers(2, m_pBuffersVBO);
    }
    if (m_uVAOname && ccglDeleteVertexArrays) {
        ccglDeleteVertexArrays(1, &m_uVAOname);
        ccGLBindVAO(0);
    }
    CC_SAFE_RELEASE(m_pTexture);
}

CCTextureAtlas* CCTextureAtlas::createWithTexture(CCTexture2D* texture, unsigned int capacity) {
    return createInitialised<CCTextureAtlas>(
        [&](CCTextureAtlas* atlas) { return atlas->initWithTexture(texture, capacity); });
}

bool CCTextureAtlas::initWithTexture(CCTexture2D* texture, unsigned int capacity) {
    CCAssert(m_pQuads == nullptr && m_pIndices == nullptr, "");
    m_uCapacity = capacity;
    m_uTotalQuads = 0;
    m_pTexture = texture;
    CC_SAFE_RETAIN(m_pTexture);

    m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(std::calloc(capacity, kQuadBytes));
    m_iTranslucentQuads = 0;
    if (capacity > 0 && m_pQuads == nullptr) {
        CC_SAFE_RELEASE_NULL(m_pTexture);
        m_uCapacity = 0;
        return false;
    }
    setupVBOandVAO();
    m_bDirty = true;
    markAllChanged();
    return true;
}

void CCTextureAtlas::setTexture(CCTexture2D* texture) {
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
}

ccV3F_C4B_T2F_Quad* CCTextureAtlas::getQuads() {
    endDeferred();
    m_bDirty = true;
    markAllChanged();
    m_iTranslucentQuads = kCountUnknown;
    return m_pQuads;
}

void CCTextureAtlas::setQuads(ccV3F_C4B_T2F_Quad* quads) {
    endDeferred();
    m_pQuads = quads;
    markAllChanged();
    m_iTranslucentQuads = kCountUnknown;
}

bool CCTextureAtlas::quadsOpaque() {
    // Counted again only after writes the atlas did not see.
    if (m_iTranslucentQuads == kCountUnknown) {
        endDeferred();
        m_iTranslucentQuads = static_cast<long>(countTranslucent(0, m_uTotalQuads));
    }
    return m_iTranslucentQuads == 0;
}

unsigned int CCTextureAtlas::countTranslucent(unsigned int from, unsigned int to) const {
    unsigned int n = 0;
    for (unsigned int i = from; i < to; ++i) {
        n += translucent(m_pQuads[i]) ? 1 : 0;
    }
    return n;
}

void CCTextureAtlas::setDirty(bool dirty) {
    m_bDirty = dirty;
    if (dirty) {
        markAllChanged();
        m_iTranslucentQuads = kCountUnknown;
        for (uint8_t& block : m_vBlocks) {
            block &= static_cast<uint8_t>(~kBlockSent);
        }
    }
}

// --- Deferred quads --------------------------------------------------------------------

bool CCTextureAtlas::deferQuads(unsigned int count, unsigned int translucent, QuadWriter* writer) {
    CCAssert(m_uTotalQuads == 0 && !m_bDeferred, "deferQuads: the atlas is not empty");
    if (count == 0) {
        return true;
    }
    if (count > m_uCapacity) {
        // Not zeroed: every quad of it is the writer's, written before it is read.
        auto* quads = static_cast<ccV3F_C4B_T2F_Quad*>(std::malloc(static_cast<size_t>(count) * kQuadBytes));
        if (quads == nullptr) {
            return false;
        }
        std::free(m_pQuads);
        m_pQuads = quads;
        m_uCapacity = count;
        mapBuffers();
    }
    m_uTotalQuads = count;
    m_iTranslucentQuads = translucent;
    m_bDeferred = true;
    m_pWriter = writer;
    m_uDeferredQuads = count;
    // Blocks past the writer's quads hold what the storage holds.
    m_vBlocks.assign(blocksFor(m_uCapacity), 0);
    std::fill(m_vBlocks.begin() + static_cast<std::ptrdiff_t>(blocksFor(count)), m_vBlocks.end(), kBlockWritten);
    m_uUnwrittenBlocks = blocksFor(count);
    deletePools();
    m_vPlaces.assign(m_vBlocks.size(), 0);
    m_bDirty = true;
    m_uChangedFrom = m_uChangedTo = 0;
    return true;
}

void CCTextureAtlas::writeDeferredQuads() { endDeferred(); }

void CCTextureAtlas::forgetQuadWriter() {
    if (m_bDeferred) {
        m_pWriter = nullptr;
        m_iTranslucentQuads = kCountUnknown;
    }
}

void CCTextureAtlas::endDeferred() {
    if (!m_bDeferred) {
        return;
    }
    writeBlocks(0, m_vBlocks.size());
    m_bDeferred = false;
    m_pWriter = nullptr;
    m_vBlocks = {};
    deletePools();
    // The next draw sends every quad, as after any change of storage.
    m_uUploadedQuads = 0;
    m_bDirty = true;
    markAllChanged();
}

void CCTextureAtlas::writeBlocks(size_t first, size_t last) {
    for (size_t b = first; b < last;) {
        if (m_vBlocks[b] & kBlockWritten) {
            ++b;
            continue;
        }
        size_t end = b;
        while (end < last && !(m_vBlocks[end] & kBlockWritten)) {
            m_vBlocks[end++] |= kBlockWritten;
        }
        m_uUnwrittenBlocks -= end - b;
        // Only the block holding the last deferred quad reaches past them.
        const auto from = static_cast<unsigned int>(b * kBlockQuads);
        const auto to = static_cast<unsigned int>(std::min<size_t>(end * kBlockQuads, m_uDeferredQuads));
        if (m_pWriter) {
            m_pWriter->writeQuads(m_pQuads, from, to);
        } else {
            std::memset(m_pQuads + from, 0, (to - from) * kQuadBytes);
        }
        b = end;
    }
}

void CCTextureAtlas::prepareBlocks(size_t from, size_t to) {
    const size_t first = from / kBlockQuads;
    const size_t last = std::min(blocksFor(to), m_vBlocks.size());
    writeBlocks(first, last);
    GLuint bound = 0;
    for (size_t b = first; b < last; ++b) {
        if (m_vBlocks[b] & kBlockSent) {
            continue;
        }
        if (m_vPlaces[b] == 0) {
            const size_t place = m_uPlacesUsed++;
            if (place / kPoolBlocks == m_vPools.size()) {
                GLuint pool = 0;
                glGenBuffers(1, &pool);
                glBindBuffer(GL_ARRAY_BUFFER, pool);
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kPoolQuads * kQuadBytes), nullptr,
                             GL_DYNAMIC_DRAW);
                m_vPools.push_back(pool);
                bound = pool;
            }
            m_vPlaces[b] = static_cast<uint32_t>(place + 1);
        }
        const size_t place = m_vPlaces[b] - 1;
        const GLuint pool = m_vPools[place / kPoolBlocks];
        if (pool != bound) {
            glBindBuffer(GL_ARRAY_BUFFER, pool);
            bound = pool;
        }
        const size_t begin = b * kBlockQuads;
        const size_t quads = std::min<size_t>(kBlockQuads, m_uCapacity - begin);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>((place % kPoolBlocks) * kBlockQuads * kQuadBytes),
                        static_cast<GLsizeiptr>(quads * kQuadBytes), m_pQuads + begin);
        m_vBlocks[b] |= kBlockSent;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CCTextureAtlas::drawFromPools(unsigned int start, unsigned int n, bool reversed, GLuint* bound) {
    // The run's blocks where their places follow on in one buffer make one
    // draw each; backwards, the last first.
    std::vector<Piece>& pieces = m_vPieces;
    pieces.clear();
    const size_t end = static_cast<size_t>(start) + n;
    for (size_t at = start; at < end;) {
        const size_t b = at / kBlockQuads;
        const size_t stop = std::min(end, (b + 1) * kBlockQuads);
        const size_t place = m_vPlaces[b] - 1;
        const GLuint pool = m_vPools[place / kPoolBlocks];
        const size_t first = (place % kPoolBlocks) * kBlockQuads + (at - b * kBlockQuads);
        if (!pieces.empty() && pieces.back().pool == pool && pieces.back().first + pieces.back().count == first) {
            pieces.back().count += stop - at;
        } else {
            pieces.push_back({pool, first, stop - at});
        }
        at = stop;
    }
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece& piece = pieces[reversed ? pieces.size() - 1 - k : k];
        if (piece.pool != *bound) {
            glBindBuffer(GL_ARRAY_BUFFER, piece.pool);
            describeAttributes();
            *bound = piece.pool;
        }
        issueDraw(static_cast<unsigned int>(piece.count), static_cast<unsigned int>(piece.first), reversed);
    }
}

void CCTextureAtlas::deletePools() {
    if (!m_vPools.empty()) {
        glDeleteBuffers(static_cast<GLsizei>(m_vPools.size()), m_vPools.data());
    }
    m_vPools = {};
    m_vPlaces = {};
    m_uPlacesUsed = 0;
}

void CCTextureAtlas::markChanged(unsigned int from, unsigned int to) {
    if (m_uChangedFrom == m_uChangedTo) {
        m_uChangedFrom = from;
        m_uChangedTo = to;
    } else {
        m_uChangedFrom = std::min(m_uChangedFrom, from);
        m_uChangedTo = std::max(m_uChangedTo, to);
    }
}

void CCTextureAtlas::setupIndices() {
    const size_t count = m_uIndexedQuads;
    auto write = [](GLuint* index, GLuint base) {
        index[0] = base;
        index[1] = base + 1;
        index[2] = base + 2;
        index[3] = base + 3;
        index[4] = base + 2;
        index[5] = base + 1;
    };
    GLuint* reversed = m_pIndices + count * 6;
    for (size_t i = 0; i < count; ++i) {
        write(m_pIndices + i * 6, static_cast<GLuint>(i * 4));
        write(reversed + i * 6, static_cast<GLuint>((count - 1 - i) * 4));
    }
}

void CCTextureAtlas::describeAttributes() {
    glEnableVertexAttribArray(kCCVertexAttrib_Position);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, sizeof(ccV3F_C4B_T2F),
                          reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(kCCVertexAttrib_Color);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ccV3F_C4B_T2F),
                          reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, colors)));
    glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, sizeof(ccV3F_C4B_T2F),
                          reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, texCoords)));
}

void CCTextureAtlas::setupVBOandVAO() {
    if (ccglGenVertexArrays) {
        ccglGenVertexArrays(1, &m_uVAOname);
        ccGLBindVAO(m_uVAOname);
    }
    glGenBuffers(2, m_pBuffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    // Both stores are filled by the first draw (upload), which has the
    // quads by then: an atlas grown and written at once sends each once.
    m_uUploadedQuads = 0;
    if (m_uVAOname) {
        describeAttributes();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    if (m_uVAOname) {
        ccGLBindVAO(0);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    CHECK_GL_ERROR_DEBUG();
}

void CCTextureAtlas::mapBuffers() {
    // The quads and the index list of the new capacity reach their buffers
    // with the next draw: sent here they would go before the caller has
    // even written the quads, and once more with that draw.
    std::free(m_pIndices);
    m_pIndices = nullptr;
    m_uIndexedQuads = 0;
    m_uUploadedQuads = 0;
}

void CCTextureAtlas::updateQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index) {
    CCAssert(index < m_uCapacity, "updateQuadWithTexture: Invalid index");
    if (quad == nullptr) {
        return;
    }
    if (m_bDeferred) {
        // The block's other quads first, so the one written here stays.
        const size_t block = index / kBlockQuads;
        writeBlocks(block, block + 1);
        m_vBlocks[block] &= static_cast<uint8_t>(~kBlockSent);
    }
    if (m_iTranslucentQuads != kCountUnknown) {
        if (index < m_uTotalQuads) {
            m_iTranslucentQuads += (translucent(*quad) ? 1 : 0) - (translucent(m_pQuads[index]) ? 1 : 0);
        } else if (index == m_uTotalQuads) {
            m_iTranslucentQuads += translucent(*quad) ? 1 : 0;
        } else {
            m_iTranslucentQuads = kCountUnknown; // the quads in between come into use
        }
    }
    if (m_uTotalQuads < index + 1) {
        m_uTotalQuads = index + 1;
    }
    m_pQuads[index] = *quad;
    m_bDirty = true;
    markChanged(index, index + 1);
}

void CCTextureAtlas::insertQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index) {
    CCAssert(index < m_uCapacity, "insertQuadWithTexture: Invalid index");
    CCAssert(m_uTotalQuads < m_uCapacity, "invalid totalQuads");
    if (quad == nullptr) {
        return;
    }
    endDeferred();
    if (m_iTranslucentQuads != kCountUnknown) {
        // An index past the end brings the quads in between into use.
        m_iTranslucentQuads =
            index <= m_uTotalQuads ? m_iTranslucentQuads + (translucent(*quad) ? 1 : 0) : kCountUnknown;
    }
    m_uTotalQuads++;
    if (index < m_uTotalQuads - 1) {
        std::memmove(&m_pQuads[index + 1], &m_pQuads[index], (m_uTotalQuads - 1 - index) * kQuadBytes);
    }
    m_pQuads[index] = *quad;
    m_bDirty = true;
    markChanged(index, m_uTotalQuads);
}

void CCTextureAtlas::removeQuadAtIndex(unsigned int index) {
    CCAssert(index < m_uTotalQuads, "removeQuadAtIndex: Invalid index");
    endDeferred();
    if (m_iTranslucentQuads != kCountUnknown) {
        m_iTranslucentQuads -= translucent(m_pQuads[index]) ? 1 : 0;
    }
    unsigned int after = m_uTotalQuads - 1 - index;
    if (after) {
        std::memmove(&m_pQuads[index], &m_pQuads[index + 1], after * kQuadBytes);
    }
    markChanged(index, m_uTotalQuads);
    m_uTotalQuads--;
    m_bDirty = true;
}

void CCTextureAtlas::removeQuadsAtIndex(unsigned int index, unsigned int amount) {
    bool ok = static_cast<uint64_t>(index) + amount <= m_uTotalQuads;
    CCAssert(ok, "removeQuadAtIndex: index + amount out of bounds");
    endDeferred();
    if (m_iTranslucentQuads != kCountUnknown) {
        m_iTranslucentQuads -= static_cast<long>(countTranslucent(index, index + amount));
    }
    unsigned int after = m_uTotalQuads - index - amount;
    if (after) {
        std::memmove(&m_pQuads[index], &m_pQuads[index + amount], after * kQuadBytes);
    }
    markChanged(index, m_uTotalQuads);
    m_uTotalQuads -= amount;
    m_bDirty = true;
}

bool CCTextureAtlas::resizeCapacity(unsigned int newCapacity) {
    if (newCapacity == m_uCapacity) {
        return true;
    }
    endDeferred();
    unsigned int oldCapacity = m_uCapacity;
    if (newCapacity < m_uTotalQuads) {
        m_iTranslucentQuads = kCountUnknown;
    }
    m_uTotalQuads = std::min(m_uTotalQuads, newCapacity);
    m_uCapacity = newCapacity;

    // With no quad in use there is nothing to keep: a fresh zeroed store
    // instead of copying the old one and clearing the new part by hand.
    const bool empty = m_uTotalQuads == 0;
    auto* quads =
        static_cast<ccV3F_C4B_T2F_Quad*>(empty ? std::calloc(std::max<size_t>(newCapacity, 1), kQuadBytes)
                                               : std::realloc(m_pQuads, std::max<size_t>(newCapacity, 1) * kQuadBytes));
    if (quads) {
        if (empty) {
            std::free(m_pQuads);
        }
        m_pQuads = quads;
    }
    mapBuffers();
    if (quads == nullptr) {
        CCLog("engine: CCTextureAtlas: not enough memory");
        std::free(m_pQuads);
        m_pQuads = nullptr;
        m_uCapacity = 0;
        m_uTotalQuads = 0;
        m_iTranslucentQuads = 0;
        return false;
    }
    if (!empty && newCapacity > oldCapacity) {
        std::memset(&m_pQuads[oldCapacity], 0, (newCapacity - oldCapacity) * kQuadBytes);
    }
    m_bDirty = true;
    markAllChanged();
    return true;
}

void CCTextureAtlas::moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex) {
    bool ok = static_cast<uint64_t>(newIndex) + amount <= m_uTotalQuads &&
              static_cast<uint64_t>(oldIndex) + amount <= m_uTotalQuads;
    CCAssert(ok, "insertQuadFromIndex:atIndex: Invalid index");
    endDeferred();
    if (oldIndex == newIndex || amount == 0) {
        return;
    }
    std::vector<ccV3F_C4B_T2F_Quad> block(m_pQuads + oldIndex, m_pQuads + oldIndex + amount);
    if (newIndex < oldIndex) {
        // The quads in between move towards the back to make room.
        std::memmove(&m_pQuads[newIndex + amount], &m_pQuads[newIndex], (oldIndex - newIndex) * kQuadBytes);
    } else {
        std::memmove(&m_pQuads[oldIndex], &m_pQuads[oldIndex + amount], (newIndex - oldIndex) * kQuadBytes);
    }
    std::memcpy(&m_pQuads[newIndex], block.data(), amount * kQuadBytes);
    m_bDirty = true;
    markChanged(std::min(oldIndex, newIndex), std::max(oldIndex, newIndex) + amount);
}

void CCTextureAtlas::moveQuadsFromIndex(unsigned int index, unsigned int newIndex) {
    bool ok = index <= m_uTotalQuads && static_cast<uint64_t>(newIndex) + (m_uTotalQuads - index) <= m_uCapacity;
    CCAssert(ok, "moveQuadsFromIndex move is out of bounds");
    endDeferred();
    std::memmove(&m_pQuads[newIndex], &m_pQuads[index], (m_uTotalQuads - index) * kQuadBytes);
    m_iTranslucentQuads = kCountUnknown;
    // Not dirty yet (the caller says when), but no longer what the buffer holds.
    markChanged(newIndex, newIndex + (m_uTotalQuads - index));
}

void CCTextureAtlas::fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount) {
    bool ok = static_cast<uint64_t>(index) + amount <= m_uCapacity;
    CCAssert(ok, "fillWithEmptyQuadsFromIndex: Invalid index");
    endDeferred();
    std::memset(&m_pQuads[index], 0, amount * kQuadBytes);
    m_iTranslucentQuads = kCountUnknown;
    markChanged(index, index + amount);
}

void CCTextureAtlas::removeAllQuads() {
    // The storage keeps its quads, which a later total brings back into use.
    endDeferred();
    m_uTotalQuads = 0;
    m_iTranslucentQuads = 0;
}

void CCTextureAtlas::increaseTotalQuadsWith(unsigned int amount) {
    endDeferred();
    m_uTotalQuads += amount;
    m_iTranslucentQuads = kCountUnknown;
}

void CCTextureAtlas::drawQuads() { drawNumberOfQuads(m_uTotalQuads, 0); }

void CCTextureAtlas::drawQuadsFrontToBack() { drawRange(m_uTotalQuads, 0, true); }

void CCTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start) { drawRange(n, start, false); }

void CCTextureAtlas::drawRange(unsigned int n, unsigned int start, bool reversed) {
    if (n == 0) {
        return;
    }
    // Quads past the storage would read beyond the buffers.
    if (static_cast<uint64_t>(start) + n > m_uCapacity) {
        return;
    }
    ccGLBindTexture2D(m_pTexture ? m_pTexture->getName() : 0);
    // In one call, as any atlas: with every quad written first.
    endDeferred();
    const size_t end = static_cast<size_t>(start) + n;
    upload(end);
    if (!ensureIndices(end)) {
        return;
    }
    bindForDrawing();
    issueDraw(n, start, reversed);
    unbindAfterDrawing();
}

void CCTextureAtlas::drawRuns(const unsigned int* runs, size_t count, bool frontToBack) {
    // Runs outside the quads in use are dropped, as drawRange drops them.
    size_t needed = 0;
    for (size_t i = 0; i < count; ++i) {
        uint64_t end = static_cast<uint64_t>(runs[2 * i]) + runs[2 * i + 1];
        if (runs[2 * i + 1] > 0 && end <= m_uCapacity) {
            needed = std::max<size_t>(needed, static_cast<size_t>(end));
        }
    }
    if (needed == 0) {
        return;
    }
    ccGLBindTexture2D(m_pTexture ? m_pTexture->getName() : 0);
    if (m_bDeferred) {
        // Only the blocks the runs draw: a view moving through the atlas
        // sends each block once, when it first comes into the view.
        for (size_t i = 0; i < count; ++i) {
            uint64_t end = static_cast<uint64_t>(runs[2 * i]) + runs[2 * i + 1];
            if (runs[2 * i + 1] > 0 && end <= m_uCapacity) {
                prepareBlocks(runs[2 * i], static_cast<size_t>(end));
            }
        }
        m_bDirty = false;
    } else {
        // One upload of every quad in use: the runs of later frames (a view
        // moving through the atlas) then find the buffer whole, instead of
        // sending a longer prefix each time they reach further.
        upload(std::max<size_t>(needed, m_uTotalQuads));
    }
    // Deferred quads are drawn from their places in the pools, each pool
    // counted from its first quad.
    if (!ensureIndices(m_bDeferred ? kPoolQuads : needed)) {
        return;
    }
    bindForDrawing();
    GLuint bound = m_pBuffersVBO[0];
    for (size_t k = 0; k < count; ++k) {
        size_t i = frontToBack ? count - 1 - k : k;
        unsigned int start = runs[2 * i];
        unsigned int n = runs[2 * i + 1];
        if (n > 0 && static_cast<uint64_t>(start) + n <= m_uCapacity) {
            if (m_bDeferred) {
                drawFromPools(start, n, frontToBack, &bound);
            } else {
                issueDraw(n, start, frontToBack);
            }
        }
    }
    if (bound != m_pBuffersVBO[0]) {
        // Other draws read the atlas's own buffer.
        glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
        describeAttributes();
        if (m_uVAOname) {
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }
    unbindAfterDrawing();
}

bool CCTextureAtlas::ensureIndices(size_t needed) {
    if (m_pIndices && needed <= m_uIndexedQuads) {
        return true;
    }
    // Made and sent by the first draw that reaches past the list (no VAO
    // bound: the element binding is its state), doubling, up to the capacity
    // (or a pool of deferred quads).
    const size_t count =
        std::max(needed, std::min<size_t>(m_uCapacity, std::max(m_uIndexedQuads * 2, kMinIndexedQuads)));
    std::free(m_pIndices);
    m_pIndices = count ? static_cast<GLuint*>(std::malloc(count * kIndicesPerQuad * sizeof(GLuint))) : nullptr;
    if (m_pIndices == nullptr) {
        m_uIndexedQuads = 0;
        if (count) {
            CCLog("engine: CCTextureAtlas: not enough memory");
        }
        return false;
    }
    m_uIndexedQuads = count;
    setupIndices();
    ccGLBindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * 2 * kIndexBytesPerQuad), m_pIndices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

void CCTextureAtlas::upload(size_t needed) {
    // A draw past the quads uploaded last reads them too.
    if (m_bDirty || needed > m_uUploadedQuads) {
        glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
        const size_t from = m_uChangedFrom;
        const size_t to = std::min<size_t>(m_uChangedTo, m_uUploadedQuads);
        if (needed > m_uUploadedQuads || (to > from && (to - from) * 2 > needed)) {
            // A new store orphans the one the GPU may still read from.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(needed * kQuadBytes), m_pQuads, GL_DYNAMIC_DRAW);
            m_uUploadedQuads = needed;
        } else if (to > from) {
            // Most of the buffer is current: send only what changed.
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(from * kQuadBytes),
                            static_cast<GLsizeiptr>((to - from) * kQuadBytes), m_pQuads + from);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Quads past the store reach it with the draw that first needs them.
        m_uChangedFrom = m_uChangedTo = 0;
        m_bDirty = false;
    }
}

void CCTextureAtlas::bindForDrawing() {
    if (m_uVAOname) {
        ccGLBindVAO(m_uVAOname);
    } else {
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
        describeAttributes();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    }
}

void CCTextureAtlas::unbindAfterDrawing() {
    if (!m_uVAOname) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    CHECK_GL_ERROR_DEBUG();
}

void CCTextureAtlas::issueDraw(unsigned int n, unsigned int start, bool reversed) {
    // Quads [start, start + n) backwards are entries [indexed - start - n,
    // indexed - start) of the reversed list.
    const size_t first = reversed ? 2 * m_uIndexedQuads - start - n : start;
    const auto* offset = reinterpret_cast<const GLvoid*>(first * kIndexBytesPerQuad);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_INT, offset);
    g_uNumberOfDraws++;
}

} // namespace engine
