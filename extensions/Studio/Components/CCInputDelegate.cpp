// The input switches of a controller: registration with the director's touch,
// accelerometer and keypad dispatchers.
#include "Studio/Components/CCInputDelegate.h"

#include "CCDirector.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "platform/linux/CCAccelerometer.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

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
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (dispatcher == nullptr) {
        return; // no director's touch dispatcher: nothing to register with
    }
    if (!enabled) {
        dispatcher->removeDelegate(this);
    } else if (m_eTouchMode == kCCTouchesAllAtOnce) {
        dispatcher->addStandardDelegate(this, 0);
    } else {
        dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
    }
}

bool CCInputDelegate::isAccelerometerEnabled() { return m_bAccelerometerEnabled; }

void CCInputDelegate::setAccelerometerEnabled(bool enabled) {
    if (m_bAccelerometerEnabled == enabled) {
        return;
    }
    m_bAccelerometerEnabled = enabled;
    if (CCAccelerometer* accelerometer = CCDirector::sharedDirector()->getAccelerometer()) {
        accelerometer->setDelegate(enabled ? this : nullptr);
    }
}

bool CCInputDelegate::isKeypadEnabled() { return m_bKeypadEnabled; }

void CCInputDelegate::setKeypadEnabled(bool enabled) {
    if (m_bKeypadEnabled == enabled) {
        return;
    }
    m_bKeypadEnabled = enabled;
    if (CCKeypadDispatcher* dispatcher = CCDirector::sharedDirector()->getKeypadDispatcher()) {
        if (enabled) {
            dispatcher->addDelegate(this);
        } else {
            dispatcher->removeDelegate(this);
        }
    }
}

void CCInputDelegate::setTouchMode(ccTouchesMode mode) {
    if (m_eTouchMode == mode) {
        return;
    }
    m_eTouchMode = mode;
    if (m_bTouchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int CCInputDelegate::getTouchMode() { return m_eTouchMode; }

void CCInputDelegate::setTouchPriority(int priority) {
    if (m_nTouchPriority == priority) {
        return;
    }
    m_nTouchPriority = priority;
    if (m_bTouchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int CCInputDelegate::getTouchPriority() { return m_nTouchPriority; }

} // namespace engine::extension
