// The interval base, the composites and the transform actions. Composites
// drive their children through startWithTarget/update/stop only; the action
// manager alone calls step(). All curve arithmetic is single precision.
#include "actions/CCActionInterval.h"

#include "CCProtocols.h"
#include "actions/ActionCopy.h"
#include "actions/CCActionInstant.h"
#include "base_nodes/CCNode.h"
#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "platform/CCCommon.h"
#include "support/Checks.h"
#include "support/Create.h"

#include <cfloat>
#include <cmath>

namespace engine {

using detail::copyAction;

namespace {
// Brings a difference of angles into -180..180 the way rotate and skew do.
float shorterWay(float diff) {
    // Adds or takes away one full turn at most: 270 becomes -90, -270 becomes 90, and exactly 180
    // stays. Inputs from -540 to 540 therefore end in range, while 700 only comes down to 340.
    if (diff > 180) {
        diff -= 360;
    }
    if (diff < -180) {
        diff += 360;
    }
    return diff;
}
} // namespace

// --- CCActionInterval ----------------------------------------------------------

CCActionInterval* CCActionInterval::create(float d) {
    return createInitialised<CCActionInterval>([&](CCActionInterval* action) { action->initWithDuration(d); });
}

bool CCActionInterval::initWithDuration(float d) {
    m_fDuration = d;
    // A zero duration is replaced by a tiny one because step(), CCSequence and CCRepeat divide by
    // m_fDuration. Code that reads the duration back sees FLT_EPSILON, not 0.
    if (m_fDuration == 0) {
        m_fDuration = FLT_EPSILON;
    }
    m_elapsed = 0;
    m_bFirstTick = true;
    return true;
}

CCObject* CCActionInterval::copyWithZone(CCZone* zone) {
    // The stored duration is already nonzero, so passing it through initWithDuration again leaves
    // it as it is. Elapsed time is reset, so a copy taken from a running action begins at its
    // start.
    return copyAction<CCActionInterval, CCFiniteTimeAction>(
        this, zone, [this](CCActionInterval* copy) { copy->initWithDuration(m_fDuration); });
}

// Only step() moves m_elapsed on. A child that a composite drives through update() keeps an
// elapsed time of 0 and does not report done here, which CCSequence::update and CCBlink::update
// have to live with.
bool CCActionInterval::isDone() { return m_elapsed >= m_fDuration; }

// Resets the clock so that the same object can be run again, as CCRepeat and CCRepeatForever do
// with their child.
void CCActionInterval::startWithTarget(CCNode* target) {
    CCFiniteTimeAction::startWithTarget(target);
    m_elapsed = 0.0f;
    m_bFirstTick = true;
}

void CCActionInterval::step(float dt) {
    // The first step after a start discards dt, so the action shows its initial state however long
    // that frame was. With a duration of 2 and steps of 0.5, update() receives 0, then 0.25, then
    // 0.5.
    if (m_bFirstTick) {
        m_bFirstTick = false;
        m_elapsed = 0;
    } else {
        m_elapsed += dt;
    }
    // The divisor is kept at FLT_EPSILON or above, and the ratio is held to 0..1 before update()
    // sees it. m_elapsed itself is not cut off at the duration, because CCRepeatForever needs the
    // overshoot.
    const float d = m_fDuration < FLT_EPSILON ? FLT_EPSILON : m_fDuration;
    const float r = m_elapsed / d;
    const float m = 1 > r ? r : 1;
    update(0 < m ? m : 0);
}

// CCSequence, CCSpawn, CCRepeat and CCRepeatForever call reverse() on their children, so a
// subclass must override this before it can be used in a reversed composite.
CCFiniteTimeAction* CCActionInterval::reverse() { CCAssert(false, "CCIntervalAction: reverse not implemented."); }

void CCActionInterval::setAmplitudeRate(float amp) {
    (void)amp;
    CCAssert(false, "");
}

float CCActionInterval::getAmplitudeRate() { CCAssert(false, ""); }

// --- ExtraAction ------------------------------------------------------------------

ExtraAction* ExtraAction::create() {
    auto* action = new ExtraAction();
    action->autorelease();
    return action;
}

CCObject* ExtraAction::copyWithZone(CCZone* zone) {
    (void)zone;
    // There is no state to carry over, so the zone is ignored. The caller receives an owned
    // reference, and CCSequence::copyWithZone balances it with autorelease.
    return new ExtraAction();
}

CCFiniteTimeAction* ExtraAction::reverse() { return ExtraAction::create(); }

void ExtraAction::update(float time) { (void)time; }

void ExtraAction::step(float dt) { (void)dt; }

// --- Lists of actions -----------------------------------------------------------

namespace {
// Folds a null-terminated list to the left with makeTwo; one action is paired
// with an ExtraAction.
template <typename T, typename MakeTwo> T* foldList(CCFiniteTimeAction* first, va_list args, MakeTwo makeTwo) {
    // Nests to the left: a, b, c, null becomes ((a, b), c). A null first argument skips the loop
    // and gives null. The list must end in null, because va_arg has no other way to know where to
    // stop.
    CCFiniteTimeAction* prev = first;
    bool oneAction = true;
    while (first) {
        auto* next = va_arg(args, CCFiniteTimeAction*);
        if (next) {
            prev = makeTwo(prev, next);
            oneAction = false;
        } else {
            if (oneAction) {
                // Without the filler, prev would still be the caller's own action and the cast to
                // T below would be wrong.
                prev = makeTwo(prev, ExtraAction::create());
            }
            break;
        }
    }
    return static_cast<T*>(prev);
}

template <typename T, typename MakeTwo> T* foldArray(CCArray* actions, MakeTwo makeTwo) {
    if (!actions) {
        return nullptr;
    }
    const unsigned int count = actions->count();
    if (count == 0) {
        return nullptr;
    }
    // Elements are cast without a check, so the array may hold only finite-time actions. Nesting
    // is the same as in foldList, and a null or empty array has already given null above.
    auto* prev = static_cast<CCFiniteTimeAction*>(actions->objectAtIndex(0));
    if (count == 1) {
        return static_cast<T*>(makeTwo(prev, ExtraAction::create()));
    }
    for (unsigned int i = 1; i < count; ++i) {
        prev = makeTwo(prev, static_cast<CCFiniteTimeAction*>(actions->objectAtIndex(i)));
    }
    return static_cast<T*>(prev);
}
} // namespace

// --- CCSequence -----------------------------------------------------------------------

CCSequence::~CCSequence() {
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
}

CCSequence* CCSequence::create(CCFiniteTimeAction* first, ...) {
    va_list args;
    va_start(args, first);
    // Passing no actions gives null rather than an empty sequence, so callers must be ready for
    // that.
    CCSequence* result = createWithVariableList(first, args);
    va_end(args);
    return result;
}

CCSequence* CCSequence::createWithVariableList(CCFiniteTimeAction* first, va_list args) {
    return foldList<CCSequence>(first, args, &CCSequence::createWithTwoActions);
}

CCSequence* CCSequence::create(CCArray* actions) {
    return foldArray<CCSequence>(actions, &CCSequence::createWithTwoActions);
}

CCSequence* CCSequence::createWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    // Checked before allocating, so a refusal inside a script call leaks nothing.
    CCAssert(one != nullptr && two != nullptr, "");
    return createInitialised<CCSequence>([&](CCSequence* sequence) { sequence->initWithTwoActions(one, two); });
}

