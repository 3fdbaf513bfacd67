// The client's exit codes: one list, which main and the quit's watcher end
// with and --help prints, so no code can be given without being listed.
#pragma once

namespace engine {

inline constexpr int kExitClean = 0;
inline constexpr int kExitNoSurface = 1;
inline constexpr int kExitStartError = 2;
inline constexpr int kExitBootScriptFailed = 3;
inline constexpr int kExitHeldRun = 4;

struct ExitCode {
    int code;
    const char* meaning;
};

inline constexpr ExitCode kExitCodes[] = {
    {kExitClean, "a clean end (the frame limit, the window closed, SIGINT or SIGTERM)"},
    {kExitNoSurface, "no window and no off-screen surface, or the screenshot not written"},
    {kExitStartError, "a command-line, settings or bundle error"},
    {kExitBootScriptFailed, "the game's script failed at boot (main.js or core.velmo)"},
    {kExitHeldRun, "a quit found the main thread held in native code and ended the run"},
};

} // namespace engine
