// The action manager: every running action of the program, kept per target in
// the order the targets first got an action, stepped once a frame as the
// scheduler's first update. An action's step may add, remove or query actions
// of any target, its own included: removals during a step are salvaged and
// finished after it.
#pragma once

#include "cocoa/CCObject.h"

#include <unordered_map>

namespace engine {

class CCAction;
class CCNode;
class CCSet;
struct _hashElement;

class CCActionManager : public CCObject {
public:
    CCActionManager();
    ~CCActionManager() override;

    // Starts the action on the target at once. A new target entry takes the
    // paused flag; an existing one keeps its own.
    void addAction(CCAction* action, CCNode* target, bool paused);

    void removeAllActions();
    // Null is ignored. Never calls stop() on the removed actions.
    void removeAllActionsFromTarget(CCObject* target);
    void removeAction(CCAction* action);
    // The first action with the tag whose original target is the target.
    void removeActionByTag(unsigned int tag, CCObject* target);

    CCAction* getActionByTag(unsigned int tag, CCObject* target);
    unsigned int numberOfRunningActionsInTarget(CCObject* target);

    void pauseTarget(CCObject* target);
    void resumeTarget(CCObject* target);
    // Pauses every running target and returns them (autoreleased set).
    CCSet* pauseAllRunningActions();
    void resumeTargets(CCSet* targetsToResume);

    // Steps every action of every unpaused target; removes finished ones.
    void update(float dt) override;

protected:
    void removeActionAtIndex(unsigned int index, _hashElement* element);
    void deleteHashElement(_hashElement* element);
    void actionAllocWithHashElement(_hashElement* element);
    _hashElement* find(const CCObject* target) const;

    std::unordered_map<const CCObject*, _hashElement*> m_targets;
    _hashElement* m_pHead;
    _hashElement* m_pTail;
    // The next record of the current walk; a removal of that record moves it on.
    _hashElement* m_pWalkNext;
    _hashElement* m_pCurrentTarget;
    bool m_bCurrentTargetSalvaged;
};

} // namespace engine