bool CCSequence::initWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    CCAssert(one != nullptr, "");
    CCAssert(two != nullptr, "");
    CCActionInterval::initWithDuration(one->getDuration() + two->getDuration());
    // Both new children are retained before the old ones are released, so initialising again with
    // a child already held does not destroy it.
    one->retain();
    two->retain();
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
    m_pActions[0] = one;
    m_pActions[1] = two;
    return true;
}

CCObject* CCSequence::copyWithZone(CCZone* zone) {
    // The children are copied too, since each carries its own running state and target. copy()
    // returns an owned reference; autorelease gives that up while initWithTwoActions keeps the one
    // it retained.
    return copyAction<CCSequence, CCActionInterval>(this, zone, [this](CCSequence* copy) {
        copy->initWithTwoActions(
            static_cast<CCFiniteTimeAction*>(detail::heldPart(m_pActions[0])->copy()->autorelease()),
            static_cast<CCFiniteTimeAction*>(detail::heldPart(m_pActions[1])->copy()->autorelease()));
    });
}

void CCSequence::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // m_split is the share of the total time that belongs to the first action: durations of 1 and
    // 3 give 0.25. An instant first action gives 0, and an instant second action gives 1.
    m_split = detail::heldPart(m_pActions[0])->getDuration() / m_fDuration;
    // -1 means that neither child has been started. update() uses it to notice a skipped first
    // action and stop() to know that there is nothing to stop.
    m_last = -1;
}

void CCSequence::stop() {
    // Only the child that ran last is still active, because update() stops the other one when it
    // crosses the split.
    if (m_last != -1) {
        detail::heldPart(m_pActions[m_last])->stop();
    }
    CCActionInterval::stop();
}

// Maps t onto one child's own 0..1 range and finishes the other child at the crossing. With
// m_split 0.25, t = 0.125 gives the first action 0.5, and t = 0.5 gives the second 0.25 / 0.75,
// about 0.33.
void CCSequence::update(float t) {
    int found = 0;
    float newT = 0.0f;
    if (t < m_split) {
        found = 0;
        newT = m_split != 0 ? t / m_split : 1;
    } else {
        found = 1;
        // With an instant second action m_split is 1 and the division would be 0 / 0, so its
        // progress is set to 1 directly.
        newT = m_split == 1 ? 1 : (t - m_split) / (1 - m_split);
    }

    if (found == 1) {
        if (m_last == -1) {
            // The first action was skipped over: run it whole.
            detail::heldPart(m_pActions[0])->startWithTarget(m_pTarget);
            // Happens when the first call already lies past the split, as with an instant first
            // action, where m_split is 0 and even t = 0 selects the second child. Running the
            // first to its end keeps its effect on the node.
            detail::heldPart(m_pActions[0])->update(1.0f);
            detail::heldPart(m_pActions[0])->stop();
        } else if (m_last == 0) {
            // The last update before the split rarely falls exactly on the first action's end, so
            // it is brought to 1 before it is stopped and the second one starts from the finished
            // state.
            detail::heldPart(m_pActions[0])->update(1.0f);
            detail::heldPart(m_pActions[0])->stop();
        }
    } else if (m_last == 1) {
        // Time runs backwards (under a reverse-time action).
        detail::heldPart(m_pActions[1])->update(0);
        // The second action is first wound back to its beginning, so that the first one resumes
        // from the right state.
        detail::heldPart(m_pActions[1])->stop();
    }

    // Keeps an instant child from firing again on later updates, since its isDone() is true as
    // soon as it has run. A CCRepeat child is skipped likewise once its count is complete. Plain
    // intervals driven from here do not report done and go on to the update below.
    if (found == m_last && detail::heldPart(m_pActions[found])->isDone()) {
        return;
    }
    if (found != m_last) {
        // A child is started when time enters its part, not when the sequence starts, so it reads
        // the node's state as the previous action left it.
        detail::heldPart(m_pActions[found])->startWithTarget(m_pTarget);
    }
    detail::heldPart(m_pActions[found])->update(newT);
    m_last = found;
}

CCFiniteTimeAction* CCSequence::reverse() {
    // Both the order and the children are reversed: (a, b) becomes (b reversed, a reversed). Each
    // child must therefore support reverse().
    return createWithTwoActions(detail::heldPart(m_pActions[1])->reverse(), detail::heldPart(m_pActions[0])->reverse());
}

// --- CCSpawn ----------------------------------------------------------------------------

CCSpawn::~CCSpawn() {
    CC_SAFE_RELEASE(m_pOne);
    CC_SAFE_RELEASE(m_pTwo);
}

CCSpawn* CCSpawn::create(CCFiniteTimeAction* first, ...) {
    va_list args;
    va_start(args, first);
    CCSpawn* result = createWithVariableList(first, args);
    va_end(args);
    return result;
}

CCSpawn* CCSpawn::createWithVariableList(CCFiniteTimeAction* first, va_list args) {
    return foldList<CCSpawn>(first, args, &CCSpawn::createWithTwoActions);
}

CCSpawn* CCSpawn::create(CCArray* actions) { return foldArray<CCSpawn>(actions, &CCSpawn::createWithTwoActions); }

CCSpawn* CCSpawn::createWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    CCAssert(one != nullptr && two != nullptr, "");
    return createInitialised<CCSpawn>([&](CCSpawn* spawn) { spawn->initWithTwoActions(one, two); });
}

bool CCSpawn::initWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    CCAssert(one != nullptr, "");
    CCAssert(two != nullptr, "");
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    // The spawn lasts as long as its longer child.
    CCActionInterval::initWithDuration(d1 < d2 ? d2 : d1);
    CCFiniteTimeAction* newOne = one;
    CCFiniteTimeAction* newTwo = two;
    // The shorter child is padded with a delay so that one t suits both. For lengths 3 and 1, the
    // second becomes a sequence of itself and a delay of 2; at t = 0.5 that sequence is past its
    // split of 1/3 and sits in the delay.
    if (d1 > d2) {
        newTwo = CCSequence::createWithTwoActions(two, CCDelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        newOne = CCSequence::createWithTwoActions(one, CCDelayTime::create(d2 - d1));
    }
    newOne->retain();
    newTwo->retain();
    CC_SAFE_RELEASE(m_pOne);
    CC_SAFE_RELEASE(m_pTwo);
    m_pOne = newOne;
    m_pTwo = newTwo;
    return true;
}

CCObject* CCSpawn::copyWithZone(CCZone* zone) {
    return copyAction<CCSpawn, CCActionInterval>(this, zone, [this](CCSpawn* copy) {
        // Copies the children as held, so a delay added by initWithTwoActions is copied with them.
        copy->initWithTwoActions(static_cast<CCFiniteTimeAction*>(detail::heldPart(m_pOne)->copy()->autorelease()),
                                 static_cast<CCFiniteTimeAction*>(detail::heldPart(m_pTwo)->copy()->autorelease()));
    });
}

void CCSpawn::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // Both children start at once and read the node before either has changed it through update().
    // In update() the first child goes first, so where both set the same property the second one's
    // value stands.
    detail::heldPart(m_pOne)->startWithTarget(target);
    detail::heldPart(m_pTwo)->startWithTarget(target);
}

