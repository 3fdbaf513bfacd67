// CCParticleSystemQuad: the emitter that draws, each live particle as one
// textured, coloured, optionally rotated square. Standing alone it keeps its
// own quads, indices, vertex and index buffers and draws the live quads with
// one call; in a CCParticleBatchNode it writes its particles into its range
// of the batch node's atlas instead and owns no GL storage. Indices are
// 16-bit up to 16,384 quads and 32-bit beyond, so any allowed count draws.
// Main thread only (GL calls).
#pragma once

#include "particle_nodes/CCParticleSystem.h"

namespace engine {

class CCSpriteFrame;

class CCParticleSystemQuad : public CCParticleSystem {
public:
    CCParticleSystemQuad();
    ~CCParticleSystemQuad() override;

    // 150 particles.
    static CCParticleSystemQuad* create();
    static CCParticleSystemQuad* create(const char* plistFile);
    static CCParticleSystemQuad* createWithTotalParticles(unsigned int numberOfParticles);

    // Refused (false) for an emitter that already has its quads.
    bool initWithTotalParticles(unsigned int numberOfParticles) override;

    void setTexture(CCTexture2D* texture) override;
    // Takes the texture when it is another one, and always the rectangle.
    void setTextureWithRect(CCTexture2D* texture, const CCRect& rect);
    // The rectangle, in points, gives every quad's texture coordinates.
    void initTexCoordsWithRect(const CCRect& rect);
    // Only frames without an offset; the particles show the whole texture.
    void setDisplayFrame(CCSpriteFrame* spriteFrame);

    // Above the allocation the arrays grow (the live particles are wiped);
    // the emitter restarts either way. Refused while batched or above the cap.
    void setTotalParticles(unsigned int totalParticles) override;
    void setBatchNode(CCParticleBatchNode* batchNode) override;

    void updateQuadWithParticle(sCCParticle* particle, const CCPoint& newPosition) override;
    void postStep() override;
    void draw() override;

    // Fills the own index array; refused while batched (there is none).
    void initIndices();

    // For tests: the own quads (null while batched) and the index width.
    ccV3F_C4B_T2F_Quad* quads() { return m_pQuads; }
    unsigned int indexBytes() const { return m_uIndexBytes; }

protected:
    bool allocMemory();
    void setupVBOandVAO();
    void releaseGLStorage();
    void describeAttributes();

    ccV3F_C4B_T2F_Quad* m_pQuads = nullptr;
    void* m_pIndices = nullptr;
    // 2 or 4: the index type of the quads allocated.
    unsigned int m_uIndexBytes = 2;
    GLuint m_uVAOname = 0;
    GLuint m_pBuffersVBO[2] = {0, 0};
};

} // namespace engine
