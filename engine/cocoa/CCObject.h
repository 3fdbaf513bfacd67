// The reference-counted base of every shared engine class, its copy protocol,
// and the callback selector types built on it.
#pragma once

#include "ccMacros.h"

#include <cstdint>

namespace engine {

class CCObject;
class CCNode;
class CCEvent;
class CCDataVisitor;

// The copy target handed down a copyWithZone chain; null asks for a new object.
class CCZone {
public:
    explicit CCZone(CCObject* copyObject = nullptr) : m_pCopyObject(copyObject) {}
    CCObject* m_pCopyObject;
};

class CCCopying {
public:
    // The base copies nothing: reports "not implement" and yields null.
    virtual CCObject* copyWithZone(CCZone* zone);
};

class CCObject : public CCCopying {
public:
    // Process-unique id; the first object ever made has id 1.
    unsigned int m_uID;
    // Reference a script engine may keep in the object; 0 means none.
    int m_nLuaID;

    CCObject();
    virtual ~CCObject();

    // Precondition for both: the count is above 0. release deletes at 0.
    void retain();
    void release();
    // Hands one of the caller's references to the current autorelease pool.
    CCObject* autorelease();
    // A copy the caller owns (count 1), or null when the class cannot copy.
    CCObject* copy();

    unsigned int retainCount() const { return m_uReference; }
    unsigned int autoreleaseCount() const { return m_uAutoReleaseCount; }
    bool isSingleReference() const { return m_uReference == 1; }

    virtual bool isEqual(const CCObject* object);
    virtual void acceptVisitor(CCDataVisitor& visitor);
    virtual void update(float dt) { (void)dt; }

protected:
    unsigned int m_uReference;
    unsigned int m_uAutoReleaseCount;

    friend class CCAutoreleasePool;
};

using SEL_SCHEDULE = void (CCObject::*)(float);
using SEL_CallFunc = void (CCObject::*)();
using SEL_CallFuncN = void (CCObject::*)(CCNode*);
using SEL_CallFuncND = void (CCObject::*)(CCNode*, void*);
using SEL_CallFuncO = void (CCObject::*)(CCObject*);
using SEL_MenuHandler = void (CCObject::*)(CCObject*);
using SEL_EventHandler = void (CCObject::*)(CCEvent*);
using SEL_Compare = int (CCObject::*)(CCObject*);

#define schedule_selector(_SELECTOR) static_cast<::engine::SEL_SCHEDULE>(&_SELECTOR)
#define callfunc_selector(_SELECTOR) static_cast<::engine::SEL_CallFunc>(&_SELECTOR)
#define callfuncN_selector(_SELECTOR) static_cast<::engine::SEL_CallFuncN>(&_SELECTOR)
#define callfuncND_selector(_SELECTOR) static_cast<::engine::SEL_CallFuncND>(&_SELECTOR)
#define callfuncO_selector(_SELECTOR) static_cast<::engine::SEL_CallFuncO>(&_SELECTOR)
#define menu_selector(_SELECTOR) static_cast<::engine::SEL_MenuHandler>(&_SELECTOR)
#define event_selector(_SELECTOR) static_cast<::engine::SEL_EventHandler>(&_SELECTOR)
#define compare_selector(_SELECTOR) static_cast<::engine::SEL_Compare>(&_SELECTOR)

} // namespace engine
