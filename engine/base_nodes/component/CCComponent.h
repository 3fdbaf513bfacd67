// A named piece of behaviour attached to one node: told when it is attached
// and detached, and updated whenever its owner's update runs.
#pragma once

#include "cocoa/CCObject.h"

#include <string>

namespace engine {

class CCNode;

class CCComponent : public CCObject {
public:
    CCComponent();
    ~CCComponent() override;

    static CCComponent* create();

    virtual bool init();
    virtual void onEnter();
    virtual void onExit();
    void update(float delta) override;
    // Does nothing; true.
    virtual bool serialize(void* archive);
    // Reported and set only: the container updates disabled components too.
    virtual bool isEnabled() const { return m_bEnabled; }
    virtual void setEnabled(bool enabled) { m_bEnabled = enabled; }

    const char* getName() const { return m_strName.c_str(); }
    // Precondition: not null.
    void setName(const char* name);
    CCNode* getOwner() const { return m_pOwner; }
    void setOwner(CCNode* owner) { m_pOwner = owner; }

protected:
    CCNode* m_pOwner;
    std::string m_strName;
    bool m_bEnabled;
};

} // namespace engine
