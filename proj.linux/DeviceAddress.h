// The device's hardware address, which the advertising data reports: the
// interface setting "device.mac_interface" names (default: the first one
// that is not the loopback).
#pragma once

#include <string>

namespace platform_services {

// "%02x:..:%02x"; "" when there is no such interface.
std::string macAddress();

} // namespace platform_services
