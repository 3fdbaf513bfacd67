// CCBoneData: one bone of an armature: its rest transform, its parent's name
// (empty for a root bone) and the displays it can show, in order.
#pragma once

#include "Studio/Armature/datas/CCBaseData.h"
#include "Studio/Armature/datas/CCDisplayData.h"
#include "cocoa/CCArray.h"

#include <string>

namespace engine::extension {

class CCBoneData : public CCBaseData {
public:
    static CCBoneData* create();

    CCBoneData();
    ~CCBoneData() override;

    // An empty display list; true.
    virtual bool init();
    void addDisplayData(CCDisplayData* displayData);

    std::string name;
    std::string parentName;
    // CCDisplayData records, held by value.
    CCArray displays;
};

} // namespace engine::extension
