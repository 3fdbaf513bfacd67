// The start's check of the desktop's buses and the environment it leaves.
#include "BusPolicy.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BusConnection.h"
#include "NotificationService.h"
#include "platform/linux/CCApplication.h"

namespace {

// An address of no transport: libdbus and GIO refuse it at once.
constexpr const char* kNoBus = "disabled:";

} // namespace

void keepSilentBusesAway() {
    struct Bus {
        bool session;
        const char* variable;
        std::string address;
    };
    const std::string session = sessionBusAddress();
    if (session.empty()) {
        return;
    }
    for (const Bus& bus :
         {Bus{true, "DBUS_SESSION_BUS_ADDRESS", session}, Bus{false, "DBUS_SYSTEM_BUS_ADDRESS", systemBusAddress()}}) {
        std::string why;
        const BusAnswer answer = busAnswers(
            bus.address, kBusCheck, [] { return engine::CCApplication::quitRequested(); }, &why);
        if (answer == BusAnswer::Fails) {
            return; // SDL stops at a session bus that fails; a system bus that fails is left
        }
        if (answer == BusAnswer::Silent) {
            if (!engine::CCApplication::quitRequested()) {
                std::fprintf(stderr, "velmo: the %s bus (%s) did not answer (%s): the client runs without it\n",
                             bus.session ? "session" : "system", bus.address.c_str(), why.c_str());
            }
            setenv(bus.variable, kNoBus, 1);
            if (bus.session) {
                NotificationService::shared().sessionBusSilent(why);
                return; // SDL asks the system bus only after the session bus
            }
        }
    }
}
