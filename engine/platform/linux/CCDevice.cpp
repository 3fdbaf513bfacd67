// The screen density from the device settings.
#include "platform/linux/CCDevice.h"

#include "support/Settings.h"

namespace engine {

int CCDevice::getDPI() {
    static int dpi = -1;
    if (dpi == -1) {
        const Settings& settings = Settings::shared();
        const double scale = settings.getDouble("device.screen_scale", 1.0);
        const int64_t idiom = settings.getInt("device.idiom", 0);
        double value = 163 * scale;
        if (idiom == 1) {
            value = 132 * scale;
        } else if (idiom != 0) {
            value = 160 * scale;
        }
        dpi = static_cast<int>(value);
    }
    return dpi;
}

} // namespace engine
