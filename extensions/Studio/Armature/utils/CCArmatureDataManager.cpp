/*
 * Keeps three name-to-record dictionaries and, per armature file path, two side lists: what the
 * file registered, for unloading it, and which sprite sheets were added for it, for bringing them
 * back. The load entry points restore lost sheets, make the file's entry, set the sheet flag, then
 * hand over to CCDataReaderHelper, whose registerStaged comes back through the add methods.
 * Removal walks the file's lists and ends by making the reader forget the path. One mutex covers
 * changes of the dictionaries and the singleton pointer; the side lists are outside it, so they
 * must stay on the main thread.
 */
#include "Studio/Armature/utils/CCArmatureDataManager.h"

#include "Studio/Armature/display/CCDisplayFactory.h"
#include "Studio/Armature/utils/ArmatureFileText.h"
#include "Studio/Armature/utils/CCDataReaderHelper.h"
#include "Studio/Armature/utils/CCSpriteFrameCacheHelper.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

#include <algorithm>
#include <mutex>

namespace engine::extension {

namespace {

// Guards the singleton's pointer and every change of its registries, so the
// loader's thread can look an armature up while the main thread registers,
// removes or purges.
std::mutex& registryMutex() {
    // Not recursive: code holding it must not call store, erase, releaseRegistries or init, which
    // take it themselves.
    static std::mutex mutex;
    return mutex;
}

CCArmatureDataManager* s_sharedManager = nullptr;

// id must not be null, since its first character is read at once; the add methods pass it through
// orEmpty.
void store(CCDictionary* dictionary, const char* id, CCObject* record) {
    if (id[0] == '\0' || record == nullptr) {
        return; // the dictionaries take no empty key
    }
    std::lock_guard<std::mutex> lock(registryMutex());
    dictionary->setObject(record, id);
}

void erase(CCDictionary* dictionary, const char* id) {
    if (dictionary == nullptr || id == nullptr) {
        return; // ignored: nothing to remove
    }
    std::lock_guard<std::mutex> lock(registryMutex());
    dictionary->removeObjectForKey(id);
}

// Takes no lock, because boneParentsOf calls it with the lock already held. The get methods call
// it without one, which is sound only on the thread that changes the registries.
CCObject* find(CCDictionary* dictionary, const char* id) {
    return dictionary != nullptr && id != nullptr ? dictionary->objectForKey(id) : nullptr;
}

} // namespace

CCArmatureDataManager* CCArmatureDataManager::sharedArmatureDataManager() {
    if (s_sharedManager == nullptr) {
        auto* manager = new CCArmatureDataManager();
        manager->init();
        // Locked only now, since init takes the same mutex. Publishing after init means
        // boneParentsOf sees either no manager or one whose dictionaries exist.
        std::lock_guard<std::mutex> lock(registryMutex());
        s_sharedManager = manager;
    }
    return s_sharedManager;
}

void CCArmatureDataManager::purge() {
    CCSpriteFrameCacheHelper::purge();
    CCDataReaderHelper::purge();
    CCArmatureDataManager* manager = nullptr;
    {
        // The pointer is detached under the lock but released outside it: the last release runs
        // the destructor, whose releaseRegistries locks the same mutex and would otherwise
        // deadlock.
        std::lock_guard<std::mutex> lock(registryMutex());
        manager = s_sharedManager;
        s_sharedManager = nullptr;
    }
    if (manager != nullptr) {
        manager->release();
    }
}

// The dictionaries stay null until init. Until then lookups give null, removals do nothing and the
// add methods return early.
CCArmatureDataManager::CCArmatureDataManager()
    : m_armatureDatas(nullptr), m_animationDatas(nullptr), m_textureDatas(nullptr), m_autoLoadSpriteFile(false) {}

CCArmatureDataManager::~CCArmatureDataManager() {
    releaseRegistries();
    m_relativeDatas.clear();
}

void CCArmatureDataManager::releaseRegistries() {
    std::lock_guard<std::mutex> lock(registryMutex());
    // Walks the addresses of the members, not copies of them, so each member itself becomes null
    // and a second call finds nothing to release.
    for (CCDictionary** dictionary : {&m_armatureDatas, &m_animationDatas, &m_textureDatas}) {
        if (*dictionary != nullptr) {
            (*dictionary)->removeAllObjects();
            (*dictionary)->release();
            *dictionary = nullptr;
        }
    }
}

bool CCArmatureDataManager::init() {
    releaseRegistries();
    auto* armatures = new CCDictionary();
    auto* animations = new CCDictionary();
    auto* textures = new CCDictionary();
    // Taken after releaseRegistries has let the lock go. All three pointers change in one locked
    // step.
    std::lock_guard<std::mutex> lock(registryMutex());
    m_armatureDatas = armatures;
    m_animationDatas = animations;
    m_textureDatas = textures;
    return true;
}

void CCArmatureDataManager::addArmatureData(const char* id, CCArmatureData* armatureData, const char* configFilePath) {
    if (m_armatureDatas == nullptr) {
        return; // an uninitialised manager keeps nothing
    }
    // Listed on each call, so registering a name twice for one file lists it twice. The list is
    // what removeArmatureFileInfo later works from.
    getRelativeData(configFilePath)->armatures.push_back(orEmpty(id));
    store(m_armatureDatas, orEmpty(id), armatureData);
}

// Adds no reference for the caller; whoever needs the record beyond its removal or replacement
// must retain it.
CCArmatureData* CCArmatureDataManager::getArmatureData(const char* id) {
    return static_cast<CCArmatureData*>(find(m_armatureDatas, id));
}

void CCArmatureDataManager::removeArmatureData(const char* id) { erase(m_armatureDatas, id); }

void CCArmatureDataManager::addAnimationData(const char* id, CCAnimationData* animationData,
                                             const char* configFilePath) {
    if (m_animationDatas == nullptr) {
        return; // an uninitialised manager keeps nothing
    }
    getRelativeData(configFilePath)->animations.push_back(orEmpty(id));
    store(m_animationDatas, orEmpty(id), animationData);
}

CCAnimationData* CCArmatureDataManager::getAnimationData(const char* id) {
    return static_cast<CCAnimationData*>(find(m_animationDatas, id));
}

void CCArmatureDataManager::removeAnimationData(const char* id) { erase(m_animationDatas, id); }

void CCArmatureDataManager::addTextureData(const char* id, CCTextureData* textureData, const char* configFilePath) {
    if (m_textureDatas == nullptr) {
        return; // an uninitialised manager keeps nothing
    }
    getRelativeData(configFilePath)->textures.push_back(orEmpty(id));
    store(m_textureDatas, orEmpty(id), textureData);
}

CCTextureData* CCArmatureDataManager::getTextureData(const char* id) {
    return static_cast<CCTextureData*>(find(m_textureDatas, id));
}

void CCArmatureDataManager::removeTextureData(const char* id) { erase(m_textureDatas, id); }

void CCArmatureDataManager::addArmatureFileInfo(const char* configFilePath) {
    // Has to happen here because addDataFromFile returns at once for a loaded path and so would
    // bring no sheet back.
    addSheetsAgain(configFilePath);
    addRelativeData(configFilePath);
    m_autoLoadSpriteFile = true;
    CCDataReaderHelper::addDataFromFile(configFilePath);
}

void CCArmatureDataManager::addArmatureFileInfo(const char* imagePath, const char* plistPath,
                                                const char* configFilePath) {
    addSheetsAgain(configFilePath);
    addRelativeData(configFilePath);
    m_autoLoadSpriteFile = false;
    CCDataReaderHelper::addDataFromFile(configFilePath);
    // Runs whether or not the load above read anything. Two calls with the same arguments list the
    // plist twice in the relative data, but once in m_fileSheets.
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void CCArmatureDataManager::addArmatureFileInfoAsync(const char* configFilePath, CCObject* target,
                                                     SEL_SCHEDULE selector) {
    // Comes before the request because for a loaded path the selector is told at once, and the
    // target should find the frames back by then.
    addSheetsAgain(configFilePath);
    addRelativeData(configFilePath);
    // Set before queueing, since the request carries the flag's value from the moment it is made;
    // a later call may change the flag while the load is waiting.
    m_autoLoadSpriteFile = true;
    CCDataReaderHelper::sharedDataReaderHelper()->addDataFromFileAsync("", "", configFilePath, target, selector);
}

void CCArmatureDataManager::addArmatureFileInfoAsync(const char* imagePath, const char* plistPath,
                                                     const char* configFilePath, CCObject* target,
                                                     SEL_SCHEDULE selector) {
    addSheetsAgain(configFilePath);
    addRelativeData(configFilePath);
    m_autoLoadSpriteFile = false;
    CCDataReaderHelper::sharedDataReaderHelper()->addDataFromFileAsync(imagePath, plistPath, configFilePath, target,
                                                                       selector);
}

void CCArmatureDataManager::addArmatureFileInfoAsyncWithTag(const char* imagePath, const char* plistPath,
                                                            const char* configFilePath, const char* tag,
                                                            CCObject* target, SEL_SCHEDULE selector) {
    addSheetsAgain(configFilePath);
    addRelativeData(configFilePath);
    m_autoLoadSpriteFile = false;
    CCDataReaderHelper::sharedDataReaderHelper()->addDataFromFileAsyncWithTag(imagePath, plistPath, configFilePath, tag,
                                                                              target, selector);
}

void CCArmatureDataManager::removeArmatureFileInfo(const char* configFilePath) {
    const std::string path = orEmpty(configFilePath);
    // A copy: the entry goes before the reader is told.
    const CCRelativeData data = *getRelativeData(path.c_str());
    for (const std::string& name : data.armatures) {
        removeArmatureData(name.c_str());
    }
    for (const std::string& name : data.animations) {
        removeAnimationData(name.c_str());
    }
    for (const std::string& name : data.textures) {
        removeTextureData(name.c_str());
    }
    for (const std::string& plist : data.plistFiles) {
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFramesFromFile(plist.c_str());
    }
    m_relativeDatas.erase(path);
    m_fileSheets.erase(path);
    // Without this the path would still count as loaded, and adding the file again would register
    // nothing.
    CCDataReaderHelper::sharedDataReaderHelper()->removeConfigFile(path.c_str());
}

void CCArmatureDataManager::removeAllAsyncArmatureFileInfo() {
    // Cancelled requests registered no records, but asking for them made relative-data entries,
    // which the loop clears.
    const std::vector<std::string> paths =
        CCDataReaderHelper::sharedDataReaderHelper()->getAllAsyncConfigAndRemoveAll();
    for (const std::string& path : paths) {
        removeArmatureFileInfo(path.c_str());
    }
}

void CCArmatureDataManager::addSpriteFrameFromFile(const char* plistPath, const char* imagePath,
                                                   const char* configFilePath) {
    getRelativeData(configFilePath)->plistFiles.push_back(orEmpty(plistPath));
    noteFileSheet(orEmpty(configFilePath), orEmpty(plistPath), orEmpty(imagePath));
    CCSpriteFrameCacheHelper::sharedSpriteFrameCacheHelper()->addSpriteFrameFromFile(plistPath, imagePath);
}

void CCArmatureDataManager::noteFileSheet(const std::string& configFilePath, const std::string& plistPath,
                                          const std::string& imagePath) {
    if (configFilePath.empty() || plistPath.empty()) {
        return; // sheets of no file are nobody's to add again
    }
    std::vector<std::pair<std::string, std::string>>& sheets = m_fileSheets[configFilePath];
    const std::pair<std::string, std::string> sheet(plistPath, imagePath);
    // Plist and image are compared together: noting ("a.plist", "a.png") twice keeps one sheet,
    // while ("a.plist", "b.png") is a second one.
    if (std::find(sheets.begin(), sheets.end(), sheet) == sheets.end()) {
        sheets.push_back(sheet);
    }
}

bool CCArmatureDataManager::firstMissingFrame(const std::string& frameName) {
    // insert reports true only for a new name. Names are kept as long as the manager lives, so
    // removing and reloading a file does not make its missing frames news again.
    return m_missingFramesTold.insert(frameName).second;
}

bool CCArmatureDataManager::framesMissing(const std::string& configFilePath) {
    // Looked up with find, so that asking makes no entry. An untagged first load still under way
    // already counts as loaded, but its entry lists no armatures yet, so nothing is reported
    // missing.
    auto relative = m_relativeDatas.find(configFilePath);
    if (relative == m_relativeDatas.end()) {
        return false;
    }
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    for (const std::string& name : relative->second.armatures) {
        CCArmatureData* armature = getArmatureData(name.c_str());
        // A listed name may have no record: it was removed by name, or was listed without being
        // stored.
        if (armature == nullptr) {
            continue;
        }
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(&armature->bones, element) {
            CCArray& displays = static_cast<CCBoneData*>(element->getObject())->displays;
            for (unsigned int i = 0; i < displays.count(); ++i) {
                auto* display = static_cast<CCDisplayData*>(displays.objectAtIndex(i));
                if (display->displayType != kCCDisplaySprite) {
                    continue;
                }
                const std::string frame = CCDisplayFactory::spriteFrameNameOf(display->displayName);
                // An empty frame name counts as nothing to show. One missing frame settles the
                // answer, so the walk stops there.
                if (!frame.empty() && cache->spriteFrameByName(frame.c_str()) == nullptr) {
                    return true;
                }
            }
        }
    }
    return false;
}

void CCArmatureDataManager::addSheetsAgain(const char* configFilePath) {
    const std::string path = orEmpty(configFilePath);
    auto sheets = m_fileSheets.find(path);
    // Cheapest tests first: the walk over bones and displays happens only for a loaded file with
    // noted sheets.
    if (sheets == m_fileSheets.end() || !CCDataReaderHelper::isLoaded(path) || !framesMissing(path)) {
        return; // a load to come adds them; or nothing of the file is gone
    }
    // The check does not tell which sheet held the missing frame, so all of the file's sheets go
    // in again. Calling the helper directly keeps plistFiles from growing with each repeat.
    for (const auto& [plist, image] : sheets->second) {
        CCSpriteFrameCacheHelper::sharedSpriteFrameCacheHelper()->addSpriteFrameFromFile(plist.c_str(), image.c_str());
    }
}

void CCArmatureDataManager::addRelativeData(const char* configFilePath) {
    // try_emplace leaves an existing entry alone; replacing it when a loaded file is added again
    // would lose the names its removal needs.
    m_relativeDatas.try_emplace(orEmpty(configFilePath));
}

CCRelativeData* CCArmatureDataManager::getRelativeData(const char* configFilePath) {
    // The pointer stays good while other paths are added, as map entries do not move, but not
    // after this path's entry is erased.
    return &m_relativeDatas[orEmpty(configFilePath)];
}

std::optional<std::map<std::string, std::string>>
CCArmatureDataManager::boneParentsOf(const std::string& armatureName) {
    std::lock_guard<std::mutex> lock(registryMutex());
    // Reads the pointer directly because sharedArmatureDataManager could create the manager on the
    // loader's thread and would lock the mutex a second time.
    if (s_sharedManager == nullptr || armatureName.empty()) {
        return std::nullopt;
    }
    auto* armature = static_cast<CCArmatureData*>(find(s_sharedManager->m_armatureDatas, armatureName.c_str()));
    if (armature == nullptr) {
        return std::nullopt;
    }
    std::map<std::string, std::string> parents;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(&armature->bones, element) {
        // Copies the strings, so the result holds nothing of the record once the lock is gone.
        // Bones "body" (no parent) and "arm" (parent "body") give {arm: body, body: ""}; an
        // armature without bones gives an empty map, not nullopt.
        parents[element->getStrKey()] = static_cast<CCBoneData*>(element->getObject())->parentName;
    }
    return parents;
}

} // namespace engine::extension
