// ClientRegistration: what the client is made of, as one ordered list of
// its libraries' registration functions (each hands the process's
// registries its settings declarations, factory rows and hooks). The
// client's main runs the list first, before the settings are loaded and
// checked and before the director starts; a test host that runs a whole
// client runs it too, or a list of its own. What the list leaves out is
// absent: its settings are neither checked nor set from a bundle, its
// factory names make nothing, its hooks are not there.
#pragma once

#include <span>

struct ClientPart {
    // The library, as the README's map names it.
    const char* name;
    void (*registration)();
};

// The client's list, in order: the engine's layers, lowest first; the sound
// engine; the extension libraries by floor; the script host and the
// platform services; the shell. (The script bindings
// are the host's own list, jsb_registrations.h, handed over by the
// application at launch.)
std::span<const ClientPart> clientParts();

// Runs each part's registration in the order given. Idempotent.
void registerClient(std::span<const ClientPart> parts = clientParts());
