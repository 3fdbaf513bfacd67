// The render component: holds one display node (sprite, tile map, particle
// system, armature or UI layer) and makes it a child of its owner while it is
// attached. serialize builds the node from a scene file's component object.
#pragma once

#include "Studio/Json/RapidJson.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "base_nodes/component/CCComponent.h"

namespace engine {
class CCNode;
}
namespace engine::ui {
class Widget;
}

namespace engine::extension {

class CCComRender : public CCComponent {
public:
    CCComRender();
    // Retains node; name is the component's name (an empty name for null).
    CCComRender(CCNode* node, const char* name);
    ~CCComRender() override;

    void onEnter() override;
    void onExit() override;
    // json: the component's rapidjson::Value; false when nothing is built.
    bool serialize(void* json) override;
    virtual CCNode* getNode();
    virtual void setNode(CCNode* node);

    static CCComRender* create();
    static CCComRender* create(CCNode* node, const char* name);
    static CCObject* createInstance();

    // The file parsed into document; false for a null name, an empty file,
    // one that starts with a zero byte or text that is not JSON.
    bool readJson(const char* fileName, rapidjson::Document& document);

    // The maker of a UI file's widget tree for a GUIComponent object; the
    // UI file reader, a layer above, installs itself (null: such an object
    // builds nothing).
    using WidgetFileReader = ui::Widget* (*)(const char* path);
    static void setWidgetFileReader(WidgetFileReader reader);

    static ObjectFactory::TInfo Type;

private:
    CCNode* m_pRender = nullptr;
};

} // namespace engine::extension
