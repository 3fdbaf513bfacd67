// The object factory's records of the components, reached from the factory
// itself so that a static link keeps them (a scene file names its components
// only through the factory, so nothing else may reach their object files).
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

} // namespace engine::extension