void CCSpawn::stop() {
    detail::heldPart(m_pOne)->stop();
    detail::heldPart(m_pTwo)->stop();
    CCActionInterval::stop();
}

void CCSpawn::update(float t) {
    if (m_pOne) {
        detail::heldPart(m_pOne)->update(t);
    }
    if (m_pTwo) {
        detail::heldPart(m_pTwo)->update(t);
    }
}

CCFiniteTimeAction* CCSpawn::reverse() {
    // The padding is reversed with its child, so the delay now comes first: children that began
    // together going forward end together going back.
    return createWithTwoActions(detail::heldPart(m_pOne)->reverse(), detail::heldPart(m_pTwo)->reverse());
}

// --- CCRepeat ---------------------------------------------------------------------------

CCRepeat::~CCRepeat() { CC_SAFE_RELEASE(m_pInnerAction); }

CCRepeat* CCRepeat::create(CCFiniteTimeAction* action, unsigned int times) {
    CCAssert(action != nullptr, "");
    return createInitialised<CCRepeat>([&](CCRepeat* repeat) { repeat->initWithAction(action, times); });
}

bool CCRepeat::initWithAction(CCFiniteTimeAction* action, unsigned int times) {
    CCAssert(action != nullptr, "");
    // The total covers all requested runs. Zero runs, or an instant child, give 0, which
    // initWithDuration turns into FLT_EPSILON.
    const float d = action->getDuration() * static_cast<float>(times);
    if (!CCActionInterval::initWithDuration(d)) {
        return false;
    }
    // Keeps the count as it was asked for, because m_uTimes may be lowered below. copyWithZone and
    // reverse() pass this value on; passing m_uTimes would lose a run of an instant child each
    // time.
    m_uRequestedTimes = times;
    m_uTimes = times;
    action->retain();
    CC_SAFE_RELEASE(m_pInnerAction);
    m_pInnerAction = action;
    m_bActionInstant = dynamic_cast<CCActionInstant*>(action) != nullptr;
    // The instant action runs times - 1 times; a count of 0 must not wrap
    // into four billion runs.
    if (m_bActionInstant && m_uTimes > 0) {
        m_uTimes -= 1;
    }
    m_uTotal = 0;
    return true;
}

CCObject* CCRepeat::copyWithZone(CCZone* zone) {
    return copyAction<CCRepeat, CCActionInterval>(this, zone, [this](CCRepeat* copy) {
        copy->initWithAction(static_cast<CCFiniteTimeAction*>(detail::heldPart(m_pInnerAction)->copy()->autorelease()),
                             m_uRequestedTimes);
    });
}

void CCRepeat::startWithTarget(CCNode* target) {
    m_uTotal = 0;
    // m_fNextDt is the point on the 0..1 scale where the current run ends: three runs of a
    // 1-second action give 1/3. For an instant child it is 0 and stays 0.
    m_fNextDt = detail::heldPart(m_pInnerAction)->getDuration() / m_fDuration;
    CCActionInterval::startWithTarget(target);
    detail::heldPart(m_pInnerAction)->startWithTarget(target);
}

void CCRepeat::stop() {
    // update() has already stopped the child when the last run completed, so a child's stop() must
    // tolerate a second call.
    detail::heldPart(m_pInnerAction)->stop();
    CCActionInterval::stop();
}

void CCRepeat::update(float t) {
    if (t >= m_fNextDt) {
        // One long frame can cross several run ends, so each is finished and restarted in turn.
        // With three runs and a count of 0, t = 0.9 passes 1/3 and 2/3, leaving m_uTotal at 2 and
        // m_fNextDt at 1. The count test keeps rounding in m_fNextDt from adding a run.
        while (t > m_fNextDt && m_uTotal < m_uTimes) {
            detail::heldPart(m_pInnerAction)->update(1.0f);
            m_uTotal++;
            detail::heldPart(m_pInnerAction)->stop();
            detail::heldPart(m_pInnerAction)->startWithTarget(m_pTarget);
            m_fNextDt += detail::heldPart(m_pInnerAction)->getDuration() / m_fDuration;
        }
        // The loop compares strictly, so at t = 1 the last run end, also 1, is not counted there.
        // Three runs leave the loop at 2 and reach 3 here, which lets isDone() become true.
        if (t >= 1.0f && m_uTotal < m_uTimes) {
            m_uTotal++;
        }
        // An instant child does its whole work in the loop above; an update here would run it once
        // more.
        if (!m_bActionInstant) {
            if (m_uTotal == m_uTimes) {
                detail::heldPart(m_pInnerAction)->update(1);
                detail::heldPart(m_pInnerAction)->stop();
            } else {
                CCFiniteTimeAction* inner = detail::heldPart(m_pInnerAction);
                inner->update(t - (m_fNextDt - inner->getDuration() / m_fDuration));
            }
        }
    } else {
        // Still inside the current run: scaling by the count and keeping the fraction gives the
        // child's own progress. With three runs, t = 0.3 gives 0.9, and t = 0.6 in the second run
        // gives 0.8.
        detail::heldPart(m_pInnerAction)->update(fmodf(t * static_cast<float>(m_uTimes), 1.0f));
    }
}

// Goes by completed runs instead of elapsed time, so that the last run is finished before the
// action is removed. A count of 0 is done before any update.
bool CCRepeat::isDone() { return m_uTotal == m_uTimes; }

CCFiniteTimeAction* CCRepeat::reverse() {
    return CCRepeat::create(detail::heldPart(m_pInnerAction)->reverse(), m_uRequestedTimes);
}

// Swaps the child alone: the duration, the run counts and the instant flag stay as initWithAction
// set them.
void CCRepeat::setInnerAction(CCFiniteTimeAction* action) {
    if (m_pInnerAction != action) {
        CC_SAFE_RETAIN(action);
        CC_SAFE_RELEASE(m_pInnerAction);
        m_pInnerAction = action;
    }
}

// --- CCRepeatForever ---------------------------------------------------------------------

CCRepeatForever::~CCRepeatForever() { CC_SAFE_RELEASE(m_pInnerAction); }

CCRepeatForever* CCRepeatForever::create(CCActionInterval* action) {
    CCAssert(action != nullptr, "");
    return createInitialised<CCRepeatForever>([&](CCRepeatForever* repeat) { return repeat->initWithAction(action); });
}

bool CCRepeatForever::initWithAction(CCActionInterval* action) {
    CCAssert(action != nullptr, "");
    // Retained before the old child is released, so passing the same action again is harmless.
    action->retain();
    CC_SAFE_RELEASE(m_pInnerAction);
    m_pInnerAction = action;
    return true;
}

CCObject* CCRepeatForever::copyWithZone(CCZone* zone) {
    return copyAction<CCRepeatForever, CCActionInterval>(this, zone, [this](CCRepeatForever* copy) {
        // Each copy needs a child of its own, because the child's clock decides when the loop
        // restarts.
        copy->initWithAction(static_cast<CCActionInterval*>(detail::heldPart(m_pInnerAction)->copy()->autorelease()));
    });
}

void CCRepeatForever::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    detail::heldPart(m_pInnerAction)->startWithTarget(target);
}

