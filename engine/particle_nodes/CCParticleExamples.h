// The eleven ready-made effects: fire, fireworks, sun, galaxy, flower,
// meteor, spiral, explosion, smoke, snow and rain. Each is a quad emitter
// whose initialisation sets every property in code (one row of a value
// table each), places the emitter relative to the window and gives it the
// shared built-in texture. They add no state.
#pragma once

#include "particle_nodes/CCParticleSystemQuad.h"

namespace engine {

// The presets' shared texture, built from the built-in image on first use
// and kept in the texture cache under "__firePngData"; null when the image
// cannot be decoded.
CCTexture2D* ccParticleDefaultTexture();

#define CC_PARTICLE_PRESET(Name)                                                                                       \
    class Name : public CCParticleSystemQuad {                                                                         \
    public:                                                                                                            \
        static Name* create();                                                                                         \
        static Name* createWithTotalParticles(unsigned int numberOfParticles);                                         \
        bool init() override;                                                                                          \
        bool initWithTotalParticles(unsigned int numberOfParticles) override;                                          \
    }

CC_PARTICLE_PRESET(CCParticleFire);
CC_PARTICLE_PRESET(CCParticleFireworks);
CC_PARTICLE_PRESET(CCParticleSun);
CC_PARTICLE_PRESET(CCParticleGalaxy);
CC_PARTICLE_PRESET(CCParticleFlower);
CC_PARTICLE_PRESET(CCParticleMeteor);
CC_PARTICLE_PRESET(CCParticleSpiral);
CC_PARTICLE_PRESET(CCParticleExplosion);
CC_PARTICLE_PRESET(CCParticleSmoke);
CC_PARTICLE_PRESET(CCParticleSnow);
CC_PARTICLE_PRESET(CCParticleRain);

#undef CC_PARTICLE_PRESET

} // namespace engine
