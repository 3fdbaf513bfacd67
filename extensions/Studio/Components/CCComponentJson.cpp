// The shared head of the components' serialize and their file reading.
#include "Studio/Components/CCComponentJson.h"

#include "Studio/Json/DictionaryHelper.h"
#include "base_nodes/component/CCComponent.h"
#include "platform/CCFileUtils.h"

#include <cstdlib>

namespace engine::extension {

// Pulls out of a scene file's component object what a component's serialize needs, and loads the
// text of files named there. readComponentHead has to succeed first, because it sets the fileData
// pointer that componentFilePath reads through. That pointer leads into the caller's JSON, so the
// JSON must outlive the ComponentJson.
bool readComponentHead(CCComponent* component, const void* json, ComponentJson& out) {
    if (json == nullptr) {
        return false; // no JSON: no component
    }
    const auto& value = *static_cast<const rapidjson::Value*>(json);
    const char* className = DictionaryHelper::getStringValue_json(value, "classname");
    if (className == nullptr) {
        return false; // no class name: no component
    }
    out.className = className;
    const char* name = DictionaryHelper::getStringValue_json(value, "name");
    // The name is set before the file data is checked, so a false return can still leave the
    // component renamed.
    component->setName(name != nullptr ? name : className);
    const rapidjson::Value& fileData = DictionaryHelper::getSubDictionary_json(value, "fileData");
    if (!fileData.IsObject()) {
        return false; // no file data: no component
    }
    out.fileData = &fileData;
    return true;
}

bool componentFilePath(const ComponentJson& head, std::string& fullPath) {
    const char* path = DictionaryHelper::getStringValue_json(*head.fileData, "path");
    if (path == nullptr) {
        return false; // no path: no file
    }
    fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    // fullPath is already written here, even when the result is false. A missing resourceType
    // reads as -1 and so counts as another kind.
    return DictionaryHelper::getIntValue_json(*head.fileData, "resourceType", -1) == 0;
}

std::string readComponentFile(const char* fileName) {
    if (fileName == nullptr) {
        return {};
    }
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string full = files->fullPathForFilename(fileName);
    unsigned long size = 0;
    unsigned char* bytes = files->getFileData(full.c_str(), "r", &size);
    std::string text;
    if (bytes != nullptr && size > 0 && bytes[0] != 0) {
        text.assign(reinterpret_cast<const char*>(bytes), size);
    }
    delete[] bytes;
    return text;
}

} // namespace engine::extension
