// Fuzz target: an IIO accelerometer's device directory as the kernel (or a
// fake one) leaves it, read as the accelerometer's worker reads it. The input
// is a list of files: a byte naming one of the attributes (its high bit: make
// it a FIFO instead), then a length byte and that many bytes appended to it;
// the directory is then searched for and read, and a reading must be finite.
#include "FuzzSupport.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/IioAccelerometer.h"

using namespace engine;

namespace {

const char* const kFiles[] = {"name",
                              "in_accel_x_raw",
                              "in_accel_y_raw",
                              "in_accel_z_raw",
                              "in_accel_scale",
                              "in_accel_x_scale",
                              "in_accel_y_scale",
                              "in_accel_z_scale",
                              "in_accel_offset",
                              "in_accel_x_offset",
                              "in_accel_y_offset",
                              "in_accel_z_offset",
                              "in_accel_mount_matrix"};
constexpr size_t kFileCount = sizeof kFiles / sizeof kFiles[0];

// The target's own directory, removed when the process ends.
struct Scratch {
    Scratch() {
        char pattern[] = "/tmp/velmo-fuzz-iio-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        fuzz::require(made != nullptr);
        dir = made;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};

const std::string& root() {
    static const Scratch scratch;
    return scratch.dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    const std::string dir = root() + "/iio:device0";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    fuzz::require(!ec);
    for (size_t i = 0; i < size;) {
        const uint8_t which = data[i++];
        const std::string path = dir + "/" + kFiles[(which & 0x7f) % kFileCount];
        if (which & 0x80) {
            std::filesystem::remove(path, ec);
            ::mkfifo(path.c_str(), 0600);
            continue;
        }
        const std::string bytes = fuzz::takeBytes(data, size, i, 256);
        // A FIFO made earlier in the input stays one: opening it to write
        // would wait for a reader that never comes.
        if (!std::filesystem::is_fifo(path, ec)) {
            std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
        }
    }
    std::string why;
    const std::string found = IioAccelerometer::findDevice(root(), &why);
    fuzz::require(!found.empty() || !why.empty());
    (void)IioAccelerometer::deviceName(dir);
    IioReading reading;
    why.clear();
    if (IioAccelerometer::read(dir, &reading, &why)) {
        fuzz::require(std::isfinite(reading.x) && std::isfinite(reading.y) && std::isfinite(reading.z));
    } else {
        fuzz::require(!why.empty());
    }
    return 0;
}
