// The accelerometer: the engine-side handle the director owns, and the
// platform dispatcher behind it. Readings come from the machine's IIO
// accelerometer (AccelerometerSource) or are injected by tests, and reach the
// delegate turned to the interface orientation, only while a delegate is set.
#pragma once

#include "platform/CCAccelerometerDelegate.h"

namespace engine {

// Interface orientations as the status bar reports them.
enum CCInterfaceOrientation {
    kCCInterfaceOrientationPortrait = 1,
    kCCInterfaceOrientationPortraitUpsideDown = 2,
    kCCInterfaceOrientationLandscapeRight = 3,
    kCCInterfaceOrientationLandscapeLeft = 4,
};

class AccelerometerDispatcher {
public:
    // The dispatcher, created on first use (the name keeps its old spelling).
    static AccelerometerDispatcher* sharedAccelerometerDispather();
    static void destroy();

    // One delegate at a time; null stops the readings.
    void addDelegate(CCAccelerometerDelegate* delegate);
    CCAccelerometerDelegate* getDelegate() const { return delegate_; }
    void setAccelerometerInterval(float seconds);
    float getAccelerometerInterval() const { return interval_; }

    // The orientation readings are turned to; from the setting
    // "device.orientation" (default portrait, 1) until set.
    void setOrientation(int orientation) { orientation_ = orientation; }
    int getOrientation() const { return orientation_; }

    // A reading of the device: ignored without a delegate.
    void didAccelerate(double x, double y, double z, double timestamp);

private:
    AccelerometerDispatcher();
    ~AccelerometerDispatcher();

    CCAccelerometerDelegate* delegate_;
    CCAcceleration* acceleration_;
    float interval_;
    int orientation_;
};

class CCAccelerometer {
public:
    CCAccelerometer() {}
    ~CCAccelerometer() {}

    void setDelegate(CCAccelerometerDelegate* pDelegate);
    void setAccelerometerInterval(float interval);
};

} // namespace engine
