// The update scene's layer: its states, the events that move between them,
// and the boot of the scripts.
#include "VUpdateManager.h"

#include "ShellRegistration.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "BootFailurePanel.h"
#include "CCDirector.h"
#include "ScriptingCore.h"
#include "VNativeUtils.h"
#include "VProgressBarNode.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionInterval.h"
#include "cocoa/CCString.h"
#include "jsb_call.h"
#include "jsb_log.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "md5.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/FileUtilsLinux.h"
#include "platform/user_default/CCUserDefault.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Numbers.h"
#include "support/Settings.h"
#include "support/Trim.h"

using namespace engine;
using engine::extension::AssetsManager;

namespace {

// 0: no time-out.
const IntSetting kCheckTimeout("update.check_timeout_seconds", 5, 0, 86400);
// The update packages' base address when the bundle's update.velmo names none.
const engine::TextSetting kUpdateBaseUrl("update.base_url", "");
const engine::SecretSetting kAnalyticsKey("analytics.app.key");
// The boot needs at least 8 bytes of this key and applies only the first 8; with a shorter or
// absent one it runs main.js.
const engine::SecretSetting kCoreKey("shell.core.key");

// Set just before a boot script is evaluated, so it names the script even when that script fails.
std::string s_lastBoot;
// Nothing here sets it back to false: after one failed boot it stays true for the rest of the
// process.
bool s_bootFailed = false;
// Above everything the update scene holds.
constexpr int kBootFailureZOrder = 1 << 30;
// The one update engine of the process.
VAssetsManager* s_pAssetsManager = nullptr;

// The retry dialog's messages: the network failed; the disk lacks room or
// rights; any other package that did not install (a damaged one).
const char* const kNetworkFailure = "您的网络不稳定，请在良好网络环境下重试连接";
const char* const kStorageFailure = "存储空间不足，请清理后重试";
const char* const kInstallFailure = "更新文件无法安装，请稍后重试";

// A dialog waits for its button; a headless run has nobody to press it, so
// the line says why nothing goes on.
void logDialogWaits(const char* dialog, const char* title) {
    auto* view = dynamic_cast<CCEGLView*>(CCDirector::sharedDirector()->getOpenGLView());
    CCLog("update: the %s (\"%s\") waits for its button%s", dialog, title,
          view && view->isHeadless() ? "; a headless run has no click to give it, so the game waits here" : "");
}

// After a failed evaluation of the package: one line naming it, with the
// line of the nameless report above when there is one.
void logCorePackageFailed(unsigned long reportsBefore) {
    // The count tells whether this evaluation made a report at all; without that test an older
    // report, still held as the last one, could lend its line number.
    if (jsb::errorReportCount() != reportsBefore && jsb::lastErrorReport().file.empty()) {
        CCLog("core.velmo: the package's script failed at line %u (above)", jsb::lastErrorReport().line);
        return;
    }
    CCLog("core.velmo: the package's script failed");
}

// A script's file as the player is told it: below the writable directory
// (a downloaded copy) or the bundle, the path from there; else the whole.
std::string shownScriptFile(const std::string& file) {
    std::string shown = file;
    size_t longest = 0;
    for (const std::string& root :
         {CCFileUtils::sharedFileUtils()->getWritablePath(), FileUtilsLinux::getResourceDirectory()}) {
        // The longest matching root wins. With roots /g/ and /g/save/, the file
        // /g/save/tmpdir/a.js becomes tmpdir/a.js and not save/tmpdir/a.js, whichever root is
        // tried first. The closing slash is required so that a root /g cannot match /game/a.js,
        // and the file must be longer than the root, so the result is not cut to nothing.
        if (!root.empty() && root.back() == '/' && root.size() > longest && file.size() > root.size() &&
            file.compare(0, root.size(), root) == 0) {
            longest = root.size();
            shown = file.substr(root.size());
        }
    }
    return shown;
}

} // namespace

