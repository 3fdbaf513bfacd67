#include "FuzzSupport.h"

#include "support/Settings.h"

#include <sys/mman.h>
#include <unistd.h>

namespace engine::fuzz {

void initialiseLimits(bool again) {
    static bool done = false;
    if (!done || again) {
        done = true;
        Settings::shared().set("zip.inflate_max_bytes", "16777216");
    }
}

std::string memoryFile(const uint8_t* data, size_t size) {
    static int fd = memfd_create("velmo-fuzz", 0);
    if (fd < 0) {
        return "/nonexistent";
    }
    if (ftruncate(fd, 0) != 0) {
        return "/nonexistent";
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace engine::fuzz
