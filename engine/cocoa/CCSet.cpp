/*
 * Holds one reference to each member for as long as it is in the set: adding retains, removing
 * releases, and a copy retains every member again.
 */
#include "cocoa/CCSet.h"

#include "cocoa/CCDataVisitor.h"

namespace engine {

CCSet::CCSet() : m_pSet(new std::set<CCObject*>()) {}

// The base is default-constructed rather than copied, so the new set gets its own id and reference
// count.
CCSet::CCSet(const CCSet& other) : CCObject(), m_pSet(new std::set<CCObject*>(*other.m_pSet)) {
    for (CCObject* member : *m_pSet) {
        member->retain();
    }
}

CCSet::~CCSet() {
    removeAllObjects();
    delete m_pSet;
}

CCSet* CCSet::create() {
    auto* set = new CCSet();
    set->autorelease();
    return set;
}

CCSet* CCSet::copy() { return new CCSet(*this); }

CCSet* CCSet::mutableCopy() { return copy(); }

void CCSet::addObject(CCObject* object) {
    if (object == nullptr) {
        return;
    }
    // insert reports false for a member already present, which keeps the count at one reference
    // per member.
    if (m_pSet->insert(object).second) {
        object->retain();
    }
}

void CCSet::removeObject(CCObject* object) {
    // A null or absent object erases nothing, so it is not released.
    if (m_pSet->erase(object) > 0) {
        object->release();
    }
}

void CCSet::removeAllObjects() {
    // Erase before release, so a member whose destruction reaches back into
    // this set finds itself gone.
    while (!m_pSet->empty()) {
        auto first = m_pSet->begin();
        CCObject* member = *first;
        m_pSet->erase(first);
        member->release();
    }
}

bool CCSet::containsObject(CCObject* object) const { return m_pSet->count(object) > 0; }

CCObject* CCSet::anyObject() { return m_pSet->empty() ? nullptr : *m_pSet->begin(); }

void CCSet::acceptVisitor(CCDataVisitor& visitor) { visitor.visit(this); }

} // namespace engine
