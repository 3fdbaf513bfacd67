// The scheduler: per-frame update registrations ordered by priority, and
// per-target timers with interval, repeat count and delay. It is ticked once a
// frame by the director; every callback may schedule and unschedule freely,
// because removals during a tick are deferred or salvaged.
#pragma once

#include "cocoa/CCObject.h"
#include "platform/MainThreadQueue.h"
#include "support/data_support/ccCArray.h"

#include <climits>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {

class CCArray;
class CCScheduler;

// The priority of the action manager's update: before every other target.
constexpr int kCCPrioritySystem = INT_MIN;
// Lowest priority a client may use, by convention.
constexpr int kCCPriorityNonSystemMin = INT_MIN + 1;
// Repeat count meaning "repeat forever".
constexpr unsigned int kCCRepeatForever = UINT_MAX - 1;

// A target that files its timers beside the scheduler (the script schedule
// wrappers, in the bindings' tables) hears when one of them ends by itself,
// its last repeat run, so it can let go of it as an unschedule does.
class CCTimerEndListener {
public:
    // After the scheduler has let go of the timer; the target is still held
    // while this runs.
    virtual void timerEnded(CCScheduler* scheduler) = 0;

protected:
    ~CCTimerEndListener() = default;
};

// One scheduled selector of one target (or a script handler).
class CCTimer : public CCObject {
public:
    CCTimer();
    ~CCTimer() override;

    // Interval in seconds; repeat n fires n + 1 times; delay before the first.
    bool initWithTarget(CCObject* target, SEL_SCHEDULE selector, float seconds, unsigned int repeat, float delay);
    bool initWithTarget(CCObject* target, SEL_SCHEDULE selector, float seconds = 0);
    bool initWithScriptHandler(int handler, float seconds);
    static CCTimer* timerWithTarget(CCObject* target, SEL_SCHEDULE selector, float seconds = 0);
    static CCTimer* timerWithScriptHandler(int handler, float seconds);

    float getInterval() const { return m_fInterval; }
    void setInterval(float interval) { m_fInterval = interval; }
    SEL_SCHEDULE getSelector() const { return m_pfnSelector; }
    int getScriptHandler() const { return m_nScriptHandler; }
    CCObject* getTarget() const { return m_pTarget; }

    // Advances the timer by dt and fires it when due; see the .cpp.
    void update(float dt) override;

private:
    friend class CCScheduler;
    void fire();

    CCObject* m_pTarget;
    float m_fElapsed;
    bool m_bRunForever;
    bool m_bUseDelay;
    unsigned int m_uTimesExecuted;
    unsigned int m_uRepeat;
    float m_fDelay;
    float m_fInterval;
    SEL_SCHEDULE m_pfnSelector;
    int m_nScriptHandler;
    // The scheduler that owns the timer, so a finished finite timer removes
    // itself from it and not from some other scheduler.
    CCScheduler* m_pOwner;
};

struct _listEntry;
struct _hashUpdateEntry;
struct _hashSelectorEntry;

class CCScheduler : public CCObject {
public:
    CCScheduler();
    ~CCScheduler() override;

    float getTimeScale() const { return m_fTimeScale; }
    // Below 1 slows every callback down, above 1 speeds them up.
    void setTimeScale(float timeScale) { m_fTimeScale = timeScale; }

    // One tick: updates by priority, then timers per target, then script
    // entries, then the deferred removal of update registrations.
    void update(float dt) override;

    // Adds a timer; the same selector again only changes the interval.
    void scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval, unsigned int repeat, float delay,
                          bool paused);
    // Repeat forever, no delay.
    void scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval, bool paused);
    // Registers target->update(dt) every frame; lower priorities run first.
    void scheduleUpdateForTarget(CCObject* target, int priority, bool paused);

    // Null arguments do nothing.
    void unscheduleSelector(SEL_SCHEDULE selector, CCObject* target);
    void unscheduleUpdateForTarget(const CCObject* target);
    void unscheduleAllForTarget(CCObject* target);
    // Every timer, every update registration at or above the minimum and
    // every script entry.
    void unscheduleAllWithMinPriority(int minPriority);
    void unscheduleAll();

    // A call from another thread is queued and applied on the scheduler's own
    // thread at the start of its next tick.
    void pauseTarget(CCObject* target);
    void resumeTarget(CCObject* target);
    bool isTargetPaused(CCObject* target);
    // Whether the target has a timer here or an update registration that is
    // not being removed.
    bool isTargetScheduled(const CCObject* target) const;

    // The script schedule entries (owned; null until used).
    CCArray* getScriptHandlerEntries() const { return m_pScriptHandlerEntries; }
    void addScriptHandlerEntry(CCObject* entry);

private:
    friend class CCTimer;
    // A finite timer that has run its last repeat: removed (unless its own
    // call removed it already) and its target told, when it listens.
    void endTimer(CCTimer* timer);
    void removeHashElement(_hashSelectorEntry* element);
    void removeUpdateFromHash(_listEntry* entry);
    void priorityIn(_listEntry** list, CCObject* target, int priority, bool paused);
    void appendIn(_listEntry** list, CCObject* target, bool paused);
    _hashSelectorEntry* findTimerElement(const CCObject* target) const;
    _hashUpdateEntry* findUpdateEntry(const CCObject* target) const;
    bool onOwnThread() const { return std::this_thread::get_id() == m_ownThread; }
    void applyQueuedCalls();

    float m_fTimeScale;
    _listEntry* m_pUpdatesNegList;
    _listEntry* m_pUpdates0List;
    _listEntry* m_pUpdatesPosList;
    std::unordered_map<const CCObject*, _hashUpdateEntry*> m_updateHash;
    // The timer elements keyed by target, and their insertion order as an
    // intrusive list, so a walk survives removals of other elements.
    std::unordered_map<const CCObject*, _hashSelectorEntry*> m_timerHash;
    _hashSelectorEntry* m_pTimersHead;
    _hashSelectorEntry* m_pTimersTail;
    // Where the walks over timer elements and update entries go next; a
    // removal of that very element (by a target's destructor, say) moves it on.
    _hashSelectorEntry* m_pTimerWalkNext;
    _listEntry* m_pUpdateWalkNext;
    _hashSelectorEntry* m_pCurrentTarget;
    bool m_bCurrentTargetSalvaged;
    bool m_bUpdateHashLocked;
    CCArray* m_pScriptHandlerEntries;

    std::thread::id m_ownThread;
    // Pause (false) and resume (true) requests from other threads.
    MainThreadQueue<std::pair<CCObject*, bool>> m_queuedCalls;
};

} // namespace engine
