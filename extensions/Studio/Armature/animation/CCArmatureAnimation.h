// CCArmatureAnimation: the armature's clock. It starts a movement by name or
// index (or a list of movements), starts the tween of every bone that has
// frames in it, runs the movement's loop rules and queues movement and frame
// events, which it delivers to the registered callbacks at the end of each
// update, after every bone's tween data of the frame is written.
#pragma once

#include "Studio/Armature/animation/CCProcessBase.h"
#include "Studio/Armature/datas/CCAnimationData.h"
#include "cocoa/CCArray.h"

#include <deque>
#include <set>
#include <string>
#include <vector>

namespace engine::extension {

class CCArmature;
class CCBone;
class CCTween;

enum MovementEventType {
    START = 0,
    COMPLETE = 1,
    LOOP_COMPLETE = 2,
};

using SEL_MovementEventCallFunc = void (CCObject::*)(CCArmature*, MovementEventType, const char*);
using SEL_FrameEventCallFunc = void (CCObject::*)(CCBone*, const char*, int, int);
#define movementEvent_selector(_SELECTOR) (::engine::extension::SEL_MovementEventCallFunc)(&_SELECTOR)
#define frameEvent_selector(_SELECTOR) (::engine::extension::SEL_FrameEventCallFunc)(&_SELECTOR)

class CCArmatureAnimation : public CCProcessBase {
    // A movement is played by name or index, never by the bare process play.
    using CCProcessBase::play;

public:
    static CCArmatureAnimation* create(CCArmature* armature);

    CCArmatureAnimation();
    ~CCArmatureAnimation() override;

    virtual bool init(CCArmature* armature);
    virtual void setAnimationScale(float animationScale);
    virtual float getAnimationScale() const;
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const;
    // The interval is fixed at 1/60 s: this does nothing.
    virtual void setAnimationInternal(float) {}
    // -1 for durationTo, durationTween or loop, and 10000 for tweenEasing, take
    // the movement's own. A name the animation data lacks is ignored, logged.
    virtual void play(const char* animationName, int durationTo = -1, int durationTween = -1, int loop = -1,
                      int tweenEasing = 10000);
    virtual void playByIndex(int animationIndex, int durationTo = -1, int durationTween = -1, int loop = -1,
                             int tweenEasing = 10000);
    // An index outside the movement list is ignored, logged.
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int durationTween = -1, int loop = -1,
                               int tweenEasing = 10000);
    // A list holding an unknown name (an index outside the list) is ignored
    // whole, logged.
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1, bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1, bool loop = true);
    // Arrays of CCString names and of CCInteger indexes; another element kind
    // makes the list ignored, logged.
    virtual void playWithArray(CCArray* movementNames, int durationTo = -1, bool loop = true);
    virtual void playWithIndexArray(CCArray* movementIndexes, int durationTo = -1, bool loop = true);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    virtual CCObject* getUserObject() { return m_pUserObject; }
    virtual void setUserObject(CCObject* userObject);
    virtual CCAnimationData* getAnimationData() { return m_pAnimationData; }
    virtual void setAnimationData(CCAnimationData* data);

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;
    void updateHandler() override;

    int getMovementCount();
    std::string getCurrentMovementID();
    bool hasMovement(const char* name);
    void setMovementEventCallFunc(CCObject* target, SEL_MovementEventCallFunc callFunc);
    void setFrameEventCallFunc(CCObject* target, SEL_FrameEventCallFunc callFunc);
    void movementEvent(CCArmature* armature, MovementEventType type, const char* movementID);
    void frameEvent(CCBone* bone, const char* frameEventName, int originFrameIndex, int currentFrameIndex);
    bool isIgnoreFrameEvent() const { return m_bIgnoreFrameEvent; }

    CCArmature* getArmature() { return m_pArmature; }
    // The armature's destruction unbinds its controller.
    void detachArmature() { m_pArmature = nullptr; }

    // What the script bindings keep alive for this controller (their event
    // listeners); retained, released with the controller. Scripts' own user
    // object is a separate slot, so replacing it drops no listener.
    CCObject* getListenerHolder() { return m_pListenerHolder; }
    void setListenerHolder(CCObject* holder);

    // Tweens that name this controller; cleared when it is destroyed.
    void tweenAttached(CCTween* tween) { m_attachedTweens.insert(tween); }
    void tweenDetached(CCTween* tween) { m_attachedTweens.erase(tween); }

protected:
    void updateMovementList();
    bool movementNameKnown(const std::string& name, const char* what);

private:
    struct FrameEvent {
        CCBone* bone;
        std::string name;
        int originFrameIndex;
        int currentFrameIndex;
    };
    struct MovementEvent {
        CCArmature* armature;
        MovementEventType type;
        std::string movementID;
    };

    CCAnimationData* m_pAnimationData;
    float m_fSpeedScale;
    CCMovementData* m_pMovementData;
    CCArmature* m_pArmature;
    std::string m_strMovementID;
    int m_iToIndex;
    CCArray* m_pTweenList;
    bool m_bIgnoreFrameEvent;
    std::deque<FrameEvent> m_frameEventQueue;
    std::deque<MovementEvent> m_movementEventQueue;
    std::vector<std::string> m_movementList;
    bool m_bOnMovementList;
    bool m_bMovementListLoop;
    unsigned int m_uMovementIndex;
    int m_iMovementListDurationTo;
    CCObject* m_pUserObject;
    CCObject* m_pListenerHolder;
    CCObject* m_pMovementEventTarget;
    SEL_MovementEventCallFunc m_pMovementEventCallFunc;
    CCObject* m_pFrameEventTarget;
    SEL_FrameEventCallFunc m_pFrameEventCallFunc;
    std::set<CCTween*> m_attachedTweens;
};

} // namespace engine::extension
