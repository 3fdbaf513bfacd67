// The controller component: an empty component that is also an input
// delegate, for game code to extend. A scene file's controller is always
// added (its serialize reads nothing).
#pragma once

#include "Studio/Components/CCInputDelegate.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "base_nodes/component/CCComponent.h"

namespace engine::extension {

class CCComController : public CCComponent, public CCInputDelegate {
public:
    CCComController();
    ~CCComController() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float delta) override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;

    static CCComController* create();
    static CCObject* createInstance();

    static ObjectFactory::TInfo Type;
};

} // namespace engine::extension
