// The head every file-reading component's serialize shares: the component
// object's class name, its name (the class name when missing) and its file
// data object.
#pragma once

#include "Studio/Json/RapidJson.h"

#include <string>

namespace engine {
class CCComponent;
}

namespace engine::extension {

struct ComponentJson {
    std::string className;
    const rapidjson::Value* fileData = nullptr;
};

// False when json is null, has no "classname" string or no "fileData"
// object; else names the component and fills out.
bool readComponentHead(CCComponent* component, const void* json, ComponentJson& out);

// The full path of the file data's "path" when it names a file of the
// project (resource type 0); false when it names none or another kind.
bool componentFilePath(const ComponentJson& head, std::string& fullPath);

// The whole file at its full path, or empty when it cannot be read or starts
// with a zero byte.
std::string readComponentFile(const char* fileName);

} // namespace engine::extension
