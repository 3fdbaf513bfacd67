// The accelerometer bridge and its orientation turn.
#include "platform/linux/CCAccelerometer.h"

#include "platform/RenderRegistration.h"
#include "platform/linux/AccelerometerSource.h"
#include "support/Settings.h"

namespace engine {

namespace {

// One of the four interface orientations.
const IntSetting kOrientation("device.orientation", 1, 1, 4);
AccelerometerDispatcher* s_dispatcher = nullptr;

} // namespace

AccelerometerDispatcher* AccelerometerDispatcher::sharedAccelerometerDispather() {
    if (!s_dispatcher) {
        s_dispatcher = new AccelerometerDispatcher();
    }
    return s_dispatcher;
}

// Shuts the source down first, which joins its worker and forgets the device. The next
// sharedAccelerometerDispather() builds a new dispatcher with no delegate and the orientation
// taken from the setting again.
void AccelerometerDispatcher::destroy() {
    AccelerometerSource::shared().shutdown();
    delete s_dispatcher;
    s_dispatcher = nullptr;
}

AccelerometerDispatcher::AccelerometerDispatcher()
    : delegate_(nullptr), acceleration_(new CCAcceleration{0, 0, 0, 0}), interval_(0),
      orientation_(static_cast<int>(kOrientation.value())) {}

AccelerometerDispatcher::~AccelerometerDispatcher() {
    delegate_ = nullptr;
    delete acceleration_;
}

// The source ignores a repeated state, so swapping one delegate directly for another keeps the
// pacing and any reading under way; only a change to or from null resets them.
void AccelerometerDispatcher::addDelegate(CCAccelerometerDelegate* delegate) {
    delegate_ = delegate;
    AccelerometerSource::shared().setActive(delegate != nullptr);
}

void AccelerometerDispatcher::setAccelerometerInterval(float seconds) {
    // Kept as given for the getter, while the source raises negatives to 0 and ignores NaN, so the
    // two can differ.
    interval_ = seconds;
    AccelerometerSource::shared().setInterval(seconds);
}

void AccelerometerDispatcher::didAccelerate(double x, double y, double z, double timestamp) {
    if (!delegate_) {
        return;
    }
    acceleration_->x = x;
    acceleration_->y = y;
    acceleration_->z = z;
    acceleration_->timestamp = timestamp;
    // The cases overwrite x before they compute y, so the raw x is saved here. With x 0.5 and y
    // -1, landscape right delivers x 1 and y 0.5; z is never turned.
    const double t = acceleration_->x;
    switch (orientation_) {
    case kCCInterfaceOrientationPortraitUpsideDown:
        acceleration_->x = -acceleration_->y;
        acceleration_->y = -t;
        break;
    case kCCInterfaceOrientationLandscapeRight:
        acceleration_->x = -acceleration_->y;
        acceleration_->y = t;
        break;
    case kCCInterfaceOrientationLandscapeLeft:
        acceleration_->x = acceleration_->y;
        acceleration_->y = -t;
        break;
    // Portrait, and any number setOrientation was given outside the enum, passes the reading
    // through unturned.
    default: break;
    }
    // The same record is refilled for each reading, so a delegate that needs older values must
    // copy them.
    delegate_->didAccelerate(acceleration_);
}

void CCAccelerometer::setDelegate(CCAccelerometerDelegate* pDelegate) {
    AccelerometerDispatcher::sharedAccelerometerDispather()->addDelegate(pDelegate);
}

void CCAccelerometer::setAccelerometerInterval(float interval) {
    AccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

void declareAccelerometerSettings() { declareSettings({&kOrientation}); }

} // namespace engine
