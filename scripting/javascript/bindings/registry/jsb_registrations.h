// The one registration list: the callbacks the client hands the script host,
// in their fixed order (generated from tables/registrations.tbl), with the
// slots still to build kept by name. The client, the script test runner, the
// unit-test fixtures and the benchmarks all register from it, so every test
// runs the surface the client ships.
#pragma once

#include "ScriptingCore.h"

#include <string>
#include <vector>

namespace jsb {

struct Registration {
    const char* name;
    ScriptingCore::RegisterFunction fn; // null: still to build
};

// Every slot, in order.
const std::vector<Registration>& registrationList();

// Hands every built registration to the host, in order (the host's own
// defaults always run first).
void addRegistrations(ScriptingCore* core);

// The names of the slots that are built / still to build, in order.
std::vector<std::string> builtRegistrations();
std::vector<std::string> pendingRegistrations();

} // namespace jsb
