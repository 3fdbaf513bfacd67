// The scheduler's tick and its registrations. Holders release the target last,
// after their own bookkeeping is gone, so a target destroyed by that release
// may call the scheduler again safely.
#include "CCScheduler.h"

#include "cocoa/CCArray.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"
#include "support/Create.h"

namespace engine {

// One update registration, in one of the three priority lists.
struct _listEntry {
    _listEntry* prev;
    _listEntry* next;
    // Not retained through this entry; the matching _hashUpdateEntry holds the reference.
    CCObject* target;
    int priority;
    bool paused;
    // Set when the registration is dropped during a tick. The tick then skips the entry and frees
    // it in its last pass, unless scheduleUpdateForTarget clears the mark first.
    bool markedForDeletion;
};

struct _hashUpdateEntry {
    // Address of the list's head pointer, so removal can change the head without knowing which of
    // the three lists it is in.
    _listEntry** list;
    _listEntry* entry;
    CCObject* target; // retained
};

// The timers of one target.
struct _hashSelectorEntry {
    _ccArray* timers;
    CCObject* target; // retained
    // Kept here and not in a local of the tick, so that unscheduleSelector can correct it when a
    // timer is removed in the middle of the loop.
    unsigned int timerIndex;
    // Non-null only while the tick is inside this timer's update.
    CCTimer* currentTimer;
    // True once an extra reference has been taken on currentTimer because it was removed during
    // its own call; the tick gives that reference back.
    bool currentTimerSalvaged;
    bool paused;
    _hashSelectorEntry* prevElement;
    _hashSelectorEntry* nextElement;
};

namespace {

// The next chain ends in null while prev closes the ring at the head. A single entry A has prev A;
// after appending B, A's prev is B and B's prev is A, so the tail is found without a walk.
void listAppend(_listEntry** list, _listEntry* entry) {
    entry->next = nullptr;
    if (*list == nullptr) {
        entry->prev = entry;
        *list = entry;
        return;
    }
    // The head's prev is the tail, as in the usual doubly linked list macros.
    _listEntry* tail = (*list)->prev;
    tail->next = entry;
    entry->prev = tail;
    (*list)->prev = entry;
}

void listInsertBefore(_listEntry** list, _listEntry* before, _listEntry* entry) {
    entry->next = before;
    entry->prev = before->prev;
    // When before is the head, its prev is the tail, whose next must stay null. The new head has
    // already taken over that tail pointer.
    if (before == *list) {
        *list = entry;
    } else {
        before->prev->next = entry;
    }
    before->prev = entry;
}

// Unlinks only; the caller still owns the entry and deletes it. An entry whose prev is itself is
// the only one in the list.
void listDelete(_listEntry** list, _listEntry* entry) {
    if (entry->prev == entry) {
        *list = nullptr;
    } else if (entry == *list) {
        // Hands the tail pointer to the new head. With A and B, removing A leaves B's prev as B,
        // which marks it as the only entry.
        entry->next->prev = entry->prev;
        *list = entry->next;
    } else {
        entry->prev->next = entry->next;
        // Without a next the entry was the tail, so the head's prev has to move back to the entry
        // before it.
        if (entry->next) {
            entry->next->prev = entry->prev;
        } else {
            (*list)->prev = entry->prev;
        }
    }
}

} // namespace

// ----------------------------------------------------------------------------
// CCTimer

CCTimer::CCTimer()
    : m_pTarget(nullptr), m_fElapsed(-1), m_bRunForever(false), m_bUseDelay(false), m_uTimesExecuted(0), m_uRepeat(0),
      m_fDelay(0), m_fInterval(0), m_pfnSelector(nullptr), m_nScriptHandler(0), m_pOwner(nullptr) {}

CCTimer::~CCTimer() = default;

// Sets up an endless timer with no delay. It is not entered in a scheduler here and has no owner,
// so its holder has to call update.
CCTimer* CCTimer::timerWithTarget(CCObject* target, SEL_SCHEDULE selector, float seconds) {
    return createInitialised<CCTimer>(
        [&](CCTimer* timer) { timer->initWithTarget(target, selector, seconds, kCCRepeatForever, 0.0f); });
}

CCTimer* CCTimer::timerWithScriptHandler(int handler, float seconds) {
    return createInitialised<CCTimer>([&](CCTimer* timer) { timer->initWithScriptHandler(handler, seconds); });
}

// Leaves m_bRunForever false and the repeat count at 0, yet the timer keeps firing at each
// interval, because update ends a timer only through m_pOwner and none is set here.
bool CCTimer::initWithScriptHandler(int handler, float seconds) {
    m_nScriptHandler = handler;
    m_fElapsed = -1;
    m_fInterval = seconds;
    return true;
}

bool CCTimer::initWithTarget(CCObject* target, SEL_SCHEDULE selector, float seconds) {
    return initWithTarget(target, selector, seconds, kCCRepeatForever, 0.0f);
}

// The repeat count is the number of firings after the first: with repeat 2 the timer ends once
// three calls have been made, since update tests for more than m_uRepeat.
bool CCTimer::initWithTarget(CCObject* target, SEL_SCHEDULE selector, float seconds, unsigned int repeat, float delay) {
    // Stored without a retain. For timers made by scheduleSelector, the reference held by the
    // target's _hashSelectorEntry keeps it alive.
    m_pTarget = target;
    m_pfnSelector = selector;
    // -1 means not started yet; the first update replaces it with 0 and fires nothing.
    m_fElapsed = -1;
    m_fInterval = seconds;
    m_fDelay = delay;
    m_bUseDelay = delay > 0.0f;
    m_uRepeat = repeat;
    m_bRunForever = repeat == kCCRepeatForever;
    return true;
}

// Passes on the time that really elapsed, not the interval, so update must reset m_fElapsed only
// after this returns. The selector may unschedule this very timer; the scheduler's extra reference
// keeps the object valid for the lines that follow the call.
void CCTimer::fire() {
    if (m_pTarget && m_pfnSelector) {
        (m_pTarget->*m_pfnSelector)(m_fElapsed);
    }
    if (m_nScriptHandler != 0) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
            engine->executeSchedule(m_nScriptHandler, m_fElapsed, nullptr);
        }
    }
}

