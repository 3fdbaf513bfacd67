// The accelerometer's source: the worker that reads the IIO files, and the
// main thread's pacing of what it read.
#include "platform/linux/AccelerometerSource.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/CCCommon.h"
#include "platform/MainThreadQueue.h"
#include "platform/RenderRegistration.h"
#include "platform/WorkerQueue.h"
#include "platform/linux/CCAccelerometer.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/IioAccelerometer.h"
#include "support/Settings.h"

namespace engine {

namespace {

// A directory of the machine: a bundle cannot name it.
const HostPathSetting kDevice("accelerometer.device", "");
// Frame-clock sums drift by rounding; a reading due within this is due.
constexpr double kDueSlack = 1e-6;

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The worker's messages and its one step. The messages are types of the
// class's channel, a member, so they need a namespace with a name: a type of
// the anonymous namespace in a member is refused once the file is compiled
// inside another.
namespace accelerometer_detail {

struct Request {
    uint64_t generation = 0;
    std::string dir;     // the device, once known or named
    bool search = false; // find the first IIO accelerometer instead
    bool known = false;  // it gave a reading before
};

struct Result {
    enum class Kind { Reading, NoSensor, Failed };
    uint64_t generation = 0;
    Kind kind = Kind::Reading;
    std::string dir;
    std::string name;
    std::string why;
    IioReading reading;
    double readAt = 0;
};

static bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

static Result serve(const Request& request) {
    Result result;
    result.generation = request.generation;
    result.dir = request.dir;
    if (request.search) {
        result.dir = IioAccelerometer::findDevice(IioAccelerometer::kDevicesRoot, &result.why);
        if (result.dir.empty()) {
            result.kind = Result::Kind::NoSensor;
            return result;
        }
    } else if (!isDirectory(request.dir)) {
        result.kind = request.known ? Result::Kind::Failed : Result::Kind::NoSensor;
        result.why = request.known ? "the device is gone"
                                   : std::string(kDevice.key()) + " names " + request.dir + ", which is no directory";
        return result;
    }
    if (!IioAccelerometer::read(result.dir, &result.reading, &result.why)) {
        result.kind = Result::Kind::Failed;
        if (request.known && !isDirectory(result.dir)) {
            result.why = "the device is gone"; // unplugged while its files were read
        }
        return result;
    }
    result.readAt = monotonicSeconds();
    result.name = IioAccelerometer::deviceName(result.dir);
    return result;
}

} // namespace accelerometer_detail

struct AccelerometerSource::Channel {
    WorkerQueue<accelerometer_detail::Request> requests;
    // Never closed: a headless pass's wait ends with an answer or its time.
    MainThreadQueue<accelerometer_detail::Result> results;

