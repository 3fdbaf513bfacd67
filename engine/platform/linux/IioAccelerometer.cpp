// The IIO sysfs accelerometer reader: files, numbers, the mount matrix and
// the turn from specific force in m/s² to the device's gravity in g.
#include "platform/linux/IioAccelerometer.h"

#include "support/Trim.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Turns sysfs text into one gravity vector in stages: readAttribute fetches a file's bytes,
// parseNumber or parseInteger demands that the whole trimmed text be a value, readNumber joins the
// two, and read combines raw counts, offsets and scales per axis before it applies the mount
// matrix and flips the sign. A missing file is kept apart from an unusable one throughout, since
// an absent optional file falls back to a default while an unusable one ends the reading.
// findDevice yields a directory that read can take. Nothing is kept between calls, so a reading
// opens its files afresh.
const char* const kAxes[3] = {"x", "y", "z"};

// Missing stands for ENOENT at open alone; other failures are Refused, so a permission error on an
// optional file cannot pass for its absence.
enum class FileState { Missing, Read, Refused };

// The file's text, without blocking on a FIFO or a device node; why reads
// after the file's name.
FileState readAttribute(const std::string& path, std::string* text, std::string* why) {
    // O_NONBLOCK matters for the open itself: a FIFO with no writer would otherwise hold the
    // caller here, before fstat can turn it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) {
            return FileState::Missing;
        }
        *why = std::string(": ") + std::strerror(errno);
        return FileState::Refused;
    }
    struct stat info {};
    // Judged on the open descriptor rather than the path, so the file checked is the very one
    // read, even if the name is replaced in between.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *why = " is not a regular file";
        return FileState::Refused;
    }
    text->clear();
    // The extra byte lets a single read show that a file is too long: 4096 bytes pass, 4097 are
    // refused.
    char buffer[IioAccelerometer::kMaxFileBytes + 1];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *why = std::string(": ") + std::strerror(errno);
            ::close(fd);
            return FileState::Refused;
        }
        // Only a read of 0 means the end; a short read just goes round again.
        if (got == 0) {
            break;
        }
        text->append(buffer, static_cast<size_t>(got));
        if (text->size() > IioAccelerometer::kMaxFileBytes) {
            ::close(fd);
            *why = " is longer than " + std::to_string(IioAccelerometer::kMaxFileBytes) + " bytes";
            return FileState::Refused;
        }
    }
    ::close(fd);
    return FileState::Read;
}

// What may stand around an attribute's value: the kernel ends it with a
// line feed.
constexpr std::string_view kAttributeSpace = " \t\r\n";

// The whole text as one finite number (from_chars: the C locale's form).
bool parseNumber(const std::string& text, double* value) {
    const std::string number = trimmed(text, kAttributeSpace);
    if (number.empty()) {
        return false;
    }
    const char* begin = number.data();
    // from_chars accepts a leading minus but no plus, so "+0.5" needs its sign skipped.
    if (*begin == '+') {
        ++begin;
    }
    const char* end = number.data() + number.size();
    double parsed = 0;
    const auto [stop, error] = std::from_chars(begin, end, parsed, std::chars_format::general);
    // The stop test refuses trailing text such as "9.8 m", and isfinite is needed because
    // from_chars also accepts "inf" and "nan".
    if (error != std::errc() || stop != end || !std::isfinite(parsed)) {
        return false;
    }
    *value = parsed;
    return true;
}

// Stricter than parseNumber: "12.5" stops at the point and is refused, as is a count beyond the
// range of long long.
bool parseInteger(const std::string& text, double* value) {
    const std::string number = trimmed(text, kAttributeSpace);
    long long parsed = 0;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, parsed);
    if (number.empty() || error != std::errc() || stop != end) {
        return false;
    }
    *value = static_cast<double>(parsed);
    return true;
}

// Empty parts are kept, so n separators give n + 1 parts. A matrix text ending in a stray ";"
// therefore has four rows and fails the count in parseMountMatrix.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

// Reads a number attribute: Missing leaves value alone.
FileState readNumber(const std::string& dir, const std::string& file, bool integer, double* value, std::string* why) {
    std::string text;
    std::string problem;
    const FileState state = readAttribute(dir + "/" + file, &text, &problem);
    // Both parsers write value only on success, so a default set by the caller also survives a
    // refusal.
    if (state == FileState::Read && !(integer ? parseInteger(text, value) : parseNumber(text, value))) {
        *why = file + " holds no " + (integer ? "integer" : "finite number");
        return FileState::Refused;
    }
    if (state == FileState::Refused) {
        *why = file + problem;
    }
    // Missing returns with why untouched, because only the caller knows whether the file was
    // required.
    return state;
}

bool isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace

// Tests names only, not contents or a scale, so a directory that passes here can still fail in
// read.
bool IioAccelerometer::hasAccelerations(const std::string& dir) {
    for (const char* axis : kAxes) {
        if (!isFile(dir + "/in_accel_" + axis + "_raw")) {
            return false;
        }
    }
    return true;
}

