// WebKit's processes, found by their programs and ended (see WebKitProcesses.h).
#include "WebKitProcesses.h"

#include <dirent.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace velmo::webkit {

namespace {

// The sandbox's programs, which WebKit runs its sandboxed processes under.
constexpr const char* kSandboxPrograms[] = {"bwrap", "xdg-dbus-proxy"};

// The C library's header of these two declares them without C linkage.
int openProcess(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
// The signal goes through the descriptor, not the number, so it cannot hit another process that
// has been given the same number since. The result is ignored: a process that has already ended
// needs no signal.
void killProcess(int fd) { syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0); }

// The parent and start of a process that runs.
bool readProcess(pid_t pid, pid_t* parent, unsigned long long* start) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    // The "e" closes the file on exec, so a program started by another thread meanwhile does not
    // inherit it.
    FILE* file = std::fopen(path, "re");
    if (!file) {
        return false;
    }
    char line[1024];
    // Reads at most 1023 bytes, which leaves room for the terminator set below.
    const size_t n = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[n] = '\0';
    // The name, in parentheses, may hold anything: the fields follow its last ')'.
    const char* end = std::strrchr(line, ')');
    char state = 0;
    int parentId = 0;
    // The state, the parent, 17 fields, then the start (in clock ticks).
    if (!end || std::sscanf(end + 1, " %c %d %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
                            &state, &parentId, start) != 3) {
        // Skipped fields do not count in sscanf's result, so 3 means that state, parent and start
        // were all read. For "42 (a) b) S 7 ..." the scan begins after the second ')' and finds
        // state S and parent 7.
        return false;
    }
    *parent = parentId;
    // An ended process keeps its entry in /proc until its parent reaps it; the states Z and X make
    // it count as no longer running.
    return state != 'Z' && state != 'X';
}

// The program a process runs, its links resolved; empty when unreadable.
std::string programOf(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/exe", static_cast<int>(pid));
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink(path, error);
    return error ? std::string() : program.string();
}

} // namespace

// The number alone does not identify a process, as the system reuses it. If 500 was noted with
// start 1000 and a new process 500 has start 9000, the noted one is not running.
bool running(const Process& process) {
    pid_t parent = 0;
    unsigned long long start = 0;
    return readProcess(process.pid, &parent, &start) && start == process.start;
}

// Cuts the name between "lib" and the first ".so": in "libwebkit2gtk-4.1.so.0.12.5" the ".so" is
// at 17, so 14 characters from 3 on give "webkit2gtk-4.1". A name of another form gives an empty
// string.
std::string programDirectoryFor(const std::string& library) {
    const std::filesystem::path file(library);
    const std::string name = file.filename().string();
    const size_t so = name.find(".so");
    // For "lib.so" the ".so" is at 3 and nothing would be left to append, which would name the
    // library's own directory.
    if (name.rfind("lib", 0) != 0 || so == std::string::npos || so <= 3) {
        return std::string();
    }
    std::error_code error;
    // Links are resolved because the result is compared with paths from /proc, which are resolved
    // too.
    const std::filesystem::path directory = std::filesystem::weakly_canonical(file.parent_path(), error);
    if (error) {
        return std::string();
    }
    return (directory / name.substr(3, so - 3)).string();
}

// Asks the dynamic linker which loaded file holds the address. For an address in the main program
// that file is normally not named like a library, and the result is empty.
std::string programDirectoryAt(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) {
        return std::string();
    }
    return programDirectoryFor(info.dli_fname);
}

bool isWebKitProgram(const std::string& program, const std::string& directory) {
    if (program.empty()) {
        return false;
    }
    const std::filesystem::path path(program);
    // The parent must match exactly, so programs in subdirectories do not count. With an empty
    // directory only the sandbox's names can match.
    if (!directory.empty() && path.parent_path() == std::filesystem::path(directory)) {
        return true;
    }
    const std::string name = path.filename().string();
    return std::any_of(std::begin(kSandboxPrograms), std::end(kSandboxPrograms),
                       [&name](const char* sandbox) { return name == sandbox; });
}

