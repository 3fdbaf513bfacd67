// The sprite scene of bench/sprites/main.js driven from C++: N sprites of one
// texture in a batch node, moved by a scheduled update (random start in the
// view, velocity in [-2, 2] per axis, bouncing at the edges), rendered
// off-screen. Prints ms/frame over the frames after the warm-up. Set beside
// the script figure, it separates the engine's cost from the binding's.
//
//   build/release/bench/bench_SpriteSceneBench --count 10000 --sprite-size 32 [--image file.png]
//
// Without --image the texture is a generated opaque square of the sprite size.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/CCImage.h"
#include "platform/linux/CCApplication.h"
#include "platform/linux/CCEGLView.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

using namespace engine;

namespace {

struct Options {
    int count = 10000;
    int spriteSize = 32;
    int width = 800;
    int height = 600;
    int warmup = 20;
    int measured = 200;
    std::string image;
    bool projection2D = false;
};

struct Mover {
    CCSprite* sprite;
    float x, y, vx, vy;
};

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
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, m_options.count);
        addChild(batch);
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const float w = static_cast<float>(m_options.width);
        const float h = static_cast<float>(m_options.height);
        m_movers.reserve(m_options.count);
        for (int i = 0; i < m_options.count; ++i) {
            CCSprite* sprite = CCSprite::createWithTexture(texture);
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

    void update(float) override {
        const float w = static_cast<float>(m_options.width);
        const float h = static_cast<float>(m_options.height);
        for (Mover& m : m_movers) {
            m.x += m.vx;
            m.y += m.vy;
            if (m.x < 0 || m.x > w) {
                m.vx = -m.vx;
            }
            if (m.y < 0 || m.y > h) {
                m.vy = -m.vy;
            }
            m.sprite->setPosition(CCPoint(m.x, m.y));
        }
        ++m_frames;
        if (m_frames == m_options.warmup) {
            m_start = std::chrono::steady_clock::now();
        } else if (m_frames == m_options.warmup + m_options.measured) {
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - m_start;
            std::printf("N=%d ms/frame=%.3f\n", m_options.count, spent.count() / m_options.measured);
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
        std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = 255;
            pixels[i + 3] = 255;
        }
        auto* image = new CCImage();
        image->initWithImageData(pixels.data(), static_cast<int>(pixels.size()), CCImage::kFmtRawData, side, side, 8);
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addUIImage(image, "bench_square");
        image->release();
        return texture;
    }

    Options m_options;
    std::vector<Mover> m_movers;
    int m_frames = 0;
    std::chrono::steady_clock::time_point m_start;
};

class BenchApp : public CCApplication {
public:
    explicit BenchApp(const Options& options) : m_options(options) {}

    bool applicationDidFinishLaunching() override {
        CCDirector* director = CCDirector::sharedDirector();
        director->setOpenGLView(CCEGLView::sharedOpenGLView());
        director->setDisplayStats(false);
        director->setAnimationInterval(1.0 / 60);
        if (m_options.projection2D) {
            director->setProjection(kCCDirectorProjection2D);
        }
        auto* layer = new SpriteLayer(m_options);
        if (!layer->init()) {
            delete layer;
            return false;
        }
        CCScene* scene = CCScene::create();
        scene->addChild(layer);
        layer->release();
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    Options m_options;
};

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
    return options->count > 0 && options->spriteSize > 0 && options->width > 0 && options->height > 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr, "usage: %s [--count N] [--sprite-size S] [--size WxH] [--image file.png]\n", argv[0]);
        return 2;
    }
    CCEGLViewOptions view;
    view.width = options.width;
    view.height = options.height;
    view.headless = true;
    CCEGLView::setStartupOptions(view);

    BenchApp app(options);
    app.setFrameLimit(options.warmup + options.measured + 10);
    app.run();
    CCDirector::sharedDirector()->end();
    CCDirector::sharedDirector()->mainLoop();
    return 0;
}
