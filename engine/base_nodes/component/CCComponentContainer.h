// The components of one node, by name, in the order they were added. The
// container never schedules its owner; removeAll unschedules the owner's
// per-frame update.
#pragma once

namespace engine {

class CCComponent;
class CCDictionary;
class CCNode;

class CCComponentContainer {
public:
    explicit CCComponentContainer(CCNode* node);
    virtual ~CCComponentContainer();

    // Precondition: name not null. Null when absent.
    virtual CCComponent* get(const char* name) const;
    // False for a name already present or an empty name; a component that
    // already has an owner is a programming error.
    virtual bool add(CCComponent* component);
    virtual bool remove(const char* name);
    // True whenever the store exists, found or not.
    virtual bool remove(CCComponent* component);
    virtual void removeAll();
    // update(delta) of every component in the order added, enabled or not.
    virtual void visit(float delta);

    bool isEmpty() const;

protected:
    CCDictionary* m_pComponents;
    CCNode* m_pOwner;

private:
    void alloc();
};

} // namespace engine
