/*
 * Drives the tweens of one armature through a movement or a list of movements. play settles the
 * durations, loop and easing, then fills m_pTweenList with the tweens of the bones that have
 * frames; pause, resume, stop, gotoAndPlay and update work on that list. updateHandler is a state
 * machine over m_eLoopType: it moves from the blend-in phase to the running phase, and the end of
 * an unlooped movement starts the next list entry. Events wait in two queues until update has
 * stepped the tweens, so a callback can start another movement without disturbing that loop.
 * Animation data must be set before a movement can play.
 */
#include "Studio/Armature/animation/CCArmatureAnimation.h"

#include "Studio/Armature/CCArmature.h"
#include "Studio/Armature/CCBone.h"
#include "Studio/Armature/animation/CCTween.h"
#include "Studio/Armature/display/CCDisplayManager.h"
#include "Studio/Armature/utils/CCTweenFunction.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "support/Create.h"

#include <cmath>

namespace engine::extension {

CCArmatureAnimation* CCArmatureAnimation::create(CCArmature* armature) {
    return createInitialised<CCArmatureAnimation>([armature](CCArmatureAnimation* a) { return a->init(armature); });
}

CCArmatureAnimation::CCArmatureAnimation()
    : m_pAnimationData(nullptr), m_fSpeedScale(1.0f), m_pMovementData(nullptr), m_pArmature(nullptr), m_iToIndex(0),
      m_pTweenList(nullptr), m_bIgnoreFrameEvent(false), m_bOnMovementList(false), m_bMovementListLoop(false),
      m_uMovementIndex(0), m_iMovementListDurationTo(-1), m_pUserObject(nullptr), m_pListenerHolder(nullptr),
      m_pMovementEventTarget(nullptr), m_pMovementEventCallFunc(nullptr), m_pFrameEventTarget(nullptr),
      m_pFrameEventCallFunc(nullptr) {
    // The list is made here rather than in init, so the methods that walk it, and the destructor,
    // need no null check. The reference from new is the one the destructor releases.
    m_pTweenList = new CCArray();
    m_pTweenList->init();
}

CCArmatureAnimation::~CCArmatureAnimation() {
    // Walks a copy of the set: a tween that detaches through tweenDetached erases itself from
    // m_attachedTweens, which would invalidate an iterator over the original.
    for (CCTween* tween : std::set<CCTween*>(m_attachedTweens)) {
        tween->setAnimation(nullptr);
    }
    m_pTweenList->release();
    if (m_pAnimationData) {
        m_pAnimationData->release();
    }
    if (m_pUserObject) {
        m_pUserObject->release();
    }
    if (m_pListenerHolder) {
        m_pListenerHolder->release();
    }
}

bool CCArmatureAnimation::init(CCArmature* armature) {
    // The armature is held without a retain, so it must call detachArmature before it goes away.
    // Methods that reach for it test for null for that reason.
    m_pArmature = armature;
    m_pTweenList->removeAllObjects();
    return true;
}

void CCArmatureAnimation::pause() {
    // The tweens carry their own process state, so each listed one is paused along with the
    // controller. Bones without frames in the current movement are not in the list and are left
    // alone.
    for (unsigned int i = 0; i < m_pTweenList->count(); ++i) {
        static_cast<CCTween*>(m_pTweenList->objectAtIndex(i))->pause();
    }
    CCProcessBase::pause();
}

void CCArmatureAnimation::resume() {
    for (unsigned int i = 0; i < m_pTweenList->count(); ++i) {
        static_cast<CCTween*>(m_pTweenList->objectAtIndex(i))->resume();
    }
    CCProcessBase::resume();
}

void CCArmatureAnimation::stop() {
    for (unsigned int i = 0; i < m_pTweenList->count(); ++i) {
        static_cast<CCTween*>(m_pTweenList->objectAtIndex(i))->stop();
    }
    // With the list emptied, a later resume or update reaches no tween until play fills it again.
    m_pTweenList->removeAllObjects();
    CCProcessBase::stop();
}

void CCArmatureAnimation::setAnimationScale(float animationScale) { setSpeedScale(animationScale); }

float CCArmatureAnimation::getAnimationScale() const { return m_fSpeedScale; }

float CCArmatureAnimation::getSpeedScale() const { return m_fSpeedScale; }

void CCArmatureAnimation::setSpeedScale(float speedScale) {
    if (speedScale == m_fSpeedScale) {
        return;
    }
    m_fSpeedScale = speedScale;
    // The process scale is the product of the user's speed and the movement's own scale: speed 2
    // with a movement scale of 0.5 gives 1. Before the first movement the speed alone counts.
    m_fProcessScale = m_pMovementData ? m_fSpeedScale * m_pMovementData->scale : m_fSpeedScale;
    if (!m_pArmature) {
        return; // an animation without an armature has no tweens to scale
    }
    CCDictElement* element = nullptr;
    // Goes through all bones of the armature, not just m_pTweenList, so idle tweens get the new
    // scale as well. A child armature's animation takes the process scale directly; its own
    // m_fSpeedScale stays as it was.
    CCDICT_FOREACH(m_pArmature->getBoneDic(), element) {
        auto* bone = static_cast<CCBone*>(element->getObject());
        bone->getTween()->setProcessScale(m_fProcessScale);
        if (CCArmature* child = bone->getChildArmature(); child && child->getAnimation()) {
            child->getAnimation()->setProcessScale(m_fProcessScale);
        }
    }
}

void CCArmatureAnimation::setAnimationData(CCAnimationData* data) {
    if (data == m_pAnimationData) {
        return;
    }
    // The new data is retained before the old is released, so data kept alive only through the old
    // object survives the swap.
    if (data) {
        data->retain();
    }
    if (m_pAnimationData) {
        m_pAnimationData->release();
    }
    m_pAnimationData = data;
}

void CCArmatureAnimation::setUserObject(CCObject* userObject) {
    // Retaining first also makes it harmless to set the object already held: its count goes up and
    // then down, and never reaches zero in between.
    if (userObject) {
        userObject->retain();
    }
    if (m_pUserObject) {
        m_pUserObject->release();
    }
    m_pUserObject = userObject;
}

void CCArmatureAnimation::setListenerHolder(CCObject* holder) {
    if (holder == m_pListenerHolder) {
        return;
    }
    if (holder) {
        holder->retain();
    }
    if (m_pListenerHolder) {
        m_pListenerHolder->release();
    }
    m_pListenerHolder = holder;
}

bool CCArmatureAnimation::hasMovement(const char* name) {
    // The order of the tests matters: a null name or absent data ends the check before getMovement
    // is called.
    return name && m_pAnimationData && m_pAnimationData->getMovement(name) != nullptr;
}

bool CCArmatureAnimation::movementNameKnown(const std::string& name, const char* what) {
    if (hasMovement(name.c_str())) {
        return true;
    }
    CCLog("armature: %s: no movement %s in %s", what, name.c_str(),
          m_pAnimationData ? m_pAnimationData->name.c_str() : "no animation data");
    return false;
}

void CCArmatureAnimation::play(const char* animationName, int durationTo, int durationTween, int loop,
                               int tweenEasing) {
    // The check comes before any state changes, so a failed call leaves the running movement and
    // its list as they are. A null name is looked up as an empty string, which keeps the log call
    // valid.
    if (!movementNameKnown(animationName ? animationName : "", "play")) {
        return;
    }
    m_pMovementData = m_pAnimationData->getMovement(animationName);
    m_iRawDuration = m_pMovementData->duration;
    m_strMovementID = animationName;
    m_fProcessScale = m_fSpeedScale * m_pMovementData->scale;

    // Settles the arguments in order. For a movement with duration 30 and durationTween 0, passing
    // -1 first gives 0, and the next step turns that into 30. kCCTweenNoEasing acts as "not given"
    // here and selects the movement's easing.
    durationTo = durationTo == -1 ? m_pMovementData->durationTo : durationTo;
    durationTween = durationTween == -1 ? m_pMovementData->durationTween : durationTween;
    durationTween = durationTween == 0 ? m_pMovementData->duration : durationTween;
    tweenEasing = tweenEasing == kCCTweenNoEasing ? m_pMovementData->easing : tweenEasing;
    loop = loop < 0 ? (m_pMovementData->loop ? 1 : 0) : loop;

    // A direct play ends list playback. updateMovementList also comes through here, so it has to
    // set the flag again afterwards.
    m_bOnMovementList = false;
    CCProcessBase::play(durationTo, durationTween, loop, tweenEasing);

    // The loop type is chosen after the base play, from the movement's raw duration and not from
    // durationTween. A duration of 0 is a single frame and completes without a blend phase; other
    // movements start in a blending state that updateHandler later leaves.
    if (m_iRawDuration == 0) {
        m_eLoopType = ANIMATION_SINGLE_FRAME;
    } else {
        m_eLoopType = loop ? ANIMATION_LOOP_BLENDING : ANIMATION_ONCE_BLENDING;
        m_iDurationTween = durationTween;
    }

    // Tweens of the previous movement leave the list before the bones are sorted anew, so only
    // bones with frames in this movement are stepped by update.
    m_pTweenList->removeAllObjects();
    if (!m_pArmature) {
        return; // an animation without an armature has no bones to play
    }
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pArmature->getBoneDic(), element) {
        auto* bone = static_cast<CCBone*>(element->getObject());
        CCMovementBoneData* movementBoneData = m_pMovementData->getMovementBoneData(bone->getName().c_str());
        CCTween* tween = bone->getTween();
        // A bone entry with no frames is treated like a missing one: it has nothing to tween.
        if (movementBoneData && movementBoneData->frames.count() > 0) {
            m_pTweenList->addObject(tween);
            // Writes the whole movement's duration into the bone's data before its tween starts,
            // so the tween reads the same length as the controller.
            movementBoneData->duration = static_cast<float>(m_pMovementData->duration);
            tween->play(movementBoneData, durationTo, durationTween, loop, tweenEasing);
            tween->setProcessScale(m_fProcessScale);
            if (CCArmature* child = bone->getChildArmature(); child && child->getAnimation()) {
                child->getAnimation()->setProcessScale(m_fProcessScale);
            }
        } else if (!bone->getIgnoreMovementBoneData()) {
            // A bone this movement does not mention shows no display (index -1) and its tween
            // stops, so no pose from the last movement lingers. Bones with
            // getIgnoreMovementBoneData set keep their display and tween untouched.
            bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
            tween->stop();
        }
    }
    // A step of zero time brings the armature up to date with the new movement at once instead of
    // at the next frame.
    m_pArmature->update(0);
}

