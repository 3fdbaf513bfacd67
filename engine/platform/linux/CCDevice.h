// The device's screen density.
#pragma once

#include "support/Settings.h"

namespace engine {

// The simulated device, shared by the platform classes that answer for it:
// "device.idiom" (0 phone, 1 tablet, -1 unspecified) and
// "device.screen_scale" (points to pixels, 1 or 2 on the devices).
extern const IntSetting kDeviceIdiom;
extern const RealSetting kDeviceScreenScale;

class CCDevice {
public:
    // Dots per inch, computed at the first call and cached: the setting
    // "device.dpi" when it is positive (tests pin it); else the density SDL
    // reports for the first display, when a display is there; else 132 x
    // scale on a tablet, 163 x scale on a phone (160 x scale for any other
    // idiom), truncated, with the idiom and the screen scale from the
    // settings "device.idiom" (0 phone, 1 tablet; default 0) and
    // "device.screen_scale" (default 1).
    static int getDPI();
    // Drops the cached value, so the next call computes it again (after a
    // settings change in tests).
    static void forgetDPI();
};

} // namespace engine
