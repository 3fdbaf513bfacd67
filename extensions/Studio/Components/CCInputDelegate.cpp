// The input switches of a controller: registration with the director's touch,
// accelerometer and keypad dispatchers, the way a layer registers
// (InputRegistration.h), but at once rather than while running.
#include "Studio/Components/CCInputDelegate.h"

#include "layers_scenes_transitions_nodes/InputRegistration.h"
#include "platform/linux/CCAccelerometer.h"

namespace engine::extension {

CCInputDelegate::CCInputDelegate() = default;

// The accelerometer keeps its delegate unretained: one that goes while
// enabled is taken out, so no reading reaches it. (The touch and keypad
// dispatchers retain theirs.)
CCInputDelegate::~CCInputDelegate() {
    if (m_bAccelerometerEnabled) {
        AccelerometerDispatcher* accelerometer = AccelerometerDispatcher::sharedAccelerometerDispather();
        if (accelerometer->getDelegate() == this) {
            accelerometer->addDelegate(nullptr);
        }
    }
}

bool CCInputDelegate::ccTouchBegan(CCTouch*, CCEvent*) { return true; }
void CCInputDelegate::ccTouchMoved(CCTouch*, CCEvent*) {}
void CCInputDelegate::ccTouchEnded(CCTouch*, CCEvent*) {}
void CCInputDelegate::ccTouchCancelled(CCTouch*, CCEvent*) {}
void CCInputDelegate::ccTouchesBegan(CCSet*, CCEvent*) {}
void CCInputDelegate::ccTouchesMoved(CCSet*, CCEvent*) {}
void CCInputDelegate::ccTouchesEnded(CCSet*, CCEvent*) {}
void CCInputDelegate::ccTouchesCancelled(CCSet*, CCEvent*) {}
void CCInputDelegate::didAccelerate(CCAcceleration*) {}

bool CCInputDelegate::isTouchEnabled() { return m_bTouchEnabled; }

void CCInputDelegate::setTouchEnabled(bool enabled) {
    if (m_bTouchEnabled == enabled) {
        return;
    }
    m_bTouchEnabled = enabled;
    if (enabled) {
        addTouchDelegate(this, m_eTouchMode, m_nTouchPriority);
    } else {
        removeTouchDelegate(this);
    }
}

bool CCInputDelegate::isAccelerometerEnabled() { return m_bAccelerometerEnabled; }

void CCInputDelegate::setAccelerometerEnabled(bool enabled) {
    if (m_bAccelerometerEnabled == enabled) {
        return;
    }
    m_bAccelerometerEnabled = enabled;
    setAccelerometerDelegate(enabled ? this : nullptr);
}

bool CCInputDelegate::isKeypadEnabled() { return m_bKeypadEnabled; }

void CCInputDelegate::setKeypadEnabled(bool enabled) {
    if (m_bKeypadEnabled == enabled) {
        return;
    }
    m_bKeypadEnabled = enabled;
    setKeypadDelegate(this, enabled);
}

void CCInputDelegate::setTouchMode(ccTouchesMode mode) {
    changeTouchSetting(m_eTouchMode, mode, m_bTouchEnabled, [this](bool on) { setTouchEnabled(on); });
}

int CCInputDelegate::getTouchMode() { return m_eTouchMode; }

void CCInputDelegate::setTouchPriority(int priority) {
    changeTouchSetting(m_nTouchPriority, priority, m_bTouchEnabled, [this](bool on) { setTouchEnabled(on); });
}

int CCInputDelegate::getTouchPriority() { return m_nTouchPriority; }

} // namespace engine::extension