void CCTimer::update(float dt) {
    if (m_fElapsed == -1) {
        // The first frame after scheduling is not counted.
        m_fElapsed = 0;
        m_uTimesExecuted = 0;
        return;
    }
    // Endless timers without a delay take this short path and never count their executions, so the
    // end check below does not concern them.
    if (m_bRunForever && !m_bUseDelay) {
        // A long frame fires once; the excess time is dropped.
        m_fElapsed += dt;
        if (m_fElapsed >= m_fInterval) {
            fire();
            m_fElapsed = 0;
        }
        return;
    }
    m_fElapsed += dt;
    if (m_bUseDelay) {
        if (m_fElapsed >= m_fDelay) {
            fire();
            // The delay keeps its remainder, unlike the interval. With delay 2, interval 0.5 and
            // repeat 1, a first firing at 2.1 leaves 0.1, so the second comes after 0.4 more and
            // ends the timer.
            m_fElapsed = m_fElapsed - m_fDelay;
            m_uTimesExecuted += 1;
            m_bUseDelay = false;
        }
    } else if (m_fElapsed >= m_fInterval) {
        fire();
        m_fElapsed = 0;
        m_uTimesExecuted += 1;
    }
    // Comes last because endTimer takes this timer out of its target's array.
    if (!m_bRunForever && m_uTimesExecuted > m_uRepeat && m_pOwner) {
        m_pOwner->endTimer(this);
    }
}

// ----------------------------------------------------------------------------
// CCScheduler

CCScheduler::CCScheduler()
    : m_fTimeScale(1.0f), m_pUpdatesNegList(nullptr), m_pUpdates0List(nullptr), m_pUpdatesPosList(nullptr),
      m_pTimersHead(nullptr), m_pTimersTail(nullptr), m_pTimerWalkNext(nullptr), m_pUpdateWalkNext(nullptr),
      m_pCurrentTarget(nullptr), m_bCurrentTargetSalvaged(false), m_bUpdateHashLocked(false),
      m_pScriptHandlerEntries(nullptr), m_ownThread(std::this_thread::get_id()) {}

