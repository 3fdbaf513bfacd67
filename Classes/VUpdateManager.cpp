// The update scene's layer and the boot of the scripts.
#include "VUpdateManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "CCDirector.h"
#include "ScriptingCore.h"
#include "VNativeUtils.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "md5.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/user_default/CCUserDefault.h"
#include "support/Settings.h"

using namespace engine;

namespace {
std::string s_lastBoot;
}

const std::string& UpdateLayer::lastBoot() { return s_lastBoot; }

UpdateLayer::UpdateLayer() { init(); }

UpdateLayer::~UpdateLayer() = default;

bool UpdateLayer::init() { return CCLayer::init(); }

void UpdateLayer::onEnter() {
    CCLayer::onEnter();
    createDownloadedDir();
    std::vector<std::string> paths = CCFileUtils::sharedFileUtils()->getSearchPaths();
    paths.insert(paths.begin(), m_downloadDir);
    CCFileUtils::sharedFileUtils()->setSearchPaths(paths);
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    setScale(win.width * 0.0015625f);
    scheduleOnce(schedule_selector(UpdateLayer::startCheck), 0);
}

void UpdateLayer::createDownloadedDir() {
    m_downloadDir = CCFileUtils::sharedFileUtils()->getWritablePath() + "tmpdir";
    deleteCacheFolderWhenVersionUpgraded(m_downloadDir);
    std::error_code ec;
    if (!std::filesystem::is_directory(m_downloadDir, ec)) {
        // It holds downloaded code: the owner's alone, under the umask.
        mkdir(m_downloadDir.c_str(), 0700);
    }
}

void UpdateLayer::deleteCacheFolderWhenVersionUpgraded(const std::string& path) {
    const std::string version = VNativeUtils::getPackageVersion();
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    if (!defaults->getBoolForKey(version.c_str(), false)) {
        VNativeUtils::removeFolder(path);
        defaults->setBoolForKey(version.c_str(), true);
        defaults->flush();
    }
}

void UpdateLayer::startCheck(float) { enterState(0); }

void UpdateLayer::retry(float) { enterState(0); }

void UpdateLayer::onCheckUpdate(bool hasUpdate, long long totalBytes) {
    if (!m_bChecking) {
        return;
    }
    if (hasUpdate) {
        m_fDownloadSize = std::max(0.1f, static_cast<float>(totalBytes) * (1.0f / 1048576.0f));
        enterState(1);
    } else {
        enterState(3);
    }
}

void UpdateLayer::onSuccess() { enterState(3); }

void UpdateLayer::enterState(int state) {
    switch (state) {
    case 0:
        m_bChecking = true;
        // No update engine yet: the check finds nothing to download.
        onCheckUpdate(false, 0);
        break;
    case 1:
    case 2:
    case 4:
        // The dialogs and the download come with the update engine.
        break;
    case 3: enter(nullptr); break;
    default: CCLog("enter wrong state"); break;
    }
}

void UpdateLayer::enter(CCObject*) {
    ScriptingCore* core = ScriptingCore::getInstance();
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    if (manager->getScriptEngine() != core) {
        manager->setScriptEngine(core);
    }
    core->reset();
    VStats::startSession(Settings::shared().getString("analytics.app.key"));
    VStats::logEvent("[ios QD]");

    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    if (files->isFileExist("core.velmo")) {
        CCLog("Load core.velmo");
        unsigned long size = 0;
        unsigned char* data = files->getFileData("core.velmo", "rb", &size);
        const std::string key = Settings::shared().getString("shell.core.key");
        if (data && size > 0 && key.size() >= 8) {
            xorDataForJsCore(data, reinterpret_cast<const unsigned char*>(key.data()), size, 8);
            s_lastBoot = "core.velmo";
            core->evalString(reinterpret_cast<const char*>(data), nullptr);
            delete[] data;
            auto* keypad = new MyKeypadDelegate();
            m_pKeypadDelegate = keypad;
            CCDirector::sharedDirector()->getKeypadDispatcher()->addDelegate(keypad);
            keypad->release(); // the dispatcher's handler holds it
            return;
        }
        delete[] data;
        // An unreadable or empty package (or no key) must not leave a blank
        // screen: the plain entry script boots instead.
        CCLog("core.velmo cannot be read; Load main.js");
    } else {
        CCLog("Load main.js");
    }
    s_lastBoot = "main.js";
    core->runScript("main.js");
}

void MyKeypadDelegate::keyBackClicked() {
    CCLog("MyKeypadDelegate::keyBackClicked");
    ScriptingCore::getInstance()->evalString("VAndroid.onBack();");
}

void MyKeypadDelegate::keyMenuClicked() {
    CCLog("MyKeypadDelegate::keyMenuClicked");
    ScriptingCore::getInstance()->evalString("VAndroid.onMenu();");
}
