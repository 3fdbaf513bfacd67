// AppDelegate: the game's application object. The client constructs exactly
// one before main; its launch sets up the director, hands the script host
// every registration of the script API in a fixed order, starts the host and
// shows the update scene, which boots the game's scripts. In the background
// the animation stops and music and effects pause; back in the foreground
// they resume.
#pragma once

#include "platform/linux/CCApplication.h"

#include <string>
#include <vector>

// The application's own settings (the channel's configuration), handed
// over by registerClient() after its parts'.
void declareAppDelegateSettings();

class AppDelegate : private engine::CCApplication {
public:
    AppDelegate();
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The registrations handed to the script host, in order, by name; the
    // ones of script APIs this client does not have yet are left out.
    static std::vector<std::string> registeredCallbacks();
    // Every registration of the fixed order, by name, built or not.
    static const std::vector<std::string>& registrationOrder();
};
