// ClientEnd: how the client ends, as one ordered list beside the list of its
// parts (ClientRegistration.h): each row ends one piece of work and names
// the rows that must have ended before it, its needs. The client's main runs
// it once the frame loop has stopped, on every way out (the frame limit, a
// closed window, SIGINT, SIGTERM, the game's own end of the director), and
// so do the test hosts that run a whole client, so all of it happens before
// main returns and none of it depends on the order of static destruction.
// clientEndProblems() holds a list to its rows' needs.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What only the host knows of its run, and what it does between two rows.
struct ClientEndHost {
    // Whether the director has a pass left to end in (the client: its frame
    // driver still runs; a game that ended the director itself has had that
    // pass). Unset: it has none.
    std::function<bool()> directorRuns;
    // Called once the director's end has run the scripts' last callbacks.
    std::function<void()> scriptsEnded;
    // Called as the script host's end begins, when nothing is left that
    // could wait on a script.
    std::function<void()> scriptHostEnding;
};

struct ClientEndStep {
    // The row, as a need names it.
    std::string_view name;
    void (*end)(const ClientEndHost& host);
    // The rows that must have ended before this one.
    std::vector<std::string_view> needs;
};

// The client's end, in order.
std::span<const ClientEndStep> clientEndSteps();

// What keeps the given list from being the client's end: a row whose need
// is left out or comes after it (naming both), a row given twice, a row of
// the client's end left out. Empty when the list holds.
std::vector<std::string> clientEndProblems(std::span<const ClientEndStep> steps);

// Runs the client's end, each row once, in order.
void endClient(const ClientEndHost& host);
