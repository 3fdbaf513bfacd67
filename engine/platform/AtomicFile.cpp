// Whole reads of regular files only; writes through a locked temporary file,
// fsync, rename; the sweep of the temporaries that ended writers left.
#include "platform/AtomicFile.h"

#include "platform/CCCommon.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace engine {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "no file";
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool allDigits(const std::string& text, size_t from, size_t to) {
    if (from >= to) {
        return false;
    }
    for (size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// Whether entry is "<name>.tmp<digits>.<digits>"; *name gets the name.
bool isTemporaryName(const std::string& entry, std::string* name) {
    const size_t dot = entry.rfind('.');
    if (dot == std::string::npos || !allDigits(entry, dot + 1, entry.size())) {
        return false;
    }
    size_t digits = dot;
    while (digits > 0 && entry[digits - 1] >= '0' && entry[digits - 1] <= '9') {
        --digits;
    }
    if (digits == dot || digits < 5 || entry.compare(digits - 4, 4, ".tmp") != 0) {
        return false;
    }
    *name = entry.substr(0, digits - 4);
    return true;
}

// Takes the writer's lock of a temporary file just made, and makes sure the
// name still leads to it: a sweep may have taken and removed it in the moment
// between the making and the lock. A file system without flock gives no lock
// to take, and a sweep no lock to find, so such a file is written unlocked
// and never swept.
bool holdTemporary(int fd, const std::string& temp) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return true;
        }
    }
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::lstat(temp.c_str(), &named) == 0 && sameFile(held, named);
}

// Removes entry of dir when it is a regular file that no writer holds.
bool removeWhenUnheld(int dir, const std::string& entry) {
    const int fd = ::openat(dir, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat held, named;
    // The name is checked again under the lock: the writer may have renamed
    // it over its target meanwhile, and a new writer may have made it anew.
    const bool removed = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         ::fstatat(dir, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, named) &&
                         ::unlinkat(dir, entry.c_str(), 0) == 0;
    ::close(fd);
    return removed;
}

} // namespace

bool ccReadWholeFile(const std::string& path, std::string* out, size_t limit) {
    out->clear();
    // Opened without blocking and judged on the descriptor: a FIFO put where
    // a file was would hold the open (and the read) for ever, and a device
    // would never end; only then is the regular file read as usual.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        CCLog("%s is %s, not a regular file; not read", path.c_str(), kindOf(st.st_mode));
        ok = false;
    }
    ok = ok && static_cast<uint64_t>(st.st_size) <= limit;
    const int flags = ok ? ::fcntl(fd, F_GETFL) : -1;
    ok = ok && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    if (ok) {
        out->resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < out->size()) {
            const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                ok = false;
            }
            if (n <= 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        // A file cut short while read gives what it held.
        out->resize(got);
    }
    ::close(fd);
    if (!ok) {
        out->clear();
    }
    return ok;
}

bool ccWriteFileAtomically(const std::string& path, const void* data, size_t size) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = path.rfind('/');
    ccRemoveStaleTemporaries(slash == std::string::npos ? "." : path.substr(0, slash + 1),
                             slash == std::string::npos ? path : path.substr(slash + 1));
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
        if (fd >= 0 && !holdTemporary(fd, temp)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // Renamed while the lock is held (the close lets it go): a sweep finds
    // the name gone, never the unheld temporary of a write still going on.
    const bool renamed = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    ::close(fd);
    if (renamed) {
        return true;
    }
    ::unlink(temp.c_str());
    return false;
}

int ccRemoveStaleTemporaries(const std::string& directory, const std::string& name) {
    const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return 0;
    }
    std::vector<std::string> found;
    const int listed = ::dup(dir);
    if (DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr) {
        while (const dirent* e = ::readdir(listing)) {
            std::string of;
            if (isTemporaryName(e->d_name, &of) && (name.empty() || of == name)) {
                found.emplace_back(e->d_name);
            }
        }
        ::closedir(listing);
    } else if (listed >= 0) {
        ::close(listed);
    }
    const std::string shown = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    int removed = 0;
    for (const std::string& entry : found) {
        if (removeWhenUnheld(dir, entry)) {
            CCLog("%s%s: removed, a temporary file that no write holds", shown.c_str(), entry.c_str());
            ++removed;
        }
    }
    ::close(dir);
    return removed;
}

} // namespace engine
