// The device's screen density.
#pragma once

namespace engine {

class CCDevice {
public:
    // 132 x scale on a tablet, 163 x scale on a phone (160 x scale for any
    // other idiom), truncated and cached at the first call. The idiom and
    // the screen scale come from the settings "device.idiom" (0 phone,
    // 1 tablet; default 0) and "device.screen_scale" (default 1).
    static int getDPI();
};

} // namespace engine
