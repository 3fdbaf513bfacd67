// The attribute component: typed values by key, falling back to a JSON
// file's members. Values set at run time hide the file's; the file is never
// written.
#pragma once

#include "Studio/Json/RapidJson.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "base_nodes/component/CCComponent.h"

namespace engine {
class CCDictionary;
}

namespace engine::extension {

class CCComAttribute : public CCComponent {
public:
    CCComAttribute();
    ~CCComAttribute() override;

    bool init() override;
    // json: the component's rapidjson::Value.
    bool serialize(void* json) override;

    static CCComAttribute* create();
    static CCObject* createInstance();

    void setInt(const char* key, int value);
    void setFloat(const char* key, float value);
    void setBool(const char* key, bool value);
    void setCString(const char* key, const char* value);

    // A stored value of the getter's type, else def for a stored value of
    // another type; without one, the JSON member (0, 0, false or null when it
    // is of another kind), else def.
    int getInt(const char* key, int def = 0) const;
    float getFloat(const char* key, float def = 0.0f) const;
    bool getBool(const char* key, bool def = false) const;
    const char* getCString(const char* key, const char* def = nullptr) const;

    // True when the file was read and parsed.
    bool parse(const std::string& jsonFile);

    static ObjectFactory::TInfo Type;

private:
    // The stored object for key, or null.
    CCObject* stored(const char* key) const;

    CCDictionary* m_pAttributes = nullptr;
    rapidjson::Document m_doc;
};

} // namespace engine::extension
