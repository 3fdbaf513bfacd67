// Named timelines of builder documents.
#include "CCBReader/CCBSequence.h"

namespace engine::extension {

namespace {
// Swaps a timeline's reference-counted channels; the setters and the destructor share this one
// routine, the destructor passing null to drop its references.
void replaceRetained(CCBSequenceProperty*& slot, CCBSequenceProperty* value) {
    // Retaining first keeps an object alive when it is set again over itself.
    if (value != nullptr) {
        value->retain();
    }
    if (slot != nullptr) {
        slot->release();
    }
    slot = value;
}
} // namespace

CCBSequence::~CCBSequence() {
    replaceRetained(m_callbackChannel, nullptr);
    replaceRetained(m_soundChannel, nullptr);
}

void CCBSequence::setCallbackChannel(CCBSequenceProperty* channel) { replaceRetained(m_callbackChannel, channel); }

void CCBSequence::setSoundChannel(CCBSequenceProperty* channel) { replaceRetained(m_soundChannel, channel); }

} // namespace engine::extension
