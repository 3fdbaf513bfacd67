// The host side of the registration list.
#include "jsb_registrations.h"

namespace jsb {

void addRegistrations(ScriptingCore* core) {
    for (const Registration& r : registrationList()) {
        // A slot still to build has no function to hand over; skipping it keeps the others in list
        // order.
        if (r.fn) {
            core->addRegisterCallback(r.fn);
        }
    }
}

std::vector<std::string> builtRegistrations() {
    std::vector<std::string> out;
    for (const Registration& r : registrationList()) {
        if (r.fn) {
            out.push_back(r.name);
        }
    }
    return out;
}

// Tests the opposite of builtRegistrations(), so each slot lands in one list: A built, B null, C
// built give {B} here, {A, C} there.
std::vector<std::string> pendingRegistrations() {
    std::vector<std::string> out;
    for (const Registration& r : registrationList()) {
        if (!r.fn) {
            out.push_back(r.name);
        }
    }
    return out;
}

} // namespace jsb
