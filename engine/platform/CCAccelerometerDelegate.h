// One accelerometer reading and the interface of its receivers.
#pragma once

namespace engine {

struct CCAcceleration {
    double x;
    double y;
    double z;
    double timestamp;
};

class CCAccelerometerDelegate {
public:
    virtual ~CCAccelerometerDelegate() {}
    // The record is reused for every reading: copy what you keep.
    virtual void didAccelerate(CCAcceleration* pAccelerationValue) { (void)pAccelerationValue; }
};

} // namespace engine
