// The common base of every audio object that takes mute and enable settings,
// so that an interrupt group can manage any of them.
#pragma once

#include "cocoa/CCObject.h"

namespace audio {

class CDAudioInterruptTarget : public engine::CCObject {
public:
    virtual bool mute() = 0;
    virtual void setMute(bool muteValue) = 0;
    virtual bool enabled() = 0;
    virtual void setEnabled(bool enabledValue) = 0;
};

} // namespace audio