const std::string& UpdateLayer::lastBoot() { return s_lastBoot; }

bool UpdateLayer::bootFailed() { return s_bootFailed; }

VAssetsManager* UpdateLayer::sharedAssetsManager() { return s_pAssetsManager; }

UpdateLayer::UpdateLayer() { init(); }

UpdateLayer::~UpdateLayer() {
    // Balances the retain in bootScriptFailed. The scene holds a reference of its own while the
    // panel is its child.
    if (m_pBootFailurePanel) {
        m_pBootFailurePanel->release();
    }
    // Its worker is cancelled and joined before it goes.
    delete s_pAssetsManager;
    // The engine's delegate is the layer that made it, so it must not outlive that layer. With the
    // pointer null again, getAssetsManager makes a new engine for the next layer.
    s_pAssetsManager = nullptr;
}

bool UpdateLayer::init() { return CCLayer::init(); }

void UpdateLayer::onEnter() {
    CCLayer::onEnter();
    // This comes first because it sets m_downloadDir, which the search path below and later the
    // update engine take.
    createDownloadedDir();
    AssetsManager::putFirstInSearchPaths(m_downloadDir);
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    const float w = win.width, h = win.height;

    if (CCSprite* background = CCSprite::create("res/loader_for_ios_qd.jpg")) {
        background->setPosition(CCPoint(w / 2, h / 2));
        addChild(background);
    }
    m_pStatusLabel = CCLabelTTF::create("", "Arial", 20);
    m_pStatusLabel->setPosition(CCPoint(w / 2, h * 0.25f + 50));
    m_pStatusLabel->enableStroke(ccWHITE, 2, true);
    m_pStatusLabel->setVisible(false);
    addChild(m_pStatusLabel, 1);

    m_pProgressBar = VProgressBarNode::create(364, 0);
    m_pProgressBar->setPosition(CCPoint(w / 2, h * 0.25f + 50));
    m_pProgressBar->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pProgressBar->setVisible(false);
    addChild(m_pProgressBar);

    // 0.0015625 is 1/640: a window 640 wide gives scale 1, one 960 wide gives 1.5. The scale acts
    // on the layer and so on all its children, dialogs included.
    setScale(w * 0.0015625f);
    // The check starts from the scheduler, after onEnter has returned and the label and the bar
    // exist.
    scheduleOnce(schedule_selector(UpdateLayer::startCheck), 0);
}

void UpdateLayer::createDownloadedDir() {
    m_downloadDir = CCFileUtils::sharedFileUtils()->getWritablePath() + engine::extension::kDownloadDirectory;
    // The wipe has to precede the directory test below, which then creates the folder again if it
    // was removed.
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
    // The version string itself is the key of the flag. A version seen for the first time has no
    // flag, so the folder goes and the flag is stored; later starts of that version keep their
    // downloads. Each version has its own flag, so going back to one that ran before wipes
    // nothing.
    if (!defaults->getBoolForKey(version.c_str(), false)) {
        VNativeUtils::removeFolder(path);
        defaults->setBoolForKey(version.c_str(), true);
        defaults->flush();
    }
}

AssetsManager* UpdateLayer::getAssetsManager() {
    // The address, the directory and the time-out are read only when the engine is made; later
    // calls get the same engine unchanged.
    if (s_pAssetsManager) {
        return s_pAssetsManager;
    }
    std::string baseUrl;
    unsigned long size = 0;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    if (files->isFileExist(files->fullPathForFilename("update.velmo"))) {
        if (unsigned char* data = files->getFileData("update.velmo", "rb", &size)) {
            // The size is given explicitly, so the bytes need no closing zero.
            baseUrl.assign(reinterpret_cast<const char*>(data), size);
            delete[] data;
        }
    }
    // A line end after the address in the file must not become part of it. A file of nothing but
    // white space ends up empty and falls back to the setting, like a missing one.
    baseUrl = engine::trimmedEnd(baseUrl);
    if (baseUrl.empty()) {
        baseUrl = kUpdateBaseUrl.value();
    }
    s_pAssetsManager = new VAssetsManager(baseUrl.c_str(), m_downloadDir.c_str());
    s_pAssetsManager->setDelegate(this);
    s_pAssetsManager->setConnectionTimeout(static_cast<unsigned>(kCheckTimeout.value()));
    return s_pAssetsManager;
}

