// Input receivers in and out of the director's dispatchers.
#include "layers_scenes_transitions_nodes/InputRegistration.h"

#include "CCDirector.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "platform/linux/CCAccelerometer.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

namespace engine {

// Forwards each request to the dispatcher or accelerometer that the shared director holds at the
// time of the call, and keeps no state of its own. Adding and removing are matched by the delegate
// pointer, so a receiver must be taken out with the same pointer it was put in with. Removing a
// touch delegate needs neither the mode nor the priority it was added with.
void addTouchDelegate(CCTouchDelegate* delegate, ccTouchesMode mode, int priority) {
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (dispatcher == nullptr) {
        return;
    }
    if (mode == kCCTouchesAllAtOnce) {
        dispatcher->addStandardDelegate(delegate, 0);
    } else {
        // The last argument asks for swallowing: a touch this delegate claims is not passed on to
        // those after it.
        dispatcher->addTargetedDelegate(delegate, priority, true);
    }
}

void removeTouchDelegate(CCTouchDelegate* delegate) {
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher()) {
        dispatcher->removeDelegate(delegate);
    }
}

void setAccelerometerDelegate(CCAccelerometerDelegate* delegate) {
    if (CCAccelerometer* accelerometer = CCDirector::sharedDirector()->getAccelerometer()) {
        accelerometer->setDelegate(delegate);
    }
}

void setKeypadDelegate(CCKeypadDelegate* delegate, bool enabled) {
    if (CCKeypadDispatcher* dispatcher = CCDirector::sharedDirector()->getKeypadDispatcher()) {
        if (enabled) {
            dispatcher->addDelegate(delegate);
        } else {
            dispatcher->removeDelegate(delegate);
        }
    }
}

} // namespace engine