// Takes one snapshot of all processes and walks it down from this one. Say this is 100, with
// children 101 (bwrap) and 103 (sleep), and 102 (sleep) is below 101: 101 and 102 are returned,
// 103 is not.
std::vector<Process> webKitProcesses(const std::string& directory) {
    struct Entry {
        Process process;
        pid_t parent;
    };
    std::vector<Entry> all;
    if (DIR* dir = opendir("/proc")) {
        while (dirent* entry = readdir(dir)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            Entry e{};
            // Entries of /proc that are not wholly a number, such as "self", are skipped, as are
            // processes that ended since the listing.
            if (pid > 0 && *end == '\0' && readProcess(static_cast<pid_t>(pid), &e.parent, &e.process.start)) {
                e.process.pid = static_cast<pid_t>(pid);
                all.push_back(e);
            }
        }
        closedir(dir);
    }
    const pid_t self = getpid();
    std::vector<Process> below;
    std::vector<pid_t> parents{self};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const Entry& e : all) {
            // Of the client's own children, WebKit's alone; below them, all.
            if (e.parent != parent || (parent == self && !isWebKitProgram(programOf(e.process.pid), directory))) {
                continue;
            }
            below.push_back(e.process);
            parents.push_back(e.process.pid);
        }
    }
    return below;
}

// Adds to the list instead of replacing it: a process whose parent has ended gets a new parent and
// may no longer be found below this one, but it stays noted while it runs.
void noteEnding(std::vector<Process>& ending, const std::string& directory) {
    ending.erase(std::remove_if(ending.begin(), ending.end(), [](const Process& p) { return !running(p); }),
                 ending.end());
    for (const Process& process : webKitProcesses(directory)) {
        if (std::find(ending.begin(), ending.end(), process) == ending.end()) {
            ending.push_back(process);
        }
    }
}

// Waits up to endWait for the processes to end by themselves, kills the rest and waits up to
// killedWait for those. Returns how many had to be killed, not how many survived.
size_t awaitEnd(const std::vector<Process>& processes, std::chrono::milliseconds endWait,
                std::chrono::milliseconds killedWait) {
    std::vector<pollfd> waits;
    for (const Process& process : processes) {
        const int fd = openProcess(process.pid);
        if (fd < 0) {
            continue; // ended and reaped
        }
        // The check must follow the opening. The descriptor is tied to one process, so a matching
        // start now proves it is the noted one; checked earlier, the number could change hands in
        // between.
        if (!running(process)) {
            close(fd); // ended, or the number is another process's now
            continue;
        }
        waits.push_back({fd, POLLIN, 0});
    }
    const auto waitFor = [&waits](std::chrono::milliseconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!waits.empty()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return;
            }
            // The time left is cut to whole milliseconds, so one is added: 3.7 ms becomes 3 and
            // polls for 4, which reaches the deadline. An interrupting signal only starts another
            // round with the time left.
            if (poll(waits.data(), waits.size(), static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) {
                return;
            }
            // A descriptor reads as ready once its process has ended.
            const auto ended = std::remove_if(waits.begin(), waits.end(), [](const pollfd& w) {
                if (w.revents == 0) {
                    return false;
                }
                // Closed here and erased right after, so waits holds open descriptors only.
                close(w.fd);
                return true;
            });
            waits.erase(ended, waits.end());
        }
    };
    waitFor(endWait);
    // Counted before the second wait, which removes the killed ones from the list as they end.
    const size_t killed = waits.size();
    if (!waits.empty()) {
        for (const pollfd& w : waits) {
            killProcess(w.fd);
        }
        waitFor(killedWait);
    }
    // What has not ended within killedWait is given up, but its descriptor must still be closed.
    for (const pollfd& w : waits) {
        close(w.fd);
    }
    return killed;
}

} // namespace velmo::webkit
