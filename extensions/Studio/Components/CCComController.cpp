// The controller component and its factory record.
#include "Studio/Components/CCComController.h"

#include "support/Create.h"

namespace engine::extension {

// Gives game code an empty controller to build on: its hooks do nothing, init succeeds, and this
// record makes instances through createInstance, which forwards to create.
ObjectFactory::TInfo CCComController::Type("CCComController", &CCComController::createInstance);

CCComController::CCComController() { m_strName = "CCComController"; }

CCComController::~CCComController() = default;

bool CCComController::init() { return true; }

void CCComController::onEnter() {}

void CCComController::onExit() {}

void CCComController::update(float) {}

bool CCComController::isEnabled() const { return m_bEnabled; }

// Only stores the flag; input is switched through the setters inherited from CCInputDelegate.
void CCComController::setEnabled(bool enabled) { m_bEnabled = enabled; }

CCComController* CCComController::create() {
    return createInitialised<CCComController>([](CCComController* controller) { return controller->init(); });
}

CCObject* CCComController::createInstance() { return create(); }

} // namespace engine::extension
