// The accelerometer's source with its worker over a fake IIO directory the
// test writes: readings on the passes' clock, one an interval, in the
// dispatcher's one record; no file opened without a delegate (inotify sees
// every open); a device that goes away stops the readings with one line.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "EngineTest.h"
#include "platform/RenderRegistration.h"
#include "platform/linux/AccelerometerSource.h"
#include "platform/linux/CCAccelerometer.h"
#include "support/Settings.h"

using namespace engine;
using engine::test::captureStdout;

namespace {

class AccelRecordDelegate : public CCAccelerometerDelegate {
public:
    void didAccelerate(CCAcceleration* a) override {
        records.push_back(a);
        readings.push_back(*a);
    }
    std::vector<CCAcceleration*> records;
    std::vector<CCAcceleration> readings;
};

} // namespace

class AccelerometerSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The device key is one a bundle cannot set once the layer has
        // handed it over.
        engine::registerRender();
        char pattern[] = "/tmp/velmo-accel-XXXXXX";
        m_root = ::mkdtemp(pattern);
        m_dir = m_root + "/iio:device0";
        writeDevice(1000);
        Settings::shared().set("accelerometer.device", m_dir);
    }
    void TearDown() override {
        AccelerometerDispatcher::destroy();
        Settings::shared().reset();
        std::filesystem::remove_all(m_root);
    }

    void writeDevice(int zRaw) {
        std::filesystem::create_directories(m_dir);
        const std::pair<const char*, std::string> files[] = {{"in_accel_x_raw", "0"},
                                                             {"in_accel_y_raw", "-500"},
                                                             {"in_accel_z_raw", std::to_string(zRaw)},
                                                             {"in_accel_scale", "0.00980665"}};
        for (const auto& [name, text] : files) {
            std::ofstream(m_dir + "/" + name) << text << "\n";
        }
    }

    // n passes of 1/60 s on the source's clock from start; returns the end.
    double passes(double start, int n) {
        double t = start;
        for (int i = 1; i <= n; ++i) {
            t = start + i / 60.0;
            AccelerometerSource::shared().pump(t);
        }
        return t;
    }

    // Waits (up to seconds) until the source's worker has served every
    // request and waits for the next; false when it has not by then.
    static bool waitUntilWorkerIdle(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!AccelerometerSource::shared().workerIdle()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::string m_root;
    std::string m_dir;
};

TEST_F(AccelerometerSourceTest, ReadingsComeOneAnIntervalInTheDispatchersOneRecord) {
    struct Case {
        double interval; // negative: the default
        int passes;
        size_t readings;
        double spacing;
    } cases[] = {
        {-1, 60, 10, 0.1},
        {0.05, 60, 20, 0.05},
        {0.25, 60, 4, 0.25},
        {0, 12, 12, 1 / 60.0},
    };
    for (const Case& c : cases) {
        AccelerometerSource& source = AccelerometerSource::shared();
        AccelRecordDelegate delegate;
        CCAccelerometer accelerometer;
        const double start = source.now();
        std::string out = captureStdout([&] {
            accelerometer.setDelegate(&delegate);
            if (c.interval >= 0) {
                accelerometer.setAccelerometerInterval(static_cast<float>(c.interval));
            }
            passes(start, c.passes);
            accelerometer.setDelegate(nullptr);
        });
        EXPECT_FLOAT_EQ(source.interval(), c.interval >= 0 ? c.interval : AccelerometerSource::kDefaultInterval);
        ASSERT_EQ(delegate.readings.size(), c.readings) << c.interval << "\n" << out;
        for (size_t i = 0; i < delegate.readings.size(); ++i) {
            EXPECT_EQ(delegate.records[i], delegate.records[0]) << "a new record for reading " << i;
            EXPECT_NEAR(delegate.readings[i].x, 0, 1e-12);
            EXPECT_NEAR(delegate.readings[i].y, 0.5, 1e-12);
            EXPECT_NEAR(delegate.readings[i].z, -1, 1e-12);
            EXPECT_NEAR(delegate.readings[i].timestamp, start + (i + 1) * c.spacing, 1e-6) << c.interval << " #" << i;
        }
        EXPECT_EQ(out, "Engine: accelerometer: reading " + m_dir + "\n");
        AccelerometerDispatcher::destroy();
    }
}

TEST_F(AccelerometerSourceTest, NoFileIsOpenedWithoutADelegate) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, m_dir.c_str(), IN_OPEN | IN_ACCESS), 0);
    auto opens = [watch] {
        char buffer[4096];
        size_t events = 0;
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                ++events;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return events;
    };
    AccelerometerSource& source = AccelerometerSource::shared();
    AccelRecordDelegate delegate;
    CCAccelerometer accelerometer;
    double t = source.now();
    captureStdout([&] {
        t = passes(t, 30);
        EXPECT_EQ(opens(), 0u) << "read before any delegate";
        accelerometer.setDelegate(&delegate);
        t = passes(t, 30);
        EXPECT_GT(opens(), 0u);
        accelerometer.setDelegate(nullptr);
        // The read asked for before may still be under way.
        ASSERT_TRUE(waitUntilWorkerIdle(30));
        opens();
        const size_t delivered = delegate.readings.size();
        t = passes(t, 60);
        ASSERT_TRUE(waitUntilWorkerIdle(30));
        EXPECT_EQ(opens(), 0u) << "read after the delegate was cleared";
        EXPECT_EQ(delegate.readings.size(), delivered);
    });
    ::close(watch);
}

