// RemoteNotifications: the start-up registration for remote notifications
// (badge, sound and alert). This desktop has no push service, so the
// registration always fails: the failure reaches the application's delegate
// once, from the main loop as the system's delegate call would, at the start
// of the first pass (before the first scene's first frame), and the delegate
// logs its error text. Nothing else depends on it.
#pragma once

#include <string>

class RemoteNotifications {
public:
    static constexpr int kBadge = 1;
    static constexpr int kSound = 2;
    static constexpr int kAlert = 4;

    // Registers for the types (a mask of the three above); the answer comes
    // from the main loop, never inside this call.
    static void registerForTypes(int types);

    // The delegate's handler of a failed registration: one line with the
    // error's description.
    static void didFailToRegister(const std::string& description);

    // The description the failure carries here.
    static const char* noPushServiceDescription();
};
