// The client's launch, headless: the registrations in their fixed order, one
// start of the script host, the update scene alone until the scripts boot,
// and the boot of the scrambled core package or else of main.js; the life
// cycle's window events with the audio they pause and resume, and the music
// finish delivered by the frame loop. Audio plays on a loopback device.
#include <gtest/gtest.h>

#include <js/Conversions.h>
#include <jsapi.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "AppDelegate.h"
#include "AudioTestSupport.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "ClientEnd.h"
#include "FakeChannel.h"
#include "GLTestContext.h"
#include "ScriptProbe.h"
#include "ScriptingCore.h"
#include "ShellTestSupport.h"
#include "SimpleAudioEngine.h"
#include "VUpdateManager.h"
#include "cocoa/CCArray.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "linux/CDAudioManager.h"
#include "linux/CDConfig.h"
#include "linux/CDStreamPlayer.h"
#include "md5.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/FileUtilsLinux.h"

#include "support/Settings.h"
#include <SDL2/SDL.h>

using namespace engine;

namespace {

int s_hostStarts = 0;
void countStart(JSContext*, JS::HandleObject) { ++s_hostStarts; }

const std::string kKey = "t3st_k3y"; // a test key, not the product's

// Waits until the music thread has refilled its queue, so that what the
// loopback device renders next does not depend on timing.
void syncMusicThread() {
    if (audio::CDAudioManager* manager = audio::CDAudioManager::existingManager()) {
        if (audio::CDStreamPlayer* player = manager->backgroundMusic()->audioSourcePlayer()) {
            player->sync();
        }
    }
}

class AppDelegateRenderTest : public test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        FileUtilsLinux::setResourceDirectory(bundle.path());
        FileUtilsLinux::setWritableDirectory(writable.path());
        CCFileUtils::purgeFileUtils();
        Settings::shared().set("shell.core.key", kKey);
        sound.begin();
    }
    void TearDown() override {
        // The client's end, as its main runs it.
        ClientEndHost host;
        host.directorRuns = [] { return true; };
        endClient(host);
        sound.finish();
        RenderTest::TearDown();
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(bundle.path() + name, std::ios::binary) << bytes;
    }
    // A package as the build tools make it: script text, a spare line end,
    // scrambled under the key.
    void writeCore(const std::string& script) {
        std::string bytes = script + "\n";
        xorData(reinterpret_cast<unsigned char*>(bytes.data()), reinterpret_cast<const unsigned char*>(kKey.data()),
                bytes.size(), 8);
        write("core.velmo", bytes);
    }
    std::string global(const char* expression) { return shelltest::scriptText(expression); }

    // Frames until the boot has run, at most count.
    static void bootWithin(CCDirector* director, int count) {
        for (int i = 0; i < count && UpdateLayer::lastBoot().empty(); ++i) {
            director->mainLoop();
        }
    }

    void windowEvent(Uint8 kind) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        view->handleEvent(event);
    }
    // Renders the loopback device, letting the music thread refill first.
    static audio::test::Rendered play(size_t frames) {
        return audio::test::renderInBlocks(frames, [] { syncMusicThread(); });
    }

    shelltest::TempDir bundle;
    shelltest::TempDir writable;
    audio::test::AudioSandbox sound;
};

