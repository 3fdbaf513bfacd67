// The render layer's registration list.
#include "platform/RenderRegistration.h"

namespace engine {

void registerRender() {
    declareFileSettings();
    declareZipSettings();
    declareImageSettings();
    declareDeviceSettings();
    declareAccelerometerSettings();
    declareAccelerometerSourceSettings();
    declareModuleSettings();
    declareViewSettings();
    declareKeyboardSettings();
    declareMemoryWarningSettings();
}

} // namespace engine
