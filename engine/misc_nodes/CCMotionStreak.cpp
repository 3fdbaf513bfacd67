// The motion streak: its one-time storage, the per-frame ageing and adding
// of points, the strip's outline and texture coordinates, and its draw.
#include "misc_nodes/CCMotionStreak.h"

#include "SceneRegistration.h"

#include <cmath>
#include <new>

#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"
#include "support/CCVertex.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "support/Settings.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

namespace engine {

namespace {

// Draws a fading ribbon behind a moving position. initWithFade() sizes the arrays once from the
// fade time; setPosition() records the head, and update() ages the points, packs the survivors to
// the front, adds the head as a new point and works out the outline and texture coordinates, which
// draw() sends as one triangle strip. Index 0 is the oldest point, and m_uNuPoints says how much
// of the arrays is in use. A point owns two vertices, so vertex arrays run at twice the point
// index and colours at eight bytes a point.
const IntSetting kMotionStreakMaxPoints("motion_streak.max_points", kCCMotionStreakMaxPointsDefault, 2, INT32_MAX);

} // namespace

CCMotionStreak::CCMotionStreak()
    : m_bFastMode(false), m_bStartingPositionInitialized(false),
      m_pTexture(nullptr), m_tBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, m_tPositionR(0, 0), m_fStroke(0),
      m_fFadeDelta(0), m_fMinSeg(0), m_uMaxPoints(0), m_uNuPoints(0), m_uPreviousNuPoints(0), m_bOpacityLogged(false) {}

CCMotionStreak::~CCMotionStreak() { CC_SAFE_RELEASE(m_pTexture); }

CCMotionStreak* CCMotionStreak::create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                       const char* path) {
    return createInitialised<CCMotionStreak>(
        [&](CCMotionStreak* streak) { return streak->initWithFade(fade, minSeg, stroke, color, path); });
}

CCMotionStreak* CCMotionStreak::create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                       CCTexture2D* texture) {
    return createInitialised<CCMotionStreak>(
        [&](CCMotionStreak* streak) { return streak->initWithFade(fade, minSeg, stroke, color, texture); });
}

bool CCMotionStreak::initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color, const char* path) {
    CCAssert(path != nullptr, "Invalid filename");
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path);
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool CCMotionStreak::initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color,
                                  CCTexture2D* texture) {
    // The capacity comes from the fade: refused before any cast or allocation.
    const double cap = static_cast<double>(kMotionStreakMaxPoints.value());
    // One point per frame at 60 frames a second, plus two: a fade of 0.5 s gives 32. Doubles keep
    // a huge fade from overflowing before the check.
    const double points = std::floor(static_cast<double>(fade) * 60) + 2;
    // Written as negations so that a NaN fade, for which both comparisons are false, is refused as
    // well.
    if (!(fade > 0) || !(points <= cap)) {
        CCLog("CCMotionStreak: a fade of %g s is not above 0 or needs more than motion_streak.max_points points",
              static_cast<double>(fade));
        return false;
    }

    // The base version is called because the override only records the head and would start the
    // streak. The node itself stays at zero, so the points are in its parent's coordinates.
    CCNode::setPosition(CCPointZero);
    setAnchorPoint(CCPointZero);
    ignoreAnchorPointForPosition(true);
    m_bStartingPositionInitialized = false;
    m_tPositionR = CCPointZero;
    m_bFastMode = true;
    // Kept squared to compare with squared distances: a stroke of 20 with minSeg -1 gives 4,
    // stored as 16.
    m_fMinSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    m_fMinSeg *= m_fMinSeg;
    m_fStroke = stroke;
    // Life lost per second: a 0.5 s fade gives 2, so a point's state falls from 1 to 0 in half a
    // second.
    m_fFadeDelta = 1.0f / fade;

    m_uMaxPoints = static_cast<unsigned int>(points);
    m_uNuPoints = 0;
    m_uPreviousNuPoints = 0;
    try {
        m_pointState.assign(m_uMaxPoints, 0.0f);
        m_pointVertexes.assign(m_uMaxPoints, CCPointZero);
        m_vertices.assign(static_cast<size_t>(m_uMaxPoints) * 2, ccVertex2F{0, 0});
        m_texCoords.assign(static_cast<size_t>(m_uMaxPoints) * 2, ccTex2F{0, 0});
        m_colorPointer.assign(static_cast<size_t>(m_uMaxPoints) * 8, 0);
    } catch (const std::bad_alloc&) {
        // Zero capacity keeps update() from adding points to arrays that may be only partly
        // allocated.
        m_uMaxPoints = 0;
        return false;
    }

    m_tBlendFunc = ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    setTexture(texture);
    if (!texture) {
        CCLog("CCMotionStreak: no texture; the streak draws nothing");
    }
    setColor(color);
    scheduleUpdate();
    return true;
}

