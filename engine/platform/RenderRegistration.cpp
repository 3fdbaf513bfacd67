// The render layer's registration list.
#include "platform/RenderRegistration.h"

namespace engine {

// Calls the declare function of each listed file in turn and keeps no state itself, so calling it
// twice relies on each of them accepting a repeat.
void registerRender() {
    declareFileSettings();
    declareZipSettings();
    declareZipFileSettings();
    declareImageSettings();
    declareDeviceSettings();
    declareAccelerometerSettings();
    declareAccelerometerSourceSettings();
    declareModuleSettings();
    declareViewSettings();
    declareKeyboardSettings();
    declareMemoryWarningSettings();
    declareApplicationSettings();
    declareUserDefaultStore();
}

} // namespace engine
