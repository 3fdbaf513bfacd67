// WebKit's processes, as the web view's end finds, waits for and kills them:
// told apart from any other process the client runs by what WebKit started
// them with, never by when they started. WebKit runs its own programs (the
// files of its process directory, which lies beside its library) and, for a
// sandboxed process, its sandbox's (bubblewrap, which runs the web process
// below it, and the bus proxy it may put before one). So WebKit's processes
// are the client's children that run one of those, with every process below
// them (bubblewrap's sandboxed children included, which are not the client's
// children); a helper the client starts itself, before or after the first
// page, runs none of them and is left alone.
//
// Plain POSIX and /proc: no GTK, so it is tested on its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace velmo::webkit {

// A process, told apart from a later one given its number by its start.
struct Process {
    pid_t pid = 0;
    unsigned long long start = 0;
    bool operator==(const Process& other) const { return pid == other.pid && start == other.start; }
};

// Whether the process still runs (one that has ended and waits to be reaped
// does not).
bool running(const Process& process);

// The directory of WebKit's own programs for the library file that holds
// them: <its directory>/<its name without "lib" and ".so...">, as WebKit is
// installed ("/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0" gives
// "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1"), its links resolved; empty
// for a file that is not named so.
std::string programDirectoryFor(const std::string& library);
// The same for the library loaded at address (a function of WebKit's).
std::string programDirectoryAt(const void* address);

// Whether a program is WebKit's: in the directory, or its sandbox's.
bool isWebKitProgram(const std::string& program, const std::string& directory);

// WebKit's processes below this one, by the programs of directory.
std::vector<Process> webKitProcesses(const std::string& directory);

// Adds WebKit's processes to those the end waits for, and drops those that
// have ended since an earlier call (their numbers may be given again). Run
// before WebKit is asked to end some: a sandboxed process's own children
// leave the tree when their parent goes.
void noteEnding(std::vector<Process>& ending, const std::string& directory);

// Waits until each of the processes has ended, within endWait, kills those
// still there and waits killedWait more for them. Each is held by a
// descriptor of its own, so a later process that takes a number is never
// waited for nor signalled. The number killed.
size_t awaitEnd(const std::vector<Process>& processes, std::chrono::milliseconds endWait,
                std::chrono::milliseconds killedWait);

} // namespace velmo::webkit
