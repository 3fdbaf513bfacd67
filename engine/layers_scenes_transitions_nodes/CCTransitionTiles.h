// The transitions on a grid of tiles: turn-off tiles and the four tile fades
// work on the outgoing scene (drawn on top) with a grid of 12 rows and as
// many columns as the window's aspect gives; the split transitions split the
// transition itself, so both scenes as it draws them come apart and close up.
#pragma once

#include "layers_scenes_transitions_nodes/CCTransition.h"

namespace engine {

class CCActionInterval;

// The outgoing scene's tiles switch off in random order.
class CCTransitionTurnOffTiles : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionTurnOffTiles* create(float t, CCScene* scene);
    // The action itself.
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
    void onEnter() override;
    void sceneOrder() override;
};

// Three columns slide apart, the scenes swap, and they close up again.
class CCTransitionSplitCols : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionSplitCols* create(float t, CCScene* scene);
    // A new split of half the duration in 3 columns.
    virtual CCActionInterval* action();
    // A new ease-in-out of rate 3 around the action.
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
    void onEnter() override;
};

class CCTransitionSplitRows : public CCTransitionSplitCols {
public:
    static CCTransitionSplitRows* create(float t, CCScene* scene);
    // A new split of half the duration in 3 rows.
    CCActionInterval* action() override;
};

// The outgoing scene fades out tile by tile towards the top-right corner.
class CCTransitionFadeTR : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionFadeTR* create(float t, CCScene* scene);
    // A new tile fade of the full duration on a grid of that size.
    virtual CCActionInterval* actionWithSize(const CCSize& size);
    // The action itself.
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
    void onEnter() override;
    void sceneOrder() override;
};

// ... towards the bottom-left corner.
class CCTransitionFadeBL : public CCTransitionFadeTR {
public:
    static CCTransitionFadeBL* create(float t, CCScene* scene);
    CCActionInterval* actionWithSize(const CCSize& size) override;
};

// ... upwards.
class CCTransitionFadeUp : public CCTransitionFadeTR {
public:
    static CCTransitionFadeUp* create(float t, CCScene* scene);
    CCActionInterval* actionWithSize(const CCSize& size) override;
};

// ... downwards.
class CCTransitionFadeDown : public CCTransitionFadeTR {
public:
    static CCTransitionFadeDown* create(float t, CCScene* scene);
    CCActionInterval* actionWithSize(const CCSize& size) override;
};

} // namespace engine
