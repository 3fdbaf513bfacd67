// CCMotionStreak: a fading textured ribbon along the path its head has
// taken. setPosition moves the head (the node itself stays at the parent's
// origin, so the points are in the parent's coordinates); each update ages
// the points, drops the dead ones, adds the head when it moved far enough,
// and draw shows the points as one triangle strip whose alpha falls from the
// newest point to the oldest.
//
// All storage is made once by init, sized by the fade time. A fade of 0 or
// below, NaN, or one whose capacity passes the "motion_streak.max_points"
// setting fails init, as does a failed allocation. A streak without a
// texture draws nothing (one log line at init). Its alpha belongs to its
// points: the opacity accessors raise a script error inside a call from
// script, and elsewhere (a fade run by the action manager) log once and do
// nothing, the getter giving 255. Main thread only.
#pragma once

#include <vector>

#include "CCProtocols.h"
#include "base_nodes/CCNodeRGBA.h"
#include "ccTypes.h"
#include "platform/CCGL.h"

namespace engine {

class CCTexture2D;

// The most points a streak may hold unless the setting says otherwise.
constexpr int64_t kCCMotionStreakMaxPointsDefault = 65536;

class CCMotionStreak : public CCNodeRGBA, public CCTextureProtocol {
public:
    CCMotionStreak();
    ~CCMotionStreak() override;
    CCMotionStreak(const CCMotionStreak&) = delete;
    CCMotionStreak& operator=(const CCMotionStreak&) = delete;

    static CCMotionStreak* create(float fade, float minSeg, float stroke, const ccColor3B& color, const char* path);
    static CCMotionStreak* create(float fade, float minSeg, float stroke, const ccColor3B& color, CCTexture2D* texture);
    bool initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color, const char* path);
    bool initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color, CCTexture2D* texture);

    // Sets every live point's colour, keeping the alphas.
    void tintWithColor(ccColor3B colors);
    // Empties the ribbon.
    void reset();

    // Moves the head; the node's own position stays.
    void setPosition(const CCPoint& position) override;
    void draw() override;
    void update(float delta) override;

    CCTexture2D* getTexture() override { return m_pTexture; }
    void setTexture(CCTexture2D* texture) override;
    void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }

    unsigned char getOpacity() override;
    void setOpacity(unsigned char opacity) override;
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() override { return false; }

    bool isFastMode() const { return m_bFastMode; }
    void setFastMode(bool fastMode) { m_bFastMode = fastMode; }
    bool isStartingPositionInitialized() const { return m_bStartingPositionInitialized; }
    void setStartingPositionInitialized(bool initialized) { m_bStartingPositionInitialized = initialized; }

    // The state, for inspection.
    unsigned int getMaxPoints() const { return m_uMaxPoints; }
    unsigned int getNumberOfPoints() const { return m_uNuPoints; }
    float getMinSegSquared() const { return m_fMinSeg; }
    const CCPoint& pointAt(unsigned int i) const { return m_pointVertexes[i]; }
    float stateAt(unsigned int i) const { return m_pointState[i]; }
    // Vertex v's colour (two vertices a point).
    ccColor4B colourAt(unsigned int v) const;

private:
    // The opacity accessors' refusal: a script error in a call from script,
    // else one log line per streak.
    void refuseOpacity(const char* message);

    bool m_bFastMode;
    bool m_bStartingPositionInitialized;
    CCTexture2D* m_pTexture;
    ccBlendFunc m_tBlendFunc;
    CCPoint m_tPositionR;
    float m_fStroke;
    float m_fFadeDelta;
    float m_fMinSeg;
    unsigned int m_uMaxPoints;
    unsigned int m_uNuPoints;
    unsigned int m_uPreviousNuPoints;
    std::vector<CCPoint> m_pointVertexes;
    std::vector<float> m_pointState;
    std::vector<ccVertex2F> m_vertices;
    std::vector<GLubyte> m_colorPointer;
    std::vector<ccTex2F> m_texCoords;
    bool m_bOpacityLogged;
};

} // namespace engine
