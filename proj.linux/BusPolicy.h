// The start's policy for the desktop's buses: which of them SDL's video
// set-up, GTK and the web view's processes get to see.
//
// SDL's video set-up greets the session bus and then the system bus with
// libdbus's own greeting, which waits without a bound on a bus that accepts
// and never answers, and SDL 2.26 has no hint that keeps it away. So the
// start greets each first, twice, the first connection kept while the
// second greets (BusConnection.h, busAnswers), all within kBusCheck: a bus
// that answers one connection and holds the next would hold SDL's, which
// comes after the check. A bus silent to either greeting is replaced in
// the environment by an address that fails at once, for SDL, GTK and the web view's processes alike; the
// notifications are told, and only record. A bus that fails at once is left
// as it is: every client fails as fast.
#pragma once

#include <chrono>

// How long the start waits for a bus to greet it twice. A bus answers the
// greeting itself (no other program is asked), at once when it runs; one
// that has not in a second is held, and the client can do without it.
constexpr std::chrono::milliseconds kBusCheck(1000);

// Checks the session bus, then the system bus, and keeps a silent one away
// (one line names it). Run while the process has one thread: the check
// forks and the environment changes. A quit asked for meanwhile cuts the
// wait short.
void keepSilentBusesAway();