void CCArmatureAnimation::playByIndex(int animationIndex, int durationTo, int durationTween, int loop,
                                      int tweenEasing) {
    playWithIndex(animationIndex, durationTo, durationTween, loop, tweenEasing);
}

void CCArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int durationTween, int loop,
                                        int tweenEasing) {
    // The sign is tested before the cast: as size_t a negative index would become a huge number.
    if (!m_pAnimationData || animationIndex < 0 ||
        static_cast<size_t>(animationIndex) >= m_pAnimationData->movementNames.size()) {
        CCLog("armature: playWithIndex: no movement %d in %s", animationIndex,
              m_pAnimationData ? m_pAnimationData->name.c_str() : "no animation data");
        return;
    }
    play(m_pAnimationData->movementNames[animationIndex].c_str(), durationTo, durationTween, loop, tweenEasing);
}

void CCArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo, bool loop) {
    // All names are checked before the list is stored, so one bad name leaves both the current
    // movement and any earlier list in force.
    for (const std::string& name : movementNames) {
        if (!movementNameKnown(name, "playWithNames")) {
            return;
        }
    }
    m_movementList = movementNames;
    m_bMovementListLoop = loop;
    m_iMovementListDurationTo = durationTo;
    m_bOnMovementList = true;
    m_uMovementIndex = 0;
    updateMovementList();
}

void CCArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop) {
    std::vector<std::string> names;
    // Indexes are turned into names first, so both kinds of list share one path. A bad index
    // returns before playWithNames is reached and changes nothing.
    for (int index : movementIndexes) {
        if (!m_pAnimationData || index < 0 || static_cast<size_t>(index) >= m_pAnimationData->movementNames.size()) {
            CCLog("armature: playWithIndexes: no movement %d in %s", index,
                  m_pAnimationData ? m_pAnimationData->name.c_str() : "no animation data");
            return;
        }
        names.push_back(m_pAnimationData->movementNames[index]);
    }
    playWithNames(names, durationTo, loop);
}

void CCArmatureAnimation::playWithArray(CCArray* movementNames, int durationTo, bool loop) {
    std::vector<std::string> names;
    // A null array gives an empty list, which passes the checks and replaces the stored list but
    // starts no movement. The one playing goes on.
    for (unsigned int i = 0; movementNames && i < movementNames->count(); ++i) {
        auto* name = dynamic_cast<CCString*>(movementNames->objectAtIndex(i));
        if (!name) {
            CCLog("armature: playWithArray: element %u is no movement name", i);
            return;
        }
        names.push_back(name->getCString());
    }
    playWithNames(names, durationTo, loop);
}

void CCArmatureAnimation::playWithIndexArray(CCArray* movementIndexes, int durationTo, bool loop) {
    std::vector<int> indexes;
    for (unsigned int i = 0; movementIndexes && i < movementIndexes->count(); ++i) {
        auto* index = dynamic_cast<CCInteger*>(movementIndexes->objectAtIndex(i));
        if (!index) {
            CCLog("armature: playWithIndexArray: element %u is no movement index", i);
            return;
        }
        indexes.push_back(index->getValue());
    }
    playWithIndexes(indexes, durationTo, loop);
}

