// The sprite scene of bench/sprites/main.js driven from C++: N sprites of one
// texture in a batch node, moved by a scheduled update (random start in the
// view, velocity in [-2, 2] per axis, bouncing at the edges), rendered
// off-screen. Prints ms/frame over the frames after the warm-up. Set beside
// the script figure, it separates the engine's cost from the binding's.
//
//   build/release/bench/bench_SpriteSceneBench --count 10000 --sprite-size 32 [--image file.png]
//
// Without --image the texture is a generated opaque square of the sprite size.
// After the figure it prints the C++ allocations and the minor page faults per
// measured frame: both near zero when no frame allocates or grows the heap.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "cocoa/CCArray.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/CCImage.h"
#include "platform/linux/CCApplication.h"
#include "platform/linux/CCEGLView.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

using namespace engine;

// Every C++ allocation of the process, counted.
static std::atomic<unsigned long> g_allocations{0};

// Replaces the global allocator for the whole program. Relaxed order is enough because only the
// total matters, not its order against other memory. A size of 0 asks for 1 byte, since malloc(0)
// may return null and that would be taken here for a failed allocation.
void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
// Goes through the operator above, so an array allocation is counted once.
void* operator new[](size_t size) { return operator new(size); }
// The memory comes from malloc, so each form of delete has to hand it to free. Frees are not
// counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

// The kernel's figure is a running total since the process began; update() subtracts two readings
// to get the faults of the measured frames.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Options {
    int count = 10000;
    int spriteSize = 32;
    int width = 800;
    int height = 600;
    // Frames run before the clock starts. parse() has no switch for this one.
    int warmup = 20;
    int measured = 200;
    std::string image;
    bool projection2D = false;
    bool split = false; // also print the update, transform and draw shares
    int moving = -1;    // sprites moved each frame (the first ones); -1: all
};

using Clock = std::chrono::steady_clock;

// Time summed over the measured frames, by stage.
struct Split {
    double update = 0, transform = 0, draw = 0;
    // True only between the end of the warm-up and the last measured frame, and only with the
    // split option; the timers add nothing outside that window.
    bool measuring = false;
};
// Shared by the layer, which opens and closes the window and adds the update time, and the batch
// node, which adds the transform and draw times.
Split g_split;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The batch node with its draw timed in two parts: the sprites' quad updates
// (run here first, so the node's own pass finds them clean), then the upload
// and the draw call.
class TimedBatchNode : public CCSpriteBatchNode {
public:
    static TimedBatchNode* create(CCTexture2D* texture, unsigned int capacity) {
        return createInitialised<TimedBatchNode>(
            [&](TimedBatchNode* node) { node->initWithTexture(texture, capacity); });
    }
    void draw() override {
        // Outside the window the node draws as its base class does, with no extra pass over the
        // children.
        if (!g_split.measuring) {
            CCSpriteBatchNode::draw();
            return;
        }
        Clock::time_point start = Clock::now();
        if (m_pChildren) {
            for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
                static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->updateTransform();
            }
        }
        g_split.transform += msSince(start);
        start = Clock::now();
        CCSpriteBatchNode::draw();
        g_split.draw += msSince(start);
    }
};

// Position and velocity of one sprite, kept here so that update() need not read them back from the
// sprite. The pointer holds no reference of its own; the batch node keeps the sprite alive.
// Velocity is per frame, not per second.
struct Mover {
    CCSprite* sprite;
    float x, y, vx, vy;
};

// Builds the scene in init(), starts the per-frame callback in onEnter(), then moves the sprites
// and runs the measurement from update(), which counts the frames.
class SpriteLayer : public CCLayer {
public:
    explicit SpriteLayer(const Options& options) : m_options(options) {}

