// AccelerometerSource: where the accelerometer dispatcher's readings come
// from on Linux, the kernel's IIO accelerometer (IioAccelerometer).
//
// While the dispatcher has a delegate, a worker thread reads the sensor's
// files when the main thread asks, and the main thread, once a pass (a
// frame hook of the frame driver), takes the latest reading and hands it to
// the dispatcher, at most one per interval: the interval
// setAccelerometerInterval gave, or kDefaultInterval until one is given.
// Without a delegate nothing is asked, so no file is read. The first
// reading comes one interval after the delegate is set.
//
// The device is the directory the setting "accelerometer.device" names
// (taken from --settings or the environment only: a bundle must not reach
// outside itself), else, in a window, the first IIO device with the three
// raw accelerations. Headless runs read only the named directory, never the
// machine's sensor, and pace readings on the frame driver's fixed-step
// clock, the reading's time stamp being that clock's, so that they repeat; a
// headless pass whose reading is due waits a little for the worker's answer
// (once only, should the sensor hang). A window's pass never waits: a read
// that blocks in the bus delays readings, not frames, and the time stamp is
// when the worker read the sensor (seconds of the monotonic clock).
//
// No sensor: one log line at the first delegate, then nothing. A sensor that
// disappears or gives a value that cannot be read: one line, and the readings
// stop for the rest of the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace engine {

class AccelerometerSource {
public:
    // The interval until setAccelerometerInterval gives one: ten a second.
    static constexpr double kDefaultInterval = 0.1;
    // The longest a headless pass waits for a due reading.
    static constexpr double kHeadlessWaitSeconds = 1.0;

    static AccelerometerSource& shared();

    // A window's run (true) may read the machine's sensor and paces on the
    // monotonic clock; otherwise (the default, and every test) the run is
    // headless. The application says which before its frames run.
    void setWindowed(bool windowed) { m_windowed = windowed; }
    bool windowed() const { return m_windowed; }

    // The dispatcher: a delegate is set (true) or cleared.
    void setActive(bool active);
    bool active() const { return m_active; }
    // Seconds between readings; a negative or zero interval reads once a
    // pass, NaN is ignored.
    void setInterval(double seconds);
    double interval() const { return m_interval; }

    // One pass's work on the main thread, now being the run's clock.
    void pump(double now);
    // The run's clock: the fixed-step clock headless, else the monotonic one.
    double now() const;

    // Ends the worker and forgets the device (the dispatcher's end, tests).
    void shutdown();
    // Whether the worker has served every request and waits for the next
    // (true without a worker): what a test waits for before it counts the
    // files read.
    bool workerIdle() const;

    struct Channel;

private:
    enum class Device { Unknown, Found, None, Stopped };

    AccelerometerSource() = default;
    void request();
    void take();

    bool m_windowed = false;
    bool m_active = false;
    bool m_outstanding = false;
    bool m_fresh = false;
    bool m_announced = false;
    bool m_waitTimedOut = false;
    bool m_hooked = false;
    Device m_device = Device::Unknown;
    std::string m_dir;
    double m_interval = kDefaultInterval;
    double m_due = 0;
    double m_last = 0; // when the delegate came, or the last delivery
    uint64_t m_generation = 0;
    double m_x = 0, m_y = 0, m_z = 0, m_readAt = 0;
    std::shared_ptr<Channel> m_channel;
    std::thread m_worker;
};

} // namespace engine
