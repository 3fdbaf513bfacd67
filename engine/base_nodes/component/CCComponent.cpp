/*
 * A component with no behaviour of its own: it starts enabled and without an owner, its enter,
 * exit and update hooks do nothing, and init succeeds at once.
 */
#include "base_nodes/component/CCComponent.h"
#include "support/Create.h"

namespace engine {

CCComponent::CCComponent() : m_pOwner(nullptr), m_bEnabled(true) {}

CCComponent::~CCComponent() = default;

CCComponent* CCComponent::create() {
    return createInitialised<CCComponent>([&](CCComponent* component) { return component->init(); });
}

bool CCComponent::init() { return true; }

void CCComponent::onEnter() {}

void CCComponent::onExit() {}

void CCComponent::update(float delta) { (void)delta; }

// Reports success without touching the archive.
bool CCComponent::serialize(void* archive) {
    (void)archive;
    return true;
}

// Precondition: name is not null.
void CCComponent::setName(const char* name) {
    CCAssert(name != nullptr, "Argument must be non-nil");
    m_strName = name;
}

} // namespace engine
