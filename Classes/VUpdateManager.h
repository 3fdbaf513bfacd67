// UpdateLayer: the layer of the update scene. It prepares the download
// directory, asks the update engine whether newer resources exist, lets the
// player confirm the download's size, shows its progress, handles network
// failures (one silent retry, then the network dialog) and finally boots the
// game's scripts: the scrambled core package "core.velmo" when the bundle
// holds one, else "main.js".
//
// A boot whose script throws or does not compile logs why as ever, shows the
// failure over the update scene while it is still the running scene
// (BootFailurePanel) and is remembered for the client's exit code.
// A package that cannot be written or unpacked shows at once the failure
// dialog, of the network dialog's design and with its button, which checks
// again: "存储空间不足，请清理后重试" when the disk lacks room or rights (full,
// over quota, read-only, a write refused), else "更新文件无法安装，请稍后重试"
// (a damaged package). The network errors' count and rules are untouched.
//
// One update engine serves the whole process; the layer that goes deletes
// it, and the engine cancels and joins its worker first, so a scene
// replaced during a download (or a program asked to quit) never leaves a
// thread behind.
#pragma once

#include "VAssetsManager.h"
#include "VCheckNetworkDialog.h"
#include "VDialog.h"
#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

#include <string>

namespace engine {
class CCLabelTTF;
}
class BootFailurePanel;
class VProgressBarNode;

class UpdateLayer : public engine::CCLayer,
                    public engine::extension::AssetsManagerDelegateProtocol,
                    public VDialogDelegateProtocol,
                    public VCheckNetworkDialogDelegateProtocol {
public:
    UpdateLayer();
    ~UpdateLayer() override;

    bool init() override;
    void onEnter() override;

    // The confirm dialog's and the network dialog's buttons.
    virtual void onSure() override;
    virtual void onRetryCheckNetwork() override;
    // The update engine's reports, on the main thread.
    virtual void onError(engine::extension::AssetsManager::ErrorCode errorCode) override;
    virtual void onProgress(int percent) override;
    virtual void onSuccess() override;
    virtual void onFileOperation(const char* packageUrl, int operation) override;
    virtual void onCheckUpdate(bool hasUpdate, int totalBytes) override;
    virtual void startCheck(float dt = 0);

    void retry(float dt);
    // The steps of one state: 0 check, 1 confirm, 2 download, 3 boot, 4 the
    // network dialog; any other logs "enter wrong state".
    void enterState(int state);
    // The shared update engine, made on first use.
    engine::extension::AssetsManager* getAssetsManager();
    void createDownloadedDir();
    // Wipes the download directory once per bundle version.
    static void deleteCacheFolderWhenVersionUpgraded(const std::string& path);
    // The boot of the scripts.
    void enter(engine::CCObject* sender = nullptr);

    // "core.velmo" or "main.js": what the last boot ran ("" before one).
    static const std::string& lastBoot();
    // Whether a boot of this process failed: its script threw or did not
    // compile. A script the client's end interrupted did not fail.
    static bool bootFailed();
    // The panel naming this layer's failed boot, while its scene holds it
    // (null when none).
    BootFailurePanel* bootFailurePanel() const { return m_pBootFailurePanel; }
    // The shared update engine, or null (for the tests).
    static VAssetsManager* sharedAssetsManager();

    // The parts of the scene (null before onEnter, or while not shown). The
    // network dialog's place also holds the failure dialog.
    VProgressBarNode* progressBar() const { return m_pProgressBar; }
    VDialog* confirmDialog() const { return m_pDialog; }
    VCheckNetworkDialog* networkDialog() const { return m_pCheckNetworkDialog; }
    engine::CCLabelTTF* statusLabel() const { return m_pStatusLabel; }

private:
    // Shows the network dialog's design with message, in place of the one
    // shown; dialog names it in the log line.
    void showRetryDialog(const char* message, const char* dialog, const char* logged);

    VProgressBarNode* m_pProgressBar = nullptr;
    VDialog* m_pDialog = nullptr;
    VCheckNetworkDialog* m_pCheckNetworkDialog = nullptr;
    engine::CCLabelTTF* m_pStatusLabel = nullptr;
    float m_fDownloadSize = 0;
    int m_nNetworkErrorCount = 0;
    bool m_bChecking = true;
    std::string m_downloadDir;
    engine::CCKeypadDelegate* m_pKeypadDelegate = nullptr;
    BootFailurePanel* m_pBootFailurePanel = nullptr; // retained

    // After a boot script that returned false: unless the client's end
    // interrupted it, records the failure, logs it and shows the panel.
    void bootScriptFailed(const char* bootFile, unsigned long reportsBefore, unsigned long interruptsBefore);
};

// Forwards the back and menu keys to the scripts.
class MyKeypadDelegate : public engine::CCKeypadDelegate, public engine::CCObject {
public:
    void keyBackClicked() override;
    void keyMenuClicked() override;
};
