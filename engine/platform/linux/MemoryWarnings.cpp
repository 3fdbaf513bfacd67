// Memory warnings: the pressure trigger, the signal flag and the interval.
#include "platform/linux/MemoryWarnings.h"

#include <fcntl.h>
#include <poll.h>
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
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errorText();
    }
    const Settings& settings = Settings::shared();
    const long long stall = settings.getInt("memory.pressure.stall_ms", 150) * 1000;
    const long long window = settings.getInt("memory.pressure.window_ms", 2000) * 1000;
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
    const Settings& settings = Settings::shared();
    std::vector<std::string> candidates;
    const std::string configured = settings.getString("memory.pressure.file");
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
                  static_cast<long long>(settings.getInt("memory.pressure.stall_ms", 150)),
                  static_cast<long long>(settings.getInt("memory.pressure.window_ms", 2000)));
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
    const double interval = Settings::shared().getDouble("memory.warning_interval_seconds", 30);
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

} // namespace engine
