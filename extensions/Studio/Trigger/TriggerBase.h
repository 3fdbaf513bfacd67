// The bases of a game's trigger conditions and actions: classes derived from
// these are registered in the object factory by the names the scene file
// uses. The system itself registers none.
#pragma once

#include "Studio/Json/RapidJson.h"
#include "cocoa/CCObject.h"

namespace engine::extension {

class BaseTriggerCondition : public CCObject {
public:
    BaseTriggerCondition();
    ~BaseTriggerCondition() override;

    virtual bool init();
    virtual bool detect();
    virtual void serialize(const rapidjson::Value& value);
    virtual void removeAll();
};

class BaseTriggerAction : public CCObject {
public:
    BaseTriggerAction();
    ~BaseTriggerAction() override;

    virtual bool init();
    virtual void done();
    virtual void serialize(const rapidjson::Value& value);
    virtual void removeAll();
};

} // namespace engine::extension