// Outside a tick the registrations are removed at once, and each removal releases its target.
CCScheduler::~CCScheduler() {
    unscheduleAll();
    CC_SAFE_RELEASE_NULL(m_pScriptHandlerEntries);
}

_hashSelectorEntry* CCScheduler::findTimerElement(const CCObject* target) const {
    auto it = m_timerHash.find(target);
    return it == m_timerHash.end() ? nullptr : it->second;
}

_hashUpdateEntry* CCScheduler::findUpdateEntry(const CCObject* target) const {
    auto it = m_updateHash.find(target);
    return it == m_updateHash.end() ? nullptr : it->second;
}

void CCScheduler::removeHashElement(_hashSelectorEntry* element) {
    // Copied out because the element is deleted before the target is released.
    CCObject* target = element->target;
    ccArrayFree(element->timers);
    m_timerHash.erase(target);
    // A walk may be holding this element as its next stop. Moving the stop forward keeps the walk
    // from stepping onto deleted memory.
    if (m_pTimerWalkNext == element) {
        m_pTimerWalkNext = element->nextElement;
    }
    if (element->prevElement) {
        element->prevElement->nextElement = element->nextElement;
    } else {
        m_pTimersHead = element->nextElement;
    }
    if (element->nextElement) {
        element->nextElement->prevElement = element->prevElement;
    } else {
        m_pTimersTail = element->prevElement;
    }
    delete element;
    target->release();
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval, bool paused) {
    scheduleSelector(selector, target, interval, kCCRepeatForever, 0.0f, paused);
}

// Timers are grouped in one element per target, which is appended at the tail. A target first
// scheduled from a timer call is therefore still reached in the same tick, but that visit only
// starts its timer's count.
void CCScheduler::scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval, unsigned int repeat,
                                   float delay, bool paused) {
    CCAssert(selector, "Argument selector must be non-NULL");
    CCAssert(target, "Argument target must be non-NULL");

    _hashSelectorEntry* element = findTimerElement(target);
    if (element) {
        // Pausing applies to the whole target, so a further timer cannot ask for a different state
        // from those already there.
        CCAssert(element->paused == paused, "");
    } else {
        element = new _hashSelectorEntry{};
        element->target = target;
        // One reference per element, however many timers it holds; removeHashElement gives it
        // back.
        target->retain();
        element->paused = paused;
        element->prevElement = m_pTimersTail;
        if (m_pTimersTail) {
            m_pTimersTail->nextElement = element;
        } else {
            m_pTimersHead = element;
        }
        m_pTimersTail = element;
        m_timerHash[target] = element;
    }

    if (element->timers == nullptr) {
        element->timers = ccArrayNew(10);
    } else {
        for (unsigned int i = 0; i < element->timers->num; ++i) {
            auto* timer = static_cast<CCTimer*>(element->timers->items[i]);
            if (timer->getSelector() == selector) {
                CCLog("CCScheduler#scheduleSelector. Selector already scheduled. Updating interval from: "
                      "%.4f to %.4f",
                      timer->getInterval(), interval);
                // Scheduling the same selector again changes only the interval. The elapsed time,
                // repeat count and delay stay as they were, and the new arguments for the last two
                // are ignored.
                timer->setInterval(interval);
                return;
            }
        }
        ccArrayEnsureExtraCapacity(element->timers, 1);
    }

    auto* timer = new CCTimer();
    timer->initWithTarget(target, selector, interval, repeat, delay);
    // Lets the timer report back through endTimer when its repeats are used up.
    timer->m_pOwner = this;
    ccArrayAppendObject(element->timers, timer);
    // The array now holds its own reference, so the one from new is dropped.
    timer->release();
}

