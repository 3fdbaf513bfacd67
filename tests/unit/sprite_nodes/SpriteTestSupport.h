// Shared pieces of the sprite tests: a temporary bundle with fresh frame,
// animation and texture caches, and a small writer of XML property lists so
// each test states its sheet or animation list next to what it expects.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "DirectorTest.h"
#include "GLTestContext.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "platform/linux/FileUtilsLinux.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/Settings.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include <vector>

namespace engine::test {

// Property-list text builders: plistDoc(dict(key("a") + str("b"))).
// Overlapping sprites of one texture off the pixel grid under the holder,
// placed in [from, to] on both axes, scaled by 0.5 to 3 times `scale` and
// turned (every third one not).
inline void scatterSprites(CCNode* holder, CCTexture2D* texture, int count, unsigned int seed, float from, float to,
                           float scale = 1.0f) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(from, to);
    std::uniform_real_distribution<float> size(0.5f, 3.0f);
    std::uniform_real_distribution<float> turn(0.0f, 360.0f);
    for (int i = 0; i < count; ++i) {
        CCSprite* s = CCSprite::createWithTexture(texture);
        s->setPosition(CCPoint(place(random), place(random)));
        s->setScale(size(random) * scale);
        s->setRotation(i % 3 == 0 ? 0.0f : turn(random));
        holder->addChild(s);
    }
}

inline std::string key(const std::string& k) { return "<key>" + k + "</key>"; }
inline std::string str(const std::string& v) { return "<string>" + v + "</string>"; }
inline std::string integer(int v) { return "<integer>" + std::to_string(v) + "</integer>"; }
inline std::string real(const std::string& v) { return "<real>" + v + "</real>"; }
inline std::string boolean(bool v) { return v ? "<true/>" : "<false/>"; }
inline std::string dict(const std::string& body) { return "<dict>" + body + "</dict>"; }
inline std::string array(const std::string& body) { return "<array>" + body + "</array>"; }
inline std::string plistDoc(const std::string& root) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           root + "</plist>\n";
}

// RGBA bytes of width x height pixels whose pixel (x, y), top row first, is
// colour(x, y).
template <typename Colour> std::vector<uint8_t> rgbaPixels(int width, int height, Colour colour) {
    std::vector<uint8_t> data(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Pixel p = colour(x, y);
            uint8_t* at = &data[(static_cast<size_t>(y) * width + x) * 4];
            at[0] = p.r;
            at[1] = p.g;
            at[2] = p.b;
            at[3] = p.a;
        }
    }
    return data;
}

// An autoreleased RGBA texture of width x height pixels, sampled nearest,
// whose texel (x, y), top row first, is colour(x, y).
template <typename Colour> CCTexture2D* textureFromPixels(int width, int height, Colour colour) {
    std::vector<uint8_t> data = rgbaPixels(width, height, colour);
    auto* texture = new CCTexture2D();
    texture->initWithData(data.data(), kCCTexture2DPixelFormat_RGBA8888, width, height,
                          CCSize(static_cast<float>(width), static_cast<float>(height)));
    texture->setAliasTexParameters();
    texture->autorelease();
    return texture;
}

// A fresh director (content scale factor 1), a temporary bundle and empty
// caches; everything is purged again at the end.
template <typename Base = DirectorTest> class SpriteBundleTestT : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        char tmpl[] = "/tmp/velmo-sprites-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        bundle = root + "/bundle/";
        std::filesystem::create_directories(bundle);
        FileUtilsLinux::setResourceDirectory(bundle);
        FileUtilsLinux::setWritableDirectory(root + "/writable/");
        FileUtilsLinux::setCachesDirectory(root + "/caches/");
        CCFileUtils::purgeFileUtils();
        purgeCaches();
    }
    void TearDown() override {
        purgeCaches();
        CCFileUtils::purgeFileUtils();
        Settings::shared().reset();
        std::filesystem::remove_all(root);
        Base::TearDown();
    }
    static void purgeCaches() {
        CCAnimationCache::purgeSharedAnimationCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
    }
    void writeFile(const std::string& name, const std::string& text) {
        std::filesystem::path path = bundle + name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string root, bundle;
};

using SpriteBundleTest = SpriteBundleTestT<>;

// Bundle tests that load textures (a GL context is needed for those).
class SpriteBundleRenderTest : public SpriteBundleTestT<DirectorRenderTest> {
protected:
    // A PNG of width x height pixels written into the bundle; pixel (x, y)
    // counted from the top-left gets colour(x, y).
    template <typename Colour> void writePng(const std::string& name, int width, int height, Colour colour) {
        std::vector<uint8_t> data = rgbaPixels(width, height, colour);
        std::filesystem::path path = bundle + name;
        std::filesystem::create_directories(path.parent_path());
        auto* image = new CCImage();
        ASSERT_TRUE(image->initWithImageData(data.data(), static_cast<int>(data.size()), CCImage::kFmtRawData, width,
                                             height, 8));
        ASSERT_TRUE(image->saveToFile(path.c_str(), false));
        image->release();
    }
    void writePng(const std::string& name, int width = 4, int height = 4) {
        writePng(name, width, height, [](int, int) { return Pixel{200, 100, 50, 255}; });
    }
};

} // namespace engine::test