void UpdateLayer::startCheck(float) { enterState(0); }

void UpdateLayer::retry(float) { enterState(0); }

void UpdateLayer::onRetryCheckNetwork() { enterState(0); }

void UpdateLayer::onSure() { enterState(2); }

void UpdateLayer::onCheckUpdate(bool hasUpdate, int totalBytes) {
    // onError clears m_bChecking, so an answer that arrives after a network error is dropped until
    // state 0 starts the next check.
    if (!m_bChecking) {
        return;
    }
    if (hasUpdate) {
        // Bytes become units of 1048576 bytes: 5242880 gives 5.0. The floor of 0.1 keeps a small
        // package, say 20000 bytes (about 0.02), from being announced as 0.0M.
        m_fDownloadSize = std::max(0.1f, static_cast<float>(totalBytes) * (1.0f / 1048576.0f));
        enterState(1);
    } else {
        enterState(3);
    }
}

void UpdateLayer::onProgress(int percent) {
    char text[64];
    std::snprintf(text, sizeof text, "下载%d%%...", percent);
    if (m_pStatusLabel) {
        m_pStatusLabel->setString(text);
    }
    if (m_pProgressBar) {
        // The engine counts in percent and the bar in fractions: 45 becomes 0.45.
        m_pProgressBar->progress(static_cast<float>(percent) * 0.01f);
    }
}

void UpdateLayer::onSuccess() { enterState(3); }

void UpdateLayer::onFileOperation(const char*, int) {}

void UpdateLayer::onError(AssetsManager::ErrorCode errorCode) {
    if (errorCode == AssetsManager::kCreateFileError || errorCode == AssetsManager::kUncompressError) {
        // The run has stopped: the player learns why and checks again with
        // the button, which the network errors' count knows nothing of.
        const bool storage = s_pAssetsManager && s_pAssetsManager->reportedFailure().storage();
        const char* message = storage ? kStorageFailure : kInstallFailure;
        if (m_pStatusLabel) {
            m_pStatusLabel->setVisible(false);
        }
        showRetryDialog(message, "failure dialog", message);
        return;
    }
    // Any other code neither changes the state nor counts as a network error.
    if (errorCode != AssetsManager::kNetworkError) {
        return;
    }
    // The old value is what counts: 0 for the first error, which is retried silently, 1 or more
    // for later ones, which open the dialog. The count is not reset, so once the silent retry is
    // spent, a failure after the player presses the button leads straight to the dialog again.
    const int before = m_nNetworkErrorCount++;
    m_bChecking = false;
    if (before == 0) {
        // The retry is left to the scheduler, so the next check does not start inside the engine's
        // error callback.
        scheduleOnce(schedule_selector(UpdateLayer::retry), 0);
        return;
    }
    if (m_pStatusLabel) {
        m_pStatusLabel->setString("更新失败，请检查网络设置！");
    }
    enterState(4);
}

