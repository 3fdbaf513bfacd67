// Instant actions: finite-time actions of duration 0 that do their whole work
// in one update(1) and are done at once. Show, hide, toggle visibility,
// flip, place, and the call-function actions.
#pragma once

#include "actions/CCAction.h"
#include "ccTypeInfo.h"
#include "cocoa/CCGeometry.h"

namespace engine {

class CCActionInstant : public CCFiniteTimeAction {
public:
    CCObject* copyWithZone(CCZone* zone) override;
    // Always true.
    bool isDone() override;
    // Ignores dt; calls update(1) once.
    void step(float dt) override;
    void update(float time) override;
    // A copy: the same thing again.
    CCFiniteTimeAction* reverse() override;
};

class CCShow : public CCActionInstant {
public:
    static CCShow* create();
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
    CCObject* copyWithZone(CCZone* zone) override;
};

class CCHide : public CCActionInstant {
public:
    static CCHide* create();
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
    CCObject* copyWithZone(CCZone* zone) override;
};

class CCToggleVisibility : public CCActionInstant {
public:
    static CCToggleVisibility* create();
    void update(float time) override;
    CCObject* copyWithZone(CCZone* zone) override;
};

// Flips a sprite target; on a target that is not a sprite the update does
// nothing (logged once), since scripts can run it on any node.
class CCFlipX : public CCActionInstant {
public:
    static CCFlipX* create(bool x);
    bool initWithFlipX(bool x);
    void update(float time) override;
    // CCFlipX::create(!value).
    CCFiniteTimeAction* reverse() override;
    CCObject* copyWithZone(CCZone* zone) override;

protected:
    bool m_bFlipX = false;
};

class CCFlipY : public CCActionInstant {
public:
    static CCFlipY* create(bool y);
    bool initWithFlipY(bool y);
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
    CCObject* copyWithZone(CCZone* zone) override;

protected:
    bool m_bFlipY = false;
};

class CCPlace : public CCActionInstant {
public:
    static CCPlace* create(const CCPoint& pos);
    bool initWithPosition(const CCPoint& pos);
    void update(float time) override;
    CCObject* copyWithZone(CCZone* zone) override;

protected:
    CCPoint m_tPosition;
};

class CCCallFunc : public CCActionInstant {
public:
    CCCallFunc();
    ~CCCallFunc() override;

    // A null target and selector are allowed (the action then does nothing).
    static CCCallFunc* create(CCObject* selectorTarget, SEL_CallFunc selector);
    // Retains the new target before releasing the old one.
    virtual bool initWithTarget(CCObject* selectorTarget);
    // The selector, then the script handler.
    virtual void execute();

    void update(float time) override;
    CCObject* copyWithZone(CCZone* zone) override;

    CCObject* getTargetCallback() const { return m_pSelectorTarget; }
    void setTargetCallback(CCObject* selectorTarget);
    int getScriptHandler() const { return m_nScriptHandler; }

protected:
    CCObject* m_pSelectorTarget;
    int m_nScriptHandler;
    union {
        SEL_CallFunc m_pCallFunc;
        SEL_CallFuncN m_pCallFuncN;
    };
};

class CCCallFuncN : public CCCallFunc, public TypeInfo {
public:
    CCCallFuncN() = default;

    // The selector receives the node the action runs on.
    static CCCallFuncN* create(CCObject* selectorTarget, SEL_CallFuncN selector);
    virtual bool initWithTarget(CCObject* selectorTarget, SEL_CallFuncN selector);
    using CCCallFunc::initWithTarget;

    void execute() override;
    CCObject* copyWithZone(CCZone* zone) override;
    // The type id of CCCallFunc, so the bindings give it that script class.
    uint32_t getClassTypeInfo() override;
};

} // namespace engine
