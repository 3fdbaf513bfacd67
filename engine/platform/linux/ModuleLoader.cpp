#include "platform/linux/ModuleLoader.h"

#include "platform/CCCommon.h"
#include "platform/RenderRegistration.h"
#include "support/Settings.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace engine {

namespace {

// Another modules directory, for a client whose modules are not installed
// beside it (a test's module of another version).
const HostPathSetting kModuleDirectory("module.directory", "");

// Relative to the executable's directory, as the configure step computed it
// from the install's directories (cmake/VelmoTargets.cmake), which the
// build tree keeps too.
constexpr char kBesideExecutable[] = "/" VELMO_MODULES_FROM_PROGRAMS;

struct Loaded {
    void* handle = nullptr; // null: missing or refused
    int version = 0;        // the module's, once taken
};

std::mutex& modulesMutex() {
    static std::mutex m;
    return m;
}

// Never unloaded: a module's threads and callbacks may outlive any one user,
// and the process ends soon after its last use anyway.
std::map<std::string, Loaded>& modules() {
    static auto* loaded = new std::map<std::string, Loaded>;
    return *loaded;
}

std::string besideExecutable() {
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        return std::string();
    }
    std::string path(exe, static_cast<size_t>(length));
    path.resize(path.rfind('/'));
    path += kBesideExecutable;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Loads and checks the module; the handle, or null with one line said.
void* load(const char* name, int version) {
    const std::string directory = moduleDirectory();
    if (directory.empty()) {
        CCLog("module %s: cannot be loaded (the executable's directory is unknown)", name);
        return nullptr;
    }
    const std::string path = directory + "/lib" + name + ".so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        CCLog("module %s: cannot be loaded (%s)", name, why ? why : "unknown error");
        return nullptr;
    }
    // Kept open when refused: its constructors have run, and unloading
    // could leave their registrations (atexit, thread keys) dangling.
    const auto* theirs = static_cast<const int*>(dlsym(handle, VELMO_MODULE_VERSION_SYMBOL));
    if (!theirs) {
        CCLog("module %s: refused (%s has no API version)", name, path.c_str());
        return nullptr;
    }
    if (*theirs != version) {
        CCLog("module %s: refused (%s is API version %d, the client needs %d)", name, path.c_str(), *theirs, version);
        return nullptr;
    }
    return handle;
}

} // namespace

std::string moduleDirectory() {
    const std::string named = kModuleDirectory.value();
    return named.empty() ? besideExecutable() : named;
}

bool moduleLoaded(const char* name) {
    std::lock_guard<std::mutex> lock(modulesMutex());
    auto it = modules().find(name);
    return it != modules().end() && it->second.handle != nullptr;
}

void* moduleSymbol(const char* name, int version, const char* symbol) {
    std::lock_guard<std::mutex> lock(modulesMutex());
    auto [it, inserted] = modules().try_emplace(name);
    if (inserted) {
        it->second.handle = load(name, version);
        it->second.version = version;
    }
    if (!it->second.handle) {
        return nullptr;
    }
    if (it->second.version != version) {
        CCLog("module %s: refused to a caller of API version %d (the module is %d)", name, version, it->second.version);
        return nullptr;
    }
    void* entry = dlsym(it->second.handle, symbol);
    if (!entry) {
        CCLog("module %s: has no entry point %s", name, symbol);
    }
    return entry;
}

void declareModuleSettings() { declareSettings({&kModuleDirectory}); }

} // namespace engine