    bool init() override {
        if (!CCLayer::init()) {
            return false;
        }
        CCTexture2D* texture = loadTexture();
        if (!texture) {
            std::fprintf(stderr, "bench: no texture\n");
            return false;
        }
        // The capacity equals the sprite count, so the batch has room for all of them from the
        // start.
        CCSpriteBatchNode* batch = m_options.split ? TimedBatchNode::create(texture, m_options.count)
                                                   : CCSpriteBatchNode::createWithTexture(texture, m_options.count);
        addChild(batch);
        // The fixed seed gives the same start positions and velocities on each run, so figures can
        // be compared.
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const float w = static_cast<float>(m_options.width);
        const float h = static_cast<float>(m_options.height);
        m_movers.reserve(m_options.count);
        for (int i = 0; i < m_options.count; ++i) {
            CCSprite* sprite = CCSprite::createWithTexture(texture);
            // Braces evaluate from left to right, so the random numbers go to x, y, vx and vy in
            // that order. With a width of 800, a draw of 0.25 gives x = 200, or a velocity of -1.
            Mover m{sprite, unit(random) * w, unit(random) * h, unit(random) * 4 - 2, unit(random) * 4 - 2};
            sprite->setPosition(CCPoint(m.x, m.y));
            batch->addChild(sprite);
            m_movers.push_back(m);
        }
        return true;
    }

    void onEnter() override {
        CCLayer::onEnter();
        scheduleUpdate();
    }

    // The time step is ignored: each call moves a sprite by one whole velocity step, so the work
    // does not depend on how fast frames come.
    void update(float) override {
        const Clock::time_point begin = Clock::now();
        const float w = static_cast<float>(m_options.width);
        const float h = static_cast<float>(m_options.height);
        // Limits the number to the sprites that exist: with 10000 sprites, -1 gives 10000, 500
        // gives 500 and 20000 gives 10000.
        const size_t moving =
            m_options.moving < 0 ? m_movers.size() : std::min<size_t>(m_movers.size(), m_options.moving);
        for (size_t i = 0; i < moving; ++i) {
            Mover& m = m_movers[i];
            m.x += m.vx;
            m.y += m.vy;
            // Only the direction changes; the sprite stays past the edge for this frame. At width
            // 800, x = 799 with vx = 2 goes to 801, vx becomes -2, and the next frame is back at
            // 799.
            if (m.x < 0 || m.x > w) {
                m.vx = -m.vx;
            }
            if (m.y < 0 || m.y > h) {
                m.vy = -m.vy;
            }
            m.sprite->setPosition(CCPoint(m.x, m.y));
        }
        // Runs before the window is opened or closed below. With 20 warm-up and 200 measured
        // frames, updates 21 to 220 are summed, which is exactly 200.
        if (g_split.measuring) {
            g_split.update += msSince(begin);
        }
        ++m_frames;
        // The clock starts at the end of this update and stops at the same point of a later one,
        // so the span holds whole frames, drawing included.
        if (m_frames == m_options.warmup) {
            m_start = Clock::now();
            m_startAllocations = g_allocations.load();
            m_startFaults = minorFaults();
            g_split.measuring = m_options.split;
        } else if (m_frames == m_options.warmup + m_options.measured) {
            // Read before any printing, so the output does not count as frame time.
            const double spent = msSince(m_start);
            const double n = m_options.measured;
            std::printf("N=%d ms/frame=%.3f\n", m_options.count, spent / n);
            std::printf("allocations/frame=%.2f faults/frame=%.2f\n",
                        static_cast<double>(g_allocations.load() - m_startAllocations) / n,
                        static_cast<double>(minorFaults() - m_startFaults) / n);
            // The three shares cover only the timed stages; what the engine does between them
            // shows up in the total alone.
            if (m_options.split) {
                std::printf("update %.3f transform %.3f upload+draw %.3f ms/frame\n", g_split.update / n,
                            g_split.transform / n, g_split.draw / n);
            }
            g_split.measuring = false;
            std::fflush(stdout);
            CCApplication::requestQuit();
        }
    }

private:
    CCTexture2D* loadTexture() {
        if (!m_options.image.empty()) {
            return CCTextureCache::sharedTextureCache()->addImage(m_options.image.c_str());
        }
        const int side = m_options.spriteSize;
        // The cast comes first so that the product is computed as size_t and not as int. A side of
        // 32 gives 4096 bytes, all zero at first.
        std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 4);
        // Four bytes per pixel: only the first and the last are set, which gives opaque red.
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = 255;
            pixels[i + 3] = 255;
        }
        auto* image = new CCImage();
        image->initWithImageData(pixels.data(), static_cast<int>(pixels.size()), CCImage::kFmtRawData, side, side, 8);
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addUIImage(image, "bench_square");
        // Drops the reference from new; the texture has been made from the image by now.
        image->release();
        return texture;
    }

    Options m_options;
    std::vector<Mover> m_movers;
    int m_frames = 0;
    Clock::time_point m_start;
    unsigned long m_startAllocations = 0;
    long m_startFaults = 0;
};

