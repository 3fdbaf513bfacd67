// Actions over a duration: the interval base, which turns the frames' delta
// times into a normalised time 0..1 for update(), and the composites that
// drive other finite-time actions through startWithTarget/update/stop
// (sequence, spawn, repeat, repeat forever, delay, reverse time, targeted
// action), followed by the transform and property actions (move, rotate,
// skew, jump, Bezier, scale, blink, fade, tint).
#pragma once

#include "actions/CCAction.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"

#include "platform/CCGL.h"

#include <cstdarg>

namespace engine {

class CCArray;

class CCActionInterval : public CCFiniteTimeAction {
public:
    static CCActionInterval* create(float d);
    // A duration of 0 is stored as FLT_EPSILON, so step() never divides by 0.
    bool initWithDuration(float d);

    float getElapsed() const { return m_elapsed; }

    CCObject* copyWithZone(CCZone* zone) override;
    // Elapsed time has reached the duration.
    bool isDone() override;
    void startWithTarget(CCNode* target) override;
    // The first step after a start counts no time.
    void step(float dt) override;
    // Fails its precondition: only subclasses can be reversed.
    CCFiniteTimeAction* reverse() override;

    // Not supported by interval actions in general: always fail.
    void setAmplitudeRate(float amp);
    float getAmplitudeRate();

protected:
    float m_elapsed = 0;
    bool m_bFirstTick = true;
};

// The empty action of duration 0 that completes one-action sequences and spawns.
class ExtraAction : public CCFiniteTimeAction {
public:
    static ExtraAction* create();
    CCObject* copyWithZone(CCZone* zone) override;
    CCFiniteTimeAction* reverse() override;
    void update(float time) override;
    void step(float dt) override;
};

class CCSequence : public CCActionInterval {
public:
    ~CCSequence() override;

    static CCSequence* create(CCFiniteTimeAction* first, ...);
    // Null-terminated list; folds to the left, a single action gets an ExtraAction.
    static CCSequence* createWithVariableList(CCFiniteTimeAction* first, va_list args);
    // Null for an empty array.
    static CCSequence* create(CCArray* actions);
    static CCSequence* createWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    bool initWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;

protected:
    CCFiniteTimeAction* m_pActions[2] = {nullptr, nullptr};
    float m_split = 0;
    int m_last = -1;
};

class CCSpawn : public CCActionInterval {
public:
    ~CCSpawn() override;

    static CCSpawn* create(CCFiniteTimeAction* first, ...);
    static CCSpawn* createWithVariableList(CCFiniteTimeAction* first, va_list args);
    static CCSpawn* create(CCArray* actions);
    static CCSpawn* createWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    // The shorter action is padded with a delay, so both last as long as the spawn.
    bool initWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;

protected:
    CCFiniteTimeAction* m_pOne = nullptr;
    CCFiniteTimeAction* m_pTwo = nullptr;
};

class CCRepeat : public CCActionInterval {
public:
    ~CCRepeat() override;

    static CCRepeat* create(CCFiniteTimeAction* action, unsigned int times);
    // An instant action given n runs n - 1 times (scripts rely on this count);
    // a count of 0 runs it not at all.
    bool initWithAction(CCFiniteTimeAction* action, unsigned int times);

    // Copies and reverses repeat with the count they were created with.
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() override;
    CCFiniteTimeAction* reverse() override;

    void setInnerAction(CCFiniteTimeAction* action);
    CCFiniteTimeAction* getInnerAction() { return m_pInnerAction; }

protected:
    unsigned int m_uTimes = 0;
    unsigned int m_uTotal = 0;
    float m_fNextDt = 0;
    bool m_bActionInstant = false;
    CCFiniteTimeAction* m_pInnerAction = nullptr;
    // The count given to initWithAction, before the instant-action reduction.
    unsigned int m_uRequestedTimes = 0;
};

class CCRepeatForever : public CCActionInterval {
public:
    ~CCRepeatForever() override;

