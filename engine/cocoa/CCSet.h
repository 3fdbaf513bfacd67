// CCSet: a set of retained objects ordered by address; carries touch sets from
// the GL view to layers and scripts.
#pragma once

#include "cocoa/CCObject.h"

#include <set>

namespace engine {

using CCSetIterator = std::set<CCObject*>::iterator;

class CCSet : public CCObject {
public:
    CCSet();
    CCSet(const CCSet& other);
    CCSet& operator=(const CCSet&) = delete;
    ~CCSet() override;

    static CCSet* create();

    // A new set the caller owns, each member retained once more.
    CCSet* copy();
    CCSet* mutableCopy();

    int count() const { return static_cast<int>(m_pSet->size()); }
    // Null is ignored; a member added again changes nothing.
    void addObject(CCObject* object);
    void removeObject(CCObject* object);
    void removeAllObjects();
    bool containsObject(CCObject* object) const;

    CCSetIterator begin() { return m_pSet->begin(); }
    CCSetIterator end() { return m_pSet->end(); }
    // The member with the lowest address, or null.
    CCObject* anyObject();

    void acceptVisitor(CCDataVisitor& visitor) override;

private:
    std::set<CCObject*>* m_pSet;
};

} // namespace engine
