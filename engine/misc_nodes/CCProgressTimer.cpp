// The progress timer: its setters, the radial and bar geometry over the
// sprite's quad, and its draw of one fan, one strip or (a reversed bar) two.
#include "misc_nodes/CCProgressTimer.h"

#include <cfloat>
#include <cstdlib>

#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

namespace engine {

namespace {

// updateRadial walks five edge pieces, 0 to 4, made from these four corners, because the top edge
// is cut in two.
constexpr int kProgressTextureCoordsCount = 4;
// The four corners of the unit square as bit pairs, clockwise from the top
// right: x = bit 2i + 1, y = bit 2i.
constexpr char kProgressTextureCoords = 0x4b;

} // namespace

CCProgressTimer::CCProgressTimer()
    : m_eType(kCCProgressTimerTypeRadial), m_fPercentage(0), m_pSprite(nullptr), m_nVertexDataCount(0),
      m_pVertexData(nullptr), m_tMidpoint(0, 0), m_tBarChangeRate(0, 0), m_bReverseDirection(false) {}

// The list comes from calloc, so it goes back through free, not delete.
CCProgressTimer::~CCProgressTimer() {
    std::free(m_pVertexData);
    CC_SAFE_RELEASE(m_pSprite);
}

CCProgressTimer* CCProgressTimer::create(CCSprite* sprite) {
    return createInitialised<CCProgressTimer>([&](CCProgressTimer* timer) { return timer->initWithSprite(sprite); });
}

// Also works on a timer already in use: going back to 0 may build a list from the old sprite, and
// dropVertexData then frees it before the new sprite is set.
bool CCProgressTimer::initWithSprite(CCSprite* sprite) {
    setPercentage(0);
    dropVertexData();
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_eType = kCCProgressTimerTypeRadial;
    m_bReverseDirection = false;
    setMidpoint(CCPoint(0.5f, 0.5f));
    setBarChangeRate(CCPoint(1, 1));
    setSprite(sprite);
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCProgressTimer::hasSprite(const char* operation) const {
    if (!m_pSprite) {
        CCLog("CCProgressTimer: %s needs a sprite; the timer has none", operation);
        return false;
    }
    return true;
}

// A null list and a count of 0 go together: draw and updateColor stop at the null, updateBar
// allocates on it, and updateRadial compares the count. Pointers handed out by getVertexData end
// here.
void CCProgressTimer::dropVertexData() {
    std::free(m_pVertexData);
    m_pVertexData = nullptr;
    m_nVertexDataCount = 0;
}

// The old list goes first, so a change of size does not leak it. Records start zeroed; the caller
// fills in positions, texture coordinates and colours.
bool CCProgressTimer::allocateVertexData(int count) {
    dropVertexData();
    m_pVertexData = static_cast<ccV2F_C4B_T2F*>(std::calloc(static_cast<size_t>(count), sizeof(ccV2F_C4B_T2F)));
    CCAssertFatal(m_pVertexData, "CCProgressTimer. Not enough memory");
    m_nVertexDataCount = count;
    return true;
}

void CCProgressTimer::setPercentage(float percentage) {
    // The raw argument is compared with the clamped value held: at 100, a call with 150 gets
    // through, is clamped to 100 and builds the geometry again, while a call with 100 returns
    // here.
    if (m_fPercentage != percentage) {
        m_fPercentage = clampf(percentage, 0, 100);
        updateProgress();
    }
}

void CCProgressTimer::setSprite(CCSprite* sprite) {
    if (m_pSprite == sprite) {
        return;
    }
    // Retained before the release, in case the old sprite holds the last other reference to the
    // new one.
    CC_SAFE_RETAIN(sprite);
    CC_SAFE_RELEASE(m_pSprite);
    m_pSprite = sprite;
    // A null sprite leaves the content size as it was.
    if (m_pSprite) {
        setContentSize(m_pSprite->getContentSize());
    }
    dropVertexData();
}

void CCProgressTimer::setType(CCProgressTimerType type) {
    if (type != m_eType) {
        // The fan and the strips order their vertices differently, so a list made for one type
        // cannot be updated as the other.
        dropVertexData();
        m_eType = type;
    }
}

void CCProgressTimer::setReverseDirection(bool reverse) {
    if (m_bReverseDirection != reverse) {
        m_bReverseDirection = reverse;
        // A reversed bar needs eight vertices where a plain one needs four, and a reversed sweep
        // takes the corners in the opposite order.
        dropVertexData();
    }
}

void CCProgressTimer::setReverseProgress(bool reverse) { setReverseDirection(reverse); }

void CCProgressTimer::setColor(const ccColor3B& color) {
    if (!hasSprite("setColor")) {
        return;
    }
    // The sprite takes the colour first, because updateColor copies it from the sprite's quad.
    m_pSprite->setColor(color);
    updateColor();
}

const ccColor3B& CCProgressTimer::getColor() {
    // Static because the function returns a reference, which must outlive the call.
    static const ccColor3B white = ccWHITE;
    return m_pSprite ? m_pSprite->getColor() : white;
}

void CCProgressTimer::setOpacity(unsigned char opacity) {
    if (!hasSprite("setOpacity")) {
        return;
    }
    m_pSprite->setOpacity(opacity);
    updateColor();
}

unsigned char CCProgressTimer::getOpacity() { return m_pSprite ? m_pSprite->getOpacity() : 255; }

void CCProgressTimer::setMidpoint(CCPoint point) { m_tMidpoint = ccpClamp(point, CCPoint(0, 0), CCPoint(1, 1)); }

// Maps a point of the unit square, (0, 0) bottom left and (1, 1) top right, to the sprite's place
// in its texture by blending the quad's corners. With u running from 0.2 at the left to 0.6 at the
// right, an alpha.x of 0.5 gives 0.4.
ccTex2F CCProgressTimer::textureCoordFromAlphaPoint(CCPoint alpha) {
    if (!m_pSprite) {
        return tex2(0, 0);
    }
    const ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    const CCPoint min(quad.bl.texCoords.u, quad.bl.texCoords.v);
    const CCPoint max(quad.tr.texCoords.u, quad.tr.texCoords.v);
    // Rotated in the sheet: the texture's axes are swapped.
    if (m_pSprite->isTextureRectRotated()) {
        std::swap(alpha.x, alpha.y);
    }
    return tex2(min.x * (1.f - alpha.x) + max.x * alpha.x, min.y * (1.f - alpha.y) + max.y * alpha.y);
}

// The same blend for positions. A rotated texture rectangle needs no swap here, since the rotation
// concerns only where the pixels lie in the sheet.
ccVertex2F CCProgressTimer::vertexFromAlphaPoint(CCPoint alpha) {
    if (!m_pSprite) {
        return vertex2(0, 0);
    }
    const ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    const CCPoint min(quad.bl.vertices.x, quad.bl.vertices.y);
    const CCPoint max(quad.tr.vertices.x, quad.tr.vertices.y);
    return vertex2(min.x * (1.f - alpha.x) + max.x * alpha.x, min.y * (1.f - alpha.y) + max.y * alpha.y);
}

void CCProgressTimer::updateColor() {
    if (!m_pSprite || !m_pVertexData) {
        return;
    }
    // The quad's colour carries the opacity as its fourth component, so one copy serves both
    // setColor and setOpacity.
    const ccColor4B colour = m_pSprite->getQuad().tl.colors;
    for (int i = 0; i < m_nVertexDataCount; ++i) {
        m_pVertexData[i].colors = colour;
    }
}

void CCProgressTimer::updateProgress() {
    switch (m_eType) {
    case kCCProgressTimerTypeRadial: updateRadial(); break;
    case kCCProgressTimerTypeBar: updateBar(); break;
    default: break;
    }
}

// Forward, indices 0 to 3 give (1, 1), (1, 0), (0, 0), (0, 1), clockwise from the top right.
// Reversed, the same bits are read from the top end and give (0, 1), (0, 0), (1, 0), (1, 1),
// counterclockwise from the top left.
CCPoint CCProgressTimer::boundaryTexCoord(char index) {
    if (index < kProgressTextureCoordsCount) {
        if (m_bReverseDirection) {
            return CCPoint(static_cast<float>((kProgressTextureCoords >> (7 - (index << 1))) & 1),
                           static_cast<float>((kProgressTextureCoords >> (7 - ((index << 1) + 1))) & 1));
        }
        return CCPoint(static_cast<float>((kProgressTextureCoords >> ((index << 1) + 1)) & 1),
                       static_cast<float>((kProgressTextureCoords >> (index << 1)) & 1));
    }
    return CCPoint(0, 0);
}

// Builds a fan of midpoint, top point, the corners already passed and the point where the sweep's
// ray leaves the square. At 25 percent with a centred midpoint the ray points at (1, 0.5) and
// meets edge 1, so the fan has four vertices: (0.5, 0.5), (0.5, 1), (1, 1), (1, 0.5).
void CCProgressTimer::updateRadial() {
    if (!m_pSprite) {
        return;
    }
    const float alpha = m_fPercentage / 100.f;
    // ccpRotateByAngle turns counterclockwise, so a clockwise sweep uses the rest of the circle:
    // 25 percent becomes three quarters of a turn.
    const float angle = 6.2831855f * (m_bReverseDirection ? alpha : 1.0f - alpha);
    const CCPoint topMid(m_tMidpoint.x, 1.f);
    const CCPoint percentagePt = ccpRotateByAngle(topMid, m_tMidpoint, angle);

    int index = 0;
    CCPoint hit;
    // At both ends the ray points straight up, where the first and last pieces meet, and rounding
    // could pick either. Fixed indices give 3 vertices with no area at 0, and 7 covering the whole
    // square at 100.
    if (alpha == 0.f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.f) {
        hit = topMid;
        index = 4;
    } else {
        float minT = FLT_MAX;
        for (int i = 0; i <= kProgressTextureCoordsCount; ++i) {
            // Edge i runs from corner i back to the corner before it; adding 3 instead of
            // subtracting 1 keeps the remainder from going negative.
            const int pIndex = (i + (kProgressTextureCoordsCount - 1)) % kProgressTextureCoordsCount;
            CCPoint edgeA = boundaryTexCoord(static_cast<char>(i % kProgressTextureCoordsCount));
            CCPoint edgeB = boundaryTexCoord(static_cast<char>(pIndex));
            // The top edge is split at the midpoint's x: its two halves are
            // the first and the last edge of the sweep.
            if (i == 0) {
                edgeB = ccpLerp(edgeA, edgeB, 1 - m_tMidpoint.x);
            } else if (i == 4) {
                edgeA = ccpLerp(edgeA, edgeB, 1 - m_tMidpoint.x);
            }
            float s = 0;
            float t = 0;
            // s is the position along the edge and t the position along the ray, in units of the
            // distance from the midpoint to percentagePt.
            if (ccpLineIntersect(edgeA, edgeB, m_tMidpoint, percentagePt, &s, &t)) {
                // Pieces 0 and 4 lie on the same line and give the same t, so only s tells which
                // half was hit.
                if ((i == 0 || i == 4) && !(0.f <= s && s <= 1.f)) {
                    continue;
                }
                // A negative t lies behind the midpoint. The smallest of the others is where the
                // ray first leaves the square, so the side edges need no test of s.
                if (t >= 0.f && t < minT) {
                    minT = t;
                    index = i;
                }
            }
        }
        hit = ccpAdd(m_tMidpoint, ccpMult(ccpSub(percentagePt, m_tMidpoint), minT));
    }

    bool rewriteAll = false;
    // The same count means the same corners were passed, so only the last vertex has to move.
    if (m_nVertexDataCount != index + 3) {
        dropVertexData();
        rewriteAll = true;
    }
    if (!m_pVertexData) {
        allocateVertexData(index + 3);
        rewriteAll = true;
    }
    updateColor();
    if (rewriteAll) {
        m_pVertexData[0].texCoords = textureCoordFromAlphaPoint(m_tMidpoint);
        m_pVertexData[0].vertices = vertexFromAlphaPoint(m_tMidpoint);
        m_pVertexData[1].texCoords = textureCoordFromAlphaPoint(topMid);
        m_pVertexData[1].vertices = vertexFromAlphaPoint(topMid);
        for (int i = 0; i < index; ++i) {
            const CCPoint corner = boundaryTexCoord(static_cast<char>(i));
            m_pVertexData[i + 2].texCoords = textureCoordFromAlphaPoint(corner);
            m_pVertexData[i + 2].vertices = vertexFromAlphaPoint(corner);
        }
    }
    m_pVertexData[m_nVertexDataCount - 1].texCoords = textureCoordFromAlphaPoint(hit);
    m_pVertexData[m_nVertexDataCount - 1].vertices = vertexFromAlphaPoint(hit);
}

void CCProgressTimer::updateBar() {
    if (!m_pSprite) {
        return;
    }
    const float alpha = m_fPercentage / 100.0f;
    // Half the shown extent on each axis. A rate of 0 gives 0.5, the full side at every
    // percentage; a rate of 1 gives alpha / 2.
    const CCPoint alphaOffset = ccpMult(CCPoint(1.0f * (1.0f - m_tBarChangeRate.x) + alpha * m_tBarChangeRate.x,
                                                1.0f * (1.0f - m_tBarChangeRate.y) + alpha * m_tBarChangeRate.y),
                                        0.5f);
    CCPoint min = ccpSub(m_tMidpoint, alphaOffset);
    CCPoint max = ccpAdd(m_tMidpoint, alphaOffset);
    // A box that sticks out is pushed back in with its size kept. With midpoint x 0, rate 1 and 50
    // percent, x runs from -0.25 to 0.25 and becomes 0 to 0.5, so the bar grows from the left
    // edge; midpoint x 1 grows from the right.
    if (min.x < 0.f) {
        max.x += -min.x;
        min.x = 0.f;
    }
    if (max.x > 1.f) {
        min.x -= max.x - 1.f;
        max.x = 1.f;
    }
    if (min.y < 0.f) {
        max.y += -min.y;
        min.y = 0.f;
    }
    if (max.y > 1.f) {
        min.y -= max.y - 1.f;
        max.y = 1.f;
    }

    // Writes through the list, so it must be called after the allocation.
    auto set = [this](int i, CCPoint a) {
        m_pVertexData[i].texCoords = textureCoordFromAlphaPoint(a);
        m_pVertexData[i].vertices = vertexFromAlphaPoint(a);
    };
    if (!m_bReverseDirection) {
        if (!m_pVertexData) {
            allocateVertexData(4);
        }
        set(0, CCPoint(min.x, max.y));
        set(1, CCPoint(min.x, min.y));
        set(2, CCPoint(max.x, max.y));
        set(3, CCPoint(max.x, min.y));
    } else {
        // Two strips show what lies left and right of the box: with rate (1, 0), a centred
        // midpoint and 50 percent, x from 0 to 0.25 and from 0.75 to 1. The outer vertices stay on
        // the sprite's edges, so they are written only once for each list.
        if (!m_pVertexData) {
            allocateVertexData(8);
            set(0, CCPoint(0, 1));
            set(1, CCPoint(0, 0));
            set(6, CCPoint(1, 1));
            set(7, CCPoint(1, 0));
        }
        set(2, CCPoint(min.x, max.y));
        set(3, CCPoint(min.x, min.y));
        set(4, CCPoint(max.x, max.y));
        set(5, CCPoint(max.x, min.y));
    }
    updateColor();
}

void CCProgressTimer::draw() {
    // The list is also null after a setter dropped it, until a percentage change builds it again.
    if (!m_pVertexData || !m_pSprite) {
        return;
    }
    // A script may take the program away; then nothing is drawn, as a sprite does.
    if (!getShaderProgram()) {
        return;
    }
    ccGLEnable(m_eGLServerState);
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();

    const ccBlendFunc blend = m_pSprite->getBlendFunc();
    ccGLBlendFunc(blend.src, blend.dst);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ccGLBindTexture2D(m_pSprite->getTexture() ? m_pSprite->getTexture()->getName() : 0);

    constexpr GLsizei stride = sizeof(ccV2F_C4B_T2F);
    // These are addresses in client memory, so no array buffer may be bound here; GL would take
    // them as offsets into it.
    auto base = reinterpret_cast<const char*>(m_pVertexData);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV2F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV2F_C4B_T2F, texCoords));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV2F_C4B_T2F, colors));

    if (m_eType == kCCProgressTimerTypeRadial) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, m_nVertexDataCount);
        g_uNumberOfDraws++;
    } else if (m_eType == kCCProgressTimerTypeBar) {
        if (!m_bReverseDirection) {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount);
            g_uNumberOfDraws++;
        } else {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount / 2);
            // The second strip starts at vertex 4. A single strip of eight would also fill the gap
            // between the two parts.
            glDrawArrays(GL_TRIANGLE_STRIP, 4, m_nVertexDataCount / 2);
            g_uNumberOfDraws += 2;
        }
    }
}

} // namespace engine
