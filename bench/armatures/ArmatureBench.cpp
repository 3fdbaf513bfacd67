// Crowds of 10, 50, 200 and 1,000 armatures of 30 bones, each bone a skin
// of one shared texture, all playing a looping movement: one frame's update
// (animation clocks, tweens, bone transforms, skin transforms), and the
// update with the draw (quads into the shared atlases, one draw per
// armature, glFinish). The counter "per_armature" is the frame's time for
// one armature; "allocs" is the number of heap allocations per frame after a
// warm-up of a full loop: it should stay 0; "kb_per_armature" is what making
// one armature allocated.
//
// The time per armature stays the same while the crowd's data fits the
// cache and grows once each frame reads it from memory (an armature of 30
// bones holds about 127 KB in some 840 blocks). BM_ArmatureUpdateAmongCrowd
// updates 50 armatures of a crowd of 1,000: when its time per armature
// equals the 50-armature crowd's, nothing in the update grows with the
// crowd itself.
//
//   build/release/bench/bench_ArmatureBench   (configure with -DVELMO_BENCH=ON; in a
//   sanitizer build add ASAN_OPTIONS=alloc_dealloc_mismatch=0 for the counting
//   allocator)
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "Studio/Armature/CCArmature.h"
#include "Studio/Armature/utils/CCArmatureDataManager.h"
#include "cocoa/CCAutoreleasePool.h"
#include "kazmath/GL/matrix.h"
#include "platform/linux/CCEGLView.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"

// The counting allocator below pairs malloc with free; GCC sees the
// replaced operators inlined and takes them for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<unsigned long> g_allocations{0};
std::atomic<unsigned long> g_bytes{0};
} // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace engine;
using namespace engine::extension;

namespace {

constexpr int kBones = 30;
constexpr float kStep = 1.0f / 60;

// The view, the texture's frame "bit.png" and the armature data "crowd": a
// root bone and 29 children in a chain, each moving over 20 frames.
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
        std::vector<unsigned char> white(8 * 8 * 4, 255);
        auto* texture = new CCTexture2D();
        texture->initWithData(white.data(), kCCTexture2DPixelFormat_RGBA8888, 8, 8, CCSize(8, 8));
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
            CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 8, 8)), "bit.png");

        auto* armature = CCArmatureData::create();
        armature->name = "crowd";
        armature->dataVersion = 1.0f;
        auto* animation = CCAnimationData::create();
        animation->name = "crowd";
        auto* movement = CCMovementData::create();
        movement->name = "sway";
        movement->duration = 20;
        movement->durationTween = 20;
        movement->loop = true;
        for (int b = 0; b < kBones; ++b) {
            auto* bone = CCBoneData::create();
            bone->name = "b" + std::to_string(b);
            bone->parentName = b ? "b" + std::to_string(b - 1) : "";
            bone->x = 4;
            auto* display = CCSpriteDisplayData::create();
            display->displayName = "bit.png";
            bone->addDisplayData(display);
            armature->addBoneData(bone);
            auto* frames = CCMovementBoneData::create();
            frames->name = bone->name;
            for (int f : {0, 19}) {
                auto* frame = CCFrameData::create();
                frame->frameIndex = f;
                frame->skewX = f ? 0.2f : -0.2f;
                frame->skewY = -frame->skewX;
                frame->tweenFrame = true;
                frames->addFrameData(frame);
            }
            movement->addMovementBoneData(frames);
        }
        animation->addMovement(movement);
        CCArmatureDataManager::sharedArmatureDataManager()->addArmatureData("crowd", armature);
        CCArmatureDataManager::sharedArmatureDataManager()->addAnimationData("crowd", animation);
        CCPoolManager::sharedPoolManager()->pop();
    }
};

Stage& stage() {
    static Stage* s = new Stage(); // lives for the process, like the GL context
    return *s;
}

std::vector<CCArmature*> crowd(int count) {
    stage();
    std::vector<CCArmature*> out;
    for (int i = 0; i < count; ++i) {
        CCArmature* a = CCArmature::create("crowd");
        a->retain();
        a->setPosition(CCPoint(static_cast<float>(20 + (i % 10) * 22), static_cast<float>(20 + (i / 10) * 44)));
        a->getAnimation()->play("sway");
        out.push_back(a);
    }
    CCPoolManager::sharedPoolManager()->pop();
    return out;
}

// range(0) armatures; the frames after the warm-up update the first
// `updated` of them (all when 0).
void runFrames(benchmark::State& state, bool draw, int updated = 0) {
    const auto count = static_cast<int>(state.range(0));
    stage();
    const unsigned long bytesBefore = g_bytes.load();
    std::vector<CCArmature*> armatures = crowd(count);
    state.counters["kb_per_armature"] =
        static_cast<double>(g_bytes.load() - bytesBefore) / 1024.0 / static_cast<double>(count);
    const std::vector<CCArmature*> timed(armatures.begin(), armatures.begin() + (updated ? updated : count));
    auto frame = [&](const std::vector<CCArmature*>& which) {
        for (CCArmature* a : which) {
            a->update(kStep);
        }
        if (draw) {
            kmGLMatrixMode(KM_GL_MODELVIEW);
            kmGLLoadIdentity();
            for (CCArmature* a : armatures) {
                a->visit();
            }
            glFinish();
        }
    };
    for (int i = 0; i < 40; ++i) {
        frame(armatures); // warm-up: a full loop grows every atlas and queue
    }
    const unsigned long before = g_allocations.load();
    unsigned long frames = 0;
    for (auto _ : state) {
        frame(timed);
        ++frames;
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames));
    const auto timedCount = static_cast<int64_t>(timed.size());
    state.counters["per_armature"] = benchmark::Counter(
        static_cast<double>(timedCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * timedCount * kBones);
    for (CCArmature* a : armatures) {
        a->release();
    }
}

void BM_ArmatureUpdate(benchmark::State& state) { runFrames(state, false); }
void BM_ArmatureUpdateAndDraw(benchmark::State& state) { runFrames(state, true); }
void BM_ArmatureUpdateAmongCrowd(benchmark::State& state) { runFrames(state, false, static_cast<int>(state.range(1))); }

BENCHMARK(BM_ArmatureUpdate)->Arg(10)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArmatureUpdateAndDraw)->Arg(10)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArmatureUpdateAmongCrowd)->Args({1000, 50})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
