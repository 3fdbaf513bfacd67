// The animation cache: lists of formats 1 and 2 with missing frames (frame
// counts and log lines), the format rules, sheets loaded relative to the list,
// and the named store itself.
#include <gtest/gtest.h>

#include "SpriteTestSupport.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"

using namespace engine;
using namespace engine::test;

namespace {

// Takes the animation name first and the frame name second. The newline belongs to the pattern, so
// the expected logs below can be built by joining filled-in copies end to end.
const char* kMissing = "Engine: engine: CCAnimationCache: Animation '%s' refers to frame '%s' which is not currently "
                       "in the CCSpriteFrameCache. This frame will not be added to the animation.\n";

// Fills a pattern of up to two string conversions. With one conversion the second argument is
// evaluated and ignored, which is why it may be left out. snprintf cuts the result at 511
// characters instead of running past the buffer.
std::string format(const char* pattern, const std::string& a, const std::string& b = "") {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, a.c_str(), b.c_str());
    return buffer;
}

// Puts three sprite frames, "a", "b" and "c", into the shared sprite-frame cache before each test.
// The tests use other names, such as "ghost" or "x", for frames that must not be found, so adding
// one of those here would change the expected counts and logs.
class AnimationCacheTest : public SpriteBundleTest {
protected:
    void SetUp() override {
        SpriteBundleTest::SetUp();
        // Made with new, so the fixture owns one reference and gives it back in TearDown. No
        // pixels are loaded: these tests look at frames, counts and logs and draw nothing.
        texture = new CCTexture2D();
        for (const char* name : {"a", "b", "c"}) {
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
                CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 4, 4)), name);
        }
        cache = CCAnimationCache::sharedAnimationCache();
    }
    void TearDown() override {
        // The caches are emptied while the fixture still holds its own reference to the texture
        // that the cached frames were made with. The base class is torn down last, mirroring
        // SetUp.
        purgeCaches();
        texture->release();
        SpriteBundleTest::TearDown();
    }
    // Writes the list under a name, loads it by that same name and returns what was printed
    // meanwhile. The cache is not cleared first, so a second load within one test adds to what the
    // first one left.
    std::string load(const std::string& text, const char* name = "anims.plist") {
        writeFile(name, text);
        return captureStdout([&] { cache->addAnimationsWithFile(name); });
    }
    CCTexture2D* texture = nullptr;
    CCAnimationCache* cache = nullptr;
};

TEST_F(AnimationCacheTest, FormatOneSkipsMissingFramesAndSaysSo) {
    // Without "properties" the list is read by the rules of format 1. Its three entries cover the
    // three outcomes: some frames known, no frame known, and no frame list at all.
    std::string out =
        load(plistDoc(dict(key("animations") + dict(key("walk") +
                                                    dict(key("frames") + array(str("a") + str("ghost") + str("c")) +
                                                         key("delay") + real("0.2")) +
                                                    key("none") + dict(key("frames") + array(str("x") + str("y"))) +
                                                    key("empty") + dict(key("delay") + real("1"))))));
    CCAnimation* walk = cache->animationByName("walk");
    ASSERT_NE(walk, nullptr);
    // "ghost" leaves no gap behind: of three listed frames two are kept, at one unit each, so 2
    // units at 0.2 seconds give 0.4 seconds. The duration is written as the same float product so
    // that exact comparison holds.
    EXPECT_EQ(walk->getFrames()->count(), 2u);
    EXPECT_EQ(walk->getTotalDelayUnits(), 2.0f);
    EXPECT_EQ(walk->getDuration(), 2.0f * 0.2f);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    // Under format 1 an entry without a usable frame is not stored, whether its frames are unknown
    // or it lists none.
    EXPECT_EQ(cache->animationByName("none"), nullptr);
    EXPECT_EQ(cache->animationByName("empty"), nullptr);

    // The whole output is compared, so the order counts too: the entries come in the order of the
    // list, and for each one the lines about single frames precede its summary line.
    std::string expected =
        format(kMissing, "walk", "ghost") +
        "Engine: engine: CCAnimationCache: An animation in your dictionary refers to a frame which is not in the "
        "CCSpriteFrameCache. Some or all of the frames for the animation 'walk' may be missing.\n" +
        format(kMissing, "none", "x") + format(kMissing, "none", "y") +
        "Engine: engine: CCAnimationCache: None of the frames for animation 'none' were found in the "
        "CCSpriteFrameCache. Animation is not being added to the Animation Cache.\n"
        "Engine: engine: CCAnimationCache: Animation 'empty' found in dictionary without any frames - cannot add to "
        "animation cache.\n";
    EXPECT_EQ(out, expected);
}

TEST_F(AnimationCacheTest, FormatOneWithNoKnownFrameKeepsTheAnimationOfThatName) {
    // Stored under the name that the list then tries to define with an unknown frame. The failed
    // entry must neither replace nor remove it, so the same pointer has to come back.
    CCAnimation* before = CCAnimation::create();
    cache->addAnimation(before, "none");
    load(plistDoc(dict(key("animations") + dict(key("none") + dict(key("frames") + array(str("x")))))));
    EXPECT_EQ(cache->animationByName("none"), before);
}

