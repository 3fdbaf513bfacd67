// Shared helpers of the particle tests: an emitter that records what it hands
// to the renderer hook, the fixture directory, and a deterministic set-up
// with every variance 0.
#pragma once

#include <string>
#include <vector>

#include "particle_nodes/CCParticleSystem.h"

namespace engine::test {

inline std::string particleFixture(const std::string& name) {
    return std::string(VELMO_TEST_FIXTURES) + "/particle_nodes/" + name;
}

// Records the display position of every particle handed to the renderer.
class RecordingEmitter : public CCParticleSystem {
public:
    static RecordingEmitter* make(unsigned int total) {
        auto* e = new RecordingEmitter();
        e->initWithTotalParticles(total);
        e->autorelease();
        return e;
    }
    void updateQuadWithParticle(sCCParticle*, const CCPoint& position) override { handed.push_back(position); }
    void postStep() override { ++postSteps; }
    std::vector<CCPoint> handed;
    int postSteps = 0;
};

// A gravity emitter with every variance 0: one particle every 1/rate
// seconds, living life seconds.
inline void steady(CCParticleSystem* e, float rate, float life) {
    e->setEmissionRate(rate);
    e->setLife(life);
    e->setDuration(kCCParticleDurationInfinity);
    e->setStartColor({1, 1, 1, 1});
    e->setEndColor({1, 1, 1, 1});
    e->setStartSize(4);
    e->setEndSize(kCCParticleStartSizeEqualToEndSize);
}

} // namespace engine::test
