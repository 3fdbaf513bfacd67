// Memory warnings: the pressure trigger, the signal flag and the interval.
#include "platform/linux/MemoryWarnings.h"

#include "platform/RenderRegistration.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/CCCommon.h"
#include "platform/Stage.h"
#include "support/Numbers.h"
#include "support/Settings.h"

namespace engine {

namespace {

std::atomic<int> s_signalled{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler sets the flag");

constexpr const char* kKernelPressureFile = "/proc/pressure/memory";

// A file of the machine: the bundle's settings cannot name it.
const HostPathSetting kPressureFile("memory.pressure.file", "");
// The kernel takes windows of 0.5 to 10 s and a stall no longer than the
// window; the bounds also keep the microseconds written far from overflow.
const IntSetting kStallMs("memory.pressure.stall_ms", 150, 1, 10000);
const IntSetting kWindowMs("memory.pressure.window_ms", 2000, 500, 10000);
const RealSetting kWarningInterval("memory.warning_interval_seconds", 30.0, 0.0, 86400.0);

// Why the opened file is no memory pressure file, or "" when it is one:
// judged on the descriptor, so a link or a FIFO put under the name changes
// nothing. Only such a file takes a trigger; anything else would have its
// first bytes overwritten by one.
std::string notAPressureFile(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) {
        return std::strerror(errno);
    }
    if (fs.f_type != PROC_SUPER_MAGIC && fs.f_type != CGROUP2_SUPER_MAGIC) {
        return "not a pressure file (it lies on no procfs or cgroup2 file system)";
    }
    char name[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), name, sizeof name - 1);
    if (n <= 0) {
        return "not a pressure file (its name cannot be read)";
    }
    const std::string real(name, static_cast<size_t>(n));
    const std::string base = real.substr(real.rfind('/') + 1);
    const bool kernel = fs.f_type == PROC_SUPER_MAGIC && real == kKernelPressureFile;
    const bool cgroup = fs.f_type == CGROUP2_SUPER_MAGIC && base == "memory.pressure";
    if (!kernel && !cgroup) {
        return "not a pressure file (" + real + " is no /proc/pressure/memory or cgroup memory.pressure)";
    }
    return "";
}

std::string readText(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string errorText() { return std::strerror(errno); }

} // namespace

MemoryWarnings& MemoryWarnings::shared() {
    // Never destroyed: the trigger is closed by the frame loop's end.
    static MemoryWarnings* warnings = new MemoryWarnings();
    return *warnings;
}

void MemoryWarnings::raiseFromSignal() { s_signalled.store(1); }

double MemoryWarnings::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string MemoryWarnings::cgroupPressureFile(const std::string& cgroupText, const std::string& mountInfoText) {
    // The unified hierarchy's line is "0::<path>".
    std::string group;
    bool found = false;
    std::istringstream cgroups(cgroupText);
    for (std::string line; std::getline(cgroups, line);) {
        if (line.rfind("0::", 0) == 0) {
            group = line.substr(3);
            found = true;
            break;
        }
    }
    if (!found || group.empty() || group[0] != '/') {
        return "";
    }
    // "<id> <parent> <dev> <root> <mount point> <options...> - <type> ...".
    std::istringstream mounts(mountInfoText);
    for (std::string line; std::getline(mounts, line);) {
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos) {
            continue;
        }
        std::istringstream after(line.substr(dash + 3));
        std::string type;
        after >> type;
        if (type != "cgroup2") {
            continue;
        }
        std::istringstream before(line.substr(0, dash));
        std::string id, parent, device, root, mountPoint;
        before >> id >> parent >> device >> root >> mountPoint;
        if (mountPoint.empty()) {
            continue;
        }
        // A mount of a subtree shows the groups below its root.
        std::string relative = group;
        if (root != "/") {
            if (group.rfind(root, 0) != 0) {
                continue;
            }
            relative = group.substr(root.size());
        }
        if (relative == "/") {
            relative.clear();
        }
        return mountPoint + relative + "/memory.pressure";
    }
    return "";
}

std::string MemoryWarnings::registerTrigger(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errorText();
    }
    if (std::string why = notAPressureFile(fd); !why.empty()) {
        ::close(fd);
        return why;
    }
    const long long stall = kStallMs.value() * 1000;
    const long long window = kWindowMs.value() * 1000;
    const std::string trigger = "some " + std::to_string(stall) + " " + std::to_string(window);
    // The kernel reads the trigger with its terminating zero.
    if (::write(fd, trigger.c_str(), trigger.size() + 1) < 0) {
        std::string why = errorText();
        ::close(fd);
        return "the trigger \"" + trigger + "\" was refused: " + why;
    }
    m_fd = fd;
    m_file = path;
    return "";
}

void MemoryWarnings::startWatching() {
    if (m_fd >= 0) {
        return;
    }
    std::vector<std::string> candidates;
    const std::string configured = kPressureFile.value();
    if (!configured.empty()) {
        candidates.push_back(configured);
    } else {
        const std::string group = cgroupPressureFile(readText("/proc/self/cgroup"), readText("/proc/self/mountinfo"));
        if (!group.empty() && ::access(group.c_str(), F_OK) == 0) {
            candidates.push_back(group);
        }
        candidates.push_back(kKernelPressureFile);
    }
    std::string failures;
    for (const std::string& path : candidates) {
        const std::string why = registerTrigger(path);
        if (why.empty()) {
            CCLog("memory pressure: watching %s (%lld ms stalled within %lld ms)", path.c_str(),
                  static_cast<long long>(kStallMs.value()), static_cast<long long>(kWindowMs.value()));
            return;
        }
        failures += (failures.empty() ? "" : "; ") + path + ": " + why;
    }
    CCLog("memory pressure: no trigger registered (%s)", failures.c_str());
}

void MemoryWarnings::stopWatching() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_file.clear();
}

bool MemoryWarnings::poll(double now) {
    bool purged = false;
    if (s_signalled.exchange(0) != 0) {
        purged = deliver("SIGUSR1", now);
    }
    if (m_fd >= 0) {
        pollfd watched{m_fd, POLLPRI, 0};
        if (::poll(&watched, 1, 0) > 0) {
            if (watched.revents & (POLLERR | POLLNVAL)) {
                // The cgroup went away under the process.
                CCLog("memory pressure: %s stopped answering; no longer watched", m_file.c_str());
                stopWatching();
            } else if (watched.revents & POLLPRI) {
                purged = deliver("memory pressure", now) || purged;
            }
        }
    }
    return purged;
}

bool MemoryWarnings::deliver(const char* source, double now) {
    const double interval = kWarningInterval.value();
    if (m_lastPurge && now - *m_lastPurge < interval) {
        CLocaleScope cLocale;
        CCLog("memory warning (%s) ignored: %.1f s after the last purge, within "
              "memory.warning_interval_seconds (%g)",
              source, now - *m_lastPurge, interval);
        return false;
    }
    Stage* stage = Stage::current();
    if (!stage) {
        return false;
    }
    m_lastPurge = now;
    CCLog("memory warning (%s): the director purges its cached data", source);
    stage->purgeCachedData();
    return true;
}

void declareMemoryWarningSettings() {
    declareSettings({&kStallMs, &kWindowMs, &kWarningInterval});
    declareSettings({&kPressureFile});
}

} // namespace engine
