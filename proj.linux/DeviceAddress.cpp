// The device's hardware address, read from the interface list.
#include "DeviceAddress.h"

#include "PlatformRegistration.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdio>

#include "support/Settings.h"

namespace {
// The interface whose address is the device's; empty: the first one but
// the loopback.
const engine::TextSetting kMacInterface("device.mac_interface", "");
} // namespace

namespace platform_services {

std::string macAddress() {
    const std::string wanted = kMacInterface.value();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        std::fputs("Error: getifaddrs error/n", stdout);
        return "";
    }
    std::string result;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface is listed once per address, and only its AF_PACKET entry holds the hardware
        // address; ifa_addr may be null. The loopback is passed over even when the setting names
        // it.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || (it->ifa_flags & IFF_LOOPBACK)) {
            continue;
        }
        if (!wanted.empty() && wanted != it->ifa_name) {
            continue;
        }
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        // Six bytes are read below, so shorter addresses are skipped; of a longer one only the
        // first six are used.
        if (ll->sll_halen < 6) {
            continue;
        }
        // Six pairs of digits, five colons and the terminator make 18.
        char text[18];
        std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", ll->sll_addr[0], ll->sll_addr[1],
                      ll->sll_addr[2], ll->sll_addr[3], ll->sll_addr[4], ll->sll_addr[5]);
        result = text;
        break;
    }
    // The list is freed on every path after a successful getifaddrs, which is why the loop breaks
    // instead of returning.
    freeifaddrs(list);
    return result;
}

} // namespace platform_services

void declareDeviceAddressSettings() { engine::declareSettings({&kMacInterface}); }
