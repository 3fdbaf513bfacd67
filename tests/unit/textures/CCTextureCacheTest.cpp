// The texture cache over a temporary bundle of PNG files: identity by full
// path, loader choice by extension, purging unused textures, removal, reload,
// the dump and the failures that give null.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TextureTestSupport.h"
#include "cocoa/CCDictionary.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/Settings.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

using namespace engine;
using namespace engine::test;

namespace {

// Runs the shared texture cache against real PNG files in a temporary directory made for each
// test. SetUp points the file utilities at that directory and then purges them and the cache, so
// that no paths or textures carry over from an earlier test. The tests write images with writePng,
// ask the cache for them by name and check identity, reference counts and the exact log text.
// TearDown drops the cache and the changed settings before it deletes the files and hands over to
// the base class.
class TextureCacheRenderTest : public DirectorRenderTest {
protected:
    void SetUp() override {
        DirectorRenderTest::SetUp();
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/velmo-textures-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        // The trailing slash matters, because file names are appended to this string directly.
        bundle = root + "/bundle/";
        std::filesystem::create_directories(bundle + "sub");
        FileUtilsLinux::setResourceDirectory(bundle);
        FileUtilsLinux::setWritableDirectory(root + "/writable/");
        FileUtilsLinux::setCachesDirectory(root + "/caches/");
        CCFileUtils::purgeFileUtils();
        CCTextureCache::purgeSharedTextureCache();
        cache = CCTextureCache::sharedTextureCache();
    }
    void TearDown() override {
        // The textures are released while the base fixture is still set up; its own TearDown comes
        // last.
        CCTextureCache::purgeSharedTextureCache();
        CCFileUtils::purgeFileUtils();
        Settings::shared().reset();
        std::filesystem::remove_all(root);
        DirectorRenderTest::TearDown();
    }

    // Writes a PNG of one colour into the bundle.
    void writePng(const std::string& name, int width, int height, Pixel p = {10, 20, 30, 255}) {
        // solidImage hands over a reference, which is given back once the file is written. The
        // assertions leave this helper only, so a failed write does not stop the calling test.
        CCImage* image = solidImage(width, height, p);
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(image->saveToFile((bundle + name).c_str(), false));
        image->release();
    }