TEST_F(AppDelegateRenderTest, LaunchRegistersInOrderStartsOnceAndShowsOnlyTheUpdateLayer) {
    write("main.js", "var booted = 'main';\n");
    ScriptingCore::getInstance()->addRegisterCallback(countStart);
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());

    // Every callback that exists, in the fixed order.
    const std::vector<std::string> expected = {"register_all_engine",
                                               "register_all_engine_extension",
                                               "register_all_engine_extension_manual",
                                               "register_engine_js_extensions",
                                               "register_all_engine_studio",
                                               "register_all_engine_studio_manual",
                                               "register_CCBuilderReader",
                                               "jsb_register_chipmunk",
                                               "jsb_register_system",
                                               "JSB_register_opengl",
                                               "MinXmlHttpRequest::_js_register",
                                               "register_jsb_websocket",
                                               "jsb_register_socket"};
    EXPECT_EQ(AppDelegate::registeredCallbacks(), expected);
    EXPECT_EQ(AppDelegate::registrationOrder().size(), 13u);
    EXPECT_EQ(AppDelegate::registrationOrder().front(), "register_all_engine");
    EXPECT_EQ(AppDelegate::registrationOrder().back(), "jsb_register_socket");
    EXPECT_EQ(s_hostStarts, 1);

    CCDirector* director = CCDirector::sharedDirector();
    director->mainLoop(); // the scene enters; the check is due at the next tick
    CCScene* scene = director->getRunningScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    CCObject* only = scene->getChildren()->objectAtIndex(0);
    EXPECT_NE(dynamic_cast<UpdateLayer*>(only), nullptr);
    EXPECT_EQ(UpdateLayer::lastBoot(), "");

    bootWithin(director, 5); // no update: the scripts boot
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(only->retainCount(), 1u); // the scene holds the only reference
    EXPECT_EQ(UpdateLayer::lastBoot(), "main.js");
    EXPECT_EQ(s_hostStarts, 2); // the boot's reset runs the registrations again
    EXPECT_EQ(global("booted"), "main");
    EXPECT_EQ(global("typeof cc.Node"), "function");
}