// Stops at the first match, which is enough because scheduleSelector keeps a selector at most once
// per target.
void CCScheduler::unscheduleSelector(SEL_SCHEDULE selector, CCObject* target) {
    if (target == nullptr || selector == nullptr) {
        return;
    }
    _hashSelectorEntry* element = findTimerElement(target);
    if (!element || !element->timers) {
        return;
    }
    for (unsigned int i = 0; i < element->timers->num; ++i) {
        auto* timer = static_cast<CCTimer*>(element->timers->items[i]);
        if (timer->getSelector() != selector) {
            continue;
        }
        // The timer's update is still on the call stack, so the array's release must not destroy
        // it. The flag keeps a second removal from taking another reference.
        if (timer == element->currentTimer && !element->currentTimerSalvaged) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        ccArrayRemoveObjectAtIndex(element->timers, i, true);
        // Wraps from 0 on purpose: the tick's ++ lands on the timer that moved
        // into the removed place.
        if (element->timerIndex >= i) {
            // With A, B and C and B running at index 1, removing B gives index 0; the ++ makes it
            // 1, where C now stands. Removing A instead also gives 0, which is B's new place, and
            // C is again next.
            element->timerIndex--;
        }
        if (element->timers->num == 0) {
            if (m_pCurrentTarget == element) {
                // The tick is still using this element, so it only notes that it may be empty and
                // decides once its timers have had their turn.
                m_bCurrentTargetSalvaged = true;
            } else {
                removeHashElement(element);
            }
        }
        return;
    }
}

// Reached from the timer's own update after its last firing. Removes the timer, then tells the
// target if it is a CCTimerEndListener.
void CCScheduler::endTimer(CCTimer* timer) {
    CCObject* target = timer->getTarget();
    _hashSelectorEntry* element = findTimerElement(target);
    // Its own call may have unscheduled it, and scheduled another timer of
    // the same selector, which must stay.
    if (!element || !element->timers || !ccArrayContainsObject(element->timers, timer)) {
        return;
    }
    // Held across the listener's call: outside the tick the removal below
    // gives up the scheduler's reference at once.
    target->retain();
    unscheduleSelector(timer->getSelector(), target);
    // Told after the removal, so a listener that schedules the same selector again gets a new
    // timer and not just a changed interval on the old one.
    if (auto* listener = dynamic_cast<CCTimerEndListener*>(target)) {
        listener->timerEnded(this);
    }
    // May be the last reference, so nothing after it touches the target.
    target->release();
}

// Keeps the list in ascending priority, with equal ones in order of arrival: adding 3 to 1, 3, 5
// places it after the existing 3 and before the 5.
void CCScheduler::priorityIn(_listEntry** list, CCObject* target, int priority, bool paused) {
    auto* entry = new _listEntry{nullptr, nullptr, target, priority, paused, false};
    _listEntry* walk = *list;
    while (walk && walk->priority <= priority) {
        walk = walk->next;
    }
    if (walk) {
        listInsertBefore(list, walk, entry);
    } else {
        listAppend(list, entry);
    }
    auto* hashEntry = new _hashUpdateEntry{list, entry, target};
    // The registration's own reference, separate from the one a timer element holds for the same
    // target.
    target->retain();
    m_updateHash[target] = hashEntry;
}

// The zero list needs no search, since its entries all share one priority and simply run in order
// of arrival.
void CCScheduler::appendIn(_listEntry** list, CCObject* target, bool paused) {
    auto* entry = new _listEntry{nullptr, nullptr, target, 0, paused, false};
    listAppend(list, entry);
    auto* hashEntry = new _hashUpdateEntry{list, entry, target};
    target->retain();
    m_updateHash[target] = hashEntry;
}

void CCScheduler::scheduleUpdateForTarget(CCObject* target, int priority, bool paused) {
    CCAssert(target, "Argument target must be non-NULL");
    if (_hashUpdateEntry* existing = findUpdateEntry(target)) {
        // Only a registration being removed during this tick may be revived;
        // it keeps its priority and place.
        CCAssert(existing->entry->markedForDeletion, "");
        existing->entry->markedForDeletion = false;
        existing->entry->paused = paused;
        return;
    }
    if (priority == 0) {
        appendIn(&m_pUpdates0List, target, paused);
    } else if (priority < 0) {
        priorityIn(&m_pUpdatesNegList, target, priority, paused);
    } else {
        priorityIn(&m_pUpdatesPosList, target, priority, paused);
    }
}

