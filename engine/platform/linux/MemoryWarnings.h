// MemoryWarnings: the device's memory warning on Linux. Three notices stand
// for it: the kernel's memory-pressure notice (a PSI trigger on the cgroup's
// memory.pressure where the cgroup offers one, else /proc/pressure/memory),
// SIGUSR1 (its handler only sets a flag) and SDL's low-memory event. The
// frame loop polls the trigger and the flag once a frame on the main thread,
// so no thread of its own is left at exit; a notice then runs the director's
// purge of its cached data, at most once in "memory.warning_interval_seconds"
// (default 30): a notice inside the interval is logged and dropped.
//
// The trigger fires when tasks stalled on memory for
// "memory.pressure.stall_ms" (default 150) within "memory.pressure.window_ms"
// (default 2000; the kernel takes 500 to 10,000, and from users without
// CAP_SYS_RESOURCE only whole multiples of 2 s). "memory.pressure.file"
// names the file to watch instead of looking one up; only --settings or the
// environment set it, never the bundle. A trigger is written only to a
// pressure file (checked on the opened descriptor: procfs's
// /proc/pressure/memory or a cgroup2 memory.pressure), never to whatever
// else the name reaches. Registering logs which file is watched, or why
// none is.
#pragma once

#include <optional>
#include <string>

namespace engine {

class MemoryWarnings {
public:
    static MemoryWarnings& shared();

    // SIGUSR1's handler: async-signal-safe; the next poll serves it.
    static void raiseFromSignal();

    // Main thread: registers the pressure trigger (once; again after
    // stopWatching) and logs the outcome.
    void startWatching();
    // Closes the trigger.
    void stopWatching();
    // The file whose trigger is registered ("" when none is).
    const std::string& watchedFile() const { return m_file; }

    // Main thread, once a frame: serves a raised signal and a fired trigger.
    // True when it purged.
    bool poll(double now);
    // One notice from source at now (seconds on the steady clock): purges
    // unless the last purge lies less than the interval before now.
    bool deliver(const char* source, double now);
    // Tests: forgets the last purge.
    void reset() { m_lastPurge.reset(); }

    // Seconds on the steady clock.
    static double now();

    // The cgroup's memory.pressure for the process's cgroup-v2 line of
    // /proc/self/cgroup and the cgroup2 mount of /proc/self/mountinfo; ""
    // when either is missing.
    static std::string cgroupPressureFile(const std::string& cgroupText, const std::string& mountInfoText);

private:
    MemoryWarnings() = default;
    // Opens path and writes the trigger; "" or why not.
    std::string registerTrigger(const std::string& path);

    int m_fd = -1;
    std::string m_file;
    std::optional<double> m_lastPurge;
};

} // namespace engine