// The events end here: startCheck, retry and the retry button enter 0, an available update enters
// 1, the confirm button 2, no update or a finished download 3, and a repeated network error 4.
// States do not check which one came before, so each sets up or removes the parts it depends on.
void UpdateLayer::enterState(int state) {
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    switch (state) {
    case 0:
        // The dialog is still up when its button led here. The layer's child list holds it and
        // this pointer is a plain one, so it is cleared once the dialog is removed.
        if (m_pCheckNetworkDialog) {
            m_pCheckNetworkDialog->removeFromParentAndCleanup(true);
            m_pCheckNetworkDialog = nullptr;
        }
        // Set before the check starts, so that onCheckUpdate accepts its answer.
        m_bChecking = true;
        if (m_pProgressBar) {
            m_pProgressBar->setVisible(true);
        }
        if (m_pStatusLabel) {
            m_pStatusLabel->setVisible(true);
            m_pStatusLabel->setString("正在检查资源版本...");
        }
        getAssetsManager()->checkUpdate();
        break;
    case 1: {
        if (m_pStatusLabel) {
            m_pStatusLabel->setVisible(false);
        }
        char message[128];
        {
            // The decimal separator of %.1f follows the C locale, so a locale with a comma would
            // print 3,5M. The scope covers this one format and ends with the block.
            CLocaleScope cLocale;
            std::snprintf(message, sizeof message, "约有%.1fM数据需要下载，是否继续?", m_fDownloadSize);
        }
        if (m_pDialog) {
            // One confirm dialog at a time.
            m_pDialog->removeFromParentAndCleanup(true);
        }
        m_pDialog = VDialog::create("发现新资源啦", message, 24);
        m_pDialog->setPosition(CCPoint(win.width / 2, win.height / 2));
        m_pDialog->setDelegate(this);
        addChild(m_pDialog);
        logDialogWaits("confirm dialog", "发现新资源啦");
        break;
    }
    case 2:
        if (m_pDialog) {
            m_pDialog->removeFromParentAndCleanup(true);
            m_pDialog = nullptr;
        }
        if (m_pProgressBar) {
            m_pProgressBar->setVisible(true);
        }
        if (m_pStatusLabel) {
            m_pStatusLabel->setVisible(true);
        }
        // The download starts only from this state, which the confirm dialog's button enters.
        getAssetsManager()->update();
        break;
    case 3: enter(nullptr); break;
    case 4:
        if (m_pStatusLabel) {
            m_pStatusLabel->setVisible(false);
        }
        showRetryDialog(kNetworkFailure, "network dialog", "提醒");
        // showRetryDialog has just set the pointer. The dialog grows from nothing to full size in
        // 0.4 s with an elastic overshoot; the failure dialog, shown from onError directly,
        // appears at once.
        m_pCheckNetworkDialog->setScale(0);
        m_pCheckNetworkDialog->runAction(CCEaseElasticOut::create(CCScaleTo::create(0.4f, 1.0f), 0.3f));
        break;
    default: CCLog("enter wrong state"); break;
    }
}

// The title on screen is the same for both uses. The last argument is only what the log line
// quotes: the title for the network dialog, the message itself for the failure dialog.
void UpdateLayer::showRetryDialog(const char* message, const char* dialog, const char* logged) {
    if (m_pCheckNetworkDialog) {
        // Several errors of one check show one dialog.
        m_pCheckNetworkDialog->removeFromParentAndCleanup(true);
    }
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    m_pCheckNetworkDialog = VCheckNetworkDialog::create("提醒", message, 24);
    m_pCheckNetworkDialog->setPosition(CCPoint(win.width / 2, win.height / 2));
    m_pCheckNetworkDialog->setDelegate(this);
    addChild(m_pCheckNetworkDialog);
    logDialogWaits(dialog, logged);
}

