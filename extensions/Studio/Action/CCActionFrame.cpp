// The key frames' actions and the easing-type table.
#include "Studio/Action/CCActionFrame.h"

#include "Studio/Action/CCActionEaseEx.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionInterval.h"
#include "platform/CCCommon.h"

namespace engine::extension {

// Turns a key frame's stored value into an engine action that is ready to run. Each concrete kind
// builds a plain to-action from its value and passes it through getEasingAction, which wraps it by
// easing type. A caller with a previous frame uses the two-argument getAction, which falls back to
// the one-argument form except for rotation, where the source angle matters. Type, index, easing
// type and parameters live in the base class and must be set before getAction is called, because
// the action copies the frame's state at that moment.
ActionFrame::ActionFrame() = default;
ActionFrame::~ActionFrame() = default;

CCActionInterval* ActionFrame::getAction(float duration) {
    (void)duration;
    CCLog("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

CCActionInterval* ActionFrame::getAction(float duration, ActionFrame* srcFrame) {
    (void)srcFrame;
    // This virtual call lands in the derived kind's one-argument form, so move, scale, fade and
    // tint need no override of their own here. Their actions take the start value from the widget
    // when they start.
    return getAction(duration);
}

void ActionFrame::setEasingParameter(std::vector<float> parameter) { m_Parameter = std::move(parameter); }

CCActionInterval* ActionFrame::getEasingAction(CCActionInterval* action) {
    if (action == nullptr) {
        return nullptr; // no action: nothing to ease
    }
    // Type 0, the default of a new frame, has no case and reaches the default branch, so the
    // action comes back unwrapped.
    switch (m_easingType) {
    case -1: {
        // A Bezier frame needs its four control values; with fewer it is
        // linear rather than reading past its parameters.
        if (m_Parameter.size() < 4) {
            return action;
        }
        CCEaseBezierAction* ease = CCEaseBezierAction::create(action);
        ease->setBezierParamer(m_Parameter[0], m_Parameter[1], m_Parameter[2], m_Parameter[3]);
        return ease;
    }
    case 1: return CCEaseSineIn::create(action);
    case 2: return CCEaseSineOut::create(action);
    case 3: return CCEaseSineInOut::create(action);
    case 4: return CCEaseQuadraticActionIn::create(action);
    case 5: return CCEaseQuadraticActionOut::create(action);
    case 6: return CCEaseQuadraticActionInOut::create(action);
    case 7: return CCEaseCubicActionIn::create(action);
    case 8: return CCEaseCubicActionOut::create(action);
    case 9: return CCEaseCubicActionInOut::create(action);
    case 10: return CCEaseQuarticActionIn::create(action);
    case 11:
        // There is no quartic ease-out: the files' type 11 eases as type 5.
        return CCEaseQuadraticActionOut::create(action);
    case 12: return CCEaseQuarticActionInOut::create(action);
    case 13: return CCEaseQuinticActionIn::create(action);
    case 14: return CCEaseQuinticActionOut::create(action);
    case 15: return CCEaseQuinticActionInOut::create(action);
    case 16: return CCEaseExponentialIn::create(action);
    case 17: return CCEaseExponentialOut::create(action);
    case 18: return CCEaseExponentialInOut::create(action);
    case 19: return CCEaseCircleActionIn::create(action);
    case 20: return CCEaseCircleActionOut::create(action);
    case 21: return CCEaseCircleActionInOut::create(action);
    case 22: return CCEaseElasticIn::create(action);
    case 23: return CCEaseElasticOut::create(action);
    case 24: return CCEaseElasticInOut::create(action);
    case 25: return CCEaseBackIn::create(action);
    case 26: return CCEaseBackOut::create(action);
    case 27: return CCEaseBackInOut::create(action);
    case 28: return CCEaseBounceIn::create(action);
    case 29: return CCEaseBounceOut::create(action);
    case 30: return CCEaseBounceInOut::create(action);
    default: return action;
    }
}

ActionMoveFrame::ActionMoveFrame() { m_frameType = kKeyframeMove; }

CCActionInterval* ActionMoveFrame::getAction(float duration) {
    return getEasingAction(CCMoveTo::create(duration, m_position));
}

ActionScaleFrame::ActionScaleFrame() { m_frameType = kKeyframeScale; }

CCActionInterval* ActionScaleFrame::getAction(float duration) {
    return getEasingAction(CCScaleTo::create(duration, m_scaleX, m_scaleY));
}

ActionRotationFrame::ActionRotationFrame() { m_frameType = kKeyframeRotate; }

CCActionInterval* ActionRotationFrame::getAction(float duration) {
    return getEasingAction(CCRotateTo::create(duration, m_rotation));
}

// Turning by the difference keeps the direction and full turns of the file's angles. From 0 to 720
// this gives a turn of 720, two full rounds, while a rotate-to would take the short way and not
// move. From 350 to 10 it turns back by 340.
CCActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* srcFrame) {
    auto* source = dynamic_cast<ActionRotationFrame*>(srcFrame);
    // A null source and a source of another frame kind both fail the cast and use the absolute
    // rotation.
    if (source == nullptr) {
        return getAction(duration);
    }
    return getEasingAction(CCRotateBy::create(duration, m_rotation - source->getRotation()));
}

ActionFadeFrame::ActionFadeFrame() { m_frameType = kKeyframeFade; }

// An opacity of 300, for example, fades to 44.
CCActionInterval* ActionFadeFrame::getAction(float duration) {
    // Through int: an opacity outside 0..255 wraps to its low byte.
    return getEasingAction(CCFadeTo::create(duration, static_cast<GLubyte>(m_opacity)));
}

ActionTintFrame::ActionTintFrame() { m_frameType = kKeyframeTint; }

CCActionInterval* ActionTintFrame::getAction(float duration) {
    return getEasingAction(CCTintTo::create(duration, m_color.r, m_color.g, m_color.b));
}

} // namespace engine::extension
