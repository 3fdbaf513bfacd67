/*
 * Maps each target to one record holding its actions, and links the records in a list so that
 * walks follow the order of arrival. A frame enters through update, which walks the list, steps
 * the actions and removes the finished ones through the same methods that outside callers use.
 * Since a step may call back into the manager, the record under the walk and the action being
 * stepped are kept alive by two salvaged flags, and update clears up after the step. The walks
 * keep their next record in m_pWalkNext, so a nested deletion can move it on.
 */
#include "actions/CCActionManager.h"

#include "actions/CCAction.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCSet.h"
#include "platform/CCCommon.h"
#include "support/data_support/ccCArray.h"

#include <vector>

namespace engine {

// One target's record, reachable both through m_targets and through the linked list. Both must
// change together, as addAction and deleteHashElement do.
struct _hashElement {
    _ccArray* actions;
    CCObject* target; // retained
    // Position of update's loop in actions. Removals shift it, and it is set to 0 before each
    // pass, so its value between updates does not matter.
    unsigned int actionIndex;
    // Set by update around a step and null again afterwards. The record holds no reference of its
    // own to it unless the flag below is true.
    CCAction* currentAction;
    // True when a removal took an extra reference to currentAction, which update must release once
    // the step has returned.
    bool currentActionSalvaged;
    bool paused;
    _hashElement* prev;
    _hashElement* next;
};

CCActionManager::CCActionManager()
    : m_pHead(nullptr), m_pTail(nullptr), m_pWalkNext(nullptr), m_pCurrentTarget(nullptr),
      m_bCurrentTargetSalvaged(false) {}

CCActionManager::~CCActionManager() { removeAllActions(); }

_hashElement* CCActionManager::find(const CCObject* target) const {
    auto it = m_targets.find(target);
    return it == m_targets.end() ? nullptr : it->second;
}

// The callers empty the array first. The record leaves the map and the list before the target is
// released, so calls made by the target's destructor find consistent links.
void CCActionManager::deleteHashElement(_hashElement* element) {
    ccArrayFree(element->actions);
    m_targets.erase(element->target);
    // Without this a walk would go on at a deleted record, for instance when releasing one target
    // destroys the next one's actions too.
    if (m_pWalkNext == element) {
        m_pWalkNext = element->next;
    }
    if (element->prev) {
        element->prev->next = element->next;
    } else {
        m_pHead = element->next;
    }
    if (element->next) {
        element->next->prev = element->prev;
    } else {
        m_pTail = element->prev;
    }
    CCObject* target = element->target;
    delete element;
    // Last, so a target destroyed here may call the manager again.
    target->release();
}

void CCActionManager::actionAllocWithHashElement(_hashElement* element) {
    // Starts with room for 4 actions and grows when full, so the fifth finds num equal to max and
    // enlarges the array before the append.
    if (element->actions == nullptr) {
        element->actions = ccArrayNew(4);
    } else if (element->actions->num == element->actions->max) {
        ccArrayDoubleCapacity(element->actions);
    }
}

void CCActionManager::removeActionAtIndex(unsigned int index, _hashElement* element) {
    CCAction* action = static_cast<CCAction*>(element->actions->items[index]);
    // An action may remove itself while its step is on the stack. The extra reference keeps it
    // alive until update releases it, and the flag prevents a second retain.
    if (action == element->currentAction && !element->currentActionSalvaged) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    ccArrayRemoveObjectAtIndex(element->actions, index, true);
    // Wraps from 0 on purpose: the walk's ++ lands on the next action.
    if (element->actionIndex >= index) {
        element->actionIndex--;
    }
    if (element->actions->num == 0) {
        // update still reads this record after the step, so its deletion is left to update.
        if (m_pCurrentTarget == element) {
            m_bCurrentTargetSalvaged = true;
        } else {
            deleteHashElement(element);
        }
    }
}

// A target without a record is ignored, so pausing before the first action leaves no trace;
// addAction's flag decides then.
void CCActionManager::pauseTarget(CCObject* target) {
    if (_hashElement* element = find(target)) {
        element->paused = true;
    }
}

void CCActionManager::resumeTarget(CCObject* target) {
    if (_hashElement* element = find(target)) {
        element->paused = false;
    }
}

CCSet* CCActionManager::pauseAllRunningActions() {
    CCSet* paused = CCSet::create();
    for (_hashElement* element = m_pHead; element; element = element->next) {
        // Targets that were paused already stay out of the set, so handing it to resumeTargets
        // does not wake them.
        if (!element->paused) {
            element->paused = true;
            paused->addObject(element->target);
        }
    }
    return paused;
}

void CCActionManager::resumeTargets(CCSet* targetsToResume) {
    if (!targetsToResume) {
        return;
    }
    for (CCObject* target : *targetsToResume) {
        resumeTarget(target);
    }
}

void CCActionManager::addAction(CCAction* action, CCNode* target, bool paused) {
    CCAssert(action != nullptr, "");
    CCAssert(target != nullptr, "");
    CCObject* object = target;
    _hashElement* element = find(object);
    // Refused before anything changes, so a script's duplicate leaves no
    // empty record behind.
    CCAssert(!(element && element->actions && ccArrayContainsObject(element->actions, action)), "");
    if (!element) {
        element = new _hashElement{};
        element->paused = paused;
        element->target = object;
        object->retain();
        // New records go to the tail. update reads next after the steps, so a target first added
        // from a step is reached in the same frame.
        element->prev = m_pTail;
        if (m_pTail) {
            m_pTail->next = element;
        } else {
            m_pHead = element;
        }
        m_pTail = element;
        m_targets[object] = element;
    }
    actionAllocWithHashElement(element);
    ccArrayAppendObject(element->actions, action);
    try {
        action->startWithTarget(target);
    } catch (...) {
        // A start refused from script (an action missing its parts) leaves
        // nothing half-added to tick later.
        const unsigned int index = ccArrayGetIndexOfObject(element->actions, action);
        if (index != CC_INVALID_INDEX) {
            removeActionAtIndex(index, element);
        }
        throw;
    }
}

void CCActionManager::removeAllActions() {
    for (_hashElement* element = m_pHead; element;) {
        // Kept in the member rather than a local, so that deleteHashElement can correct it if
        // releasing this target removes further records.
        m_pWalkNext = element->next;
        removeAllActionsFromTarget(element->target);
        element = m_pWalkNext;
    }
    m_pWalkNext = nullptr;
}

void CCActionManager::removeAllActionsFromTarget(CCObject* target) {
    if (target == nullptr) {
        return;
    }
    _hashElement* element = find(target);
    if (!element) {
        return;
    }
    // Must come before the array is emptied, or the stepped action could be destroyed inside its
    // own step.
    if (element->currentAction && ccArrayContainsObject(element->actions, element->currentAction) &&
        !element->currentActionSalvaged) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    ccArrayRemoveAllObjects(element->actions);
    if (m_pCurrentTarget == element) {
        m_bCurrentTargetSalvaged = true;
    } else {
        deleteHashElement(element);
    }
}

void CCActionManager::removeAction(CCAction* action) {
    if (action == nullptr) {
        return;
    }
    // The lookup needs the original target to outlast stop(), because update calls this after
    // stopping a finished action.
    _hashElement* element = find(static_cast<CCObject*>(action->getOriginalTarget()));
    if (!element) {
        CCLog("engine: removeAction: Target not found");
        return;
    }
    unsigned int index = ccArrayGetIndexOfObject(element->actions, action);
    if (index != CC_INVALID_INDEX) {
        removeActionAtIndex(index, element);
    }
}

void CCActionManager::removeActionByTag(unsigned int tag, CCObject* target) {
    CCAssert(static_cast<int>(tag) != kCCActionTagInvalid, "");
    CCAssert(target != nullptr, "");
    _hashElement* element = find(target);
    if (!element) {
        return;
    }
    for (unsigned int i = 0; i < element->actions->num; ++i) {
        auto* action = static_cast<CCAction*>(element->actions->items[i]);
        if (action->getTag() == static_cast<int>(tag) &&
            static_cast<CCObject*>(action->getOriginalTarget()) == target) {
            removeActionAtIndex(i, element);
            // Leaving the loop is required: the removal may have deleted the record that the loop
            // condition reads.
            break;
        }
    }
}

CCAction* CCActionManager::getActionByTag(unsigned int tag, CCObject* target) {
    CCAssert(static_cast<int>(tag) != kCCActionTagInvalid, "");
    _hashElement* element = find(target);
    if (!element) {
        return nullptr;
    }
    if (element->actions) {
        for (unsigned int i = 0; i < element->actions->num; ++i) {
            auto* action = static_cast<CCAction*>(element->actions->items[i]);
            if (action->getTag() == static_cast<int>(tag)) {
                return action;
            }
        }
    }
    // Logged when the target has a record but no match; a target without a record gives null
    // silently.
    CCLog("engine : getActionByTag(tag = %d): Action not found", static_cast<int>(tag));
    return nullptr;
}

unsigned int CCActionManager::numberOfRunningActionsInTarget(CCObject* target) {
    _hashElement* element = find(target);
    return element && element->actions ? element->actions->num : 0;
}

void CCActionManager::update(float dt) {
    for (_hashElement* element = m_pHead; element;) {
        m_pCurrentTarget = element;
        m_bCurrentTargetSalvaged = false;
        if (!element->paused) {
            // num is read again on each pass, so an action appended during a step is stepped in
            // this frame too.
            for (element->actionIndex = 0; element->actionIndex < element->actions->num; ++element->actionIndex) {
                element->currentAction = static_cast<CCAction*>(element->actions->items[element->actionIndex]);
                if (element->currentAction == nullptr) {
                    continue;
                }
                element->currentActionSalvaged = false;
                element->currentAction->step(dt);
                if (element->currentActionSalvaged) {
                    // Removed during its own step: held until now, not stopped.
                    element->currentAction->release();
                } else if (element->currentAction->isDone()) {
                    element->currentAction->stop();
                    CCAction* action = element->currentAction;
                    // Cleared before the removal, or removeActionAtIndex would take a salvaging
                    // reference that nothing releases.
                    element->currentAction = nullptr;
                    removeAction(action);
                }
                element->currentAction = nullptr;
            }
        }
        m_pWalkNext = element->next;
        // The count is checked again because a later step may have added an action to the emptied
        // record, which then stays in use.
        if (m_bCurrentTargetSalvaged && element->actions->num == 0) {
            deleteHashElement(element);
        }
        element = m_pWalkNext;
    }
    m_pWalkNext = nullptr;
    // From here on, removals delete emptied records at once.
    m_pCurrentTarget = nullptr;
}

} // namespace engine