void CCArmatureAnimation::updateMovementList() {
    if (!m_bOnMovementList) {
        return;
    }
    // Plays the entry at m_uMovementIndex and moves the index on. In a looped list of three the
    // index runs 0, 1, 2 and back to 0. Each entry plays with loop 0, since only an unlooped
    // movement reaches the completion case in updateHandler that calls this method again.
    if (m_bMovementListLoop) {
        if (!m_movementList.empty()) {
            if (m_uMovementIndex >= m_movementList.size()) {
                m_uMovementIndex = 0;
            }
            // A copy of the name, so that the pointer handed to play stays valid even if the list
            // is replaced meanwhile.
            const std::string name = m_movementList[m_uMovementIndex];
            play(name.c_str(), m_iMovementListDurationTo, -1, 0, kCCTweenNoEasing);
            ++m_uMovementIndex;
            if (m_uMovementIndex >= m_movementList.size()) {
                m_uMovementIndex = 0;
            }
        }
    } else if (m_uMovementIndex < m_movementList.size()) {
        const std::string name = m_movementList[m_uMovementIndex];
        play(name.c_str(), m_iMovementListDurationTo, -1, 0, kCCTweenNoEasing);
        ++m_uMovementIndex;
    }
    // play has just cleared this flag; without setting it again the list would stop after one
    // entry. Once an unlooped list is used up the flag stays set, but the index equals the size,
    // so further calls play nothing.
    m_bOnMovementList = true;
}

