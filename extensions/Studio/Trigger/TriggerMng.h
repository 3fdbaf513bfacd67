// The trigger manager: hands a scene file's trigger definitions on, to the
// script engine as compact JSON text when one is installed, else to native
// triggers filed by the ids of the events that run them.
#pragma once

#include "Studio/Json/RapidJson.h"

#include <string>

namespace engine {
class CCArray;
class CCDictionary;
} // namespace engine

namespace engine::extension {

class TriggerObj;

class TriggerMng {
public:
    virtual ~TriggerMng();

    static TriggerMng* getInstance();
    static void destroyInstance();

    // The root's "Triggers", to the script engine or into native triggers.
    void parse(const rapidjson::Value& root);
    // Files the trigger under the event, once.
    void add(unsigned int event, TriggerObj* trigger);
    // Lets every filed trigger go and empties the event store.
    void removeAll();

    // The triggers filed under the event, or null.
    CCArray* get(unsigned int event) const;
    // The trigger of that id, or null.
    TriggerObj* getTriggerObj(unsigned int id) const;

    // value written back as JSON without whitespace, members in order.
    static std::string compactText(const rapidjson::Value& value);

private:
    TriggerMng();

    CCDictionary* m_pEventTriggers = nullptr;
    CCDictionary* m_pTriggerObjs = nullptr;
};

} // namespace engine::extension
