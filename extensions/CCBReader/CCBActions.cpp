// The builder animation manager's own actions.
#include "CCBReader/CCBActions.h"

#include "SimpleAudioEngine.h"
#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/Create.h"

namespace engine::extension {

using detail::copyAction;

// Actions that set a sprite's frame, play a sound, turn a node, or make a wrapped action jump to
// its end. The create functions run the class's init method through createInitialised, and
// copyWithZone runs the same init on the copy through copyAction, so a copy carries the parameters
// but none of the state of a run in progress. The visible effect happens in update. The rotations
// also need startWithTarget before it, since that is where the start angle is read from the node.
CCBSetSpriteFrame::~CCBSetSpriteFrame() {
    if (m_spriteFrame != nullptr) {
        m_spriteFrame->release();
    }
}

CCBSetSpriteFrame* CCBSetSpriteFrame::create(CCSpriteFrame* spriteFrame) {
    return createInitialised<CCBSetSpriteFrame>(
        [&](CCBSetSpriteFrame* action) { return action->initWithSpriteFrame(spriteFrame); });
}

// The new frame is retained before the old one is released, so passing the frame already held
// cannot free it in between. Null is accepted and leaves an action whose update does nothing.
bool CCBSetSpriteFrame::initWithSpriteFrame(CCSpriteFrame* spriteFrame) {
    if (spriteFrame != nullptr) {
        spriteFrame->retain();
    }
    if (m_spriteFrame != nullptr) {
        m_spriteFrame->release();
    }
    m_spriteFrame = spriteFrame;
    return true;
}

CCObject* CCBSetSpriteFrame::copyWithZone(CCZone* zone) {
    return copyAction<CCBSetSpriteFrame, CCActionInstant>(
        this, zone, [this](CCBSetSpriteFrame* copy) { copy->initWithSpriteFrame(m_spriteFrame); });
}

void CCBSetSpriteFrame::update(float) {
    if (auto* sprite = dynamic_cast<CCSprite*>(m_pTarget); sprite != nullptr && m_spriteFrame != nullptr) {
        sprite->setDisplayFrame(m_spriteFrame);
    }
}

CCBSoundEffect* CCBSoundEffect::create(const char* file, float pitch, float pan, float gain) {
    return createInitialised<CCBSoundEffect>([&](CCBSoundEffect* action) {
        // A std::string cannot be built from a null pointer, so a null file becomes an empty name.
        return action->initWithSoundFile(file != nullptr ? file : "", pitch, pan, gain);
    });
}

bool CCBSoundEffect::initWithSoundFile(const std::string& file, float pitch, float pan, float gain) {
    m_soundFile = file;
    m_pitch = pitch;
    m_pan = pan;
    m_gain = gain;
    return true;
}

CCObject* CCBSoundEffect::copyWithZone(CCZone* zone) {
    return copyAction<CCBSoundEffect, CCActionInstant>(
        this, zone, [this](CCBSoundEffect* copy) { copy->initWithSoundFile(m_soundFile, m_pitch, m_pan, m_gain); });
}

void CCBSoundEffect::update(float) { audio::SimpleAudioEngine::sharedEngine()->playEffect(m_soundFile.c_str()); }

template <CCBRotationAxis Axis> CCBRotateToT<Axis>* CCBRotateToT<Axis>::create(float duration, float angle) {
    return createInitialised<CCBRotateToT>(
        [&](CCBRotateToT* action) { return action->initWithDuration(duration, angle); });
}

template <CCBRotationAxis Axis> bool CCBRotateToT<Axis>::initWithDuration(float duration, float angle) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_dstAngle = angle;
    return true;
}

template <CCBRotationAxis Axis> CCObject* CCBRotateToT<Axis>::copyWithZone(CCZone* zone) {
    // The start and difference angles are left out on purpose: startWithTarget works them out from
    // the node the copy runs on.
    return copyAction<CCBRotateToT, CCActionInterval>(
        this, zone, [this](CCBRotateToT* copy) { copy->initWithDuration(m_fDuration, m_dstAngle); });
}

template <CCBRotationAxis Axis> void CCBRotateToT<Axis>::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if constexpr (Axis == CCBRotationAxis::X) {
        m_startAngle = target->getRotationX();
    } else if constexpr (Axis == CCBRotationAxis::Y) {
        m_startAngle = target->getRotationY();
    } else {
        // The X angle is what getRotation() gives when both axes agree; a
        // document that also animates one axis alone leaves them apart,
        // where getRotation() would stop the process.
        m_startAngle = target->getRotationX();
    }
    // A plain difference: from 350 to 10 it is -340, so the node turns back through 340 degrees,
    // and from 0 to 720 it makes two full turns.
    m_diffAngle = m_dstAngle - m_startAngle;
}

template <CCBRotationAxis Axis> void CCBRotateToT<Axis>::update(float time) {
    if (m_pTarget == nullptr) {
        return; // not started on a node: nothing to turn
    }
    // From 350 to 10, time 0.25 gives 350 - 85 = 265. An ease that overshoots passes a time
    // outside 0 to 1, and the angle then runs past its ends.
    const float angle = m_startAngle + m_diffAngle * time;
    if constexpr (Axis == CCBRotationAxis::X) {
        m_pTarget->setRotationX(angle);
    } else if constexpr (Axis == CCBRotationAxis::Y) {
        m_pTarget->setRotationY(angle);
    } else {
        m_pTarget->setRotation(angle);
    }
}

// The template's members are defined in this source file, so other files can link only to the axes
// instantiated here.
template class CCBRotateToT<CCBRotationAxis::Both>;
template class CCBRotateToT<CCBRotationAxis::X>;
template class CCBRotateToT<CCBRotationAxis::Y>;

CCBEaseInstant* CCBEaseInstant::create(CCActionInterval* action) {
    return createInitialised<CCBEaseInstant>([&](CCBEaseInstant* ease) { return ease->initWithAction(action); });
}

CCObject* CCBEaseInstant::copyWithZone(CCZone* zone) {
    return copyAction<CCBEaseInstant, CCActionInterval>(this, zone, [this](CCBEaseInstant* copy) {
        auto* inner = static_cast<CCActionInterval*>(m_pInner->copy());
        // copy() hands over a reference and the ease takes its own, so the first is given back
        // below. Sharing m_pInner instead would let two running eases drive one inner action.
        copy->initWithAction(inner);
        inner->release();
    });
}

// Time 0 counts as reached, so the inner action gets 1 even on an update at the very start of the
// segment.
void CCBEaseInstant::update(float time) { m_pInner->update(time >= 0 ? 1.0f : 0.0f); }

} // namespace engine::extension