// Frees the registration at once, so it must not be used on an entry the per-frame walk may still
// step onto. Outside that walk, m_pUpdateWalkNext is moved on if it points here.
void CCScheduler::removeUpdateFromHash(_listEntry* entry) {
    _hashUpdateEntry* element = findUpdateEntry(entry->target);
    if (!element) {
        return;
    }
    if (m_pUpdateWalkNext == element->entry) {
        m_pUpdateWalkNext = element->entry->next;
    }
    listDelete(element->list, element->entry);
    delete element->entry;
    CCObject* target = element->target;
    m_updateHash.erase(target);
    delete element;
    target->release();
}

void CCScheduler::unscheduleUpdateForTarget(const CCObject* target) {
    if (target == nullptr) {
        return;
    }
    _hashUpdateEntry* element = findUpdateEntry(target);
    if (!element) {
        return;
    }
    // During a tick the entry stays linked, because the walk may hold a pointer to it; the mark
    // alone stops further calls.
    if (m_bUpdateHashLocked) {
        element->entry->markedForDeletion = true;
    } else {
        removeUpdateFromHash(element->entry);
    }
}

void CCScheduler::unscheduleAllForTarget(CCObject* target) {
    if (target == nullptr) {
        return;
    }
    if (_hashSelectorEntry* element = findTimerElement(target)) {
        if (element->timers) {
            // A running timer that is no longer in the array was removed earlier in its own call
            // and already has its extra reference.
            if (element->currentTimer && ccArrayContainsObject(element->timers, element->currentTimer) &&
                !element->currentTimerSalvaged) {
                element->currentTimer->retain();
                element->currentTimerSalvaged = true;
            }
            ccArrayRemoveAllObjects(element->timers);
        }
        if (m_pCurrentTarget == element) {
            m_bCurrentTargetSalvaged = true;
        } else {
            removeHashElement(element);
        }
    }
    // If the target has an update registration, that holds its own reference, so the target
    // outlives the release above. If it has none, the pointer serves only as a lookup key.
    unscheduleUpdateForTarget(target);
}

void CCScheduler::unscheduleAll() { unscheduleAllWithMinPriority(kCCPrioritySystem); }

void CCScheduler::unscheduleAllWithMinPriority(int minPriority) {
    // Timers have no priority: all of them go, and their targets' updates too.
    _hashSelectorEntry* savedTimerWalk = m_pTimerWalkNext;
    for (_hashSelectorEntry* element = m_pTimersHead; element;) {
        // Kept in a member because releasing one target can destroy it and lead to other removals;
        // removeHashElement then moves this pointer past whatever it deletes.
        m_pTimerWalkNext = element->nextElement;
        unscheduleAllForTarget(element->target);
        element = m_pTimerWalkNext;
    }
    m_pTimerWalkNext = savedTimerWalk;

    _listEntry* savedUpdateWalk = m_pUpdateWalkNext;
    // The minimum is inclusive. With minPriority 2 only positive entries from 2 upwards go; with
    // -5 it is the negatives from -5, the whole zero list and all positives. Updates of targets
    // that had timers are dropped by the loop above whatever their priority.
    auto removeFrom = [&](_listEntry* head, bool always) {
        for (_listEntry* entry = head; entry;) {
            m_pUpdateWalkNext = entry->next;
            if (always || entry->priority >= minPriority) {
                unscheduleUpdateForTarget(entry->target);
            }
            entry = m_pUpdateWalkNext;
        }
    };
    if (minPriority < 0) {
        removeFrom(m_pUpdatesNegList, false);
    }
    if (minPriority <= 0) {
        removeFrom(m_pUpdates0List, true);
    }
    removeFrom(m_pUpdatesPosList, false);
    m_pUpdateWalkNext = savedUpdateWalk;
    // Script entries carry no priority here either, so they are cleared for any minimum.
    if (m_pScriptHandlerEntries) {
        m_pScriptHandlerEntries->removeAllObjects();
    }
}

