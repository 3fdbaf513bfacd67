// The game's application object.
#include "AppDelegate.h"

#include "AssetsManager/AssetsManager.h"
#include "AssetsManager/PackageUnpacker.h"
#include "CCDirector.h"
#include "FakeChannel.h"
#include "ScriptingCore.h"
#include "SimpleAudioEngine.h"
#include "VUpdateManager.h"
#include "jsb_registrations.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/AtomicFile.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/FileUtilsLinux.h"
#include "script_support/CCScriptSupport.h"
#include "support/Settings.h"

using namespace engine;

namespace {

// What ended processes of the game (a kill, a crash) left half made: the
// temporary files of atomic writes in the writable directory (the user
// defaults, pictures saved there) and in the client's cache (the script
// host's built-in code), and the staging directories of unpackings beside
// the download directory. Swept before anything of this start writes there;
// what a running client still holds is left alone.
void removeWhatEndedProcessesLeft() {
    const std::string writable = CCFileUtils::sharedFileUtils()->getWritablePath();
    ccRemoveStaleTemporaries(writable);
    ccRemoveStaleTemporaries(FileUtilsLinux::getCachesPath());
    extension::removeStaleStagingDirectories(writable + extension::kDownloadDirectory);
}

// The channel's configuration, handed to its account and payment service.
const TextSetting kChannelAppId("channel.app_id", "");
const SecretSetting kChannelAppKey("channel.app.key");
const TextSetting kChannelMerchantId("channel.merchant_id", "");
const TextSetting kChannelServerId("channel.server_id", "1");
const TextSetting kChannelUrlScheme("channel.url_scheme", "QXPlatformSDK3.0");

} // namespace

void declareAppDelegateSettings() {
    declareSettings({&kChannelAppId, &kChannelMerchantId, &kChannelServerId, &kChannelUrlScheme});
    declareSettings({&kChannelAppKey});
}

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
    CCScriptEngineManager::purgeSharedManager();
    // The host goes with the application also when the update scene never
    // installed it as the engine (an end during the update check).
    ScriptingCore::destroyInstance();
}

const std::vector<std::string>& AppDelegate::registrationOrder() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const jsb::Registration& r : jsb::registrationList()) {
            out.push_back(r.name);
        }
        return out;
    }();
    return names;
}

std::vector<std::string> AppDelegate::registeredCallbacks() { return jsb::builtRegistrations(); }

bool AppDelegate::applicationDidFinishLaunching() {
    removeWhatEndedProcessesLeft();
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(CCEGLView::sharedOpenGLView());
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    // The channel's account and payment service takes its configuration, in
    // the order the channel reads it; the application key is a secret, which
    // the channel keeps and never records.
    FakeChannel::shared().configure({kChannelAppId.value(), kChannelAppKey.value().value_or(""),
                                     kChannelMerchantId.value(), kChannelServerId.value(), "portrait",
                                     kChannelUrlScheme.value()});

    // The one registration list, in order, after the host's own defaults.
    ScriptingCore* core = ScriptingCore::getInstance();
    jsb::addRegistrations(core);
    core->start();
    core->attachToFrameLoop();
    // What the music threads post (a track's end) reaches its listeners on
    // the main thread, once a frame, also while the animation is stopped.
    CCDirectorCaller::setFrameHook("audio", [] { audio::SimpleAudioEngine::pump(); });

    CCScene* scene = CCScene::create();
    UpdateLayer* layer = new UpdateLayer();
    scene->addChild(layer);
    layer->release();
    director->runWithScene(scene);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    CCDirector::sharedDirector()->stopAnimation();
    audio::SimpleAudioEngine* audioEngine = audio::SimpleAudioEngine::sharedEngine();
    audioEngine->pauseBackgroundMusic();
    audioEngine->pauseAllEffects();
}

void AppDelegate::applicationWillEnterForeground() {
    CCDirector::sharedDirector()->startAnimation();
    audio::SimpleAudioEngine* audioEngine = audio::SimpleAudioEngine::sharedEngine();
    audioEngine->resumeBackgroundMusic();
    audioEngine->resumeAllEffects();
}
