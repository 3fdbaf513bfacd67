// The one way an input receiver (a layer, a studio controller) is put in and
// taken out of the director's dispatchers: touch by mode and priority, the
// accelerometer's one delegate, the keypad; and how a changed touch mode or
// priority takes effect. Each call does nothing when the director has no
// such dispatcher.
#pragma once

#include "layers_scenes_transitions_nodes/CCLayer.h"

namespace engine {

// Mode all-at-once: a standard delegate at priority 0; any other mode: a
// targeted, swallowing delegate at the priority.
void addTouchDelegate(CCTouchDelegate* delegate, ccTouchesMode mode, int priority);
void removeTouchDelegate(CCTouchDelegate* delegate);
// The accelerometer's one delegate (null for none).
void setAccelerometerDelegate(CCAccelerometerDelegate* delegate);
void setKeypadDelegate(CCKeypadDelegate* delegate, bool enabled);

// Stores a touch mode or priority; a change re-registers through
// setTouchEnabled(false) then (true) while touch is on.
template <typename T, typename SetTouchEnabled>
void changeTouchSetting(T& setting, T value, bool touchEnabled, SetTouchEnabled&& setTouchEnabled) {
    if (setting == value) {
        return;
    }
    setting = value;
    if (touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

} // namespace engine