void CCArmatureAnimation::gotoAndPlay(int frameIndex) {
    if (!m_pMovementData || frameIndex < 0 || frameIndex >= m_pMovementData->duration) {
        return; // ignored: a frame outside the movement, or no movement, has nothing to go to
    }
    // The old value is saved because a frame callback may call this method while update has the
    // flag set; putting back a plain false would lift the guard too early.
    const bool ignoreFrameEvent = m_bIgnoreFrameEvent;
    m_bIgnoreFrameEvent = true;
    m_bIsPlaying = true;
    m_bIsComplete = m_bIsPause = false;
    CCProcessBase::gotoFrame(frameIndex);
    // Frames count from 0, so the last one is duration - 1 and maps to 1. In a movement of 11
    // frames, current frame index 5 gives 5 / 10 = 0.5.
    m_fCurrentPercent = static_cast<float>(m_iCurFrameIndex) / (static_cast<float>(m_pMovementData->duration) - 1);
    m_fCurrentFrame = static_cast<float>(m_iNextFrameIndex) * m_fCurrentPercent;
    for (unsigned int i = 0; i < m_pTweenList->count(); ++i) {
        static_cast<CCTween*>(m_pTweenList->objectAtIndex(i))->gotoAndPlay(frameIndex);
    }
    if (m_pArmature) {
        m_pArmature->update(0);
    }
    m_bIgnoreFrameEvent = ignoreFrameEvent;
}

void CCArmatureAnimation::gotoAndPause(int frameIndex) {
    // The pause follows even when gotoAndPlay ignores the frame, so an index out of range still
    // pauses the movement where it stands.
    gotoAndPlay(frameIndex);
    pause();
}

int CCArmatureAnimation::getMovementCount() { return m_pAnimationData ? m_pAnimationData->getMovementCount() : 0; }

// The name is empty once the movement has completed, although m_strMovementID still holds it.
std::string CCArmatureAnimation::getCurrentMovementID() { return m_bIsComplete ? std::string() : m_strMovementID; }

void CCArmatureAnimation::update(float dt) {
    // The controller's own clock goes first. If that step completes a movement and play refills
    // the tween list, the loop below already steps the new tweens.
    CCProcessBase::update(dt);
    for (unsigned int i = 0; i < m_pTweenList->count(); ++i) {
        static_cast<CCTween*>(m_pTweenList->objectAtIndex(i))->update(dt);
    }
    if (m_frameEventQueue.empty() && m_movementEventQueue.empty()) {
        return;
    }
    // A callback may drop the last reference to the armature; it lives to the
    // end of the frame.
    retain();
    autorelease();
    if (m_pArmature) {
        m_pArmature->retain();
        m_pArmature->autorelease();
    }
    while (!m_frameEventQueue.empty()) {
        // The event is copied and popped before the call, so a callback may queue more events;
        // this same loop delivers them too. Frame events all go out before movement events.
        FrameEvent event = m_frameEventQueue.front();
        m_frameEventQueue.pop_front();
        // Tested for every event, because a callback may unregister the target. The remaining
        // events are then dropped from the queue without a call.
        if (m_pFrameEventTarget && m_pFrameEventCallFunc) {
            // isIgnoreFrameEvent reports true while the callback runs, so code that asks it can
            // hold back frame events caused by the callback itself.
            m_bIgnoreFrameEvent = true;
            (m_pFrameEventTarget->*m_pFrameEventCallFunc)(event.bone, event.name.c_str(), event.originFrameIndex,
                                                          event.currentFrameIndex);
            m_bIgnoreFrameEvent = false;
        }
    }
    while (!m_movementEventQueue.empty()) {
        MovementEvent event = m_movementEventQueue.front();
        m_movementEventQueue.pop_front();
        if (m_pMovementEventTarget && m_pMovementEventCallFunc) {
            (m_pMovementEventTarget->*m_pMovementEventCallFunc)(event.armature, event.type, event.movementID.c_str());
        }
    }
}

