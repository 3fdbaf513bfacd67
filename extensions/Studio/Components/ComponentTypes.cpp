// The rows of the studio components, and their registration.
#include "Studio/Components/ComponentTypes.h"

#include "Studio/Components/CCComAttribute.h"
#include "Studio/Components/CCComAudio.h"
#include "Studio/Components/CCComController.h"
#include "Studio/Components/CCComRender.h"

namespace engine::extension {

namespace {

template <typename C> constexpr ComponentClass componentClass(std::array<std::string_view, 5> aliases) {
    return {&C::Type, aliases};
}

// "CCScene" stands for itself; nothing registers it, so it makes nothing.
constexpr ComponentClass kComponentClasses[] = {
    componentClass<CCComAttribute>({}),
    componentClass<CCComAudio>({"CCBackgroundAudio"}),
    componentClass<CCComController>({}),
    componentClass<CCComRender>({"CCSprite", "CCTMXTiledMap", "CCParticleSystemQuad", "CCArmature", "GUIComponent"}),
};

} // namespace

std::span<const ComponentClass> componentClasses() { return kComponentClasses; }

void registerStudioComponents() {
    ObjectFactory* factory = ObjectFactory::getInstance();
    for (const ComponentClass& row : kComponentClasses) {
        factory->registerType(*row.record);
    }
}

std::string componentClassName(const std::string& name) {
    for (const ComponentClass& row : kComponentClasses) {
        for (std::string_view alias : row.aliases) {
            if (!alias.empty() && alias == name) {
                return row.name();
            }
        }
    }
    return name;
}

CCComponent* ObjectFactory::createComponent(std::string name) {
    // A file may name any registered class: only a component is one.
    return dynamic_cast<CCComponent*>(createObject(componentClassName(name)));
}

} // namespace engine::extension