    static CCRepeatForever* create(CCActionInterval* action);
    bool initWithAction(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    // Restarts the inner action when it is done, carrying the overshoot over.
    void step(float dt) override;
    bool isDone() override;
    CCFiniteTimeAction* reverse() override;

    void setInnerAction(CCActionInterval* action);
    CCActionInterval* getInnerAction() { return m_pInnerAction; }

protected:
    CCActionInterval* m_pInnerAction = nullptr;
};

class CCDelayTime : public CCActionInterval {
public:
    static CCDelayTime* create(float d);
    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
};

class CCReverseTime : public CCActionInterval {
public:
    ~CCReverseTime() override;

    static CCReverseTime* create(CCFiniteTimeAction* action);
    bool initWithAction(CCFiniteTimeAction* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    // The other action's update(1 - t).
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;

protected:
    CCFiniteTimeAction* m_pOther = nullptr;
};

class CCTargetedAction : public CCActionInterval {
public:
    ~CCTargetedAction() override;

    static CCTargetedAction* create(CCNode* target, CCFiniteTimeAction* action);
    bool initWithTarget(CCNode* target, CCFiniteTimeAction* action);

    CCObject* copyWithZone(CCZone* zone) override;
    // Starts the action on the forced target, not on the given one.
    void startWithTarget(CCNode* target) override;
    // Stops the action only; this action's own target stays set.
    void stop() override;
    void update(float time) override;

