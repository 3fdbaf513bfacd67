// The page turn: the outgoing scene curls away like a page of a book over the
// incoming one (forwards), or the incoming scene uncurls over the outgoing
// one, the page turn played in reverse time (backwards). The grid is 16 x 12
// in a landscape window, 12 x 16 otherwise.
#pragma once

#include "layers_scenes_transitions_nodes/CCTransition.h"

namespace engine {

class CCActionInterval;

class CCTransitionPageTurn : public CCTransitionScene {
public:
    CCTransitionPageTurn();
    ~CCTransitionPageTurn() override;

    // Autoreleased whatever the initialisation gave: never null.
    static CCTransitionPageTurn* create(float t, CCScene* scene, bool backwards);
    // Stores the direction first (sceneOrder reads it), then the base
    // initialisation; true in every case.
    virtual bool initWithDuration(float t, CCScene* scene, bool backwards);
    using CCTransitionScene::initWithDuration;

    // A new page turn of the duration on that grid, inside a new reverse-time
    // action when the page turns backwards.
    CCActionInterval* actionWithSize(const CCSize& vector);

    void onEnter() override;
    // The incoming scene on top when turning backwards.
    void sceneOrder() override;

    bool isBackwards() const { return m_bBack; }

protected:
    bool m_bBack;
};

} // namespace engine
