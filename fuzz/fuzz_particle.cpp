// Fuzz target: the particle property-list reader over any file, as a
// downloaded update could deliver it (XML or binary list, embedded Base64
// gzip or zlib images of any format), then a few frames of the emitter it
// gives. The plain emitter draws nothing, so no GL buffers are involved.
#include "FuzzSupport.h"

#include "cocoa/CCAutoreleasePool.h"
#include "particle_nodes/CCParticleSystem.h"
#include "support/Settings.h"
#include "textures/CCTextureCache.h"

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    Settings::shared().set("particle.max_particles", "4096");
    const std::string path = fuzz::memoryFile(data, size);
    auto* emitter = new CCParticleSystem();
    if (emitter->initWithFile(path.c_str())) {
        for (int i = 0; i < 4; ++i) {
            emitter->update(0.25f);
        }
        emitter->cleanup();
    }
    emitter->release();
    CCTextureCache::purgeSharedTextureCache();
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}
