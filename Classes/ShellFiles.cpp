// The file helpers of the shell's database copies (see ShellFiles.h).
#include "ShellFiles.h"

#include "md5.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace shellfiles {

// Really opens the file, so the answer reflects the process's actual rights, but only at this
// moment.
bool canRead(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

namespace {

// Hands each piece of the file to take, in order; false when it cannot be
// opened or a read fails.
template <typename Take> bool readPieces(const std::string& path, Take take) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[64 * 1024];
    for (;;) {
        // A read may return less than the buffer holds, so only 0 counts as the end. With full
        // reads, 150000 bytes arrive as 65536, 65536 and 18928.
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            // Pieces may already have gone to take by now, so both callers discard what they
            // gathered when this returns false.
            return false;
        }
        take(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

} // namespace

std::optional<std::string> readWhole(const std::string& path) {
    std::string data;
    if (!readPieces(path, [&](const char* piece, size_t size) { data.append(piece, size); })) {
        return std::nullopt;
    }
    return data;
}

std::optional<std::string> digestOf(const std::string& path) {
    MD5 digest;
    if (!readPieces(path, [&](const char* piece, size_t size) {
            digest.update(reinterpret_cast<const unsigned char*>(piece), size);
        })) {
        return std::nullopt;
    }
    // The digest must be finalized after the last piece and before its hex text is read.
    digest.finalize();
    return digest.hexdigest();
}

// Writes data to path through a temporary file renamed over it.
bool replaceFile(const std::string& path, const std::string& data) {
    // The temporary file sits in the target's directory because a rename replaces a file in one
    // step only within one file system.
    std::string temporary = path + ".part";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t written = 0;
    bool ok = true;
    while (written < data.size()) {
        // A write may take only part of the data, so each round continues from the count already
        // written.
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    // The data is flushed before the rename, so that a crash cannot leave the target's name on
    // contents that never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // close() stands first in the expression so that it runs even after a failed write; its own
    // failure counts too.
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace shellfiles
