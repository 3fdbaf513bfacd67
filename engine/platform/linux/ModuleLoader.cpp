#include "platform/linux/ModuleLoader.h"

#include "platform/CCCommon.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#ifndef VELMO_MODULE_DIR
#error "VELMO_MODULE_DIR names the build tree's modules directory"
#endif

namespace engine {

namespace {

struct Loaded {
    void* handle = nullptr;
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

} // namespace

const char* moduleDirectory() { return VELMO_MODULE_DIR; }

bool moduleLoaded(const char* name) {
    std::lock_guard<std::mutex> lock(modulesMutex());
    auto it = modules().find(name);
    return it != modules().end() && it->second.handle != nullptr;
}

void* moduleSymbol(const char* name, const char* symbol) {
    std::lock_guard<std::mutex> lock(modulesMutex());
    auto [it, inserted] = modules().try_emplace(name);
    if (inserted) {
        std::string path = std::string(VELMO_MODULE_DIR) + "/lib" + name + ".so";
        it->second.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!it->second.handle) {
            const char* why = dlerror();
            CCLog("module %s: cannot be loaded (%s)", name, why ? why : "unknown error");
        }
    }
    if (!it->second.handle) {
        return nullptr;
    }
    void* entry = dlsym(it->second.handle, symbol);
    if (!entry) {
        CCLog("module %s: has no entry point %s", name, symbol);
    }
    return entry;
}

} // namespace engine
