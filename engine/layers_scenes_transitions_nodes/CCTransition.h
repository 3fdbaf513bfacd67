// CCTransitionScene: the base of scene transitions. The director only tests
// whether a scene is one; a transition enters and exits the scenes it joins
// itself.
#pragma once

#include "layers_scenes_transitions_nodes/CCScene.h"

namespace engine {

class CCTransitionScene : public CCScene {
public:
    CCTransitionScene();
    ~CCTransitionScene() override;
};

} // namespace engine
