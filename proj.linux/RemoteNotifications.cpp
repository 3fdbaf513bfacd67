// The registration for remote notifications and its failure on a desktop
// without a push service.
#include "RemoteNotifications.h"

#include "platform/CCCommon.h"
#include "platform/linux/CCDirectorCaller.h"

namespace {

const char* const kHookKey = "remote-notifications";

} // namespace

void RemoteNotifications::registerForTypes(int types) {
    (void)types; // no service takes them
    // One pass of the main loop delivers the failure, then the hook goes.
    engine::CCDirectorCaller::setFrameHook(kHookKey, [] {
        engine::CCDirectorCaller::setFrameHook(kHookKey, nullptr);
        didFailToRegister(noPushServiceDescription());
    });
}

void RemoteNotifications::didFailToRegister(const std::string& description) {
    engine::CCLog("Register Remote Notifications error:{%s}", description.c_str());
}

const char* RemoteNotifications::noPushServiceDescription() {
    return "no push notification service is available on this system";
}
