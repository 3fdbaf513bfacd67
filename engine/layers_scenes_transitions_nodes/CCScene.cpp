/*
 * Sets up a scene in two steps: the constructor fixes the anchor, and init takes the window's size
 * from the director.
 */
#include "layers_scenes_transitions_nodes/CCScene.h"

#include "CCDirector.h"
#include "support/Create.h"

namespace engine {

CCScene::CCScene() {
    // Position then places the lower-left corner, while scaling and rotation still pivot on the
    // centre.
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCScene::~CCScene() = default;

bool CCScene::init() {
    CCDirector* director = CCDirector::sharedDirector();
    if (director == nullptr) {
        return false;
    }
    setContentSize(director->getWinSize());
    return true;
}

CCScene* CCScene::create() {
    return createInitialised<CCScene>([&](CCScene* scene) { return scene->init(); });
}

} // namespace engine
