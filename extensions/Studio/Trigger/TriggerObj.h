// One trigger of a scene file: its conditions and actions (game classes made
// by name through the object factory) and the ids of the events that run it.
#pragma once

#include "Studio/Json/RapidJson.h"
#include "cocoa/CCObject.h"

#include <vector>

namespace engine {
class CCArray;
}

namespace engine::extension {

class TriggerObj : public CCObject {
public:
    TriggerObj();
    ~TriggerObj() override;

    // Makes the two arrays; false when one cannot be made.
    virtual bool init();
    // True when disabled or without conditions; else whether a condition
    // detects (the first that does ends the questioning).
    virtual bool detect();
    // Runs every action in order while enabled.
    virtual void done();
    // Tells every condition and action to let go, then empties both lists.
    virtual void removeAll();
    virtual void serialize(const rapidjson::Value& value);

    static TriggerObj* create();

    unsigned int getId() const { return m_uId; }
    const std::vector<unsigned int>& getEvents() const { return m_vEvents; }
    CCArray* getConditions() const { return m_pCons; }
    CCArray* getActions() const { return m_pActs; }
    void setEnabled(bool enabled) { m_bEnabled = enabled; }
    bool isEnabled() const { return m_bEnabled; }

private:
    CCArray* m_pCons = nullptr;
    CCArray* m_pActs = nullptr;
    unsigned int m_uId = static_cast<unsigned int>(-1);
    bool m_bEnabled = true;
    std::vector<unsigned int> m_vEvents;
};

} // namespace engine::extension