TEST_F(AccelerometerSourceTest, ADeviceThatGoesAwayStopsTheReadingsWithOneLine) {
    AccelerometerSource& source = AccelerometerSource::shared();
    AccelRecordDelegate delegate;
    CCAccelerometer accelerometer;
    double t = source.now();
    std::string out = captureStdout([&] {
        accelerometer.setDelegate(&delegate);
        t = passes(t, 12);
        std::filesystem::remove_all(m_dir);
        t = passes(t, 30);
        // Back again: the run's readings have stopped for good, quietly.
        writeDevice(1000);
        t = passes(t, 30);
        accelerometer.setDelegate(nullptr);
        accelerometer.setDelegate(&delegate);
        t = passes(t, 30);
    });
    // Due at 0.1 and 0.2 s; the read asked for at 0.2 s may come before the
    // directory goes.
    EXPECT_GE(delegate.readings.size(), 2u);
    EXPECT_LE(delegate.readings.size(), 3u);
    // The directory may go while the worker is between its files: the line
    // then names the first file it missed.
    const std::string first = "Engine: accelerometer: reading " + m_dir + "\n";
    const std::string stop = "Engine: accelerometer: " + m_dir + ": ";
    ASSERT_EQ(out.compare(0, first.size(), first), 0) << out;
    const std::string last = out.substr(first.size());
    EXPECT_EQ(last.compare(0, stop.size(), stop), 0) << out;
    EXPECT_TRUE(
        last == stop + "the device is gone; the readings stop\n" ||
        std::regex_match(
            last, std::regex(".*: (in_accel_[xyz]_raw is missing|neither in_accel_scale nor in_accel_[xyz]_scale is "
                             "there); the readings stop\n")))
        << out;
}

TEST_F(AccelerometerSourceTest, ABundleMayNotNameTheDevice) {
    Settings::shared().reset();
    std::string error;
    ASSERT_TRUE(Settings::shared().loadText("accelerometer.device = " + m_dir + "\n", "velmo.settings",
                                            Settings::Source::Bundle, &error))
        << error;
    AccelerometerSource& source = AccelerometerSource::shared();
    AccelRecordDelegate delegate;
    CCAccelerometer accelerometer;
    std::string out = captureStdout([&] {
        accelerometer.setDelegate(&delegate);
        passes(source.now(), 30);
        accelerometer.setDelegate(nullptr);
        accelerometer.setDelegate(&delegate);
        passes(source.now(), 30);
    });
    EXPECT_TRUE(delegate.readings.empty());
    EXPECT_EQ(out, "Engine: accelerometer: no sensor: headless runs read only the directory accelerometer.device "
                   "names (from --settings or the environment); no readings\n");
}

TEST_F(AccelerometerSourceTest, AWindowsRunPacesOnTheMonotonicClockAndNeverWaits) {
    AccelerometerSource& source = AccelerometerSource::shared();
    source.setWindowed(true);
    // The pacing is the pass's clock, the time handed to pump(); the clock
    // read again inside the call runs on by however long the pass took.
    struct Stamped : CCAccelerometerDelegate {
        void didAccelerate(CCAcceleration* a) override {
            passes.push_back(passAt);
            delivered.push_back(AccelerometerSource::shared().now());
            readAt.push_back(a->timestamp);
        }
        double passAt = 0;
        std::vector<double> passes, delivered, readAt;
    } delegate;
    CCAccelerometer accelerometer;
    std::string out = captureStdout([&] {
        accelerometer.setDelegate(&delegate);
        accelerometer.setAccelerometerInterval(0.02f);
        const double start = source.now();
        while (delegate.delivered.size() < 4 && source.now() < start + 20) {
            delegate.passAt = source.now();
            source.pump(delegate.passAt);
            ::usleep(1000);
        }
        accelerometer.setDelegate(nullptr);
    });
    source.setWindowed(false);
    ASSERT_EQ(delegate.delivered.size(), 4u) << out;
    for (size_t i = 0; i < delegate.delivered.size(); ++i) {
        // Stamped when the worker read the files, before the pass took it.
        EXPECT_LE(delegate.readAt[i], delegate.delivered[i]);
        if (i > 0) {
            EXPECT_GE(delegate.passes[i] - delegate.passes[i - 1], 0.02f - 1e-6) << "two readings in one interval";
            EXPECT_GT(delegate.readAt[i], delegate.readAt[i - 1]) << "the same reading twice";
        }
    }
}