    std::string root, bundle;
    CCTextureCache* cache = nullptr;
};

TEST_F(TextureCacheRenderTest, NamesResolvingToOnePathShareOneTexture) {
    writePng("sub/a.png", 4, 2);
    // With "sub" on the search path, "a.png" and "sub/a.png" resolve to the same full path, which
    // is what the cache uses as its key.
    CCFileUtils::sharedFileUtils()->addSearchPath("sub");
    CCTexture2D* first = cache->addImage("a.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPixelsWide(), 4u);
    EXPECT_EQ(first->retainCount(), 1u) << "the cache holds the only reference";
    EXPECT_EQ(cache->addImage("sub/a.png"), first);
    EXPECT_EQ(cache->textureForKey("a.png"), first);
    EXPECT_EQ(cache->textureForKey("sub/a.png"), first);
    EXPECT_EQ(cache->textureForKey("b.png"), nullptr);

    // An upper-case extension is still decoded as PNG.
    writePng("UPPER.PNG", 2, 2);
    EXPECT_NE(cache->addImage("UPPER.PNG"), nullptr);

    // A missing file gives null and one log line that names it as the caller wrote it.
    std::string log = captureStdout([&] { EXPECT_EQ(cache->addImage("missing.png"), nullptr); });
    EXPECT_NE(log.find("CCIMAGE FAILED: missing.png"), std::string::npos) << log;

    CCTextureCache::purgeSharedTextureCache();
    EXPECT_NE(CCTextureCache::sharedTextureCache(), cache);
    cache = CCTextureCache::sharedTextureCache();
    EXPECT_EQ(cache->textureForKey("a.png"), nullptr) << "a fresh cache after the purge";
}

// None of these files exist, so the log text shows which loader each name reached. The upper-case
// PKM also checks that the extension is matched regardless of case.
TEST_F(TextureCacheRenderTest, CompressedNamesGoToTheirLoadersAndFail) {
    std::string log = captureStdout([&] {
        EXPECT_EQ(cache->addImage("tiles.pvr.ccz"), nullptr);
        EXPECT_EQ(cache->addImage("tiles.PKM"), nullptr);
        EXPECT_EQ(cache->addETCImage("other.pkm"), nullptr);
    });
    EXPECT_NE(log.find("engine: Couldn't load PVR image"), std::string::npos) << log;
    EXPECT_NE(log.find("tiles.pvr.ccz in CCTextureCache"), std::string::npos) << log;
    EXPECT_NE(log.find("engine: Couldn't add ETCImage:other.pkm in CCTextureCache"), std::string::npos) << log;
    EXPECT_EQ(log.find("CCIMAGE FAILED"), std::string::npos) << "the image decoder was not asked";
}

TEST_F(TextureCacheRenderTest, TexturesThatCannotBeMadeAreNotHandedOut) {
    // Lifts the engine's own limit on image size, so that the image gets past decoding and fails
    // only when the texture is made. TearDown resets the setting.
    Settings::shared().set("image.max_dimension", "65535");
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    // One pixel wider than the largest texture the driver accepts.
    writePng("wide.png", max + 1, 1);
    std::string log = captureStdout([&] { EXPECT_EQ(cache->addImage("wide.png"), nullptr); });
    EXPECT_NE(log.find("engine: Couldn't create texture for file:wide.png in CCTextureCache"), std::string::npos);
    EXPECT_EQ(cache->textureForKey("wide.png"), nullptr);

    CCImage* tooWide = solidImage(max + 1, 1, {1, 1, 1, 255});
    ASSERT_NE(tooWide, nullptr);
    captureStdout([&] {
        // The same failure with and without a key: both give null, and the key must not be left
        // pointing at a texture that was never made.
        EXPECT_EQ(cache->addUIImage(tooWide, "key"), nullptr);
        EXPECT_EQ(cache->addUIImage(tooWide, nullptr), nullptr);
    });
    EXPECT_EQ(cache->textureForKey("key"), nullptr);
    tooWide->release();
}

TEST_F(TextureCacheRenderTest, ImagesAddedWithAndWithoutKey) {
    CCImage* image = solidImage(2, 2, {1, 2, 3, 255});
    ASSERT_NE(image, nullptr);
    CCTexture2D* keyed = cache->addUIImage(image, "made");
    ASSERT_NE(keyed, nullptr);
    // A known key returns the texture already cached, without making a second one.
    EXPECT_EQ(cache->addUIImage(image, "made"), keyed);
    EXPECT_EQ(cache->textureForKey("made"), keyed);

    CCTexture2D* a = nullptr;
    CCTexture2D* b = nullptr;
    std::string log = captureStdout([&] {
        // Without a key the cache cannot find the texture again, so it keeps no reference. The
        // caller owns the only one and has to release it, as done below.
        a = cache->addUIImage(image, nullptr);
        b = cache->addUIImage(image, nullptr);
    });
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << "a new texture on every call";
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(a->autoreleaseCount(), 0u) << "the reference belongs to the caller";
    size_t first = log.find("engine: Couldn't add UIImage in CCTextureCache");
    ASSERT_NE(first, std::string::npos);
    // Searching from first + 1 finds a second copy of the message, one for each call without a
    // key.
    EXPECT_NE(log.find("engine: Couldn't add UIImage in CCTextureCache", first + 1), std::string::npos);
    a->release();
    b->release();
    image->release();
}

TEST_F(TextureCacheRenderTest, RemovingUnusedTexturesKeepsRetainedOnes) {
    EXPECT_EQ(captureStdout([&] { cache->removeUnusedTextures(); }), "") << "an empty cache logs nothing";

    writePng("kept.png", 2, 2);
    writePng("dropped.png", 2, 2);
    CCTexture2D* kept = cache->addImage("kept.png");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(cache->addImage("dropped.png"), nullptr);
    // Raises the count to 2. The purge drops textures whose only reference is the cache's own, so
    // this one has to stay.
    kept->retain(); // a sprite holds it

    std::string keptKey = CCFileUtils::sharedFileUtils()->fullPathForFilename("kept.png");
    std::string droppedKey = CCFileUtils::sharedFileUtils()->fullPathForFilename("dropped.png");
    std::string log = captureStdout([&] { cache->removeUnusedTextures(); });
    // The log first lists both textures in the order they were added and only then names the
    // removed one, so the listing pass is finished before anything is removed.
    std::string expected = "Engine: engine: CCTextureCache: texture: " + keptKey + "\n" +
                           "Engine: engine: CCTextureCache: texture: " + droppedKey + "\n" +
                           "Engine: engine: CCTextureCache: removing unused texture: " + droppedKey + "\n";
    EXPECT_EQ(log, expected);
    EXPECT_EQ(cache->textureForKey("kept.png"), kept);
    EXPECT_EQ(cache->textureForKey("dropped.png"), nullptr);

    // The snapshot holds references of its own. After the cache lets go of the texture, two
    // remain: the snapshot's and the one retained above.
    CCDictionary* snapshot = cache->snapshotTextures();
    EXPECT_EQ(snapshot->count(), 1u);
    EXPECT_EQ(snapshot->objectForKey(keptKey), kept);

    cache->removeTexture(kept);
    EXPECT_EQ(cache->textureForKey("kept.png"), nullptr);
    EXPECT_EQ(kept->retainCount(), 2u) << "the snapshot and the sprite still hold it";
    kept->release();

    writePng("again.png", 2, 2);
    ASSERT_NE(cache->addImage("again.png"), nullptr);
    cache->removeTextureForKey("again.png");
    EXPECT_EQ(cache->textureForKey("again.png"), nullptr);
    // Null is accepted by both removal calls and does nothing.
    cache->removeTexture(nullptr);
    cache->removeTextureForKey(nullptr);
}

TEST_F(TextureCacheRenderTest, ReloadReadsTheFileAgainIntoTheSameTexture) {
    writePng("r.png", 2, 2);
    CCTexture2D* texture = cache->addImage("r.png");
    ASSERT_NE(texture, nullptr);
    // Overwrites the file with another size, so a reload that kept the old pixels would still
    // report 2 by 2.
    writePng("r.png", 8, 4);
    EXPECT_TRUE(cache->reloadTexture("r.png"));
    // The texture object must stay the same, because whoever already holds the pointer should see
    // the new contents.
    EXPECT_EQ(cache->textureForKey("r.png"), texture);
    EXPECT_EQ(texture->getPixelsWide(), 8u);
    EXPECT_EQ(texture->getPixelsHigh(), 4u);

    writePng("new.png", 2, 2);
    EXPECT_TRUE(cache->reloadTexture("new.png")) << "an uncached file is loaded";
    EXPECT_NE(cache->textureForKey("new.png"), nullptr);
    captureStdout([&] { EXPECT_FALSE(cache->reloadTexture("absent.png")); });
}

TEST_F(TextureCacheRenderTest, DumpListsEachTextureAndTheTotal) {
    writePng("big.png", 256, 256);
    CCTexture2D* texture = cache->addImage("big.png");
    ASSERT_NE(texture, nullptr);
    std::string key = CCFileUtils::sharedFileUtils()->fullPathForFilename("big.png");
    std::string log = captureStdout([&] { cache->dumpCachedTextureInfo(); });
    // At 32 bits a pixel, 256 * 256 * 4 = 262144 bytes, which is 256 KB, or 0.25 MB in the total
    // line. The count of 1 is the cache's own reference.
    std::string line = "Engine: engine: \"" + key + "\" rc=1 id=" + std::to_string(texture->getName()) +
                       " 256 x 256 @ 32 bpp => 256 KB\n";
    EXPECT_EQ(log, line + "Engine: engine: CCTextureCache dumpDebugInfo: 1 textures, for 256 KB (0.25 MB)\n");
}

} // namespace
