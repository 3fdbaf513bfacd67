// The data reader's singleton, its loaded-file list, loads on the calling
// thread and the registration of what a load decoded. The XML and JSON
// formats and the loader thread have files of their own.
#include "Studio/Armature/utils/CCDataReaderHelper.h"

#include "Studio/Armature/datas/CCAnimationData.h"
#include "Studio/Armature/datas/CCArmatureData.h"
#include "Studio/Armature/datas/CCTextureData.h"
#include "Studio/Armature/utils/ArmatureFileText.h"
#include "Studio/Armature/utils/CCArmatureDataManager.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/InputRefusal.h"

#include <set>

namespace engine::extension {

namespace {

CCDataReaderHelper* s_sharedDataReaderHelper = nullptr;

// The paths loaded or being loaded; main thread only. A set: a path is
// loaded or not, however often it was asked for.
std::set<std::string>& loadedFiles() {
    static std::set<std::string> files;
    return files;
}

// A bone whose parent names no bone of its armature becomes a top bone of
// every armature made from it; the file is told so once, as it is loaded.
void reportMissingParents(CCArmatureData& armature, const std::string& file) {
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(&armature.bones, element) {
        auto* bone = dynamic_cast<CCBoneData*>(element->getObject());
        if (bone != nullptr && !bone->parentName.empty() && armature.getBoneData(bone->parentName.c_str()) == nullptr) {
            ccRefuseInput(CCFileUtils::sharedFileUtils()->fullPathForFilename(file.c_str()),
                          "the armature \"" + armature.name + "\": the bone \"" + bone->name +
                              "\" names the parent \"" + bone->parentName +
                              "\", which is no bone of the armature; it becomes a top bone");
        }
    }
}

} // namespace

_DataInfo::~_DataInfo() {
    for (Staged& entry : staged) {
        entry.record->release();
    }
    for (CCObject* record : kept) {
        record->release();
    }
}

void _DataInfo::stage(Kind kind, const std::string& name, CCObject* record) {
    staged.push_back(Staged{kind, name, record});
}

void _DataInfo::keep(CCObject* record) {
    record->retain();
    kept.push_back(record);
}

CCArmatureData* _DataInfo::stagedArmature(const std::string& name) const {
    if (name.empty()) {
        return nullptr;
    }
    for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
        if (it->kind == Kind::Armature && it->name == name) {
            return static_cast<CCArmatureData*>(it->record);
        }
    }
    return nullptr;
}

CCDataReaderHelper* CCDataReaderHelper::sharedDataReaderHelper() {
    if (s_sharedDataReaderHelper == nullptr) {
        s_sharedDataReaderHelper = new CCDataReaderHelper();
    }
    return s_sharedDataReaderHelper;
}

void CCDataReaderHelper::purge() {
    loadedFiles().clear();
    if (s_sharedDataReaderHelper != nullptr) {
        // The scheduler keeps it while loads are pending; the last one's
        // completion lets it go, and its destructor joins the thread.
        CCDataReaderHelper* helper = s_sharedDataReaderHelper;
        s_sharedDataReaderHelper = nullptr;
        helper->release();
    }
}

bool CCDataReaderHelper::isLoaded(const std::string& path) { return loadedFiles().count(path) > 0; }

void CCDataReaderHelper::noteLoading(const std::string& path) { loadedFiles().insert(path); }

void CCDataReaderHelper::removeConfigFile(const char* configFile) {
    if (configFile != nullptr) {
        loadedFiles().erase(configFile);
    }
}

void CCDataReaderHelper::noteLoaded(const std::string& path, int registered) {
    if (registered > 0) {
        loadedFiles().insert(path);
        return;
    }
    loadedFiles().erase(path);
    CCLog("armature file %s could not be loaded", path.c_str());
}

int CCDataReaderHelper::registerStaged(_DataInfo* dataInfo) {
    CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
    const char* file = dataInfo->fileName.c_str();
    std::vector<_DataInfo::Staged> staged;
    staged.swap(dataInfo->staged);
    for (_DataInfo::Staged& entry : staged) {
        switch (entry.kind) {
        case _DataInfo::Kind::Armature:
            reportMissingParents(*static_cast<CCArmatureData*>(entry.record), dataInfo->fileName);
            manager->addArmatureData(entry.name.c_str(), static_cast<CCArmatureData*>(entry.record), file);
            break;
        case _DataInfo::Kind::Animation:
            manager->addAnimationData(entry.name.c_str(), static_cast<CCAnimationData*>(entry.record), file);
            break;
        case _DataInfo::Kind::Texture:
            manager->addTextureData(entry.name.c_str(), static_cast<CCTextureData*>(entry.record), file);
            break;
        }
        entry.record->release();
        ++dataInfo->registeredCount;
    }
    return static_cast<int>(staged.size());
}

void CCDataReaderHelper::addDataFromFile(const char* filePath) {
    if (filePath == nullptr) {
        return;
    }
    const std::string path = filePath;
    if (isLoaded(path)) {
        return;
    }
    noteLoading(path);

    // The extension of the path asked for, never of a packed name.
    const std::string extension = armatureExtensionOf(path);
    const std::string text = readArmatureFileText(path);

    _DataInfo dataInfo;
    dataInfo.fileName = path;
    dataInfo.baseFilePath = armatureBasePath(path);
    if (extension == ".xml" || extension == ".xml.gzvelmo" || extension == ".xmlgzvelmo") {
        addDataFromCache(text.data(), text.size(), &dataInfo);
    } else if (extension == ".json" || extension == ".ExportJson") {
        addDataFromJsonCache(text.data(), text.size(), &dataInfo);
    }
    noteLoaded(path, dataInfo.registeredCount);
}

} // namespace engine::extension
