// The flip transitions: the outgoing scene turns away around the screen's
// vertical axis (X), its horizontal axis (Y) or a diagonal (angular) during
// the first half, then the incoming scene turns in; the zoom flips shrink to
// half size while they turn. The orientation picks the turning direction.
#pragma once

#include "layers_scenes_transitions_nodes/CCTransition.h"

namespace engine {

class CCTransitionFlipX : public CCTransitionSceneOriented {
public:
    // Autoreleased, never null; without an orientation, right-over.
    static CCTransitionFlipX* create(float t, CCScene* scene, tOrientation orientation);
    static CCTransitionFlipX* create(float t, CCScene* scene);
    void onEnter() override;
};

class CCTransitionFlipY : public CCTransitionSceneOriented {
public:
    // Without an orientation, up-over.
    static CCTransitionFlipY* create(float t, CCScene* scene, tOrientation orientation);
    static CCTransitionFlipY* create(float t, CCScene* scene);
    void onEnter() override;
};

class CCTransitionFlipAngular : public CCTransitionSceneOriented {
public:
    // Without an orientation, right-over.
    static CCTransitionFlipAngular* create(float t, CCScene* scene, tOrientation orientation);
    static CCTransitionFlipAngular* create(float t, CCScene* scene);
    void onEnter() override;
};

class CCTransitionZoomFlipX : public CCTransitionSceneOriented {
public:
    // Without an orientation, right-over.
    static CCTransitionZoomFlipX* create(float t, CCScene* scene, tOrientation orientation);
    static CCTransitionZoomFlipX* create(float t, CCScene* scene);
    void onEnter() override;
};

class CCTransitionZoomFlipY : public CCTransitionSceneOriented {
public:
    // Without an orientation, up-over.
    static CCTransitionZoomFlipY* create(float t, CCScene* scene, tOrientation orientation);
    static CCTransitionZoomFlipY* create(float t, CCScene* scene);
    void onEnter() override;
};

class CCTransitionZoomFlipAngular : public CCTransitionSceneOriented {
public:
    // Without an orientation, right-over.
    static CCTransitionZoomFlipAngular* create(float t, CCScene* scene, tOrientation orientation);
    static CCTransitionZoomFlipAngular* create(float t, CCScene* scene);
    void onEnter() override;
};

} // namespace engine
