// The game's application object.
#include "AppDelegate.h"

#include "CCDirector.h"
#include "ScriptingCore.h"
#include "SimpleAudioEngine.h"
#include "VNativeUtils.h"
#include "VUpdateManager.h"
#include "XMLHTTPRequest.h"
#include "js_engine_manual.h"
#include "jsb_auto.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/CCEGLView.h"
#include "script_support/CCScriptSupport.h"
#include "support/Settings.h"

using namespace engine;

namespace {

struct Registration {
    const char* name;
    ScriptingCore::RegisterFunction fn; // null: that script API is not built yet
};

// The script host runs them in this order after its own defaults: the
// generated engine classes first, since the extension and studio prototypes
// derive from them and the hand-written parts add to them.
const Registration kRegistrations[] = {
    {"register_all_engine", register_all_engine},
    {"register_all_engine_extension", nullptr},
    {"register_all_engine_extension_manual", nullptr},
    {"register_engine_js_extensions", register_engine_js_extensions},
    {"register_all_engine_studio", nullptr},
    {"register_all_engine_studio_manual", nullptr},
    {"register_CCBuilderReader", nullptr},
    {"jsb_register_chipmunk", nullptr},
    {"jsb_register_system", nullptr},
    {"JSB_register_opengl", nullptr},
    {"MinXmlHttpRequest::_js_register", MinXmlHttpRequest::_js_register},
    {"register_jsb_websocket", nullptr},
    {"jsb_register_socket", nullptr},
};

} // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() { CCScriptEngineManager::purgeSharedManager(); }

const std::vector<std::string>& AppDelegate::registrationOrder() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Registration& r : kRegistrations) {
            out.push_back(r.name);
        }
        return out;
    }();
    return names;
}

std::vector<std::string> AppDelegate::registeredCallbacks() {
    std::vector<std::string> out;
    for (const Registration& r : kRegistrations) {
        if (r.fn) {
            out.push_back(r.name);
        }
    }
    return out;
}

bool AppDelegate::applicationDidFinishLaunching() {
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(CCEGLView::sharedOpenGLView());
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    // The channel's account and payment service takes its configuration; the
    // application key is a secret and is not recorded.
    const Settings& settings = Settings::shared();
    platform_services::record("channel", "configure",
                              {{"appId", settings.getString("channel.app_id", "")},
                               {"merchantId", settings.getString("channel.merchant_id", "")},
                               {"serverId", settings.getString("channel.server_id", "1")},
                               {"orientation", "portrait"},
                               {"urlScheme", settings.getString("channel.url_scheme", "QXPlatformSDK3.0")}});

    ScriptingCore* core = ScriptingCore::getInstance();
    for (const Registration& r : kRegistrations) {
        if (r.fn) {
            core->addRegisterCallback(r.fn);
        }
    }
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
