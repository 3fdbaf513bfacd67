// The object factory's records of the components, reached from the factory's
// component maker, defined here so that a static link keeps them (a scene
// file names its components only through the factory, so nothing else may
// reach their object files).
#include "Studio/Components/ComponentTypes.h"

#include "Studio/Components/CCComAttribute.h"
#include "Studio/Components/CCComAudio.h"
#include "Studio/Components/CCComController.h"
#include "Studio/Components/CCComRender.h"

namespace engine::extension {

int linkedComponentTypes() {
    const ObjectFactory::TInfo* records[] = {&CCComAttribute::Type, &CCComAudio::Type, &CCComController::Type,
                                             &CCComRender::Type};
    return static_cast<int>(sizeof records / sizeof records[0]);
}

CCComponent* ObjectFactory::createComponent(std::string name) {
    static const int linked = linkedComponentTypes();
    (void)linked;
    if (name == "CCSprite" || name == "CCTMXTiledMap" || name == "CCParticleSystemQuad" || name == "CCArmature" ||
        name == "GUIComponent") {
        name = "CCComRender";
    } else if (name == "CCComAudio" || name == "CCBackgroundAudio") {
        name = "CCComAudio";
    }
    // "CCComController", "CCComAttribute" and "CCScene" stand for themselves;
    // nothing registers "CCScene", so it gives null.
    // A file may name any registered class: only a component is one.
    return dynamic_cast<CCComponent*>(createObject(name));
}

} // namespace engine::extension