TEST_F(AnimationCacheTest, FormatTwoReadsUnitsLoopsRestoreAndNotifications) {
    // Builds one frame entry of format 2. The second argument is ready-made key and value text
    // that goes into the same dictionary; an empty string leaves just the frame name.
    auto frame = [](const std::string& name, const std::string& extra) {
        return dict(key("spriteframe") + str(name) + extra);
    };
    std::string out = load(plistDoc(
        dict(key("properties") + dict(key("format") + integer(2)) + key("animations") +
             dict(key("jump") +
                  dict(key("delayPerUnit") + real("0.1") + key("restoreOriginalFrame") + boolean(true) + key("frames") +
                       array(frame("a", key("delayUnits") + real("2")) + frame("ghost", "") +
                             frame("b", key("delayUnits") + real("1.5") + key("notification") +
                                            dict(key("sound") + str("boing"))) +
                             frame("c", ""))) +
                  key("zero") + dict(key("loops") + integer(0) + key("frames") + array(frame("a", ""))) + key("none") +
                  dict(key("loops") + str("") + key("frames") + array(frame("x", "")))))));
    CCAnimation* jump = cache->animationByName("jump");
    ASSERT_NE(jump, nullptr);
    // "ghost" is dropped and the later frames move up, so "b" is at index 1 and "c" at index 2.
    // The lookups by index below depend on this.
    ASSERT_EQ(jump->getFrames()->count(), 3u);
    // The sum is 2 for "a", 1.5 for "b" and 0 for "c", which names no units. This differs from
    // format 1, where a frame counts as one unit.
    EXPECT_EQ(jump->getTotalDelayUnits(), 3.5f);
    // No "loops" key means one run. An empty string gives one as well, as "none" shows below,
    // while an explicit 0 is kept as 0, as "zero" shows.
    EXPECT_EQ(jump->getLoops(), 1u);
    EXPECT_TRUE(jump->getRestoreOriginalFrame());
    auto* withInfo = static_cast<CCAnimationFrame*>(jump->getFrames()->objectAtIndex(1));
    // The frame's "notification" dictionary is what comes back as its user info.
    ASSERT_NE(withInfo->getUserInfo(), nullptr);
    EXPECT_STREQ(withInfo->getUserInfo()->valueForKey("sound")->getCString(), "boing");
    // No "delayUnits": zero units.
    EXPECT_EQ(static_cast<CCAnimationFrame*>(jump->getFrames()->objectAtIndex(2))->getDelayUnits(), 0.0f);
    // The cached frames are copies: the sprite-frame cache's own stay apart.
    EXPECT_NE(static_cast<CCAnimationFrame*>(jump->getFrames()->objectAtIndex(0))->getSpriteFrame(),
              CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("a"));

    ASSERT_NE(cache->animationByName("zero"), nullptr);
    EXPECT_EQ(cache->animationByName("zero")->getLoops(), 0u);
    EXPECT_FALSE(cache->animationByName("zero")->getRestoreOriginalFrame());
    // Format 2 adds an animation none of whose frames is known, and has no summary lines.
    ASSERT_NE(cache->animationByName("none"), nullptr);
    EXPECT_EQ(cache->animationByName("none")->getFrames()->count(), 0u);
    EXPECT_EQ(cache->animationByName("none")->getLoops(), 1u);
    EXPECT_EQ(out, format(kMissing, "jump", "ghost") + format(kMissing, "none", "x"));
}