std::string IioAccelerometer::findDevice(const std::string& root, std::string* why) {
    DIR* listing = ::opendir(root.c_str());
    if (!listing) {
        *why = root + ": " + std::strerror(errno);
        return "";
    }
    // The number comes first in the pair so that sorting is numeric: device2 precedes device10,
    // which the order of names would reverse.
    std::vector<std::pair<unsigned long, std::string>> devices;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const std::string prefix = "iio:device";
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        unsigned long number = 0;
        const char* digits = name.data() + prefix.size();
        const char* end = name.data() + name.size();
        const auto [stop, error] = std::from_chars(digits, end, number);
        // The whole suffix must be digits that fit; a name such as "iio:device1x" is skipped.
        if (error == std::errc() && stop == end) {
            devices.emplace_back(number, name);
        }
    }
    ::closedir(listing);
    std::sort(devices.begin(), devices.end());
    for (const auto& device : devices) {
        const std::string dir = root + "/" + device.second;
        if (hasAccelerations(dir)) {
            return dir;
        }
    }
    *why = "no device under " + root + " has in_accel_x_raw, in_accel_y_raw and in_accel_z_raw";
    return "";
}

std::string IioAccelerometer::deviceName(const std::string& dir) {
    std::string text;
    std::string why;
    if (readAttribute(dir + "/name", &text, &why) != FileState::Read) {
        return "";
    }
    std::string name = trimmed(text, kAttributeSpace);
    // A name is for a log line: printable and short.
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c < 0x20 || c > 0x7e; }), name.end());
    // Cut after the filter, so the 64 counts kept characters only. Bytes from 0x80 up are gone by
    // now whatever the sign of char: negative they fall below 0x20, positive they exceed 0x7e.
    return name.substr(0, 64);
}

bool IioAccelerometer::parseMountMatrix(const std::string& text, double matrix[3][3]) {
    const std::vector<std::string> rows = split(trimmed(text, kAttributeSpace), ';');
    if (rows.size() != 3) {
        return false;
    }
    // Filled apart from matrix, so a bad last cell leaves the caller's matrix as it was.
    double parsed[3][3];
    for (size_t row = 0; row < 3; ++row) {
        const std::vector<std::string> cells = split(rows[row], ',');
        if (cells.size() != 3) {
            return false;
        }
        for (size_t column = 0; column < 3; ++column) {
            if (!parseNumber(cells[column], &parsed[row][column])) {
                return false;
            }
        }
    }
    std::memcpy(matrix, parsed, sizeof parsed);
    return true;
}

bool IioAccelerometer::read(const std::string& dir, IioReading* out, std::string* why) {
    double commonScale = 0;
    // A missing common scale is no error yet, as each axis may bring its own.
    const FileState common = readNumber(dir, "in_accel_scale", false, &commonScale, why);
    if (common == FileState::Refused) {
        return false;
    }
    double commonOffset = 0;
    if (readNumber(dir, "in_accel_offset", false, &commonOffset, why) == FileState::Refused) {
        return false;
    }
    double force[3];
    for (size_t axis = 0; axis < 3; ++axis) {
        const std::string prefix = std::string("in_accel_") + kAxes[axis];
        double raw = 0;
        const FileState rawState = readNumber(dir, prefix + "_raw", true, &raw, why);
        if (rawState == FileState::Missing) {
            *why = prefix + "_raw is missing";
        }
        if (rawState != FileState::Read) {
            return false;
        }
        // Starts from the common scale; the axis's own file, when present, replaces it rather than
        // multiplying it. The offset below works the same way.
        double scale = commonScale;
        const FileState scaleState = readNumber(dir, prefix + "_scale", false, &scale, why);
        if (scaleState == FileState::Refused) {
            return false;
        }
        if (scaleState == FileState::Missing && common == FileState::Missing) {
            *why = "neither in_accel_scale nor " + prefix + "_scale is there";
            return false;
        }
        double offset = commonOffset;
        if (readNumber(dir, prefix + "_offset", false, &offset, why) == FileState::Refused) {
            return false;
        }
        // The offset is in raw units and so is added before scaling: raw 100, offset 24 and scale
        // 0.01 give 1.24 m/s².
        force[axis] = (raw + offset) * scale;
    }
    // The identity stands when there is no matrix file, leaving the sensor's axes as they are.
    double matrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::string text;
    std::string problem;
    const FileState mount = readAttribute(dir + "/in_accel_mount_matrix", &text, &problem);
    if (mount == FileState::Refused) {
        *why = "in_accel_mount_matrix" + problem;
        return false;
    }
    if (mount == FileState::Read && !parseMountMatrix(text, matrix)) {
        *why = "in_accel_mount_matrix is not three rows of three numbers";
        return false;
    }
    // Each matrix row makes one output axis: a first row of "0, -1, 0" gives turned[0] =
    // -force[1].
    double turned[3];
    for (size_t row = 0; row < 3; ++row) {
        turned[row] = matrix[row][0] * force[0] + matrix[row][1] * force[1] + matrix[row][2] * force[2];
        // Finite inputs can still overflow to infinity.
        if (!std::isfinite(turned[row])) {
            *why = "the reading is not finite";
            return false;
        }
    }
    // IIO gives the specific force (+g upwards at rest); the device gave gravity.
    // (Adding 0 makes a level axis read 0, not -0.)
    out->x = -turned[0] / kStandardGravity + 0.0;
    out->y = -turned[1] / kStandardGravity + 0.0;
    out->z = -turned[2] / kStandardGravity + 0.0;
    // out is written only after the last check, so a false return leaves the caller's earlier
    // values whole.
    return true;
}

} // namespace engine
