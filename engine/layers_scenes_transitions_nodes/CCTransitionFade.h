// The fades: the colour fade (the screen fades from the outgoing scene to a
// colour and from the colour to the incoming scene, through a colour layer
// drawn over both) and the cross-fade (snapshots of both scenes blended
// while the outgoing one fades out; the live scenes are not drawn).
// A cross-fade whose snapshots cannot be made hands over at the next tick.
#pragma once

#include "ccTypes.h"
#include "layers_scenes_transitions_nodes/CCTransition.h"

namespace engine {

class CCTransitionFade : public CCTransitionScene {
public:
    CCTransitionFade();
    ~CCTransitionFade() override;

    // Autoreleased whatever the initialisation gave: never null. Without a
    // colour, through black.
    static CCTransitionFade* create(float duration, CCScene* scene, const ccColor3B& color);
    static CCTransitionFade* create(float duration, CCScene* scene);

    // The base initialisation; the colour stored (alpha 0) when it
    // succeeded. True in every case.
    virtual bool initWithDuration(float t, CCScene* scene, const ccColor3B& color);
    // Through black; true.
    bool initWithDuration(float t, CCScene* scene) override;

    void onEnter() override;
    void onExit() override;

protected:
    ccColor4B m_tColor;
};

class CCTransitionCrossFade : public CCTransitionScene {
public:
    static CCTransitionCrossFade* create(float t, CCScene* scene);

    void onEnter() override;
    void onExit() override;
    // Nothing: only the snapshots are on screen.
    void draw() override;
};

} // namespace engine