void CCMotionStreak::setPosition(const CCPoint& position) {
    m_bStartingPositionInitialized = true;
    m_tPositionR = position;
}

void CCMotionStreak::setTexture(CCTexture2D* texture) {
    if (m_pTexture != texture) {
        CC_SAFE_RETAIN(texture);
        CC_SAFE_RELEASE(m_pTexture);
        m_pTexture = texture;
    }
}

void CCMotionStreak::refuseOpacity(const char* message) {
    if (ScriptCallScope::active() || !m_bOpacityLogged) {
        m_bOpacityLogged = true;
        ccRefuse(message);
    }
}

void CCMotionStreak::setOpacity(unsigned char opacity) {
    (void)opacity;
    refuseOpacity("Set opacity no supported");
}

unsigned char CCMotionStreak::getOpacity() {
    refuseOpacity("Opacity no supported");
    return 255;
}

ccColor4B CCMotionStreak::colourAt(unsigned int v) const {
    // v counts vertices, two to a point, and must lie within the allocated ones: point 3 has
    // vertices 6 and 7, at bytes 24 and 28.
    const GLubyte* c = &m_colorPointer[static_cast<size_t>(v) * 4];
    return ccColor4B{c[0], c[1], c[2], c[3]};
}

void CCMotionStreak::tintWithColor(ccColor3B colors) {
    setColor(colors);
    // Recolours the points already laid down; alpha is skipped because it follows their age.
    for (unsigned int i = 0; i < m_uNuPoints * 2; ++i) {
        GLubyte* c = &m_colorPointer[static_cast<size_t>(i) * 4];
        c[0] = colors.r;
        c[1] = colors.g;
        c[2] = colors.b;
    }
}

// Storage and head are kept, so the next update starts a new ribbon at the last position set.
void CCMotionStreak::reset() { m_uNuPoints = 0; }