TEST_F(AnimationCacheTest, FormatRules) {
    // The same animation goes into each case, so the "properties" text alone decides whether it is
    // accepted.
    const std::string animations = key("animations") + dict(key("walk") + dict(key("frames") + array(str("a"))));
    struct Case {
        const char* what;
        std::string properties;
        bool added;
    };
    const Case cases[] = {
        {"no properties: format 1", "", true},
        {"properties without a format: 0, rejected", key("properties") + dict(""), false},
        {"format 1", key("properties") + dict(key("format") + integer(1)), true},
        {"format 3", key("properties") + dict(key("format") + integer(3)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before may have stored. Without this, format 3 would find the
        // "walk" added by format 1 and seem to be accepted. In the first round the name is not
        // there yet, which the call tolerates.
        cache->removeAnimationByName("walk");
        std::string out = load(plistDoc(dict(c.properties + animations)));
        EXPECT_EQ(cache->animationByName("walk") != nullptr, c.added);
        // The error line and the stored animation exclude each other: a rejected format must say
        // so, and an accepted one must not print it.
        EXPECT_EQ(out.find("Invalid animation format") != std::string::npos, !c.added) << out;
    }
    // A dictionary without "animations" ends in a log line of its own, before the format matters.
    std::string out = load(plistDoc(dict(key("nothing") + str(""))));
    EXPECT_EQ(out, "Engine: engine: CCAnimationCache: No animations were found in provided dictionary.\n");
    // An absent file is reported in the log and the call returns normally. Just a part of the
    // message is compared, so the rest of the line may vary.
    out = captureStdout([&] { cache->addAnimationsWithFile("absent.plist"); });
    EXPECT_NE(out.find("CCAnimationCache: File could not be found"), std::string::npos) << out;
}

TEST_F(AnimationCacheTest, NamedStore) {
    CCAnimation* first = CCAnimation::create();
    CCAnimation* second = CCAnimation::create();
    cache->addAnimation(first, "x");
    // One reference belongs to the autorelease pool and one to the cache.
    EXPECT_EQ(first->retainCount(), 2u);
    cache->addAnimation(second, "x");
    // Storing a second animation under the name gives up the cache's reference to the first, so
    // the count falls from 2 to 1 and the pool's reference remains. That keeps "first" usable
    // further down.
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(cache->animationByName("x"), second);
    // A null name and an unknown name are both accepted and leave the stored entry alone.
    cache->removeAnimationByName(nullptr);
    cache->removeAnimationByName("absent");
    EXPECT_EQ(cache->animationByName("x"), second);
    EXPECT_EQ(cache->animationByName("absent"), nullptr);
    cache->removeAnimationByName("x");
    EXPECT_EQ(cache->animationByName("x"), nullptr);
    cache->addAnimation(first, "y");
    CCAnimationCache::purgeSharedAnimationCache();
    EXPECT_EQ(CCAnimationCache::sharedAnimationCache()->animationByName("y"), nullptr);
    // The pointer fetched in SetUp dates from before the purge, so it is taken again and does not
    // refer to the purged cache.
    cache = CCAnimationCache::sharedAnimationCache();
}

TEST_F(AnimationCacheTest, PurgingTheDirectorEmptiesBothCaches) {
    cache->addAnimation(CCAnimation::create(), "kept");
    // Shows that the frame was there beforehand; otherwise its absence after the purge would prove
    // nothing.
    ASSERT_NE(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("a"), nullptr);
    // Both calls are made before the caches are looked at: the request to end, then one pass of
    // the main loop.
    CCDirector::sharedDirector()->end();
    CCDirector::sharedDirector()->mainLoop();
    EXPECT_EQ(CCAnimationCache::sharedAnimationCache()->animationByName("kept"), nullptr);
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("a"), nullptr);
    cache = CCAnimationCache::sharedAnimationCache();
}

// Sheets named by the list are loaded relative to it (a texture is needed).
class AnimationCacheRenderTest : public SpriteBundleRenderTest {};

TEST_F(AnimationCacheRenderTest, SpriteSheetsAreLoadedRelativeToTheList) {
    writePng("anim/hero.png");
    // The sheet's metadata names no image, so hero.png has to be found from the name and place of
    // hero.plist.
    writeFile("anim/hero.plist",
              plistDoc(dict(key("frames") + dict(key("hero_1") + dict(key("frame") + str("{{0,0},{2,2}}"))) +
                            key("metadata") + dict(key("format") + integer(1)))));
    // The sheet is listed without a directory. As the list lies in "anim", "hero.plist" must
    // resolve to "anim/hero.plist".
    std::string list = plistDoc(dict(
        key("properties") + dict(key("format") + integer(2) + key("spritesheets") + array(str("hero.plist"))) +
        key("animations") + dict(key("idle") + dict(key("frames") + array(dict(key("spriteframe") + str("hero_1")))))));
    writeFile("anim/idle.plist", list);
    CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
    cache->addAnimationsWithFile("anim/idle.plist");
    ASSERT_NE(cache->animationByName("idle"), nullptr);
    // The frame count is the real proof that the sheet was loaded. Format 2 stores an animation
    // even when its frames are unknown, so finding "idle" by name would not be enough.
    EXPECT_EQ(cache->animationByName("idle")->getFrames()->count(), 1u);

    // From a dictionary without a file name, the sheet name is used as written.
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
    // The frames and the animation of the first load are both removed, so the checks that follow
    // cannot be met by leftovers.
    cache->removeAnimationByName("idle");
    CCDictionary* dictionary = CCDictionary::createWithContentsOfFile(
        CCFileUtils::sharedFileUtils()->fullPathForFilename("anim/idle.plist").c_str());
    ASSERT_NE(dictionary, nullptr);
    captureStdout([&] { cache->addAnimationsWithDictionary(dictionary, nullptr); });
    EXPECT_EQ(cache->animationByName("idle")->getFrames()->count(), 0u); // no "hero.plist" at the root
    // This sheet lies at the root while its image stays in "anim", so it has to name the image
    // itself.
    writeFile("hero.plist",
              plistDoc(dict(key("frames") + dict(key("hero_1") + dict(key("frame") + str("{{0,0},{2,2}}"))) +
                            key("metadata") +
                            dict(key("format") + integer(1) + key("textureFileName") + str("anim/hero.png")))));
    // Loading the same dictionary again replaces the empty "idle" with one of a single frame. The
    // failed attempt before does not stop the sheet from being found now.
    cache->addAnimationsWithDictionary(dictionary, nullptr);
    EXPECT_EQ(cache->animationByName("idle")->getFrames()->count(), 1u);
}

} // namespace