    void run() {
        while (std::unique_ptr<accelerometer_detail::Request> request = requests.pop()) {
            results.post(serve(*request));
        }
    }
};

AccelerometerSource& AccelerometerSource::shared() {
    // Never destroyed: the worker may still wait on it as the process ends.
    static AccelerometerSource* source = new AccelerometerSource();
    return *source;
}

double AccelerometerSource::now() const { return m_windowed ? monotonicSeconds() : CCDirectorCaller::getVirtualTime(); }

void AccelerometerSource::setActive(bool active) {
    if (active == m_active) {
        return;
    }
    m_active = active;
    // A reading asked for before now is not delivered.
    ++m_generation;
    m_outstanding = false;
    m_fresh = false;
    if (!active) {
        return;
    }
    if (!m_hooked) {
        m_hooked = true;
        CCDirectorCaller::setFrameHook("accelerometer", [] {
            AccelerometerSource& source = shared();
            source.pump(source.now());
        });
    }
    // The first reading comes one interval on.
    m_last = now();
    m_due = m_last + m_interval;
    if (m_device == Device::Unknown) {
        m_dir = kDevice.value();
        if (m_dir.empty() && !m_windowed) {
            m_device = Device::None;
            CCLog("accelerometer: no sensor: headless runs read only the directory %s names (from --settings or "
                  "the environment); no readings",
                  kDevice.key());
            return;
        }
    }
    if (m_device == Device::Unknown || m_device == Device::Found) {
        request();
    }
}

void AccelerometerSource::setInterval(double seconds) {
    if (std::isnan(seconds)) {
        return;
    }
    m_interval = std::max(seconds, 0.0);
    m_due = m_last + m_interval;
}

void AccelerometerSource::request() {
    if (!m_channel) {
        m_channel = std::make_shared<Channel>();
        std::shared_ptr<Channel> channel = m_channel;
        m_worker = std::thread([channel] { channel->run(); });
    }
    auto message = std::make_unique<accelerometer_detail::Request>();
    message->generation = m_generation;
    message->dir = m_dir;
    message->search = m_dir.empty();
    message->known = m_device == Device::Found;
    m_outstanding = m_channel->requests.push(std::move(message));
}

void AccelerometerSource::take() {
    m_channel->results.drain([this](accelerometer_detail::Result&& result) {
        if (result.generation != m_generation) {
            return;
        }
        m_outstanding = false;
        switch (result.kind) {
        case accelerometer_detail::Result::Kind::NoSensor:
            m_device = Device::None;
            CCLog("accelerometer: no sensor: %s; no readings", result.why.c_str());
            break;
        case accelerometer_detail::Result::Kind::Failed:
            m_device = Device::Stopped;
            CCLog("accelerometer: %s: %s; the readings stop", result.dir.c_str(), result.why.c_str());
            break;
        case accelerometer_detail::Result::Kind::Reading:
            m_device = Device::Found;
            m_dir = result.dir;
            if (!m_announced) {
                m_announced = true;
                CCLog("accelerometer: reading %s%s%s%s", m_dir.c_str(), result.name.empty() ? "" : " (",
                      result.name.c_str(), result.name.empty() ? "" : ")");
            }
            m_fresh = true;
            m_x = result.reading.x;
            m_y = result.reading.y;
            m_z = result.reading.z;
            m_readAt = result.readAt;
            break;
        }
    });
}

void AccelerometerSource::pump(double now) {
    if (!m_active || !m_channel) {
        return;
    }
    const bool due = now + kDueSlack >= m_due;
    take();
    if (due && m_outstanding && !m_windowed && !m_waitTimedOut) {
        // The fixed-step clock does not wait for the worker; so that a
        // headless run repeats, its pass does, a little (answers to requests
        // of an earlier delegate may come first).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kHeadlessWaitSeconds);
        while (m_outstanding && !m_waitTimedOut) {
            const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
            m_waitTimedOut = left <= 0 || !m_channel->results.waitFor(std::chrono::duration<double>(left));
            take();
        }
    }
    if (!m_active || (m_device != Device::Found && m_device != Device::Unknown)) {
        return;
    }
    if (due && m_fresh) {
        m_fresh = false;
        m_last = now;
        m_due = now + m_interval;
        const double timestamp = m_windowed ? m_readAt : now;
        const uint64_t generation = m_generation;
        AccelerometerDispatcher::sharedAccelerometerDispather()->didAccelerate(m_x, m_y, m_z, timestamp);
        // The delegate may have gone, or come back, inside its call.
        if (generation != m_generation) {
            return;
        }
    }
    if (!m_fresh && !m_outstanding) {
        request();
    }
}

bool AccelerometerSource::workerIdle() const {
    return !m_channel || (m_channel->requests.empty() && m_channel->requests.waiting() == 1);
}

void AccelerometerSource::shutdown() {
    if (m_channel) {
        m_channel->requests.close();
        if (m_worker.joinable()) {
            m_worker.join();
        }
        m_channel->requests.clear();
        m_channel.reset();
    }
    m_active = false;
    m_outstanding = false;
    m_fresh = false;
    m_announced = false;
    m_waitTimedOut = false;
    m_device = Device::Unknown;
    m_dir.clear();
    m_interval = kDefaultInterval;
    ++m_generation;
}

void declareAccelerometerSourceSettings() { declareSettings({&kDevice}); }

} // namespace engine
