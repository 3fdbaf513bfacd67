// The progress transitions: a snapshot of one scene, taken once into a render
// texture at the start, is wiped away (or revealed) by a progress timer over
// the live scenes: radially either way, by a horizontal or vertical bar, or
// by a centred rectangle shrinking (out-in) or growing over the live scenes
// (in-out, which reveals the incoming scene's snapshot).
//
// The plain CCTransitionProgress has no wipe of its own, and a snapshot that
// cannot be made leaves nothing to wipe: both hand over at the next tick.
#pragma once

#include "layers_scenes_transitions_nodes/CCTransition.h"

namespace engine {

class CCProgressTimer;
class CCRenderTexture;

// The tag of the timer child.
inline constexpr int kSceneRadial = 0xC001;

class CCTransitionProgress : public CCTransitionScene {
public:
    CCTransitionProgress();
    ~CCTransitionProgress() override;

    static CCTransitionProgress* create(float t, CCScene* scene);

    void onEnter() override;
    // Removes the timer with cleanup.
    void onExit() override;
    // The outgoing scene on top.
    void sceneOrder() override;

protected:
    // The timer showing the snapshot; null in the plain class, which has none.
    virtual CCNode* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
    // The scene whose snapshot is wiped and the timer's start and end: the
    // outgoing scene, from 100 to 0.
    virtual void setupTransition();

    // The timer of a subclass: over the texture's sprite (flipped back
    // upright), of the given type, at the window's centre.
    CCProgressTimer* makeTimer(CCRenderTexture* texture, int type);

    float m_fTo;
    float m_fFrom;
    CCScene* m_pSceneToBeModified; // not retained: one of the two scenes
};

// A wedge from 12 o'clock turning back counter-clockwise.
class CCTransitionProgressRadialCCW : public CCTransitionProgress {
public:
    static CCTransitionProgressRadialCCW* create(float t, CCScene* scene);

protected:
    CCNode* progressTimerNodeWithRenderTexture(CCRenderTexture* texture) override;
};

// A wedge from 12 o'clock turning back clockwise.
class CCTransitionProgressRadialCW : public CCTransitionProgress {
public:
    static CCTransitionProgressRadialCW* create(float t, CCScene* scene);

protected:
    CCNode* progressTimerNodeWithRenderTexture(CCRenderTexture* texture) override;
};

// A full-height bar whose left side moves to the right edge.
class CCTransitionProgressHorizontal : public CCTransitionProgress {
public:
    static CCTransitionProgressHorizontal* create(float t, CCScene* scene);

protected:
    CCNode* progressTimerNodeWithRenderTexture(CCRenderTexture* texture) override;
};

// A full-width bar whose top moves down to the bottom edge.
class CCTransitionProgressVertical : public CCTransitionProgress {
public:
    static CCTransitionProgressVertical* create(float t, CCScene* scene);

protected:
    CCNode* progressTimerNodeWithRenderTexture(CCRenderTexture* texture) override;
};

// The incoming scene's snapshot revealed as a centred rectangle growing to
// the full window, over both live scenes.
class CCTransitionProgressInOut : public CCTransitionProgress {
public:
    static CCTransitionProgressInOut* create(float t, CCScene* scene);

protected:
    CCNode* progressTimerNodeWithRenderTexture(CCRenderTexture* texture) override;
    void sceneOrder() override;
    void setupTransition() override;
};

// The outgoing scene's snapshot shrinking to the centre.
class CCTransitionProgressOutIn : public CCTransitionProgress {
public:
    static CCTransitionProgressOutIn* create(float t, CCScene* scene);

protected:
    CCNode* progressTimerNodeWithRenderTexture(CCRenderTexture* texture) override;
};

} // namespace engine