void CCScheduler::addScriptHandlerEntry(CCObject* entry) {
    if (!m_pScriptHandlerEntries) {
        m_pScriptHandlerEntries = CCArray::createWithCapacity(20);
        // The array comes from create without a reference of our own; this retain keeps it until
        // the destructor.
        m_pScriptHandlerEntries->retain();
    }
    m_pScriptHandlerEntries->addObject(entry);
}

// Sets the flag on both kinds of registration and does nothing for a target that has neither. From
// another thread the call is queued, with false standing for pause.
void CCScheduler::pauseTarget(CCObject* target) {
    CCAssert(target != nullptr, "");
    if (!onOwnThread()) {
        m_queuedCalls.post({target, false});
        return;
    }
    if (_hashSelectorEntry* element = findTimerElement(target)) {
        element->paused = true;
    }
    if (_hashUpdateEntry* element = findUpdateEntry(target)) {
        CCAssert(element->entry != nullptr, "");
        element->entry->paused = true;
    }
}

void CCScheduler::resumeTarget(CCObject* target) {
    CCAssert(target != nullptr, "");
    if (!onOwnThread()) {
        // The network thread resumes its client's schedule: the structures
        // here belong to the main thread, so the call waits for the next tick.
        m_queuedCalls.post({target, true});
        return;
    }
    if (_hashSelectorEntry* element = findTimerElement(target)) {
        element->paused = false;
    }
    if (_hashUpdateEntry* element = findUpdateEntry(target)) {
        CCAssert(element->entry != nullptr, "");
        element->entry->paused = false;
    }
}

// The timers' flag decides if the target has timers; the update registration is asked only when
// there are none.
bool CCScheduler::isTargetPaused(CCObject* target) {
    CCAssert(target != nullptr, "target must be non nil");
    if (_hashSelectorEntry* element = findTimerElement(target)) {
        return element->paused;
    }
    if (_hashUpdateEntry* element = findUpdateEntry(target)) {
        return element->entry->paused;
    }
    return false;
}

// An element can be present but empty while the tick is still on it, and a marked update is only
// waiting to be freed, so neither counts as scheduled.
bool CCScheduler::isTargetScheduled(const CCObject* target) const {
    _hashSelectorEntry* timers = findTimerElement(target);
    _hashUpdateEntry* update = findUpdateEntry(target);
    return (timers && timers->timers && timers->timers->num > 0) || (update && !update->entry->markedForDeletion);
}

// Runs at the start of the tick on the scheduler's own thread, so the calls take effect here
// instead of being queued again.
void CCScheduler::applyQueuedCalls() {
    m_queuedCalls.drain([this](std::pair<CCObject*, bool> call) {
        if (call.second) {
            resumeTarget(call.first);
        } else {
            pauseTarget(call.first);
        }
    });
}

