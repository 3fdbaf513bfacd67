/*
 * Keeps one node's components in a dictionary keyed by name, which is made only when the first
 * component is added. Adding sets the owner, stores the component and then calls onEnter; each way
 * of removing calls onExit while the owner is still set and clears it afterwards. A component's
 * owner pointer therefore also tells whether it is attached, and visit relies on that to skip
 * those removed during the walk.
 */
#include "base_nodes/component/CCComponentContainer.h"

#include "base_nodes/CCNode.h"
#include "base_nodes/component/CCComponent.h"
#include "cocoa/CCDictionary.h"

#include <vector>

namespace engine {

CCComponentContainer::CCComponentContainer(CCNode* node) : m_pComponents(nullptr), m_pOwner(node) {}

// Only drops the store: onExit and the clearing of owners happen in the remove methods and
// removeAll, not here.
CCComponentContainer::~CCComponentContainer() { CC_SAFE_RELEASE(m_pComponents); }

void CCComponentContainer::alloc() {
    m_pComponents = CCDictionary::create();
    // create() hands back an autoreleased dictionary, so without this retain it would vanish at
    // the next pool clear.
    m_pComponents->retain();
}

CCComponent* CCComponentContainer::get(const char* name) const {
    CCAssert(name != nullptr, "Argument must be non-nil");
    if (!m_pComponents) {
        return nullptr;
    }
    return dynamic_cast<CCComponent*>(m_pComponents->objectForKey(name));
}

bool CCComponentContainer::add(CCComponent* component) {
    CCAssert(component != nullptr, "Argument must be non-nil");
    CCAssert(component->getOwner() == nullptr, "Component already added. It can't be added again");
    if (!m_pComponents) {
        alloc();
    }
    // The store cannot key an empty name; such a component is refused like a
    // second one of the same name.
    const char* name = component->getName();
    if (name[0] == '\0' || m_pComponents->objectForKey(name) != nullptr) {
        return false;
    }
    // The owner is set before onEnter so that the hook can already use getOwner(). A refused
    // component returned earlier with its owner still null, so it can be added again later.
    component->setOwner(m_pOwner);
    m_pComponents->setObject(component, name);
    component->onEnter();
    return true;
}

bool CCComponentContainer::remove(const char* name) {
    CCAssert(name != nullptr, "Argument must be non-nil");
    if (!m_pComponents || name[0] == '\0') {
        return false;
    }
    auto* component = dynamic_cast<CCComponent*>(m_pComponents->objectForKey(name));
    if (!component) {
        return false;
    }
    // Held through onExit, which may drop other references.
    component->retain();
    component->onExit();
    component->setOwner(nullptr);
    m_pComponents->removeObjectForKey(name);
    component->release();
    return true;
}

bool CCComponentContainer::remove(CCComponent* component) {
    if (!m_pComponents) {
        return false;
    }
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pComponents, element) {
        if (element->getObject() == component) {
            component->retain();
            component->onExit();
            component->setOwner(nullptr);
            m_pComponents->removeObjectForElememt(element);
            component->release();
            break;
        }
    }
    return true;
}

void CCComponentContainer::removeAll() {
    if (!m_pComponents) {
        return;
    }
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pComponents, element) {
        auto* component = static_cast<CCComponent*>(element->getObject());
        component->retain();
        // Here the entry leaves the store before onExit, unlike in the two remove methods, where
        // the component can still be looked up during onExit. The retain above keeps it alive
        // until its owner is cleared.
        m_pComponents->removeObjectForElememt(element);
        component->onExit();
        component->setOwner(nullptr);
        component->release();
    }
    m_pOwner->unscheduleUpdate();
}

void CCComponentContainer::visit(float delta) {
    if (!m_pComponents) {
        return;
    }
    // A component's update may remove others (or itself): walk a held copy
    // and skip those that left this node meanwhile.
    std::vector<CCComponent*> components;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pComponents, element) {
        auto* component = static_cast<CCComponent*>(element->getObject());
        component->retain();
        components.push_back(component);
    }
    // With A, B and C held, if A's update removes B, B's owner is null and B is skipped, while C
    // is still updated. A component added during the walk is not in the copy and waits for the
    // next visit.
    for (CCComponent* component : components) {
        if (component->getOwner() == m_pOwner) {
            component->update(delta);
        }
    }
    for (CCComponent* component : components) {
        component->release();
    }
}

bool CCComponentContainer::isEmpty() const { return m_pComponents == nullptr || m_pComponents->count() == 0; }

} // namespace engine