void CCMotionStreak::update(float delta) {
    // Until setPosition() is called the head is only a placeholder zero, and adding it would draw
    // a ribbon from the origin.
    if (!m_bStartingPositionInitialized) {
        return;
    }
    delta *= m_fFadeDelta;

    // Ageing: the dead are dropped, the survivors move down in order.
    unsigned int mov = 0;
    // Packs in place: n never exceeds i, so no unread point is overwritten. With five points and
    // the first two dead, point 2 moves to 0, 3 to 1 and 4 to 2.
    for (unsigned int i = 0; i < m_uNuPoints; ++i) {
        m_pointState[i] -= delta;
        if (m_pointState[i] <= 0) {
            ++mov;
            continue;
        }
        const unsigned int n = i - mov;
        if (mov > 0) {
            m_pointState[n] = m_pointState[i];
            m_pointVertexes[n] = m_pointVertexes[i];
            m_vertices[n * 2] = m_vertices[i * 2];
            m_vertices[n * 2 + 1] = m_vertices[i * 2 + 1];
            for (unsigned int c = 0; c < 3; ++c) {
                m_colorPointer[n * 8 + c] = m_colorPointer[i * 8 + c];
                m_colorPointer[n * 8 + 4 + c] = m_colorPointer[i * 8 + 4 + c];
            }
        }
        const auto alpha = static_cast<GLubyte>(m_pointState[n] * 255.0f);
        m_colorPointer[n * 8 + 3] = alpha;
        m_colorPointer[n * 8 + 7] = alpha;
    }
    m_uNuPoints -= mov;

    // The head joins when there is room and it is far enough from the last two.
    bool append = m_uNuPoints < m_uMaxPoints;
    if (append && m_uNuPoints > 0) {
        // With m_fMinSeg at 16 the head must be at least 4 from the newest point and about 5.66
        // from the one before, whose squared limit is 2 * 16 = 32.
        const bool nearNewest = ccpDistanceSQ(m_pointVertexes[m_uNuPoints - 1], m_tPositionR) < m_fMinSeg;
        const bool nearSecond =
            m_uNuPoints > 1 && ccpDistanceSQ(m_pointVertexes[m_uNuPoints - 2], m_tPositionR) < m_fMinSeg * 2.0f;
        append = !nearNewest && !nearSecond;
    }
    if (append) {
        m_pointVertexes[m_uNuPoints] = m_tPositionR;
        m_pointState[m_uNuPoints] = 1.0f;
        GLubyte* c = &m_colorPointer[static_cast<size_t>(m_uNuPoints) * 8];
        for (int v = 0; v < 2; ++v) {
            c[v * 4] = _displayedColor.r;
            c[v * 4 + 1] = _displayedColor.g;
            c[v * 4 + 2] = _displayedColor.b;
            c[v * 4 + 3] = 255;
        }
        if (m_uNuPoints > 0 && m_bFastMode) {
            // The new point is at index m_uNuPoints, not yet counted. A second point outlines
            // both, because the first had no direction alone; later ones outline just themselves.
            if (m_uNuPoints > 1) {
                ccVertexLineToPolygon(m_pointVertexes.data(), m_fStroke, m_vertices.data(), m_uNuPoints, 1);
            } else {
                ccVertexLineToPolygon(m_pointVertexes.data(), m_fStroke, m_vertices.data(), 0, 2);
            }
        }
        ++m_uNuPoints;
    }
    if (!m_bFastMode && m_uNuPoints > 0) {
        ccVertexLineToPolygon(m_pointVertexes.data(), m_fStroke, m_vertices.data(), 0, m_uNuPoints);
    }

    // The texture stretches once along the ribbon.
    if (m_uNuPoints && m_uPreviousNuPoints != m_uNuPoints) {
        // Four points get 0, 0.25, 0.5 and 0.75. The values depend on the count alone, so an
        // unchanged count needs no new ones.
        const float texDelta = 1.0f / static_cast<float>(m_uNuPoints);
        for (unsigned int i = 0; i < m_uNuPoints; ++i) {
            m_texCoords[i * 2] = tex2(0, texDelta * static_cast<float>(i));
            m_texCoords[i * 2 + 1] = tex2(1, texDelta * static_cast<float>(i));
        }
        m_uPreviousNuPoints = m_uNuPoints;
    }
}

void CCMotionStreak::draw() {
    if (m_uNuPoints <= 1 || !m_pTexture || !getShaderProgram()) {
        return;
    }
    ccGLEnable(m_eGLServerState);
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    ccGLBindTexture2D(m_pTexture->getName());
    // With no vertex buffer bound, these pointers are read from memory at the draw call, so the
    // vectors must not be resized before it.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_vertices.data());
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_texCoords.data());
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, m_colorPointer.data());
    // Two vertices a point: five points give ten vertices and eight triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(m_uNuPoints * 2));
    g_uNumberOfDraws++;
}

void declareMotionStreakSettings() { declareSettings({&kMotionStreakMaxPoints}); }

} // namespace engine