void CCRepeatForever::step(float dt) {
    // Drives the child through step() rather than update(), so the child keeps its own elapsed
    // time and isDone() can be asked of it.
    detail::heldPart(m_pInnerAction)->step(dt);
    if (detail::heldPart(m_pInnerAction)->isDone()) {
        CCActionInterval* inner = detail::heldPart(m_pInnerAction);
        // The time by which the child ran past its end. It has to be read before startWithTarget
        // sets the elapsed time back to 0.
        const float diff = inner->getElapsed() - inner->getDuration();
        detail::heldPart(m_pInnerAction)->startWithTarget(m_pTarget);
        // The first step after a start ignores its dt, so an empty step uses that up and the next
        // one counts. A 1-second child at 1.25 restarts at 0.25, and the loop does not drift. One
        // restart is made per call; a larger overshoot is carried into the next step.
        detail::heldPart(m_pInnerAction)->step(0.0f);
        detail::heldPart(m_pInnerAction)->step(diff);
    }
}

// Ends only when something outside stops it, as there is no last run.
bool CCRepeatForever::isDone() { return false; }

CCFiniteTimeAction* CCRepeatForever::reverse() {
    // The reversed child is cast without a check, so the child's reverse() must return an interval
    // action.
    return CCRepeatForever::create(static_cast<CCActionInterval*>(detail::heldPart(m_pInnerAction)->reverse()));
}

void CCRepeatForever::setInnerAction(CCActionInterval* action) {
    if (m_pInnerAction != action) {
        // The test above makes this order workable: the two pointers differ, so releasing the old
        // child first does not drop this action's hold on the new one.
        CC_SAFE_RELEASE(m_pInnerAction);
        m_pInnerAction = action;
        CC_SAFE_RETAIN(m_pInnerAction);
    }
}

// --- CCDelayTime --------------------------------------------------------------------------

CCDelayTime* CCDelayTime::create(float d) {
    return createInitialised<CCDelayTime>([&](CCDelayTime* action) { action->initWithDuration(d); });
}

CCObject* CCDelayTime::copyWithZone(CCZone* zone) {
    // The initialiser is empty because a delay has no state beyond its duration, which belongs to
    // the CCActionInterval part of the copy.
    return copyAction<CCDelayTime, CCActionInterval>(this, zone, [](CCDelayTime*) {});
}

// Only the passing of time counts. CCSpawn relies on this to pad its shorter child without
// touching the node.
void CCDelayTime::update(float time) { (void)time; }

CCFiniteTimeAction* CCDelayTime::reverse() { return CCDelayTime::create(m_fDuration); }

// --- CCReverseTime ------------------------------------------------------------------------

CCReverseTime::~CCReverseTime() { CC_SAFE_RELEASE(m_pOther); }

CCReverseTime* CCReverseTime::create(CCFiniteTimeAction* action) {
    CCAssert(action != nullptr, "");
    return createInitialised<CCReverseTime>([&](CCReverseTime* reverse) { reverse->initWithAction(action); });
}

bool CCReverseTime::initWithAction(CCFiniteTimeAction* action) {
    CCAssert(action != nullptr, "");
    // The old action is released before the new one is retained, so handing in the held action
    // again could destroy it in between.
    CCAssert(action != m_pOther, "");
    if (!CCActionInterval::initWithDuration(action->getDuration())) {
        return false;
    }
    CC_SAFE_RELEASE(m_pOther);
    m_pOther = action;
    action->retain();
    return true;
}

CCObject* CCReverseTime::copyWithZone(CCZone* zone) {
    return copyAction<CCReverseTime, CCActionInterval>(this, zone, [this](CCReverseTime* copy) {
        copy->initWithAction(static_cast<CCFiniteTimeAction*>(detail::heldPart(m_pOther)->copy()->autorelease()));
    });
}

void CCReverseTime::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // The inner action starts in the ordinary way and reads the node's present state as its time
    // 0, although the first update it receives is for time 1.
    detail::heldPart(m_pOther)->startWithTarget(target);
}

void CCReverseTime::stop() {
    detail::heldPart(m_pOther)->stop();
    CCActionInterval::stop();
}

void CCReverseTime::update(float time) {
    if (m_pOther) {
        // Runs the inner action from 1 down to 0: progress 0.25 here is 0.75 there. A CCSequence
        // inside therefore begins in its second child and crosses its split backwards.
        detail::heldPart(m_pOther)->update(1 - time);
    }
}

CCFiniteTimeAction* CCReverseTime::reverse() {
    // Reversing twice gives the original direction, so a copy of the inner action is enough and no
    // second wrapper is needed.
    return static_cast<CCFiniteTimeAction*>(detail::heldPart(m_pOther)->copy()->autorelease());
}

// --- CCTargetedAction -----------------------------------------------------------------------

CCTargetedAction::~CCTargetedAction() {
    CC_SAFE_RELEASE(m_pForcedTarget);
    CC_SAFE_RELEASE(m_pAction);
}

CCTargetedAction* CCTargetedAction::create(CCNode* target, CCFiniteTimeAction* action) {
    CCAssert(action != nullptr, "");
    return createInitialised<CCTargetedAction>(
        [&](CCTargetedAction* targeted) { targeted->initWithTarget(target, action); });
}

bool CCTargetedAction::initWithTarget(CCNode* target, CCFiniteTimeAction* action) {
    CCAssert(action != nullptr, "");
    if (!CCActionInterval::initWithDuration(action->getDuration())) {
        return false;
    }
    // The node is retained, so it stays alive for as long as this action refers to it, even when
    // it has been taken out of the scene.
    CC_SAFE_RETAIN(target);
    CC_SAFE_RELEASE(m_pForcedTarget);
    m_pForcedTarget = target;
    action->retain();
    CC_SAFE_RELEASE(m_pAction);
    m_pAction = action;
    return true;
}

CCObject* CCTargetedAction::copyWithZone(CCZone* zone) {
    return copyAction<CCTargetedAction, CCActionInterval>(this, zone, [this](CCTargetedAction* copy) {
        // The copy drives the same node but has its own inner action, so the two can run with
        // separate progress.
        copy->initWithTarget(m_pForcedTarget,
                             static_cast<CCFiniteTimeAction*>(detail::heldPart(m_pAction)->copy()->autorelease()));
    });
}

void CCTargetedAction::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // The node passed in becomes this wrapper's target, while the inner action works on the forced
    // one.
    detail::heldPart(m_pAction)->startWithTarget(m_pForcedTarget);
}

void CCTargetedAction::stop() { detail::heldPart(m_pAction)->stop(); }

void CCTargetedAction::update(float time) { detail::heldPart(m_pAction)->update(time); }

// A child that is already running keeps the node it was started on; the new one is used from the
// next startWithTarget.
void CCTargetedAction::setForcedTarget(CCNode* target) {
    if (m_pForcedTarget != target) {
        CC_SAFE_RETAIN(target);
        CC_SAFE_RELEASE(m_pForcedTarget);
        m_pForcedTarget = target;
    }
}

// --- Rotate -----------------------------------------------------------------------------

CCRotateTo* CCRotateTo::create(float duration, float deltaAngle) {
    return createInitialised<CCRotateTo>([&](CCRotateTo* action) { action->initWithDuration(duration, deltaAngle); });
}

CCRotateTo* CCRotateTo::create(float duration, float deltaAngleX, float deltaAngleY) {
    return createInitialised<CCRotateTo>(
        [&](CCRotateTo* action) { action->initWithDuration(duration, deltaAngleX, deltaAngleY); });
}

