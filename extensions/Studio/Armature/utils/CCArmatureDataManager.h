// CCArmatureDataManager: the process-wide registry of armature data: every
// armature, animation and sub-texture by name, what each armature file
// registered (its relative data), and the entry points through which the
// game loads and unloads armature files, at once or in the background.
//
// A file's sprite sheets are added again when the file is added again while
// frames its armatures show are gone from the sprite-frame cache (the
// cache's removeUnusedSpriteFrames takes every frame no sprite holds, and
// skins, like sprites, hold their frame's texture, not the frame): the
// reader reads a loaded file no more, so without that its armatures would
// show nothing for the rest of the run.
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
#include <set>
#include <string>
#include <utility>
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
    // Remembers that a load of the armature file added the sheet (a
    // background load's completion records its sheets under the empty path),
    // so that adding the file again can add it again; each sheet once.
    void noteFileSheet(const std::string& configFilePath, const std::string& plistPath, const std::string& imagePath);
    // True the first time it is asked about the frame name: a display whose
    // frame is missing says so once a name.
    bool firstMissingFrame(const std::string& frameName);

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
    // Adds the sheets of a loaded file again when a frame one of its
    // armatures shows is missing from the sprite-frame cache.
    void addSheetsAgain(const char* configFilePath);
    bool framesMissing(const std::string& configFilePath);

    CCDictionary* m_armatureDatas;
    CCDictionary* m_animationDatas;
    CCDictionary* m_textureDatas;
    bool m_autoLoadSpriteFile;
    std::map<std::string, CCRelativeData> m_relativeDatas;
    // Per armature file, the (plist, image) of each sheet its loads added.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> m_fileSheets;
    std::set<std::string> m_missingFramesTold;
};

} // namespace engine::extension
