#include "layers_scenes_transitions_nodes/CCTransition.h"

namespace engine {

CCTransitionScene::CCTransitionScene() = default;

CCTransitionScene::~CCTransitionScene() = default;

} // namespace engine
