// One widget's time line: reading its key frames, building the spawn that
// plays them, and jumping the widget to a time.
#include "Studio/Action/CCActionNode.h"

#include "Studio/Action/CCActionFrame.h"
#include "Studio/GUI/UIHelper.h"
#include "Studio/GUI/Widget.h"
#include "Studio/Json/DictionaryHelper.h"
#include "actions/CCActionInterval.h"
#include "cocoa/CCArray.h"
#include "support/Retained.h"

#include <cstdint>
#include <vector>

namespace engine::extension {

namespace {

using DH = DictionaryHelper;

// The frame's time on the line: its index in frames times the unit time.
float frameTime(ActionFrame* frame, float unitTime) { return static_cast<float>(frame->getFrameIndex()) * unitTime; }

// The time between two frames' indexes; wide, so far-apart indexes from a
// file cannot overflow.
float spanTime(ActionFrame* from, ActionFrame* to, float unitTime) {
    // With a unit time of 0.1, indexes 10 and 25 give 1.5 seconds.
    return static_cast<float>(static_cast<int64_t>(to->getFrameIndex()) - from->getFrameIndex()) * unitTime;
}

ActionFrame* frameAt(CCArray* list, unsigned int index) {
    // The cast is unchecked, so the lists must hold nothing but ActionFrame objects.
    return static_cast<ActionFrame*>(list->objectAtIndex(index));
}

// The frame's index, easing type and a copy of its parameters.
void readCommon(ActionFrame* frame, int index, int easingType, const std::vector<float>& parameters) {
    frame->setFrameIndex(index);
    frame->setEasingType(easingType);
    frame->setEasingParameter(parameters);
}

} // namespace

// The outer array holds one inner list per frame kind, placed so that the FrameType value is its
// position. A new kind needs both a larger m_FrameArrayNum and an enum value that matches its
// slot. The inner lists are owned through the outer array.
ActionNode::ActionNode() {
    m_FrameArray = CCArray::create();
    m_FrameArray->retain();
    for (int i = 0; i < m_FrameArrayNum; ++i) {
        m_FrameArray->addObject(CCArray::create());
    }
}

ActionNode::~ActionNode() {
    CC_SAFE_RELEASE(m_action);
    CC_SAFE_RELEASE(m_actionSpawn);
    CC_SAFE_RELEASE(m_FrameArray);
}

CCArray* ActionNode::getFrameList(int frameType) const {
    // The check comes before the cast to unsigned, where -1 would turn into a huge index.
    if (frameType < 0 || frameType >= m_FrameArrayNum) {
        return nullptr; // no frame list of an unknown frame type
    }
    return static_cast<CCArray*>(m_FrameArray->objectAtIndex(static_cast<unsigned int>(frameType)));
}

// One file element can carry several values and then yields one frame of each kind, all with the
// same index and easing. An element with frameid 10, positionx and opacity adds a move frame and a
// fade frame at index 10. Frames are appended, so a second call adds to the lists already there.
// The spawn is not built here; that waits for setUnitTime.
void ActionNode::initWithDictionary(const rapidjson::Value& dic, CCObject* root) {
    m_ActionTag = DH::getIntValue_json(dic, "ActionTag", 0);
    const int frameCount = DH::getArrayCount_json(dic, "actionframelist", 0);
    for (int i = 0; i < frameCount; ++i) {
        const rapidjson::Value& frameDic = DH::getDictionaryFromArray_json(dic, "actionframelist", i);
        const int index = DH::getIntValue_json(frameDic, "frameid", 0);
        const int easingType = DH::getIntValue_json(frameDic, "tweenType", 0);
        std::vector<float> parameters;
        const int parameterCount = DH::getArrayCount_json(frameDic, "tweenParameter", 0);
        for (int j = 0; j < parameterCount; ++j) {
            parameters.push_back(DH::getFloatValueFromArray_json(frameDic, "tweenParameter", j, 0.0f));
        }

        // The first key of a group decides whether the frame exists. With positionx present and
        // positiony absent, y is 0; positiony alone makes no frame.
        if (DH::checkObjectExist_json(frameDic, "positionx")) {
            auto* frame = new ActionMoveFrame();
            readCommon(frame, index, easingType, parameters);
            frame->setPosition(CCPoint(DH::getFloatValue_json(frameDic, "positionx", 0.0f),
                                       DH::getFloatValue_json(frameDic, "positiony", 0.0f)));
            getFrameList(kKeyframeMove)->addObject(frame);
            // The list took its own reference in addObject, so the one from new is given up.
            frame->release();
        }
        if (DH::checkObjectExist_json(frameDic, "scalex")) {
            auto* frame = new ActionScaleFrame();
            readCommon(frame, index, easingType, parameters);
            // A missing scaley reads as 0 here, not as the frame's default of 1.
            frame->setScaleX(DH::getFloatValue_json(frameDic, "scalex", 0.0f));
            frame->setScaleY(DH::getFloatValue_json(frameDic, "scaley", 0.0f));
            getFrameList(kKeyframeScale)->addObject(frame);
            frame->release();
        }
        if (DH::checkObjectExist_json(frameDic, "rotation")) {
            auto* frame = new ActionRotationFrame();
            readCommon(frame, index, easingType, parameters);
            frame->setRotation(DH::getFloatValue_json(frameDic, "rotation", 0.0f));
            getFrameList(kKeyframeRotate)->addObject(frame);
            frame->release();
        }
        if (DH::checkObjectExist_json(frameDic, "opacity")) {
            auto* frame = new ActionFadeFrame();
            readCommon(frame, index, easingType, parameters);
            frame->setOpacity(DH::getIntValue_json(frameDic, "opacity", 0));
            getFrameList(kKeyframeFade)->addObject(frame);
            frame->release();
        }
        if (DH::checkObjectExist_json(frameDic, "colorr")) {
            auto* frame = new ActionTintFrame();
            readCommon(frame, index, easingType, parameters);
            // The low byte of each channel, as the files are written.
            const auto channel = [&](const char* key) {
                // For example 300 becomes 44 and -1 becomes 255.
                return static_cast<GLubyte>(static_cast<unsigned int>(DH::getIntValue_json(frameDic, key, 0)) & 0xFFu);
            };
            frame->setColor(ccc3(channel("colorr"), channel("colorg"), channel("colorb")));
            getFrameList(kKeyframeTint)->addObject(frame);
            frame->release();
        }
    }
    // The lookup uses m_ActionTag, so it must come after the tag has been read.
    initActionNodeFromRoot(root);
}

void ActionNode::initActionNodeFromRoot(CCObject* root) {
    auto* rootWidget = dynamic_cast<ui::Widget*>(root);
    if (rootWidget == nullptr) {
        // A widget bound earlier stays bound in this case.
        return; // ignored: only a widget tree holds the action's widget
    }
    m_Object.set(ui::UIHelper::seekActionWidgetByActionTag(rootWidget, m_ActionTag));
}

CCNode* ActionNode::getActionNode() { return m_Object.get(); }

void ActionNode::setUnitTime(float fTime) {
    // The durations are fixed inside the spawn when it is built, so a new unit time has no effect
    // until the rebuild. An action already running keeps its old timing until the next playAction.
    m_fUnitTime = fTime;
    refreshActionProperty();
}

// Each non-empty list becomes a sequence whose step lengths are the gaps between neighbouring
// frames. Move frames at indexes 0, 10 and 30 with a unit time of 0.1 give steps of 0, 1 and 2
// seconds. The sequences start together, so the spawn lasts as long as the longest one.
CCSpawn* ActionNode::refreshActionProperty() {
    if (getActionNode() == nullptr) {
        // The return comes before m_actionSpawn is touched, so an earlier spawn is kept.
        return nullptr; // no widget bound: nothing to animate
    }
    CCArray* sequences = CCArray::create();
    for (int n = 0; n < m_FrameArrayNum; ++n) {
        CCArray* list = getFrameList(n);
        if (list->count() == 0) {
            continue;
        }
        CCArray* steps = CCArray::create();
        for (unsigned int i = 0; i < list->count(); ++i) {
            ActionFrame* frame = frameAt(list, i);
            CCActionInterval* step = nullptr;
            if (i == 0) {
                // The first frame is a jump to its value.
                step = frame->getAction(0);
            } else {
                ActionFrame* previous = frameAt(list, i - 1);
                // The previous frame is passed along because a rotation step turns by the
                // difference between the two angles.
                step = frame->getAction(spanTime(previous, frame, m_fUnitTime), previous);
            }
            // A frame without an action is left out, and its neighbours keep their own durations.
            if (step != nullptr) {
                steps->addObject(step);
            }
        }
        if (CCSequence* sequence = CCSequence::create(steps)) {
            sequences->addObject(sequence);
        }
    }
    // The new spawn is autoreleased and has to last until a later playAction, so the node keeps a
    // reference to it.
    assignRetained(m_actionSpawn, CCSpawn::create(sequences));
    return m_actionSpawn;
}

// The spawn is reused from play to play, but each play wraps it in a new sequence, giving the
// widget an action it does not hold yet. Stop the node first, as ActionObject::play does:
// replacing m_action loses the handle through which stopAction could end the earlier run.
void ActionNode::playAction() {
    if (getActionNode() == nullptr || m_actionSpawn == nullptr) {
        return; // no widget bound, or nothing to play
    }
    CCArray* steps = CCArray::create();
    steps->addObject(m_actionSpawn);
    assignRetained(m_action, static_cast<CCAction*>(CCSequence::create(steps)));
    runAction();
}

void ActionNode::runAction() {
    CCNode* node = getActionNode();
    if (node != nullptr && m_action != nullptr) {
        node->runAction(m_action);
    }
}

void ActionNode::stopAction() {
    CCNode* node = getActionNode();
    // Only an action running on the widget: stopping one that never ran (or
    // already ended) would ask the engine for an action it does not hold.
    if (node != nullptr && m_action != nullptr && m_action->getTarget() == node) {
        node->stopAction(m_action);
    }
}

// ActionObject polls this for each of its nodes and finishes when all are done. Answering true
// without a widget or action keeps such a node from holding up the finish callback or the next
// loop.
bool ActionNode::isActionDoneOnce() {
    if (m_action == nullptr || getActionNode() == nullptr) {
        return true; // no action or no widget: nothing is left to run
    }
    return m_action->isDone();
}

// Looks at the first entry of each list, so it relies on the frames of a list being in rising
// index order. ActionObject takes the last index minus the first as the node's length in frames.
int ActionNode::getFirstFrameIndex() {
    bool found = false;
    int first = 0;
    for (int n = 0; n < m_FrameArrayNum; ++n) {
        CCArray* list = getFrameList(n);
        if (list->count() == 0) {
            continue;
        }
        const int index = frameAt(list, 0)->getFrameIndex();
        // The flag lets the first non-empty list set the value. Lists starting at 5 and 8 give 5,
        // where comparing with the initial 0 would give 0.
        if (!found || index < first) {
            first = index;
        }
        found = true;
    }
    return first;
}

int ActionNode::getLastFrameIndex() {
    bool found = false;
    int last = 0;
    for (int n = 0; n < m_FrameArrayNum; ++n) {
        CCArray* list = getFrameList(n);
        if (list->count() == 0) {
            continue;
        }
        const int index = frameAt(list, list->count() - 1)->getFrameIndex();
        // Without the flag, lists that end at negative indexes would give the initial 0.
        if (!found || index > last) {
            last = index;
        }
        found = true;
    }
    return last;
}

// Handles each kind by itself: it finds the first frame at or after fTime and sets the widget's
// value from that frame and the one before. When fTime lies past a list's last frame, the loop
// runs out and that value of the widget stays as it is.
bool ActionNode::updateActionToTimeLine(float fTime) {
    bool found = false;
    for (int n = 0; n < m_FrameArrayNum; ++n) {
        CCArray* list = getFrameList(n);
        for (unsigned int i = 0; i < list->count(); ++i) {
            ActionFrame* frame = frameAt(list, i);
            const float time = frameTime(frame, m_fUnitTime);
            // An exact match needs no blending. Index 0 gives exactly 0, so the call with time 0
            // at the start of a play hits such a frame here.
            if (time == fTime) {
                easingToFrame(1.0f, 1.0f, nullptr, frame);
                found = true;
                break;
            }
            if (time > fTime) {
                // Before the first frame there is nothing to blend from, so the widget takes that
                // frame's value.
                if (i == 0) {
                    easingToFrame(1.0f, 1.0f, nullptr, frame);
                    found = false;
                } else {
                    ActionFrame* previous = frameAt(list, i - 1);
                    const float duration = spanTime(previous, frame, m_fUnitTime);
                    // The previous frame passed both tests above, so its time is below fTime and
                    // the span divided by is not zero. With a unit time of 0.5, frames 2 and 6 lie
                    // at 1 and 3 seconds; at 1.5 the delay is 0.5, the duration 2 and the fraction
                    // 0.25.
                    const float delay = fTime - frameTime(previous, m_fUnitTime);
                    // The widget must stand on the previous frame's value first, because the next
                    // action takes its start value from the widget. Without this step the blend
                    // would begin wherever the widget happens to be.
                    easingToFrame(duration, 1.0f, nullptr, previous);
                    easingToFrame(duration, delay / duration, previous, frame);
                    found = true;
                }
                break;
            }
        }
    }
    return found;
}

// Drives an action by hand instead of running it on the widget, so nothing is left to stop
// afterwards. The fraction passes through the frame's easing: with a quadratic ease-in, 0.5 gives
// a quarter of the way. A null srcFrame makes a rotation frame use its absolute angle.
void ActionNode::easingToFrame(float duration, float delayTime, ActionFrame* srcFrame, ActionFrame* destFrame) {
    CCNode* node = getActionNode();
    if (node == nullptr || destFrame == nullptr) {
        return; // no widget bound, or no frame to go to
    }
    CCActionInterval* action = destFrame->getAction(duration, srcFrame);
    if (action == nullptr) {
        return; // a frame kind without an action eases to nothing
    }
    // Starting the action records the target and its current value, which update needs to work out
    // the new one, so the order is fixed.
    action->startWithTarget(node);
    action->update(delayTime);
}

} // namespace engine::extension