bool CCRotateTo::initWithDuration(float duration, float deltaAngle) {
    // One angle sets both axes, which turns the node without skewing it.
    return initWithDuration(duration, deltaAngle, deltaAngle);
}

bool CCRotateTo::initWithDuration(float duration, float deltaAngleX, float deltaAngleY) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_fDstAngleX = deltaAngleX;
    m_fDstAngleY = deltaAngleY;
    return true;
}

CCObject* CCRotateTo::copyWithZone(CCZone* zone) {
    return copyAction<CCRotateTo, CCActionInterval>(
        this, zone, [this](CCRotateTo* copy) { copy->initWithDuration(m_fDuration, m_fDstAngleX, m_fDstAngleY); });
}

void CCRotateTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_fStartAngleX = target->getRotationX();
    // Drops whole turns while keeping the sign: 450 becomes 90 and -450 becomes -90. This also
    // keeps the difference below small enough for shorterWay when the destination lies within one
    // turn.
    m_fStartAngleX = m_fStartAngleX > 0 ? fmodf(m_fStartAngleX, 360.0f) : fmodf(m_fStartAngleX, -360.0f);
    // From 10 to 350 the difference of 340 becomes -20, so the node turns back through 0 and ends
    // at -10, the same direction as 350.
    m_fDiffAngleX = shorterWay(m_fDstAngleX - m_fStartAngleX);
    m_fStartAngleY = target->getRotationY();
    m_fStartAngleY = m_fStartAngleY > 0 ? fmodf(m_fStartAngleY, 360.0f) : fmodf(m_fStartAngleY, -360.0f);
    m_fDiffAngleY = shorterWay(m_fDstAngleY - m_fStartAngleY);
}

void CCRotateTo::update(float time) {
    // Start angle plus a share of the difference, worked out afresh from t, so rounding does not
    // add up and t may also run backwards.
    if (m_pTarget) {
        m_pTarget->setRotationX(m_fStartAngleX + m_fDiffAngleX * time);
        m_pTarget->setRotationY(m_fStartAngleY + m_fDiffAngleY * time);
    }
}

CCRotateBy* CCRotateBy::create(float duration, float deltaAngle) {
    return createInitialised<CCRotateBy>([&](CCRotateBy* action) { action->initWithDuration(duration, deltaAngle); });
}

CCRotateBy* CCRotateBy::create(float duration, float deltaAngleX, float deltaAngleY) {
    return createInitialised<CCRotateBy>(
        [&](CCRotateBy* action) { action->initWithDuration(duration, deltaAngleX, deltaAngleY); });
}

bool CCRotateBy::initWithDuration(float duration, float deltaAngle) {
    return initWithDuration(duration, deltaAngle, deltaAngle);
}

bool CCRotateBy::initWithDuration(float duration, float deltaAngleX, float deltaAngleY) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_fAngleX = deltaAngleX;
    m_fAngleY = deltaAngleY;
    return true;
}

CCObject* CCRotateBy::copyWithZone(CCZone* zone) {
    return copyAction<CCRotateBy, CCActionInterval>(
        this, zone, [this](CCRotateBy* copy) { copy->initWithDuration(m_fDuration, m_fAngleX, m_fAngleY); });
}

void CCRotateBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // Whole turns are kept here, unlike in CCRotateTo: a delta of 720 really makes two turns.
    m_fStartAngleX = target->getRotationX();
    m_fStartAngleY = target->getRotationY();
}

void CCRotateBy::update(float time) {
    if (m_pTarget) {
        m_pTarget->setRotationX(m_fStartAngleX + m_fAngleX * time);
        m_pTarget->setRotationY(m_fStartAngleY + m_fAngleY * time);
    }
}

CCFiniteTimeAction* CCRotateBy::reverse() { return CCRotateBy::create(m_fDuration, -m_fAngleX, -m_fAngleY); }

// --- Move --------------------------------------------------------------------------------

CCMoveBy* CCMoveBy::create(float duration, const CCPoint& deltaPosition) {
    return createInitialised<CCMoveBy>([&](CCMoveBy* action) { action->initWithDuration(duration, deltaPosition); });
}

bool CCMoveBy::initWithDuration(float duration, const CCPoint& deltaPosition) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_positionDelta = deltaPosition;
    return true;
}

CCObject* CCMoveBy::copyWithZone(CCZone* zone) {
    return copyAction<CCMoveBy, CCActionInterval>(
        this, zone, [this](CCMoveBy* copy) { copy->initWithDuration(m_fDuration, m_positionDelta); });
}

void CCMoveBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // Both begin at the node's position; m_previousPosition then follows what this action last
    // wrote, so that update() can detect movement from elsewhere.
    m_previousPosition = m_startPosition = target->getPosition();
}

CCFiniteTimeAction* CCMoveBy::reverse() {
    return CCMoveBy::create(m_fDuration, CCPoint(-m_positionDelta.x, -m_positionDelta.y));
}

void CCMoveBy::update(float t) {
    if (m_pTarget) {
        const CCPoint current = m_pTarget->getPosition();
        // Adds whatever others moved the node by since the last update, so that several moves can
        // run together. From x = 0 with a delta of 10, t = 0.5 writes 5; if something else shifts
        // the node to 8, the start becomes 3 and t = 1 ends at 13.
        m_startPosition = m_startPosition + (current - m_previousPosition);
        const CCPoint newPos = m_startPosition + m_positionDelta * t;
        m_pTarget->setPosition(newPos);
        m_previousPosition = newPos;
    }
}

CCMoveTo* CCMoveTo::create(float duration, const CCPoint& position) {
    return createInitialised<CCMoveTo>([&](CCMoveTo* action) { action->initWithDuration(duration, position); });
}

bool CCMoveTo::initWithDuration(float duration, const CCPoint& position) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_endPosition = position;
    return true;
}

CCObject* CCMoveTo::copyWithZone(CCZone* zone) {
    // The destination is what has to be copied; the offset from the node is worked out when the
    // copy is started.
    return copyAction<CCMoveTo, CCMoveBy>(
        this, zone, [this](CCMoveTo* copy) { copy->initWithDuration(m_fDuration, m_endPosition); });
}

void CCMoveTo::startWithTarget(CCNode* target) {
    CCMoveBy::startWithTarget(target);
    // Turns the absolute destination into an offset that CCMoveBy::update can use. It is worked
    // out at each start from m_endPosition, so a repeated run heads for the same point from
    // wherever the node then is.
    m_positionDelta = m_endPosition - target->getPosition();
}

// --- Skew ---------------------------------------------------------------------------------

CCSkewTo* CCSkewTo::create(float t, float sx, float sy) {
    return createInitialised<CCSkewTo>([&](CCSkewTo* action) { return action->initWithDuration(t, sx, sy); });
}

bool CCSkewTo::initWithDuration(float t, float sx, float sy) {
    if (!CCActionInterval::initWithDuration(t)) {
        return false;
    }
    m_fEndSkewX = sx;
    m_fEndSkewY = sy;
    return true;
}

CCObject* CCSkewTo::copyWithZone(CCZone* zone) {
    return copyAction<CCSkewTo, CCActionInterval>(
        this, zone, [this](CCSkewTo* copy) { copy->initWithDuration(m_fDuration, m_fEndSkewX, m_fEndSkewY); });
}

void CCSkewTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // x reduces by 180 and y by 360, as scripts have always seen it.
    m_fStartSkewX = target->getSkewX();
    // For a skew of 200 on both axes and an end of 0, x starts from 20 and changes by -20. y keeps
    // its 200, and its difference of -200 becomes 160, so it ends at 360.
    m_fStartSkewX = m_fStartSkewX > 0 ? fmodf(m_fStartSkewX, 180.0f) : fmodf(m_fStartSkewX, -180.0f);
    m_fDeltaX = shorterWay(m_fEndSkewX - m_fStartSkewX);
    m_fStartSkewY = target->getSkewY();
    m_fStartSkewY = m_fStartSkewY > 0 ? fmodf(m_fStartSkewY, 360.0f) : fmodf(m_fStartSkewY, -360.0f);
    m_fDeltaY = shorterWay(m_fEndSkewY - m_fStartSkewY);
}

void CCSkewTo::update(float t) {
    if (m_pTarget) {
        m_pTarget->setSkewX(m_fStartSkewX + m_fDeltaX * t);
        m_pTarget->setSkewY(m_fStartSkewY + m_fDeltaY * t);
    }
}

CCSkewBy* CCSkewBy::create(float t, float deltaSkewX, float deltaSkewY) {
    return createInitialised<CCSkewBy>(
        [&](CCSkewBy* action) { return action->initWithDuration(t, deltaSkewX, deltaSkewY); });
}

bool CCSkewBy::initWithDuration(float t, float sx, float sy) {
    if (!CCSkewTo::initWithDuration(t, sx, sy)) {
        return false;
    }
    // The deltas need fields of their own because startWithTarget overwrites m_fEndSkewX and
    // m_fEndSkewY with absolute values.
    m_fSkewX = sx;
    m_fSkewY = sy;
    return true;
}

CCObject* CCSkewBy::copyWithZone(CCZone* zone) {
    // Copies the deltas, not the end values: after a start, the end values depend on the node this
    // action ran on.
    return copyAction<CCSkewBy, CCActionInterval>(
        this, zone, [this](CCSkewBy* copy) { copy->initWithDuration(m_fDuration, m_fSkewX, m_fSkewY); });
}

void CCSkewBy::startWithTarget(CCNode* target) {
    // Called for the reduced start values. The differences it computes are replaced below by the
    // raw deltas, so a relative skew is not shortened and a delta of 270 remains 270.
    CCSkewTo::startWithTarget(target);
    m_fDeltaX = m_fSkewX;
    m_fDeltaY = m_fSkewY;
    m_fEndSkewX = m_fStartSkewX + m_fDeltaX;
    m_fEndSkewY = m_fStartSkewY + m_fDeltaY;
}

CCFiniteTimeAction* CCSkewBy::reverse() { return CCSkewBy::create(m_fDuration, -m_fSkewX, -m_fSkewY); }

// --- Jump ---------------------------------------------------------------------------------

CCJumpBy* CCJumpBy::create(float duration, const CCPoint& position, float height, unsigned int jumps) {
    return createInitialised<CCJumpBy>(
        [&](CCJumpBy* action) { action->initWithDuration(duration, position, height, jumps); });
}

bool CCJumpBy::initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_delta = position;
    m_height = height;
    m_nJumps = jumps;
    return true;
}

CCObject* CCJumpBy::copyWithZone(CCZone* zone) {
    return copyAction<CCJumpBy, CCActionInterval>(
        this, zone, [this](CCJumpBy* copy) { copy->initWithDuration(m_fDuration, m_delta, m_height, m_nJumps); });
}

void CCJumpBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_previousPos = m_startPosition = target->getPosition();
}

void CCJumpBy::update(float t) {
    if (m_pTarget) {
        // Progress within the current hop. At t = 1 the product is a whole number and the fraction
        // is 0, so the node lands exactly on its end position.
        const float frac = fmodf(t * static_cast<float>(m_nJumps), 1.0f);
        // A parabola that is 0 at both ends of a hop and reaches m_height in the middle, since 4 *
        // 0.5 * 0.5 is 1. With 2 jumps, a height of 100 and a vertical delta of 40, t = 0.25 gives
        // 100, plus 10 for the delta.
        float y = m_height * 4 * frac * (1 - frac);
        y += m_delta.y * t;
        const float x = m_delta.x * t;
        const CCPoint current = m_pTarget->getPosition();
        // Takes in outside movement since the last update, in the same way as CCMoveBy::update, so
        // a jump can be combined with other moves.
        m_startPosition = (current - m_previousPos) + m_startPosition;
        const CCPoint newPos = m_startPosition + CCPoint(x, y);
        m_pTarget->setPosition(newPos);
        m_previousPos = newPos;
    }
}

CCFiniteTimeAction* CCJumpBy::reverse() {
    // The displacement is negated but the height is not, so the way back still hops upwards.
    return CCJumpBy::create(m_fDuration, CCPoint(-m_delta.x, -m_delta.y), m_height, m_nJumps);
}

CCJumpTo* CCJumpTo::create(float duration, const CCPoint& position, float height, int jumps) {
    return createInitialised<CCJumpTo>([&](CCJumpTo* action) {
        // Until startWithTarget runs, m_delta holds the absolute destination. For a destination of
        // (100, 0) and a node at (30, 0), the start turns it into the offset (70, 0) that
        // CCJumpBy::update expects.
        action->initWithDuration(duration, position, height, static_cast<unsigned int>(jumps));
    });
}

CCObject* CCJumpTo::copyWithZone(CCZone* zone) {
    return copyAction<CCJumpTo, CCJumpBy>(
        this, zone, [this](CCJumpTo* copy) { copy->initWithDuration(m_fDuration, m_delta, m_height, m_nJumps); });
}

void CCJumpTo::startWithTarget(CCNode* target) {
    CCJumpBy::startWithTarget(target);
    // Rewritten in place: a second start measures from the rewritten delta.
    m_delta = CCPoint(m_delta.x - m_startPosition.x, m_delta.y - m_startPosition.y);
}

// --- Bezier -------------------------------------------------------------------------------

namespace {
float bezierat(float a, float b, float c, float d, float t) {
    // Cubic Bezier polynomial for one axis: a at t = 0, d at t = 1, with b and c pulling the curve
    // between them. At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, so 0, 40, 60, 100 gives 15 +
    // 22.5 + 12.5 = 50.
    return (powf(1 - t, 3) * a + 3 * t * (powf(1 - t, 2)) * b + 3 * powf(t, 2) * (1 - t) * c + powf(t, 3) * d);
}
} // namespace

CCBezierBy* CCBezierBy::create(float t, const ccBezierConfig& c) {
    return createInitialised<CCBezierBy>([&](CCBezierBy* action) { action->initWithDuration(t, c); });
}

bool CCBezierBy::initWithDuration(float t, const ccBezierConfig& c) {
    if (!CCActionInterval::initWithDuration(t)) {
        return false;
    }
    m_sConfig = c;
    return true;
}

CCObject* CCBezierBy::copyWithZone(CCZone* zone) {
    return copyAction<CCBezierBy, CCActionInterval>(
        this, zone, [this](CCBezierBy* copy) { copy->initWithDuration(m_fDuration, m_sConfig); });
}

void CCBezierBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_previousPosition = m_startPosition = target->getPosition();
}

void CCBezierBy::update(float time) {
    if (m_pTarget) {
        // The curve is relative to the start position, so its first point is the origin on both
        // axes.
        const float xa = 0;
        const float xb = m_sConfig.controlPoint_1.x;
        const float xc = m_sConfig.controlPoint_2.x;
        const float xd = m_sConfig.endPosition.x;
        const float ya = 0;
        const float yb = m_sConfig.controlPoint_1.y;
        const float yc = m_sConfig.controlPoint_2.y;
        const float yd = m_sConfig.endPosition.y;
        const float x = bezierat(xa, xb, xc, xd, time);
        const float y = bezierat(ya, yb, yc, yd, time);
        const CCPoint current = m_pTarget->getPosition();
        // Outside movement shifts the whole curve, as in CCMoveBy::update.
        m_startPosition = m_startPosition + (current - m_previousPosition);
        const CCPoint newPos = m_startPosition + CCPoint(x, y);
        m_pTarget->setPosition(newPos);
        m_previousPosition = newPos;
    }
}

CCFiniteTimeAction* CCBezierBy::reverse() {
    ccBezierConfig r;
    r.endPosition = -m_sConfig.endPosition;
    // The same curve seen from its far end: the control points change places and are measured from
    // the old end. With end (100, 0) and controls (20, 50) and (80, 50), the result is end (-100,
    // 0) and controls (-20, 50) and (-80, 50).
    r.controlPoint_1 = m_sConfig.controlPoint_2 + (-m_sConfig.endPosition);
    r.controlPoint_2 = m_sConfig.controlPoint_1 + (-m_sConfig.endPosition);
    return CCBezierBy::create(m_fDuration, r);
}

CCBezierTo* CCBezierTo::create(float t, const ccBezierConfig& c) {
    return createInitialised<CCBezierTo>([&](CCBezierTo* action) { action->initWithDuration(t, c); });
}

bool CCBezierTo::initWithDuration(float t, const ccBezierConfig& c) {
    if (!CCActionInterval::initWithDuration(t)) {
        return false;
    }
    // Holds the absolute points apart from m_sConfig, which each start fills with relative ones. A
    // repeated or copied action therefore works from unchanged input.
    m_sToConfig = c;
    return true;
}

CCObject* CCBezierTo::copyWithZone(CCZone* zone) {
    return copyAction<CCBezierTo, CCActionInterval>(
        this, zone, [this](CCBezierTo* copy) { copy->initWithDuration(m_fDuration, m_sToConfig); });
}

void CCBezierTo::startWithTarget(CCNode* target) {
    CCBezierBy::startWithTarget(target);
    // Must follow CCBezierBy::startWithTarget, which reads m_startPosition from the node.
    m_sConfig.controlPoint_1 = m_sToConfig.controlPoint_1 - m_startPosition;
    m_sConfig.controlPoint_2 = m_sToConfig.controlPoint_2 - m_startPosition;
    m_sConfig.endPosition = m_sToConfig.endPosition - m_startPosition;
}

// --- Scale --------------------------------------------------------------------------------

CCScaleTo* CCScaleTo::create(float duration, float s) {
    return createInitialised<CCScaleTo>([&](CCScaleTo* action) { action->initWithDuration(duration, s); });
}

CCScaleTo* CCScaleTo::create(float duration, float sx, float sy) {
    return createInitialised<CCScaleTo>([&](CCScaleTo* action) { action->initWithDuration(duration, sx, sy); });
}

bool CCScaleTo::initWithDuration(float duration, float s) { return initWithDuration(duration, s, s); }

bool CCScaleTo::initWithDuration(float duration, float sx, float sy) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_fEndScaleX = sx;
    m_fEndScaleY = sy;
    return true;
}

CCObject* CCScaleTo::copyWithZone(CCZone* zone) {
    return copyAction<CCScaleTo, CCActionInterval>(
        this, zone, [this](CCScaleTo* copy) { copy->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY); });
}

void CCScaleTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_fStartScaleX = target->getScaleX();
    m_fStartScaleY = target->getScaleY();
    // The difference is taken at each start, so the action reaches the same final scale whatever
    // scale the node has by then.
    m_fDeltaX = m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fEndScaleY - m_fStartScaleY;
}

void CCScaleTo::update(float time) {
    if (m_pTarget) {
        m_pTarget->setScaleX(m_fStartScaleX + m_fDeltaX * time);
        m_pTarget->setScaleY(m_fStartScaleY + m_fDeltaY * time);
    }
}

CCScaleBy* CCScaleBy::create(float duration, float s) {
    return createInitialised<CCScaleBy>([&](CCScaleBy* action) { action->initWithDuration(duration, s); });
}

CCScaleBy* CCScaleBy::create(float duration, float sx, float sy) {
    return createInitialised<CCScaleBy>([&](CCScaleBy* action) { action->initWithDuration(duration, sx, sy); });
}

CCObject* CCScaleBy::copyWithZone(CCZone* zone) {
    return copyAction<CCScaleBy, CCActionInterval>(
        this, zone, [this](CCScaleBy* copy) { copy->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY); });
}

void CCScaleBy::startWithTarget(CCNode* target) {
    CCScaleTo::startWithTarget(target);
    // For this class the end values are factors, so the differences set by CCScaleTo are replaced.
    // A start of 2 with a factor of 3 gives a difference of 4 and ends at 6. The factors are not
    // altered, so each repeat multiplies again.
    m_fDeltaX = m_fStartScaleX * m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fStartScaleY * m_fEndScaleY - m_fStartScaleY;
}

// The inverse of a factor is its reciprocal: after 2 became 6, a factor of 1/3 brings it back to
// 2. This needs factors other than 0.
CCFiniteTimeAction* CCScaleBy::reverse() { return CCScaleBy::create(m_fDuration, 1 / m_fEndScaleX, 1 / m_fEndScaleY); }

// --- Blink --------------------------------------------------------------------------------

CCBlink* CCBlink::create(float duration, unsigned int uBlinks) {
    return createInitialised<CCBlink>([&](CCBlink* action) { action->initWithDuration(duration, uBlinks); });
}

bool CCBlink::initWithDuration(float duration, unsigned int uBlinks) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_nTimes = uBlinks;
    return true;
}

CCObject* CCBlink::copyWithZone(CCZone* zone) {
    return copyAction<CCBlink, CCActionInterval>(
        this, zone, [this](CCBlink* copy) { copy->initWithDuration(m_fDuration, m_nTimes); });
}

void CCBlink::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // Remembered because update() leaves the node hidden or shown according to the phase of the
    // blink; stop() puts this value back.
    m_bOriginalState = target->isVisible();
}

void CCBlink::stop() {
    // The state is restored while m_pTarget still names the node, hence before the base stop(). It
    // covers an early stop as well as a normal end.
    if (m_pTarget) {
        m_pTarget->setVisible(m_bOriginalState);
    }
    CCActionInterval::stop();
}