// The channel's configuration, as the launch hands it over: every value of
// the deployment's settings, the application key among them, which the
// record of the call names only as set.
TEST_F(AppDelegateRenderTest, LaunchConfiguresTheChannelWithItsKeyNeverRecorded) {
    write("main.js", "var booted = 'main';\n");
    const std::string appKey = "t3stK3y9"; // a test key, not the product's
    const char* values[][2] = {{"channel.app_id", "4321"},
                               {"channel.app.key", "t3stK3y9"},
                               {"channel.merchant_id", "765"},
                               {"channel.url_scheme", "velmotest"}};
    for (const auto& v : values) {
        Settings::shared().set(v[0], v[1]);
    }
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    const ChannelConfiguration& c = FakeChannel::shared().configuration();
    EXPECT_EQ(c.appId, "4321");
    EXPECT_EQ(c.appKey, appKey);
    EXPECT_EQ(c.merchantId, "765");
    EXPECT_EQ(c.serverId, "1");
    EXPECT_EQ(c.orientation, "portrait");
    EXPECT_EQ(c.urlScheme, "velmotest");
    std::ifstream in(writable.path() + "platform-services.jsonl");
    const std::string record((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(record.find(R"({"service":"channel","call":"configure","appId":"4321","appKey":"<secret>",)"
                          R"("merchantId":"765","serverId":"1","orientation":"portrait","urlScheme":"velmotest"})"),
              std::string::npos)
        << record;
    EXPECT_EQ(record.find(appKey), std::string::npos) << "the key is in the record";
}

TEST_F(AppDelegateRenderTest, ScrambledCorePackageBootsBeforeMainJs) {
    write("main.js", "var booted = 'main';\n");
    writeCore("var booted = 'core'; var sum = [1, 2, 3].reduce(function (a, b) { return a + b; });");
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    bootWithin(CCDirector::sharedDirector(), 6);
    EXPECT_EQ(UpdateLayer::lastBoot(), "core.velmo");
    EXPECT_EQ(global("booted"), "core");
    EXPECT_EQ(global("sum"), "6");
}

TEST_F(AppDelegateRenderTest, EmptyCorePackageFallsBackToMainJs) {
    write("main.js", "var booted = 'main';\n");
    write("core.velmo", "");
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    bootWithin(CCDirector::sharedDirector(), 6);
    EXPECT_EQ(UpdateLayer::lastBoot(), "main.js");
    EXPECT_EQ(global("booted"), "main");
}

TEST_F(AppDelegateRenderTest, DownloadDirectoryIsWipedOncePerVersion) {
    write("main.js", "var booted = 'main';\n");
    const std::string stale = writable.path() + "tmpdir/stale";
    std::filesystem::create_directories(writable.path() + "tmpdir");
    std::ofstream(stale) << "old";
    UpdateLayer::deleteCacheFolderWhenVersionUpgraded(writable.path() + "tmpdir");
    EXPECT_FALSE(std::filesystem::exists(stale));
    std::filesystem::create_directories(writable.path() + "tmpdir");
    std::ofstream(stale) << "new";
    UpdateLayer::deleteCacheFolderWhenVersionUpgraded(writable.path() + "tmpdir");
    EXPECT_TRUE(std::filesystem::exists(stale));
}

} // namespace

namespace {

TEST_F(AppDelegateRenderTest, WindowFocusAndMinimisingDriveTheLifeCycle) {
    write("main.js", "var booted = 'main';\n");
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    auto* director = static_cast<CCDisplayLinkDirector*>(CCDirector::sharedDirector());
    director->mainLoop();
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(director->isPaused());
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(director->isPaused());
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(director->isAnimationStopped());
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_FALSE(director->isAnimationStopped());
}

} // namespace

namespace {

TEST_F(AppDelegateRenderTest, MinimisingPausesMusicAndEffectsAndRestoringResumesThem) {
    write("main.js", "var booted = 'main';\n");
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    CCDirector::sharedDirector()->mainLoop();
    audio::SimpleAudioEngine* audioEngine = audio::SimpleAudioEngine::sharedEngine();
    audioEngine->playBackgroundMusic(sound.tone("music.wav", {.seconds = 1.0, .frequency = 440}).c_str(), true);
    const unsigned int effect =
        audioEngine->playEffect(sound.tone("beep.wav", {.seconds = 0.05, .frequency = 1000}).c_str(), true);
    ASSERT_LT(effect, audio::kCDSoundRefused);
    EXPECT_GT(play(4096).energy(), 10.0);

    // Losing the focus pauses the director only: the audio goes on.
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(audioEngine->isBackgroundMusicPlaying());
    EXPECT_GT(play(4096).energy(), 10.0);
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);

    // The background: animation stopped, music and effects paused.
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_FALSE(audioEngine->isBackgroundMusicPlaying());
    EXPECT_EQ(play(4096).energy(), 0.0);

    // Back: both resume.
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(audioEngine->isBackgroundMusicPlaying());
    EXPECT_GT(play(4096).energy(), 10.0);
    audioEngine->stopBackgroundMusic();
    play(1024);
    EXPECT_GT(play(4096).energy(), 1.0) << "the effect resumed too";
    audioEngine->stopEffect(effect);
    EXPECT_EQ(play(4096).energy(), 0.0);
}

using audio::test::FinishListener;

// The device's clock in a headless run: one block of sound per frame.
class DeviceClock : public CCObject {
public:
    void tick(float) {
        syncMusicThread();
        audio::test::render(1024);
        ++frames;
    }
    int frames = 0;
};

TEST_F(AppDelegateRenderTest, TrackEndReachesItsListenerOnceOnTheMainThreadThroughTheFrameLoop) {
    write("main.js", "var booted = 'main';\n");
    AppDelegate app;
    FinishListener listener;
    DeviceClock clock;
    audio::SimpleAudioEngine* audioEngine = audio::SimpleAudioEngine::sharedEngine();
    audio::CDAudioManager::sharedManager()->setBackgroundMusicCompletionListener(
        &listener, callfunc_selector(FinishListener::finished));
    // 0.1 s of music: it ends within the first five frames' blocks.
    audioEngine->playBackgroundMusic(sound.tone("short.wav", {.seconds = 0.1}).c_str(), false);
    CCDirector::sharedDirector()->getScheduler()->scheduleSelector(schedule_selector(DeviceClock::tick), &clock, 0,
                                                                   false);

    CCApplication* application = CCApplication::sharedApplication();
    application->setFrameLimit(24);
    application->run();
    EXPECT_EQ(application->getFramesRun(), 24);
    EXPECT_GT(clock.frames, 10);
    EXPECT_FALSE(audioEngine->isBackgroundMusicPlaying());
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.thread, std::this_thread::get_id());

    CCDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(&clock);
    audio::CDAudioManager::sharedManager()->setBackgroundMusicCompletionListener(nullptr, nullptr);
}

} // namespace