void CCArmatureAnimation::updateHandler() {
    // Nothing changes state until the current phase has run its full length.
    if (m_fCurrentPercent < 1) {
        return;
    }
    switch (m_eLoopType) {
    case ANIMATION_ONCE_BLENDING:
        m_eLoopType = ANIMATION_ONCE;
        // The time by which the blend overshot is carried into the movement. With a blend of 10
        // frames and a percent of 1.2, 2 frames are left over; in a movement of 20 frames that is
        // a percent of 0.1.
        m_fCurrentFrame = (m_fCurrentPercent - 1) * static_cast<float>(m_iNextFrameIndex);
        m_fCurrentPercent = m_iDurationTween > 0 ? m_fCurrentFrame / static_cast<float>(m_iDurationTween) : 1.0f;
        // The leftover already covers the whole movement, so no START is queued. The type is now
        // ANIMATION_ONCE, and the next call that finds the percent at 1 or more completes it.
        if (m_fCurrentPercent >= 1.0f) {
            break;
        }
        m_iNextFrameIndex = m_iDurationTween;
        movementEvent(m_pArmature, START, m_strMovementID.c_str());
        break;
    case ANIMATION_ONCE:
    case ANIMATION_SINGLE_FRAME:
        m_fCurrentPercent = 1;
        m_bIsComplete = true;
        m_bIsPlaying = false;
        // COMPLETE is queued before the list moves on, because play overwrites m_strMovementID
        // with the next movement's name.
        movementEvent(m_pArmature, COMPLETE, m_strMovementID.c_str());
        updateMovementList();
        break;
    case ANIMATION_LOOP_BLENDING:
        m_eLoopType = ANIMATION_LOOP;
        // Keeps the part past the blend: a percent of 1.25 becomes 0.25, and frame 12.5 of a 10
        // frame blend becomes 2.5. A blend of 0 frames is caught below, as fmod by zero gives NaN.
        m_fCurrentPercent = std::fmod(m_fCurrentPercent, 1.0f);
        m_fCurrentFrame =
            m_iNextFrameIndex == 0 ? 0 : std::fmod(m_fCurrentFrame, static_cast<float>(m_iNextFrameIndex));
        // At least 1, since the looping case below divides by this value on every round.
        m_iNextFrameIndex = m_iDurationTween > 0 ? m_iDurationTween : 1;
        movementEvent(m_pArmature, START, m_strMovementID.c_str());
        break;
    default:
        // Wraps the frame instead of resetting it, so the speed stays even over the seam: frame
        // 21.5 of 20 goes on at 1.5.
        m_fCurrentFrame = std::fmod(m_fCurrentFrame, static_cast<float>(m_iNextFrameIndex));
        m_iToIndex = 0;
        movementEvent(m_pArmature, LOOP_COMPLETE, m_strMovementID.c_str());
        break;
    }
}

void CCArmatureAnimation::setMovementEventCallFunc(CCObject* target, SEL_MovementEventCallFunc callFunc) {
    // The target is not retained. Whoever registers it must keep it alive or register null before
    // it goes away.
    m_pMovementEventTarget = target;
    m_pMovementEventCallFunc = callFunc;
}

void CCArmatureAnimation::setFrameEventCallFunc(CCObject* target, SEL_FrameEventCallFunc callFunc) {
    m_pFrameEventTarget = target;
    m_pFrameEventCallFunc = callFunc;
}

void CCArmatureAnimation::movementEvent(CCArmature* armature, MovementEventType type, const char* movementID) {
    // Without a callback nothing is queued, so the queue does not grow and a callback registered
    // later hears no old events. The name is copied into the event, as m_strMovementID may change
    // before delivery.
    if (m_pMovementEventTarget && m_pMovementEventCallFunc) {
        m_movementEventQueue.push_back({armature, type, movementID ? movementID : ""});
    }
}

void CCArmatureAnimation::frameEvent(CCBone* bone, const char* frameEventName, int originFrameIndex,
                                     int currentFrameIndex) {
    if (m_pFrameEventTarget && m_pFrameEventCallFunc) {
        // The bone is stored as a bare pointer with no retain; the name is copied, with null
        // stored as an empty string.
        m_frameEventQueue.push_back({bone, frameEventName ? frameEventName : "", originFrameIndex, currentFrameIndex});
    }
}

} // namespace engine::extension