// One tick: queued pauses and resumes, per-frame updates, timers, script entries, then the freeing
// of marked updates. Targets may schedule and unschedule freely from their calls, because the
// walks below are written to survive such changes.
void CCScheduler::update(float dt) {
    if (!m_queuedCalls.empty()) {
        applyQueuedCalls();
    }
    m_bUpdateHashLocked = true;

    // The scale reaches everything below alike: at 0.5 a 0.02 s frame counts as 0.01 s for
    // updates, timers and script entries.
    if (m_fTimeScale != 1.0f) {
        dt *= m_fTimeScale;
    }

    // Per-frame updates: negative, zero, then positive priorities.
    for (_listEntry** list : {&m_pUpdatesNegList, &m_pUpdates0List, &m_pUpdatesPosList}) {
        for (_listEntry* entry = *list; entry;) {
            // Stays valid through the call, since removals during the tick only mark entries. An
            // entry appended while the last one runs is first called in the next tick.
            _listEntry* next = entry->next;
            if (!entry->paused && !entry->markedForDeletion) {
                entry->target->update(dt);
            }
            entry = next;
        }
    }

    // Timers, per target in the order the targets were first scheduled.
    for (_hashSelectorEntry* element = m_pTimersHead; element;) {
        // Marks the element as in use, so emptying it from one of its own calls does not delete it
        // under this loop.
        m_pCurrentTarget = element;
        m_bCurrentTargetSalvaged = false;
        // Tested once per target: a timer that pauses its target does not hold back that target's
        // remaining timers in this tick.
        if (!element->paused) {
            for (element->timerIndex = 0; element->timers && element->timerIndex < element->timers->num;
                 ++element->timerIndex) {
                element->currentTimer = static_cast<CCTimer*>(element->timers->items[element->timerIndex]);
                element->currentTimerSalvaged = false;
                element->currentTimer->update(dt);
                if (element->currentTimerSalvaged) {
                    // Removed during its own call: kept alive until now.
                    element->currentTimer->release();
                }
                element->currentTimer = nullptr;
            }
        }
        // Read after the calls, which may have added or removed neighbours, and before the element
        // itself may be deleted.
        m_pTimerWalkNext = element->nextElement;
        // The flag alone is not enough: a call may have removed the last timer and then scheduled
        // a new one, in which case the element stays.
        if (m_bCurrentTargetSalvaged && (!element->timers || element->timers->num == 0)) {
            removeHashElement(element);
        }
        element = m_pTimerWalkNext;
    }
    m_pTimerWalkNext = nullptr;

    // Script schedule entries, last first.
    if (m_pScriptHandlerEntries) {
        // Counting down means that removing entry i shifts only entries already visited, and one
        // added by a script call waits for the next tick.
        for (int i = static_cast<int>(m_pScriptHandlerEntries->count()) - 1; i >= 0; --i) {
            auto* entry = static_cast<CCSchedulerScriptHandlerEntry*>(m_pScriptHandlerEntries->objectAtIndex(i));
            if (entry->isMarkedForDeletion()) {
                m_pScriptHandlerEntries->removeObjectAtIndex(i);
            } else if (!entry->isPaused()) {
                entry->getTimer()->update(dt);
            }
        }
    }

    // Deferred removal of update registrations.
    for (_listEntry** list : {&m_pUpdatesNegList, &m_pUpdates0List, &m_pUpdatesPosList}) {
        for (_listEntry* entry = *list; entry;) {
            // Set before the removal, which deletes the entry and with it the link to the next
            // one.
            m_pUpdateWalkNext = entry->next;
            if (entry->markedForDeletion) {
                removeUpdateFromHash(entry);
            }
            entry = m_pUpdateWalkNext;
        }
    }
    m_pUpdateWalkNext = nullptr;

    // Unlocked only after the pass above, so a target destroyed there can at most mark other
    // updates. Those still ahead are freed in the same pass; those already passed wait for the
    // next tick and are not called meanwhile.
    m_bUpdateHashLocked = false;
    m_pCurrentTarget = nullptr;
}

// The scheduler's script entry is declared with the script hooks (which sit
// below the scheduler) and made here, beside the timer it holds.
CCSchedulerScriptHandlerEntry::CCSchedulerScriptHandlerEntry(int handler) : CCScriptHandlerEntry(handler) {}

// The caller gets an autoreleased entry and must retain it, or add it to an array that does, to
// keep it.
CCSchedulerScriptHandlerEntry* CCSchedulerScriptHandlerEntry::create(int handler, float interval, bool paused) {
    auto* entry = new CCSchedulerScriptHandlerEntry(handler);
    entry->init(interval, paused);
    entry->autorelease();
    return entry;
}

bool CCSchedulerScriptHandlerEntry::init(float interval, bool paused) {
    // The reference from new belongs to the entry and is given back in the destructor. The timer
    // has no owner, so it runs until the entry is paused, marked or removed.
    m_pTimer = new CCTimer();
    m_pTimer->initWithScriptHandler(m_nHandler, interval);
    m_bPaused = paused;
    m_bMarkedForDeletion = false;
    return true;
}

CCSchedulerScriptHandlerEntry::~CCSchedulerScriptHandlerEntry() { CC_SAFE_RELEASE_NULL(m_pTimer); }

} // namespace engine