    virtual CCNode* getForcedTarget() { return m_pForcedTarget; }
    virtual void setForcedTarget(CCNode* target);

protected:
    CCNode* m_pForcedTarget = nullptr;
    CCFiniteTimeAction* m_pAction = nullptr;
};

// --- Transform and property actions -------------------------------------------

class CCRotateTo : public CCActionInterval {
public:
    static CCRotateTo* create(float duration, float deltaAngle);
    static CCRotateTo* create(float duration, float deltaAngleX, float deltaAngleY);
    bool initWithDuration(float duration, float deltaAngle);
    virtual bool initWithDuration(float duration, float deltaAngleX, float deltaAngleY);
    CCObject* copyWithZone(CCZone* zone) override;
    // Turns the shorter way.
    void startWithTarget(CCNode* target) override;
    void update(float time) override;

protected:
    float m_fDstAngleX = 0, m_fStartAngleX = 0, m_fDiffAngleX = 0;
    float m_fDstAngleY = 0, m_fStartAngleY = 0, m_fDiffAngleY = 0;
};

class CCRotateBy : public CCActionInterval {
public:
    static CCRotateBy* create(float duration, float deltaAngle);
    static CCRotateBy* create(float duration, float deltaAngleX, float deltaAngleY);
    bool initWithDuration(float duration, float deltaAngle);
    bool initWithDuration(float duration, float deltaAngleX, float deltaAngleY);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;

protected:
    float m_fAngleX = 0, m_fStartAngleX = 0, m_fAngleY = 0, m_fStartAngleY = 0;
};

// Stackable: moves made by others while it runs are kept and added to.
class CCMoveBy : public CCActionInterval {
public:
    static CCMoveBy* create(float duration, const CCPoint& deltaPosition);
    bool initWithDuration(float duration, const CCPoint& deltaPosition);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    CCFiniteTimeAction* reverse() override;
    void update(float time) override;

protected:
    CCPoint m_positionDelta;
    CCPoint m_startPosition;
    CCPoint m_previousPosition;
};

class CCMoveTo : public CCMoveBy {
public:
    static CCMoveTo* create(float duration, const CCPoint& position);
    bool initWithDuration(float duration, const CCPoint& position);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;

protected:
    CCPoint m_endPosition;
};

class CCSkewTo : public CCActionInterval {
public:
    static CCSkewTo* create(float t, float sx, float sy);
    virtual bool initWithDuration(float t, float sx, float sy);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;

protected:
    float m_fSkewX = 0, m_fSkewY = 0;
    float m_fStartSkewX = 0, m_fStartSkewY = 0;
    float m_fEndSkewX = 0, m_fEndSkewY = 0;
    float m_fDeltaX = 0, m_fDeltaY = 0;
};

class CCSkewBy : public CCSkewTo {
public:
    static CCSkewBy* create(float t, float deltaSkewX, float deltaSkewY);
    bool initWithDuration(float t, float sx, float sy) override;
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    CCFiniteTimeAction* reverse() override;
};

class CCJumpBy : public CCActionInterval {
public:
    static CCJumpBy* create(float duration, const CCPoint& position, float height, unsigned int jumps);
    bool initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;

protected:
    CCPoint m_startPosition;
    CCPoint m_delta;
    float m_height = 0;
    unsigned int m_nJumps = 0;
    CCPoint m_previousPos;
};

// The delta field holds the destination until the start rewrites it.
class CCJumpTo : public CCJumpBy {
public:
    static CCJumpTo* create(float duration, const CCPoint& position, float height, int jumps);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
};

class CCBezierBy : public CCActionInterval {
public:
    static CCBezierBy* create(float t, const ccBezierConfig& c);
    bool initWithDuration(float t, const ccBezierConfig& c);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;

protected:
    ccBezierConfig m_sConfig{};
    CCPoint m_startPosition;
    CCPoint m_previousPosition;
};

class CCBezierTo : public CCBezierBy {
public:
    static CCBezierTo* create(float t, const ccBezierConfig& c);
    bool initWithDuration(float t, const ccBezierConfig& c);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;

protected:
    ccBezierConfig m_sToConfig{};
};

class CCScaleTo : public CCActionInterval {
public:
    static CCScaleTo* create(float duration, float s);
    static CCScaleTo* create(float duration, float sx, float sy);
    bool initWithDuration(float duration, float s);
    bool initWithDuration(float duration, float sx, float sy);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;

protected:
    float m_fStartScaleX = 0, m_fStartScaleY = 0;
    float m_fEndScaleX = 0, m_fEndScaleY = 0;
    float m_fDeltaX = 0, m_fDeltaY = 0;
};

// The end-scale fields hold the factors.
class CCScaleBy : public CCScaleTo {
public:
    static CCScaleBy* create(float duration, float s);
    static CCScaleBy* create(float duration, float sx, float sy);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    CCFiniteTimeAction* reverse() override;
};

// Restores the visibility it found when it stops.
class CCBlink : public CCActionInterval {
public:
    static CCBlink* create(float duration, unsigned int uBlinks);
    bool initWithDuration(float duration, unsigned int uBlinks);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;

protected:
    unsigned int m_nTimes = 0;
    bool m_bOriginalState = false;
};

// Fades and tints act only on targets with the colour interface (any other
// target is left alone, silently). Byte results keep the low 8 bits of the
// truncated value: nothing clamps, so overshooting eases wrap around.
class CCFadeIn : public CCActionInterval {
public:
    static CCFadeIn* create(float d);
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
    CCObject* copyWithZone(CCZone* zone) override;
};

class CCFadeOut : public CCActionInterval {
public:
    static CCFadeOut* create(float d);
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
    CCObject* copyWithZone(CCZone* zone) override;
};

class CCFadeTo : public CCActionInterval {
public:
    static CCFadeTo* create(float duration, GLubyte opacity);
    bool initWithDuration(float duration, GLubyte opacity);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;

protected:
    GLubyte m_toOpacity = 0;
    GLubyte m_fromOpacity = 0;
};

class CCTintTo : public CCActionInterval {
public:
    static CCTintTo* create(float duration, GLubyte red, GLubyte green, GLubyte blue);
    bool initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;

protected:
    ccColor3B m_to{};
    ccColor3B m_from{};
};

class CCTintBy : public CCActionInterval {
public:
    static CCTintBy* create(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue);
    bool initWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;

protected:
    GLshort m_deltaR = 0, m_deltaG = 0, m_deltaB = 0;
    GLshort m_fromR = 0, m_fromG = 0, m_fromB = 0;
};

} // namespace engine
