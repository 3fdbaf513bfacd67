// Keyframes and the keyframe lists of animated properties.
#include "CCBReader/CCBKeyframe.h"

namespace engine::extension {

// Reference counting for keyframe values and keyframe lists: each object owns one reference and
// releases it on destruction.
CCBKeyframe::~CCBKeyframe() {
    if (m_value != nullptr) {
        m_value->release();
    }
}

void CCBKeyframe::setValue(CCObject* value) {
    // Retained first, so setting the value already held cannot free it midway.
    if (value != nullptr) {
        value->retain();
    }
    if (m_value != nullptr) {
        m_value->release();
    }
    m_value = value;
}

CCBSequenceProperty::CCBSequenceProperty() { init(); }

CCBSequenceProperty::~CCBSequenceProperty() {
    if (m_keyframes != nullptr) {
        m_keyframes->release();
    }
}

bool CCBSequenceProperty::init() {
    // A repeated init keeps the list and its keyframes.
    if (m_keyframes == nullptr) {
        m_keyframes = new CCArray();
        m_keyframes->init();
    }
    return true;
}

} // namespace engine::extension
