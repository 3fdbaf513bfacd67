// A regular file read through the media module's callbacks.
#include "linux/MediaFileSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace audio {
namespace {

int64_t readFd(void* opaque, uint8_t* buf, int64_t size) {
    const int fd = *static_cast<int*>(opaque);
    // A signal can interrupt the read before any byte arrives, so EINTR is retried. Other results
    // pass through: a count that may be below size, 0 at the end, -1 on an error.
    while (true) {
        const ssize_t got = ::read(fd, buf, static_cast<size_t>(size));
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

int64_t seekFd(void* opaque, int64_t offset) {
    const int fd = *static_cast<int*>(opaque);
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
}

} // namespace

std::unique_ptr<MediaFileSource> MediaFileSource::open(const std::string& path, std::string* why) {
    std::unique_ptr<MediaFileSource> file(new MediaFileSource());
    // Not blocking at the open: a FIFO without a writer would hold it.
    file->m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file->m_fd < 0) {
        *why = std::string("cannot be read: ") + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the check holds for the very file that will be
    // read. Returning null destroys `file`, whose destructor closes the descriptor.
    if (fstat(file->m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = "cannot be read: is no regular file";
        return nullptr;
    }
    // Clears only O_NONBLOCK and keeps the other status flags.
    const int flags = fcntl(file->m_fd, F_GETFL);
    if (flags < 0 || fcntl(file->m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        *why = std::string("cannot be read: ") + std::strerror(errno);
        return nullptr;
    }
    // The callbacks receive the address of m_fd, so they work only while this object lives. The
    // size is the one found at opening.
    file->m_source = {&file->m_fd, readFd, seekFd, static_cast<int64_t>(st.st_size)};
    return file;
}

MediaFileSource::~MediaFileSource() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

} // namespace audio
