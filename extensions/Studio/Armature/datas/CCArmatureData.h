// CCArmatureData: one armature of a file: its name, its bones by name and the
// version of the data it was read from.
#pragma once

#include "Studio/Armature/datas/CCBoneData.h"
#include "cocoa/CCDictionary.h"

#include <string>

namespace engine::extension {

class CCArmatureData : public CCObject {
public:
    static CCArmatureData* create();

    CCArmatureData();
    ~CCArmatureData() override;

    virtual bool init();
    // Stores the bone under its name, replacing a bone of that name; a bone
    // without a name is not stored.
    void addBoneData(CCBoneData* boneData);
    CCBoneData* getBoneData(const char* boneName);

    std::string name;
    // CCBoneData by bone name, held by value.
    CCDictionary bones;
    float dataVersion;
};

} // namespace engine::extension
