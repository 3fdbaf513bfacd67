// The audio component: the shared audio engine behind a component, with a
// remembered file and loop flag. A scene file's background audio starts
// playing while the file is read; removing the component stops all music and
// effects.
#pragma once

#include "Studio/Trigger/ObjectFactory.h"
#include "base_nodes/component/CCComponent.h"

#include <string>

namespace engine::extension {

class CCComAudio : public CCComponent {
public:
    CCComAudio();
    ~CCComAudio() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    // json: the component's rapidjson::Value.
    bool serialize(void* json) override;

    static CCComAudio* create();
    static CCObject* createInstance();

    // Ends the shared audio engine; its next use makes a new one.
    void end();
    void preloadBackgroundMusic(const char* filePath);
    void playBackgroundMusic(const char* filePath, bool loop);
    void playBackgroundMusic(const char* filePath);
    void playBackgroundMusic();
    void stopBackgroundMusic(bool releaseData);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);
    unsigned int playEffect(const char* filePath, bool loop);
    unsigned int playEffect(const char* filePath);
    unsigned int playEffect();
    void pauseEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int soundId);
    void resumeAllEffects();
    void stopEffect(unsigned int soundId);
    void stopAllEffects();
    void preloadEffect(const char* filePath);
    void unloadEffect(const char* filePath);
    void setFile(const char* filePath);
    const char* getFile();
    void setLoop(bool loop);
    bool isLoop();

    static ObjectFactory::TInfo Type;

private:
    std::string m_strFilePath;
    bool m_bLoop = false;
};

} // namespace engine::extension
