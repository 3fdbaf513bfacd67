// The transitions that move, scale and turn the scenes themselves: roto-zoom,
// jump-zoom, the four move-ins, the four slide-ins and shrink-grow. Each is a
// recipe of actions run on the two scenes, the last of which calls finish.
// The slide distance is half a point short of the window's extent.
#pragma once

#include "layers_scenes_transitions_nodes/CCTransition.h"

namespace engine {

class CCActionInterval;

// The outgoing scene shrinks away turning twice, then the incoming scene
// grows in turning back.
class CCTransitionRotoZoom : public CCTransitionScene {
public:
    static CCTransitionRotoZoom* create(float t, CCScene* scene);
    void onEnter() override;
};

// The outgoing scene shrinks and jumps out to the left; the incoming one
// jumps in from the right and grows.
class CCTransitionJumpZoom : public CCTransitionScene {
public:
    static CCTransitionJumpZoom* create(float t, CCScene* scene);
    void onEnter() override;
};

// The incoming scene moves in from the left over the outgoing one.
class CCTransitionMoveInL : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionMoveInL* create(float t, CCScene* scene);
    // Places the incoming scene off screen on its side.
    virtual void initScenes();
    // A new move to (0, 0) over the duration.
    virtual CCActionInterval* action();
    // A new ease-out of rate 2 around the action.
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
    void onEnter() override;
};

class CCTransitionMoveInR : public CCTransitionMoveInL {
public:
    static CCTransitionMoveInR* create(float t, CCScene* scene);
    void initScenes() override;
};

class CCTransitionMoveInT : public CCTransitionMoveInL {
public:
    static CCTransitionMoveInT* create(float t, CCScene* scene);
    void initScenes() override;
};

class CCTransitionMoveInB : public CCTransitionMoveInL {
public:
    static CCTransitionMoveInB* create(float t, CCScene* scene);
    void initScenes() override;
};

// Both scenes slide to the right, the incoming one coming in from the left;
// the outgoing scene is drawn on top.
class CCTransitionSlideInL : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionSlideInL* create(float t, CCScene* scene);
    virtual void initScenes();
    // A new move by the window's width less half a point, over the duration.
    virtual CCActionInterval* action();
    // A new ease-out of rate 2 around the action.
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
    void onEnter() override;
    void sceneOrder() override;
};

class CCTransitionSlideInR : public CCTransitionSlideInL {
public:
    static CCTransitionSlideInR* create(float t, CCScene* scene);
    void initScenes() override;
    CCActionInterval* action() override;
    void sceneOrder() override;
};

class CCTransitionSlideInB : public CCTransitionSlideInL {
public:
    static CCTransitionSlideInB* create(float t, CCScene* scene);
    void initScenes() override;
    CCActionInterval* action() override;
    void sceneOrder() override;
};

class CCTransitionSlideInT : public CCTransitionSlideInL {
public:
    static CCTransitionSlideInT* create(float t, CCScene* scene);
    void initScenes() override;
    CCActionInterval* action() override;
    void sceneOrder() override;
};

// The outgoing scene shrinks towards a third of its width while the incoming
// one grows from two thirds.
class CCTransitionShrinkGrow : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionShrinkGrow* create(float t, CCScene* scene);
    // A new ease-out of rate 2 around the action.
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
    void onEnter() override;
};

} // namespace engine
