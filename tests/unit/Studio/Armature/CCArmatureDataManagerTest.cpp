// The armature data registry: records by name with what each file brought in,
// loading and unloading files (with their sprite sheets), the automatic sheet
// flag each entry point sets, cancelling with nothing queued, purging, a
// file's sheets added again after removeUnusedSpriteFrames took their frames
// (and the one line of a display whose frame is missing); and the hit test
// of a sprite used by the displays. Sheets and sprites need
// textures, so those suites draw through GL.
#include "ArmatureTestSupport.h"
#include "GLTestContext.h"

#include "Studio/Armature/CCArmature.h"
#include "Studio/Armature/CCBone.h"
#include "Studio/Armature/display/CCDecorativeDisplay.h"
#include "Studio/Armature/display/CCDisplayManager.h"
#include "Studio/Armature/utils/CCUtilMath.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTextureCache.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

namespace engine::test {
namespace {

using namespace engine::extension;

std::string fixtureBytes(const std::string& path) {
    std::ifstream in(std::string(VELMO_TEST_FIXTURES) + "/" + path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// An armature "a" with one bone and a texture "t".
const char* const kFile = R"(<skeleton><armatures><armature name="a"><b name="b"/></armature></armatures>
<animations><animation name="a"><mov name="m"><b name="b"><f dr="1"/></b></mov></animation></animations>
<TextureAtlas><SubTexture name="t" width="4" height="4"/></TextureAtlas></skeleton>)";

template <typename Base> class ManagerFixture : public ArmatureFixtureT<Base> {
protected:
    void SetUp() override {
        ArmatureFixtureT<Base>::SetUp();
        this->writeFile("a.xml", kFile);
        this->writeFile("sheet.plist", fixtureBytes("sprite_nodes/packed/sheet.plist"));
        this->writeFile("sheet.png", fixtureBytes("sprite_nodes/packed/sheet.png"));
    }
    void TearDown() override {
        CCArmatureDataManager::purge();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        ArmatureFixtureT<Base>::TearDown();
    }
    static CCArmatureDataManager* manager() { return CCArmatureDataManager::sharedArmatureDataManager(); }
    static CCSpriteFrame* frame(const char* name) {
        return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    }
};

using ArmatureDataManagerTest = ManagerFixture<DirectorTest>;
using ArmatureDataManagerRenderTest = ManagerFixture<DirectorRenderTest>;

TEST_F(ArmatureDataManagerTest, RecordsAreStoredByNameReplacedAndListedPerFile) {
    auto* first = new CCArmatureData();
    auto* second = new CCArmatureData();
    auto* unnamed = new CCArmatureData();
    manager()->addArmatureData("x", first, "f.xml");
    manager()->addArmatureData("x", second, "f.xml");
    manager()->addArmatureData("", unnamed, "f.xml");
    // The dictionary holds the newer record and let the older one go.
    EXPECT_EQ(manager()->getArmatureData("x"), second);
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(second->retainCount(), 2u);
    // An empty name is listed but not stored.
    EXPECT_EQ(unnamed->retainCount(), 1u);
    EXPECT_EQ(manager()->getRelativeData("f.xml")->armatures, (std::vector<std::string>{"x", "x", ""}));
    for (CCObject* record :
         {static_cast<CCObject*>(first), static_cast<CCObject*>(second), static_cast<CCObject*>(unnamed)}) {
        record->release();
    }

    auto* animation = new CCAnimationData();
    auto* texture = new CCTextureData();
    manager()->addAnimationData("x", animation, "");
    manager()->addTextureData("x", texture, "");
    animation->release();
    texture->release();
    EXPECT_EQ(manager()->getAnimationData("x"), animation);
    EXPECT_EQ(manager()->getTextureData("x"), texture);
    EXPECT_EQ(manager()->getRelativeData("")->animations, std::vector<std::string>{"x"});
    EXPECT_EQ(manager()->getRelativeData("")->textures, std::vector<std::string>{"x"});
    // Removal by name, once; unknown names do nothing.
    manager()->removeArmatureData("x");
    manager()->removeAnimationData("x");
    manager()->removeTextureData("x");
    manager()->removeTextureData("unknown");
    EXPECT_EQ(manager()->getArmatureData("x"), nullptr);
    EXPECT_EQ(manager()->getAnimationData("x"), nullptr);
    EXPECT_EQ(manager()->getTextureData("x"), nullptr);
    EXPECT_EQ(manager()->getArmatureData("unknown"), nullptr);

    // An existing entry is left as it is; a missing one is made empty.
    manager()->addRelativeData("f.xml");
    EXPECT_EQ(manager()->getRelativeData("f.xml")->armatures.size(), 3u);
    EXPECT_TRUE(manager()->getRelativeData("new.xml")->armatures.empty());
}

TEST_F(ArmatureDataManagerRenderTest, FilesLoadUnloadWithTheirSheetsAndLoadAgain) {
    manager()->addArmatureFileInfo("sheet.png", "sheet.plist", "a.xml");
    EXPECT_FALSE(manager()->isAutoLoadSpriteFile());
    ASSERT_NE(manager()->getArmatureData("a"), nullptr);
    EXPECT_NE(manager()->getAnimationData("a"), nullptr);
    EXPECT_NE(manager()->getTextureData("t"), nullptr);
    EXPECT_NE(frame("full.png"), nullptr);
    EXPECT_EQ(manager()->getRelativeData("a.xml")->plistFiles, std::vector<std::string>{"sheet.plist"});

    // Loaded already: nothing is read, but the flag is set and a given sheet
    // is still added and recorded.
    manager()->addArmatureFileInfo("a.xml");
    EXPECT_TRUE(manager()->isAutoLoadSpriteFile());
    EXPECT_EQ(manager()->getRelativeData("a.xml")->armatures, std::vector<std::string>{"a"});
    manager()->addArmatureFileInfo("sheet.png", "sheet.plist", "a.xml");
    EXPECT_EQ(manager()->getRelativeData("a.xml")->plistFiles,
              (std::vector<std::string>{"sheet.plist", "sheet.plist"}));
    EXPECT_EQ(manager()->getRelativeData("a.xml")->armatures, std::vector<std::string>{"a"});

    // Unloading takes the records, the sheet's frames and the entry.
    manager()->removeArmatureFileInfo("a.xml");
    EXPECT_EQ(manager()->getArmatureData("a"), nullptr);
    EXPECT_EQ(manager()->getAnimationData("a"), nullptr);
    EXPECT_EQ(manager()->getTextureData("t"), nullptr);
    EXPECT_EQ(frame("full.png"), nullptr);
    EXPECT_TRUE(manager()->getRelativeData("a.xml")->plistFiles.empty());

    // And the file loads again.
    manager()->addArmatureFileInfo("a.xml");
    EXPECT_NE(manager()->getArmatureData("a"), nullptr);

    // A path never loaded removes nothing.
    manager()->removeArmatureFileInfo("never.xml");
    EXPECT_NE(manager()->getArmatureData("a"), nullptr);
    // Nothing queued: cancelling changes nothing.
    manager()->removeAllAsyncArmatureFileInfo();
    EXPECT_NE(manager()->getArmatureData("a"), nullptr);
}

// Whether each bone of the armature has a frame to show (its first display
// made), as "body head ..." of those that have; in the file's bone order.
std::string bonesShown(CCArmature* armature) {
    std::string shown;
    for (const char* name : {"body", "head", "hat", "arm_left", "arm_right", "leg_left", "leg_right"}) {
        CCBone* bone = armature->getBone(name);
        CCDecorativeDisplay* display = bone ? bone->getDisplayManager()->getDecorativeDisplayByIndex(0) : nullptr;
        if (display && display->getDisplay()) {
            shown += std::string(shown.empty() ? "" : " ") + name;
        }
    }
    return shown;
}

class LoadListener : public CCObject {
public:
    void progress(float) { ++told; }
    int told = 0;
};

// A port's area change: the town's file added by one of the entry points,
// its armatures let go, removeUnusedSpriteFrames, the file added again.
TEST_F(ArmatureDataManagerRenderTest, SheetsRemovedAsUnusedComeBackWhenTheFileIsAddedAgain) {
    const std::string town = "Studio/armature/town/";
    const char* file = "town/villager.ExportJson";
    LoadListener listener;
    // Asks for a background load and runs frames until it has completed
    // (at once for a loaded file; else once the loader has read it).
    auto background = [&](const std::function<void()>& ask) {
        const int before = listener.told;
        ask();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (listener.told == before && std::chrono::steady_clock::now() < deadline) {
            DirectorRenderTest::frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GT(listener.told, before) << "the background load never completed";
    };
    const SEL_SCHEDULE progress = schedule_selector(LoadListener::progress);
    // listed: the sheets the second call lists in the file's relative data
    // (the form given a sheet lists it at each call; the others, and a
    // background load of a loaded file, list none).
    struct Entry {
        const char* name;
        std::function<void()> add;
        size_t listed;
    };
    const Entry entries[] = {
        {"at once", [&] { manager()->addArmatureFileInfo(file); }, 0},
        {"at once with its sheet",
         [&] { manager()->addArmatureFileInfo("town/villager.png", "town/villager.plist", file); }, 1},
        {"in the background",
         [&] { background([&] { manager()->addArmatureFileInfoAsync(file, &listener, progress); }); }, 0},
        {"in the background with its sheet",
         [&] {
             background([&] {
                 manager()->addArmatureFileInfoAsync("town/villager.png", "town/villager.plist", file, &listener,
                                                     progress);
             });
         },
         0},
    };
    const std::string all = "body head hat arm_left arm_right leg_left leg_right";
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        CCArmatureDataManager::purge();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        for (const char* name : {"villager.ExportJson", "villager.plist", "villager.png"}) {
            writeFile(std::string("town/") + name, fixtureBytes(town + name));
        }
        entry.add();
        CCArmature* shown = CCArmature::create("villager");
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(bonesShown(shown), all);
        const size_t sheetsListed = manager()->getRelativeData(file)->plistFiles.size();

        // The skins hold no frame: every one of the sheet's goes.
        captureStdout([] { CCSpriteFrameCache::sharedSpriteFrameCache()->removeUnusedSpriteFrames(); });
        EXPECT_EQ(frame("villager/body.png"), nullptr);

        // An armature made now shows nothing, and says so once a frame name:
        // the two arms (and the two legs) show one frame.
        std::string out = captureStdout([] { EXPECT_EQ(bonesShown(CCArmature::create("villager")), ""); });
        const std::regex line(R"(armature villager, bone (\w+): no sprite frame (villager/\w+\.png) in the )"
                              R"(sprite-frame cache, the display is empty \(removeUnusedSpriteFrames removes the )"
                              R"(frames armatures show; adding the armature file again adds its sheets again\))");
        std::string named;
        for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
            named += (*it)[1].str() + ":" + (*it)[2].str() + " ";
        }
        EXPECT_EQ(named, "body:villager/body.png head:villager/head.png hat:villager/hat.png "
                         "arm_left:villager/arm.png leg_left:villager/leg.png ")
            << out;
        EXPECT_EQ(captureStdout([] { CCArmature::create("villager"); }), "");

        // Added again, the file adds its sheet again; armatures made after
        // show every bone.
        entry.add();
        EXPECT_NE(frame("villager/body.png"), nullptr);
        EXPECT_EQ(bonesShown(CCArmature::create("villager")), all);
        // The file's relative data is kept as before.
        EXPECT_EQ(manager()->getRelativeData(file)->plistFiles.size(), sheetsListed + entry.listed);
        DirectorRenderTest::frame(); // the pool lets the armatures go
    }
}

TEST_F(ArmatureDataManagerTest, PurgingLeavesANewEmptyManager) {
    manager()->addArmatureFileInfo("a.xml");
    ASSERT_NE(manager()->getArmatureData("a"), nullptr);
    CCArmatureDataManager::purge();
    EXPECT_EQ(manager()->getArmatureData("a"), nullptr);
    EXPECT_FALSE(manager()->isAutoLoadSpriteFile());
    EXPECT_TRUE(manager()->getRelativeData("a.xml")->armatures.empty());
    // The reader forgot its files too.
    manager()->addArmatureFileInfo("a.xml");
    EXPECT_NE(manager()->getArmatureData("a"), nullptr);
    // init gives fresh, empty registries.
    EXPECT_TRUE(manager()->init());
    EXPECT_EQ(manager()->getArmatureData("a"), nullptr);
}

TEST_F(ArmatureDataManagerRenderTest, ASpriteContainsThePointsOfItsRectangleEdgesIncluded) {
    CCSprite* sprite = CCSprite::create();
    sprite->setContentSize(CCSize(10, 20));
    sprite->setAnchorPoint(CCPoint(0, 0));
    sprite->setPosition(CCPoint(100, 50));
    struct Case {
        CCPoint world;
        bool inside;
        CCPoint local;
    };
    const Case cases[] = {
        {CCPoint(105, 60), true, CCPoint(5, 10)},  {CCPoint(100, 50), true, CCPoint(0, 0)},
        {CCPoint(110, 70), true, CCPoint(10, 20)}, {CCPoint(99, 60), false, CCPoint(-1, 10)},
        {CCPoint(105, 71), false, CCPoint(5, 21)},
    };
    for (const Case& c : cases) {
        CCPoint local;
        EXPECT_EQ(isSpriteContainPoint(sprite, c.world, local), c.inside) << c.world.x << "," << c.world.y;
        EXPECT_FLOAT_EQ(local.x, c.local.x);
        EXPECT_FLOAT_EQ(local.y, c.local.y);
    }
}

} // namespace
} // namespace engine::test
