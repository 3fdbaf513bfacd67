// CCArmatureDataManager: the process-wide registry of armature data: every
// armature, animation and sub-texture by name, what each armature file
// registered (its relative data), and the entry points through which the
// game loads and unloads armature files, at once or in the background.
//
// Threads: the registries are changed on the main thread only (background
// loads register what they decoded when they complete there). The loader's
// thread only looks armatures up, through boneParentsOf, which like every
// change of a registry takes the registry lock.
#pragma once

#include "Studio/Armature/datas/CCAnimationData.h"
#include "Studio/Armature/datas/CCArmatureData.h"
#include "Studio/Armature/datas/CCTextureData.h"
#include "cocoa/CCDictionary.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine::extension {

// What one armature file registered; entries are appended and may repeat.
struct CCRelativeData {
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatures;
    std::vector<std::string> animations;
    std::vector<std::string> textures;
};

class CCArmatureDataManager : public CCObject {
public:
    // The singleton, made on first use empty and with automatic sprite-sheet
    // loading off.
    static CCArmatureDataManager* sharedArmatureDataManager();
    // Purges the sprite-sheet helper and the data reader (the loaded-file
    // list), then releases the singleton.
    static void purge();

    // Fresh, empty registries (the records held so far are released).
    virtual bool init();

    // Each lists the name in configFilePath's relative data and stores the
    // record under it, replacing a record of that name; an empty name is
    // listed but not stored.
    void addArmatureData(const char* id, CCArmatureData* armatureData, const char* configFilePath = "");
    CCArmatureData* getArmatureData(const char* id);
    void removeArmatureData(const char* id);
    void addAnimationData(const char* id, CCAnimationData* animationData, const char* configFilePath = "");
    CCAnimationData* getAnimationData(const char* id);
    void removeAnimationData(const char* id);
    void addTextureData(const char* id, CCTextureData* textureData, const char* configFilePath = "");
    CCTextureData* getTextureData(const char* id);
    void removeTextureData(const char* id);

    // Loads the file now, loading the sprite sheets it names.
    void addArmatureFileInfo(const char* configFilePath);
    // Loads the file now without the sheets it names, then adds the given one
    // (also when the file was loaded before).
    void addArmatureFileInfo(const char* imagePath, const char* plistPath, const char* configFilePath);
    // Background loads; the selector is told the loaded fraction.
    void addArmatureFileInfoAsync(const char* configFilePath, CCObject* target, SEL_SCHEDULE selector);
    void addArmatureFileInfoAsync(const char* imagePath, const char* plistPath, const char* configFilePath,
                                  CCObject* target, SEL_SCHEDULE selector);
    // A background load that ends with the scripts' callback for the tag.
    void addArmatureFileInfoAsyncWithTag(const char* imagePath, const char* plistPath, const char* configFilePath,
                                         const char* tag, CCObject* target, SEL_SCHEDULE selector);

    // Removes what the file registered and the frames of its sheets, and lets
    // the data reader forget the file.
    virtual void removeArmatureFileInfo(const char* configFilePath);
    // Cancels every queued background load and removes each one's file info.
    virtual void removeAllAsyncArmatureFileInfo();

    // Lists the sheet in configFilePath's relative data and adds its frames.
    void addSpriteFrameFromFile(const char* plistPath, const char* imagePath, const char* configFilePath = "");

    bool isAutoLoadSpriteFile() const { return m_autoLoadSpriteFile; }

    // An empty entry for the path unless it has one.
    void addRelativeData(const char* configFilePath);
    // The path's entry, made empty when missing.
    CCRelativeData* getRelativeData(const char* configFilePath);

    // Any thread: the bones (name to parent name) of the registered armature
    // of that name, read under the registry lock; none when there is none.
    static std::optional<std::map<std::string, std::string>> boneParentsOf(const std::string& armatureName);

private:
    CCArmatureDataManager();
    ~CCArmatureDataManager() override;

    void releaseRegistries();

    CCDictionary* m_armatureDatas;
    CCDictionary* m_animationDatas;
    CCDictionary* m_textureDatas;
    bool m_autoLoadSpriteFile;
    std::map<std::string, CCRelativeData> m_relativeDatas;
};

} // namespace engine::extension
