// 10,000 live particles: one frame's update (ageing, gravity step, quad
// writes and the upload), the draw, and both, for a standalone quad emitter
// and for the same emitter in a batch node; against a plain loop that moves
// the same particles held as arrays of floats, writes their quads, uploads
// only the live ones and draws them with one call. Every draw ends with
// glFinish, so GL time is inside the figure.
//
//   build/release/bench/bench_ParticleBench   (configure with -DVELMO_BENCH=ON)
//
// Items are particles: the emitter's figure over the plain loop's is the
// ratio to watch. BM_PartlyLiveUpdateAndDraw holds a tenth of its capacity
// live: the emitter uploads the quads of the live particles only, so its
// figure per particle stays near the full emitter's.
//
// The series beside the peer engine is bench/particles/run.py.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "CCDirector.h"
#include "cocoa/CCAutoreleasePool.h"
#include "kazmath/GL/matrix.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "platform/linux/CCEGLView.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/ccRandom.h"
#include "textures/CCTexture2D.h"

using namespace engine;

namespace {

constexpr unsigned int kParticles = 10000;
constexpr float kStep = 1.0f / 60;

struct Stage {
    Stage() {
        EGLViewOptions options;
        options.width = 256;
        options.height = 256;
        options.headless = true;
        CCEGLView::setStartupOptions(options);
        CCDirector* director = CCDirector::sharedDirector();
        director->setOpenGLView(CCEGLView::sharedOpenGLView());
        director->setProjection(kCCDirectorProjection2D);
        unsigned char white[4 * 4 * 4];
        for (unsigned char& b : white) {
            b = 255;
        }
        texture = new CCTexture2D();
        texture->initWithData(white, kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
    }
    CCTexture2D* texture = nullptr;
};

Stage& stage() {
    static Stage* s = new Stage(); // lives for the process, like the GL context
    return *s;
}

// live particles (all of them by default), alive for the whole run, moving
// under gravity.
CCParticleSystemQuad* fullEmitter(unsigned int live = kParticles) {
    CCTexture2D* texture = stage().texture;
    ccSeedRandom(1);
    auto* e = new CCParticleSystemQuad();
    e->initWithTotalParticles(kParticles);
    e->setTexture(texture);
    e->setLife(1e6f);
    e->setEmissionRate(0);
    e->setDuration(-1);
    e->setGravity(CCPoint(0, -10));
    e->setSpeed(40);
    e->setSpeedVar(20);
    e->setAngleVar(180);
    e->setStartSize(4);
    e->setEndSize(-1);
    e->setStartColor({1, 1, 1, 1});
    e->setEndColor({1, 1, 1, 1});
    e->setPosition(CCPoint(128, 128));
    while (e->getParticleCount() < live && e->addParticle()) {
    }
    return e;
}

void draw(CCNode* node) {
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    node->visit();
    glFinish();
}

void BM_EmitterUpdate(benchmark::State& state) {
    CCParticleSystemQuad* e = fullEmitter();
    for (auto _ : state) {
        e->update(kStep);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    e->cleanup();
    e->release();
}

void BM_EmitterDraw(benchmark::State& state) {
    CCParticleSystemQuad* e = fullEmitter();
    e->update(kStep);
    for (auto _ : state) {
        draw(e);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    e->cleanup();
    e->release();
}

void BM_EmitterUpdateAndDraw(benchmark::State& state) {
    CCParticleSystemQuad* e = fullEmitter();
    for (auto _ : state) {
        e->update(kStep);
        draw(e);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    e->cleanup();
    e->release();
}

void BM_PartlyLiveUpdateAndDraw(benchmark::State& state) {
    constexpr unsigned int kLive = kParticles / 10;
    CCParticleSystemQuad* e = fullEmitter(kLive);
    for (auto _ : state) {
        e->update(kStep);
        draw(e);
    }
    state.SetItemsProcessed(state.iterations() * kLive);
    e->cleanup();
    e->release();
}

void BM_BatchedUpdateAndDraw(benchmark::State& state) {
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(stage().texture, kParticles);
    batch->retain();
    CCParticleSystemQuad* e = fullEmitter();
    batch->addChild(e);
    for (auto _ : state) {
        e->update(kStep);
        draw(batch);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    batch->removeAllChildrenWithCleanup(true);
    e->cleanup();
    e->release();
    batch->release();
}

// The floor: the same motion on arrays, quads written into one array, the
// live quads uploaded and drawn with one call.
void BM_PlainLoop(benchmark::State& state) {
    Stage& s = stage();
    std::vector<float> x(kParticles), y(kParticles), vx(kParticles), vy(kParticles);
    ccSeedRandom(1);
    for (unsigned int i = 0; i < kParticles; ++i) {
        const float a = static_cast<float>(ccRandom()) / 2147483648.0f * 6.2831853f;
        const float v = 40 + 20 * (2 * static_cast<float>(ccRandom()) / 2147483648.0f - 1);
        x[i] = 0;
        y[i] = 0;
        vx[i] = std::cos(a) * v;
        vy[i] = std::sin(a) * v;
    }
    std::vector<ccV3F_C4B_T2F_Quad> quads(kParticles);
    std::vector<GLushort> indices(kParticles * 6);
    for (unsigned int i = 0; i < kParticles; ++i) {
        const GLushort b = static_cast<GLushort>(i * 4);
        const GLushort q[6] = {b,
                               static_cast<GLushort>(b + 1),
                               static_cast<GLushort>(b + 2),
                               static_cast<GLushort>(b + 3),
                               static_cast<GLushort>(b + 2),
                               static_cast<GLushort>(b + 1)};
        std::copy(q, q + 6, &indices[static_cast<size_t>(i) * 6]);
        quads[i].tl.texCoords = {0, 0};
        quads[i].bl.texCoords = {0, 1};
        quads[i].tr.texCoords = {1, 0};
        quads[i].br.texCoords = {1, 1};
    }
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(quads[0])), quads.data(),
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
                 GL_STATIC_DRAW);
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
    const ccColor4B white{255, 255, 255, 255};
    for (auto _ : state) {
        for (unsigned int i = 0; i < kParticles; ++i) {
            vy[i] += -10 * kStep;
            x[i] += vx[i] * kStep;
            y[i] += vy[i] * kStep;
            const float px = 128 + x[i];
            const float py = 128 + y[i];
            ccV3F_C4B_T2F_Quad& q = quads[i];
            q.bl.vertices = {px - 2, py - 2, 0};
            q.br.vertices = {px + 2, py - 2, 0};
            q.tl.vertices = {px - 2, py + 2, 0};
            q.tr.vertices = {px + 2, py + 2, 0};
            q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = white;
        }
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        program->use();
        program->setUniformsForBuiltins();
        ccGLBindTexture2D(s.texture->getName());
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ccGLBindVAO(0);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(quads.size() * sizeof(quads[0])), quads.data());
        const auto stride = static_cast<GLsizei>(sizeof(ccV3F_C4B_T2F));
        glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, vertices)));
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, colors)));
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, texCoords)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(kParticles * 6), GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
        benchmark::DoNotOptimize(quads.data());
    }
    glDeleteBuffers(2, buffers);
    state.SetItemsProcessed(state.iterations() * kParticles);
}

BENCHMARK(BM_EmitterUpdate);
BENCHMARK(BM_EmitterDraw);
BENCHMARK(BM_EmitterUpdateAndDraw);
BENCHMARK(BM_PartlyLiveUpdateAndDraw);
BENCHMARK(BM_BatchedUpdateAndDraw);
BENCHMARK(BM_PlainLoop);

} // namespace

BENCHMARK_MAIN();