void CCBlink::update(float time) {
    // When stepped directly, the last update finds the action done and leaves the final state to
    // stop(). Under a composite the clock stays at 0, so the update at time 1 still runs and hides
    // the node until stop() restores it.
    if (m_pTarget && !isDone()) {
        const float slice = 1.0f / static_cast<float>(m_nTimes);
        const float m = fmodf(time, slice);
        // Each blink is hidden in its first half and visible in its second. With 4 blinks a slice
        // is 0.25: time 0.3 is 0.05 into its slice and hidden, 0.4 is 0.15 into it and visible.
        m_pTarget->setVisible(m > slice / 2 ? true : false);
    }
}

CCFiniteTimeAction* CCBlink::reverse() { return CCBlink::create(m_fDuration, m_nTimes); }

// --- Fade and tint --------------------------------------------------------------------------

namespace {
// Gives null for a null target and for a node without the colour interface, so the fade and tint
// actions leave such nodes unchanged.
CCRGBAProtocol* rgba(CCNode* target) { return dynamic_cast<CCRGBAProtocol*>(target); }

// The low 8 bits of the value truncated toward zero: wraps, never clamps.
GLubyte byteOf(float value) {
    // Goes through a wide signed integer because converting an out-of-range float directly to a
    // byte is undefined in C++. 127.5 gives 127, 300 gives 44 and -1 gives 255.
    const auto wide = static_cast<long long>(value);
    return static_cast<GLubyte>(static_cast<uint32_t>(wide) & 0xffu);
}
} // namespace

CCFadeIn* CCFadeIn::create(float d) {
    return createInitialised<CCFadeIn>([&](CCFadeIn* action) { action->initWithDuration(d); });
}

void CCFadeIn::update(float time) {
    if (CCRGBAProtocol* p = rgba(m_pTarget)) {
        // Starts from 0 whatever opacity the node had, so an already visible node drops to
        // transparent on the first update. Halfway the value is 127.5, stored as 127.
        p->setOpacity(byteOf(255 * time));
    }
}

CCFiniteTimeAction* CCFadeIn::reverse() { return CCFadeOut::create(m_fDuration); }

CCObject* CCFadeIn::copyWithZone(CCZone* zone) {
    return copyAction<CCFadeIn, CCActionInterval>(this, zone, [](CCFadeIn*) {});
}

CCFadeOut* CCFadeOut::create(float d) {
    return createInitialised<CCFadeOut>([&](CCFadeOut* action) { action->initWithDuration(d); });
}

void CCFadeOut::update(float time) {
    if (CCRGBAProtocol* p = rgba(m_pTarget)) {
        // The mirror image of CCFadeIn: 255 at the start and 0 at the end, regardless of the
        // node's earlier opacity.
        p->setOpacity(byteOf(255 * (1 - time)));
    }
}

CCFiniteTimeAction* CCFadeOut::reverse() { return CCFadeIn::create(m_fDuration); }

CCObject* CCFadeOut::copyWithZone(CCZone* zone) {
    return copyAction<CCFadeOut, CCActionInterval>(this, zone, [](CCFadeOut*) {});
}

CCFadeTo* CCFadeTo::create(float duration, GLubyte opacity) {
    return createInitialised<CCFadeTo>([&](CCFadeTo* action) { action->initWithDuration(duration, opacity); });
}

bool CCFadeTo::initWithDuration(float duration, GLubyte opacity) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_toOpacity = opacity;
    return true;
}

CCObject* CCFadeTo::copyWithZone(CCZone* zone) {
    return copyAction<CCFadeTo, CCActionInterval>(
        this, zone, [this](CCFadeTo* copy) { copy->initWithDuration(m_fDuration, m_toOpacity); });
}

void CCFadeTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (CCRGBAProtocol* p = rgba(target)) {
        // The starting opacity is read at each start, which is how this fade, unlike CCFadeIn and
        // CCFadeOut, continues from the node's present value.
        m_fromOpacity = p->getOpacity();
    }
}

void CCFadeTo::update(float time) {
    if (CCRGBAProtocol* p = rgba(m_pTarget)) {
        // The bytes are promoted to int before the subtraction, so fading down gives a proper
        // negative difference: from 200 to 100 at 0.25 is 175.
        p->setOpacity(byteOf(m_fromOpacity + static_cast<float>(m_toOpacity - m_fromOpacity) * time));
    }
}

CCTintTo* CCTintTo::create(float duration, GLubyte red, GLubyte green, GLubyte blue) {
    return createInitialised<CCTintTo>([&](CCTintTo* action) { action->initWithDuration(duration, red, green, blue); });
}

bool CCTintTo::initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_to = ccc3(red, green, blue);
    return true;
}

CCObject* CCTintTo::copyWithZone(CCZone* zone) {
    return copyAction<CCTintTo, CCActionInterval>(
        this, zone, [this](CCTintTo* copy) { copy->initWithDuration(m_fDuration, m_to.r, m_to.g, m_to.b); });
}

void CCTintTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (CCRGBAProtocol* p = rgba(target)) {
        // If the node has no colour interface, m_from is left as it was; update() makes the same
        // test and does not use it then.
        m_from = p->getColor();
    }
}

void CCTintTo::update(float time) {
    if (CCRGBAProtocol* p = rgba(m_pTarget)) {
        // Each channel moves separately between two byte values, so for progress within 0..1 the
        // results stay in the byte range and byteOf does not wrap.
        p->setColor(ccc3(byteOf(m_from.r + static_cast<float>(m_to.r - m_from.r) * time),
                         byteOf(m_from.g + static_cast<float>(m_to.g - m_from.g) * time),
                         byteOf(m_from.b + static_cast<float>(m_to.b - m_from.b) * time)));
    }
}

CCTintBy* CCTintBy::create(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue) {
    return createInitialised<CCTintBy>(
        [&](CCTintBy* action) { action->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue); });
}

bool CCTintBy::initWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    // The deltas are signed and wider than a byte, so a channel can be lowered as well as raised.
    m_deltaR = deltaRed;
    m_deltaG = deltaGreen;
    m_deltaB = deltaBlue;
    return true;
}

CCObject* CCTintBy::copyWithZone(CCZone* zone) {
    return copyAction<CCTintBy, CCActionInterval>(
        this, zone, [this](CCTintBy* copy) { copy->initWithDuration(m_fDuration, m_deltaR, m_deltaG, m_deltaB); });
}

void CCTintBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (CCRGBAProtocol* p = rgba(target)) {
        const ccColor3B color = p->getColor();
        // The starting channels are captured once per start; reading the colour back in update()
        // would add the deltas to values already tinted.
        m_fromR = color.r;
        m_fromG = color.g;
        m_fromB = color.b;
    }
}

void CCTintBy::update(float time) {
    if (CCRGBAProtocol* p = rgba(m_pTarget)) {
        // Start plus delta should stay within 0..255, because byteOf wraps: 200 with a delta of
        // 100 passes 250 halfway and ends at 44.
        p->setColor(ccc3(byteOf(m_fromR + m_deltaR * time), byteOf(m_fromG + m_deltaG * time),
                         byteOf(m_fromB + m_deltaB * time)));
    }
}

CCFiniteTimeAction* CCTintBy::reverse() {
    // Negating a GLshort yields an int, so each result is cast back to the parameter type.
    return CCTintBy::create(m_fDuration, static_cast<GLshort>(-m_deltaR), static_cast<GLshort>(-m_deltaG),
                            static_cast<GLshort>(-m_deltaB));
}

} // namespace engine
