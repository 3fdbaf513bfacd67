// UpdateLayer: the layer of the first scene. It prepares the download
// directory, runs the update check and then boots the game's scripts: the
// scrambled core package "core.velmo" when the bundle holds one, else
// "main.js". The update engine is not part of this client yet: every check
// reports no update, so the boot follows on the first tick.
#pragma once

#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

#include <string>

class UpdateLayer : public engine::CCLayer {
public:
    UpdateLayer();
    ~UpdateLayer() override;

    bool init() override;
    void onEnter() override;

    void startCheck(float dt = 0);
    void retry(float dt);
    void onCheckUpdate(bool hasUpdate, long long totalBytes);
    void onSuccess();
    void enterState(int state);
    void createDownloadedDir();
    // Wipes the download directory once per bundle version.
    static void deleteCacheFolderWhenVersionUpgraded(const std::string& path);
    // The boot of the scripts.
    void enter(engine::CCObject* sender = nullptr);

    // "core.velmo" or "main.js": what the last boot ran ("" before one).
    static const std::string& lastBoot();

private:
    int m_nRetryCount = 0;
    bool m_bChecking = false;
    float m_fDownloadSize = 0;
    std::string m_downloadDir;
    engine::CCKeypadDelegate* m_pKeypadDelegate = nullptr;
};

// Forwards the back and menu keys to the scripts.
class MyKeypadDelegate : public engine::CCKeypadDelegate, public engine::CCObject {
public:
    void keyBackClicked() override;
    void keyMenuClicked() override;
};