class BenchApp : public CCApplication {
public:
    explicit BenchApp(const Options& options) : m_options(options) {}

    bool applicationDidFinishLaunching() override {
        CCDirector* director = CCDirector::sharedDirector();
        // The view has to be in place before the layer's init(), which creates textures and so
        // needs a GL context.
        director->setOpenGLView(CCEGLView::sharedOpenGLView());
        director->setDisplayStats(false);
        director->setAnimationInterval(1.0 / 60);
        if (m_options.projection2D) {
            director->setProjection(kCCDirectorProjection2D);
        }
        auto* layer = new SpriteLayer(m_options);
        if (!layer->init()) {
            // Nothing else refers to the layer yet, as it joins the scene only after a successful
            // init().
            delete layer;
            return false;
        }
        CCScene* scene = CCScene::create();
        scene->addChild(layer);
        // Gives up the reference from new; the scene holds its own from addChild().
        layer->release();
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    Options m_options;
};

// Reads the arguments as pairs of switch and value, so a switch without a value, like an unknown
// one, makes it return false. Fields without a switch on the command line keep their defaults.
bool parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const char* value = argv[++i];
        if (arg == "--count") {
            options->count = std::atoi(value);
        } else if (arg == "--sprite-size") {
            options->spriteSize = std::atoi(value);
        } else if (arg == "--image") {
            options->image = value;
        } else if (arg == "--measured") {
            options->measured = std::atoi(value);
        } else if (arg == "--moving") {
            options->moving = std::atoi(value);
        } else if (arg == "--split") {
            // Any value other than "1" or "on" leaves the split off without an error.
            options->split = std::strcmp(value, "1") == 0 || std::strcmp(value, "on") == 0;
        } else if (arg == "--projection") {
            options->projection2D = std::strcmp(value, "2d") == 0;
        } else if (arg == "--size") {
            if (std::sscanf(value, "%dx%d", &options->width, &options->height) != 2) {
                return false;
            }
        } else {
            return false;
        }
    }
    // atoi gives 0 for text that is not a number, so "--count abc" is turned down here. The
    // measured count is also the divisor of the per-frame figures, so it must not be 0.
    return options->count > 0 && options->measured > 0 && options->spriteSize > 0 && options->width > 0 &&
           options->height > 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: %s [--count N] [--sprite-size S] [--size WxH] [--image file.png] [--measured FRAMES] "
                     "[--split on] [--moving K] [--projection 2d]\n",
                     argv[0]);
        return 2;
    }
    EGLViewOptions view;
    view.width = options.width;
    view.height = options.height;
    view.headless = true;
    // Set before run(), because applicationDidFinishLaunching() fetches the shared view.
    CCEGLView::setStartupOptions(view);

    BenchApp app(options);
    // A backstop: with the defaults update() asks to quit at frame 220, and the limit is 230.
    app.setFrameLimit(options.warmup + options.measured + 10);
    app.run();
    // end() only marks the director for shutdown; the cleanup itself happens in the next
    // mainLoop(), which has to be called by hand as run() has returned.
    CCDirector::sharedDirector()->end();
    CCDirector::sharedDirector()->mainLoop();
    return 0;
}