void UpdateLayer::enter(CCObject*) {
    ScriptingCore* core = ScriptingCore::getInstance();
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    if (manager->getScriptEngine() != core) {
        manager->setScriptEngine(core);
    }
    core->reset();
    VStats::startSession(kAnalyticsKey.value().value_or(""));
    VStats::logEvent("[ios QD]");

    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    if (files->isFileExist("core.velmo")) {
        CCLog("Load core.velmo");
        unsigned long size = 0;
        unsigned char* data = files->getFileData("core.velmo", "rb", &size);
        const std::string key = kCoreKey.value().value_or("");
        // The length test matters because the XOR below reads 8 key bytes whatever the key's
        // length; bytes after the eighth are not used.
        if (data && size > 0 && key.size() >= 8) {
            // Decodes in place and sets the last byte to zero, which gives evalString a terminated
            // string. The package's own last byte is lost by this, so it must not carry script
            // text.
            xorDataForJsCore(data, reinterpret_cast<const unsigned char*>(key.data()), size, 8);
            s_lastBoot = "core.velmo";
            // Both counters run for the whole process, so they are read before the evaluation;
            // only a difference afterwards belongs to this boot.
            const unsigned long reportsBefore = jsb::errorReportCount();
            const unsigned long interruptsBefore = ScriptingCore::interruptsServed();
            if (!core->evalString(reinterpret_cast<const char*>(data), nullptr)) {
                logCorePackageFailed(reportsBefore);
                bootScriptFailed("core.velmo", reportsBefore, interruptsBefore);
            }
            delete[] data;
            // Reached after a failed evaluation too, since the failure does not return early. The
            // new object starts with one reference, which is given up below, so m_pKeypadDelegate
            // does not own it.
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
    const unsigned long reportsBefore = jsb::errorReportCount();
    const unsigned long interruptsBefore = ScriptingCore::interruptsServed();
    if (!core->runScript("main.js")) {
        bootScriptFailed("main.js", reportsBefore, interruptsBefore);
    }
}

void UpdateLayer::bootScriptFailed(const char* bootFile, unsigned long reportsBefore, unsigned long interruptsBefore) {
    // A script stopped by the client's end also returns false. Leaving here keeps the failure
    // flag, the log line and the panel for real errors.
    if (ScriptingCore::interruptsServed() != interruptsBefore) {
        return;
    }
    s_bootFailed = true;
    // The last report of the boot names where it failed: the nameless
    // script is the core package itself.
    BootFailurePanel::Failure failure{bootFile, 0, "the script failed"};
    if (jsb::errorReportCount() != reportsBefore) {
        const jsb::ErrorReport& report = jsb::lastErrorReport();
        failure = {report.file.empty() ? bootFile : shownScriptFile(report.file), report.line, report.message};
    }
    CCLog("update: the game's script failed at boot (%s); the run ends with exit code 3",
          BootFailurePanel::place(failure).c_str());
    // Over the update scene only while it stays: a scene already asked for
    // replaces it at this frame's end, and the game plays on.
    CCDirector* director = CCDirector::sharedDirector();
    CCNode* scene = getParent();
    // The panel is left out when the layer has no parent, when its scene is not the running one,
    // when another scene is waiting, or when a panel is already up. The failure is recorded and
    // logged by then in each case.
    if (!scene || scene != director->getRunningScene() || director->getNextScene() || m_pBootFailurePanel) {
        return;
    }
    m_pBootFailurePanel = BootFailurePanel::create(failure);
    // The layer keeps its own reference, so bootFailurePanel() stays valid even if the scene drops
    // the panel first; the destructor releases it.
    m_pBootFailurePanel->retain();
    // Added to the scene, not to this layer, so the layer's width-based scale does not apply to
    // it.
    scene->addChild(m_pBootFailurePanel, kBootFailureZOrder);
}

void MyKeypadDelegate::keyBackClicked() {
    CCLog("MyKeypadDelegate::keyBackClicked");
    // This runs in the scripts' global scope, so it relies on the booted scripts having defined
    // VAndroid.
    ScriptingCore::getInstance()->evalString("VAndroid.onBack();");
}

void MyKeypadDelegate::keyMenuClicked() {
    CCLog("MyKeypadDelegate::keyMenuClicked");
    ScriptingCore::getInstance()->evalString("VAndroid.onMenu();");
}

void declareUpdateSceneSettings() {
    engine::declareSettings({&kCheckTimeout});
    engine::declareSettings({&kUpdateBaseUrl});
    engine::declareSettings({&kAnalyticsKey, &kCoreKey});
}
