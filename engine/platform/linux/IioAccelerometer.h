// IioAccelerometer: one reading of an accelerometer the kernel exposes through
// its IIO sysfs interface (a directory such as
// /sys/bus/iio/devices/iio:device0 with in_accel_{x,y,z}_raw, a common
// in_accel_scale or per-axis in_accel_{x,y,z}_scale in m/s² per unit, an
// optional in_accel_offset or per-axis offsets, an optional
// in_accel_mount_matrix), turned into what the game's device reported: each
// axis in g, gravity rather than the specific force IIO gives, so a phone
// lying face up reads z = -1 and one held upright in portrait y = -1.
//
// Every file is outside input: it is opened without blocking, taken only when
// it is a regular file of at most one page, and each number must be the whole
// text of its file (a line end aside). A FIFO, a missing file, a number that
// is no number or not finite, a matrix that is not three rows of three: the
// reading fails with a reason naming the file. The calls block only as long
// as the kernel's own read of the sensor does, so they belong on a worker.
#pragma once

#include <string>

namespace engine {

struct IioReading {
    double x = 0;
    double y = 0;
    double z = 0;
};

class IioAccelerometer {
public:
    // Where the kernel lists its IIO devices.
    static constexpr const char* kDevicesRoot = "/sys/bus/iio/devices";
    // m/s² in one g.
    static constexpr double kStandardGravity = 9.80665;
    // The most a sysfs attribute holds.
    static constexpr size_t kMaxFileBytes = 4096;

    // Whether dir has the three raw accelerations.
    static bool hasAccelerations(const std::string& dir);
    // The first "iio:deviceN" below root (in the order of N) that has them;
    // empty, with why, when there is none.
    static std::string findDevice(const std::string& root, std::string* why);
    // The device's "name" attribute, or empty.
    static std::string deviceName(const std::string& dir);

    // One reading of dir; false with why (the file and what is wrong).
    static bool read(const std::string& dir, IioReading* out, std::string* why);

    // "a, b, c; d, e, f; g, h, i" (the kernel's text) into rows; false when
    // the text is not nine finite numbers so arranged.
    static bool parseMountMatrix(const std::string& text, double matrix[3][3]);
};

} // namespace engine
