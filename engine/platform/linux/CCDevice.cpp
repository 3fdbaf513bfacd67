// The screen density: a pinned setting, SDL's display density, or the
// device settings.
#include "platform/linux/CCDevice.h"

#include "platform/RenderRegistration.h"

#include <SDL2/SDL.h>

#include "support/Settings.h"

namespace engine {

// Const at namespace scope would be local to this file; the extern declarations in CCDevice.h let
// the other platform classes link to these two.
const IntSetting kDeviceIdiom("device.idiom", 0, -1, 1);
const RealSetting kDeviceScreenScale("device.screen_scale", 1.0, 0.25, 16.0);

namespace {

// 0: none pinned.
const IntSetting kPinnedDPI("device.dpi", 0, 0, 100000);
int s_dpi = -1;

// The first display's diagonal density, 0 without a display.
int displayDPI() {
    // Without SDL video there is no display to ask. A getDPI call made that early caches the
    // fallback, which stays after video starts until forgetDPI.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return 0;
    }
    float diagonal = 0;
    // Written as a negation so that NaN is refused too.
    if (SDL_GetDisplayDPI(0, &diagonal, nullptr, nullptr) != 0 || !(diagonal > 0)) {
        return 0;
    }
    return static_cast<int>(diagonal);
}

} // namespace

int CCDevice::getDPI() {
    if (s_dpi == -1) {
        const int64_t pinned = kPinnedDPI.value();
        if (pinned > 0) {
            s_dpi = static_cast<int>(pinned);
        } else if (int sdl = displayDPI(); sdl > 0) {
            s_dpi = sdl;
        } else {
            const double scale = kDeviceScreenScale.value();
            const int64_t idiom = kDeviceIdiom.value();
            // At scale 2 a phone gives 326, a tablet 264 and idiom -1 gives 320; at 1.25 a phone's
            // 203.75 is stored as 203.
            double value = 163 * scale;
            if (idiom == 1) {
                value = 132 * scale;
            } else if (idiom != 0) {
                value = 160 * scale;
            }
            s_dpi = static_cast<int>(value);
        }
    }
    return s_dpi;
}

void CCDevice::forgetDPI() { s_dpi = -1; }

void declareDeviceSettings() { declareSettings({&kDeviceIdiom, &kDeviceScreenScale, &kPinnedDPI}); }

} // namespace engine
