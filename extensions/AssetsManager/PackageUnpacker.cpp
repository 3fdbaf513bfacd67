// The package unpacker: read and check every entry into a locked staging
// directory, then move the staged tree in with the version file last; and
// the sweep of the staging directories that ended unpackings left.
#include "AssetsManager/PackageUnpacker.h"

#include "platform/CCCommon.h"
#include "support/InputRefusal.h"

#include <unzip.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::extension {

namespace {

// Copies go through one buffer of this size.
constexpr size_t kCopyBuffer = 8192;
// The made-by host of entries whose external attributes hold a Unix mode.
constexpr unsigned kHostUnix = 3;
// In a staging directory: the lock file its unpacking holds (opened for
// reading only: a flock needs no more), and the directory of the staged
// tree (apart, so no entry of a package can be the lock).
const char* const kLockName = "lock";
const char* const kTreeName = "package";
// "<target>" + this + six characters of mkdtemp.
const char* const kStagingInfix = ".staging-";
constexpr size_t kStagingSuffix = 6;
// Staged trees are at most this deep (names are at most 512 bytes).
constexpr int kMaxTreeDepth = 300;

// Fails the result with a step, the file and the system error.
void failWith(UnpackResult* result, const std::string& what, int systemError) {
    result->error = what + ": " + std::strerror(systemError);
    result->systemError = systemError;
}

// The line that names a refused entry of the package and why it was refused.
std::string skippedEntry(const std::string& entry, const char* why) {
    return "update package: skipped the entry \"" + entry + "\" (" + why + ")";
}

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

// Opens the directory name below dir without following a link; makes it
// (0700) when create is set and it is missing.
Fd openDirectoryAt(int dir, const char* name, bool create) {
    Fd fd(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid() && errno == ENOENT && create) {
        if (::mkdirat(dir, name, 0700) != 0 && errno != EEXIST) {
            return Fd();
        }
        fd.reset(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return fd;
}

std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > start) {
            out.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

// The staging tree, written one entry at a time; keeps the directory of the
// last entry open, since packages list the files of a directory together.
class Stage {
public:
    explicit Stage(int root) : m_root(root) {}

    // The directory of the segments, made as needed; -1 on failure, with
    // errno of the step that failed in *systemError.
    int directory(const std::vector<std::string_view>& parts, int* systemError) {
        std::string key;
        for (const std::string_view& part : parts) {
            key.append(part).push_back('/');
        }
        if (m_cached.valid() && key == m_cachedKey) {
            return m_cached.get();
        }
        Fd current(::dup(m_root));
        for (const std::string_view& part : parts) {
            const std::string name(part);
            if (name == ".") {
                continue;
            }
            Fd next = openDirectoryAt(current.get(), name.c_str(), true);
            if (!next.valid()) {
                *systemError = errno;
                return -1;
            }
            current = std::move(next);
        }
        m_cached = std::move(current);
        m_cachedKey = key;
        return m_cached.get();
    }

private:
    int m_root;
    Fd m_cached;
    std::string m_cachedKey;
};

bool isSymlinkOrSpecial(const unz_file_info64& info) {
    if ((info.version >> 8) != kHostUnix) {
        return false;
    }
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16) & S_IFMT;
    return mode != 0 && mode != S_IFREG && mode != S_IFDIR;
}

struct Reader {
    unzFile zip = nullptr;
    ~Reader() {
        if (zip) {
            unzClose(zip);
        }
    }
};

// Copies the current entry into leaf below dir (entry: its name in the
// package, for the messages). False on a read error, a checksum mismatch or
// a failed write.
bool copyEntry(unzFile zip, int dir, const std::string& leaf, const std::string& entry, char* buffer,
               UnpackResult* result) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        result->error = "cannot open the entry " + entry;
        return false;
    }
    Fd out(::openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid()) {
        const int systemError = errno;
        unzCloseCurrentFile(zip);
        failWith(result, "cannot create " + entry, systemError);
        return false;
    }
    while (true) {
        const int read = unzReadCurrentFile(zip, buffer, kCopyBuffer);
        if (read == 0) {
            break;
        }
        if (read < 0) {
            unzCloseCurrentFile(zip);
            result->error = "the entry " + entry + " cannot be read";
            return false;
        }
        for (int done = 0; done < read;) {
            const ssize_t wrote = ::write(out.get(), buffer + done, static_cast<size_t>(read - done));
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                // A write that takes nothing is a full disk.
                const int systemError = wrote < 0 ? errno : ENOSPC;
                unzCloseCurrentFile(zip);
                failWith(result, "cannot write " + entry, systemError);
                return false;
            }
            done += static_cast<int>(wrote);
        }
    }
    // The checksum is checked when the whole entry has been read.
    if (unzCloseCurrentFile(zip) != UNZ_OK) {
        result->error = "the entry " + entry + " is corrupt";
        return false;
    }
    if (::close(out.release()) != 0) {
        failWith(result, "cannot write " + entry, errno);
        return false;
    }
    return true;
}

// An archive of no entries is its end record alone (and its comment), which
// the zip reader refuses to open.
bool isEmptyArchive(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    unsigned char record[22];
    const size_t read = std::fread(record, 1, sizeof record, file);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    if (read != sizeof record || record[0] != 'P' || record[1] != 'K' || record[2] != 5 || record[3] != 6) {
        return false;
    }
    for (int i = 4; i < 20; ++i) {
        if (record[i] != 0) {
            return false;
        }
    }
    return size == 22 + (record[20] | (record[21] << 8));
}

// Reads every entry of the archive into the staging root.
bool stageArchive(const std::string& archivePath, int root, UnpackResult* result) {
    Reader reader;
    reader.zip = unzOpen64(archivePath.c_str());
    if (!reader.zip && isEmptyArchive(archivePath)) {
        return true;
    }
    if (!reader.zip) {
        result->error = "cannot open the archive " + archivePath;
        return false;
    }
    unz_global_info64 global;
    if (unzGetGlobalInfo64(reader.zip, &global) != UNZ_OK) {
        result->error = "cannot read the archive's directory";
        return false;
    }
    Stage stage(root);
    std::vector<char> buffer(kCopyBuffer);
    int status = unzGoToFirstFile(reader.zip);
    if (status == UNZ_END_OF_LIST_OF_FILE) {
        return true; // no entries
    }
    for (; status == UNZ_OK; status = unzGoToNextFile(reader.zip)) {
        unz_file_info64 info;
        char name[kMaxPackageEntryName + 1];
        if (unzGetCurrentFileInfo64(reader.zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            result->error = "cannot read an entry of the archive";
            return false;
        }
        // A longer name would have been cut to the buffer: refuse it.
        const std::string entry(name, std::min<size_t>(info.size_filename, kMaxPackageEntryName));
        if (info.size_filename > kMaxPackageEntryName || !isSafePackageEntryName(entry)) {
            CCRefuseInput(false, archivePath, skippedEntry(entry.substr(0, 64), "unsafe name"));
            ++result->skipped;
            continue;
        }
        if (isSymlinkOrSpecial(info)) {
            CCRefuseInput(false, archivePath, skippedEntry(entry, "not a file or directory"));
            ++result->skipped;
            continue;
        }
        std::vector<std::string_view> parts = segments(entry);
        const bool isDirectory = entry.back() == '/';
        std::string leaf;
        if (!isDirectory) {
            leaf = std::string(parts.back());
            parts.pop_back();
        }
        int systemError = 0;
        const int dir = stage.directory(parts, &systemError);
        if (dir < 0) {
            failWith(result, "cannot make the directory of " + entry, systemError);
            return false;
        }
        if (isDirectory) {
            continue;
        }
        if (leaf == ".") {
            CCRefuseInput(false, archivePath, skippedEntry(entry, "unsafe name"));
            ++result->skipped;
            continue;
        }
        if (!copyEntry(reader.zip, dir, leaf, entry, buffer.data(), result)) {
            return false;
        }
    }
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        result->error = "the archive's directory is corrupt";
        return false;
    }
    return true;
}

struct Entry {
    std::string name;
    bool directory;
};

std::vector<Entry> listDirectory(int dir) {
    std::vector<Entry> out;
    DIR* d = ::fdopendir(::dup(dir));
    if (!d) {
        return out;
    }
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat st;
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        out.push_back({name, S_ISDIR(st.st_mode)});
    }
    ::closedir(d);
    return out;
}

bool moveEntry(int from, int to, const Entry& entry, const std::string& path, UnpackResult* result);

// Moves the staged directory's contents into the target directory.
bool moveTree(int from, int to, const std::string& path, const std::string& last, UnpackResult* result) {
    for (const Entry& entry : listDirectory(from)) {
        if (!last.empty() && entry.name == last) {
            continue;
        }
        if (!moveEntry(from, to, entry, path, result)) {
            return false;
        }
    }
    return true;
}

bool moveEntry(int from, int to, const Entry& entry, const std::string& path, UnpackResult* result) {
    const std::string shown = path + entry.name;
    if (!entry.directory) {
        if (::renameat(from, entry.name.c_str(), to, entry.name.c_str()) == 0) {
            return true;
        }
        if (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST) {
            CCLog("update package: skipped \"%s\" (a directory stands there)", shown.c_str());
            ++result->skipped;
            return true;
        }
        failWith(result, "cannot move " + shown + " in", errno);
        return false;
    }
    Fd target(::openat(to, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!target.valid() && errno == ENOENT) {
        // A new directory moves in whole.
        if (::renameat(from, entry.name.c_str(), to, entry.name.c_str()) == 0) {
            return true;
        }
        failWith(result, "cannot move " + shown + " in", errno);
        return false;
    }
    if (!target.valid()) {
        // A link or a file where the package has a directory: never follow.
        CCLog("update package: skipped \"%s/\" (not a directory in place)", shown.c_str());
        ++result->skipped;
        return true;
    }
    Fd source = openDirectoryAt(from, entry.name.c_str(), false);
    if (!source.valid()) {
        result->error = "cannot read the staged " + shown;
        return false;
    }
    return moveTree(source.get(), target.get(), shown + "/", "", result);
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool sameFile(int fd, const struct stat& named) {
    struct stat held;
    return ::fstat(fd, &held) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Whether name below parent is still the directory dir, with lock still its
// lock file: what a sweep or an unpacking checks once it holds the lock.
bool stillInPlace(int parent, const std::string& name, int dir, int lock) {
    struct stat named, locked;
    return ::fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(dir, named) &&
           ::fstatat(dir, kLockName, &locked, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(lock, locked);
}

// Takes the lock, waiting while a sweep holds it. A file system without
// flock gives no lock to take, and a sweep none to find, so its staging
// directories are never swept.
void lockWaiting(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Removes name below parent and everything below it, unlinking links
// rather than following them.
void removeTreeAt(int parent, const std::string& name, int depth = 0) {
    Fd dir = openDirectoryAt(parent, name.c_str(), false);
    if (!dir.valid()) {
        ::unlinkat(parent, name.c_str(), 0);
        return;
    }
    for (const Entry& entry : listDirectory(dir.get())) {
        if (entry.directory && depth < kMaxTreeDepth) {
            removeTreeAt(dir.get(), entry.name, depth + 1);
        } else {
            ::unlinkat(dir.get(), entry.name.c_str(), entry.directory ? AT_REMOVEDIR : 0);
        }
    }
    dir.reset();
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// The directory holding target and target's own name in it.
std::pair<std::string, std::string> parentAndName(const std::string& target) {
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos) {
        return {".", target};
    }
    return {slash == 0 ? "/" : target.substr(0, slash), target.substr(slash + 1)};
}

// Whether two open directories stand on one mount, so that a rename from
// one to the other works (unknown: as if they did).
bool sameMount(int a, int b) {
    struct statx sa, sb;
    if (::statx(a, "", AT_EMPTY_PATH, STATX_MNT_ID, &sa) != 0 ||
        ::statx(b, "", AT_EMPTY_PATH, STATX_MNT_ID, &sb) != 0) {
        return true;
    }
    if ((sa.stx_mask & sb.stx_mask & STATX_MNT_ID) != 0) {
        return sa.stx_mnt_id == sb.stx_mnt_id;
    }
    return sa.stx_dev_major == sb.stx_dev_major && sa.stx_dev_minor == sb.stx_dev_minor;
}

// Where the staging directories of a target stand: beside it, as
// "<target>.staging-XXXXXX"; or, when the target is a mount of its own (a
// download directory on a disk of its own, where a move from beside it
// would fail), inside it, as "<target>/.staging-XXXXXX".
struct StagingPlace {
    std::string directory;
    std::string prefix;
};

StagingPlace besideTarget(const std::string& target) {
    const auto [parent, base] = parentAndName(target);
    return {parent, base + kStagingInfix};
}

StagingPlace insideTarget(const std::string& target) { return {target, kStagingInfix}; }

// The staging directory of one unpacking, held by its lock from its making
// to its removal (the destructor).
class Staging {
public:
    ~Staging() { remove(); }

    // Makes the staging directory of target (open as targetFd) with its
    // lock and its tree directory.
    bool make(const std::string& target, int targetFd, UnpackResult* result) {
        StagingPlace place = besideTarget(target);
        m_parent.reset(::open(place.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!m_parent.valid()) {
            failWith(result, "cannot open " + place.directory, errno);
            return false;
        }
        if (!sameMount(m_parent.get(), targetFd)) {
            place = insideTarget(target);
            m_parent.reset(::dup(targetFd));
        }
        // A sweep may take a directory in the moment between its making and
        // its lock: then another is made.
        for (int attempt = 0; attempt < 8; ++attempt) {
            m_name = place.prefix + std::string(kStagingSuffix, 'X');
            std::string path = place.directory + "/" + m_name;
            if (!::mkdtemp(path.data())) {
                failWith(result, "cannot make a staging directory for " + target, errno);
                return false;
            }
            m_name = path.substr(path.size() - m_name.size());
            Fd dir = openDirectoryAt(m_parent.get(), m_name.c_str(), false);
            Fd lock(dir.valid()
                        ? ::openat(dir.get(), kLockName, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                        : -1);
            if (!lock.valid() && errno != EEXIST && errno != ENOENT) {
                failWith(result, "cannot make the lock of " + path, errno);
                ::rmdir(path.c_str());
                return false;
            }
            if (!lock.valid()) {
                continue;
            }
            lockWaiting(lock.get());
            if (!stillInPlace(m_parent.get(), m_name, dir.get(), lock.get())) {
                continue;
            }
            m_path = path;
            m_dir = std::move(dir);
            m_lock = std::move(lock);
            m_tree = openDirectoryAt(m_dir.get(), kTreeName, true);
            if (!m_tree.valid()) {
                failWith(result, "cannot make the directory " + path + "/" + kTreeName, errno);
                return false;
            }
            return true;
        }
        result->error = "no staging directory for " + target + " could be held";
        return false;
    }

    int tree() const { return m_tree.get(); }

    // The tree and the lock file, then the directory, while the lock is held.
    void remove() {
        if (m_path.empty()) {
            return;
        }
        m_tree.reset();
        removeTreeAt(m_dir.get(), kTreeName);
        ::unlinkat(m_dir.get(), kLockName, 0);
        m_dir.reset();
        ::unlinkat(m_parent.get(), m_name.c_str(), AT_REMOVEDIR);
        m_lock.reset();
        m_path.clear();
    }

private:
    Fd m_parent;
    std::string m_name;
    std::string m_path;
    Fd m_dir;
    Fd m_lock;
    Fd m_tree;
};

// The lock of the staging directory name below parent when no unpacking
// holds it (taken: the caller removes the directory); else an invalid one.
// A staging directory with no lock file yet gets one, made here, so an
// unpacking that makes its own at the same moment finds it there and makes
// another directory.
Fd takeStale(int parent, const std::string& name) {
    Fd dir = openDirectoryAt(parent, name.c_str(), false);
    if (!dir.valid()) {
        return Fd();
    }
    Fd lock(::openat(dir.get(), kLockName, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.valid() && errno == EEXIST) {
        lock.reset(::openat(dir.get(), kLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (lock.valid() && (::fstat(lock.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
            lock.reset();
        }
    }
    if (!lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 ||
        !stillInPlace(parent, name, dir.get(), lock.get())) {
        return Fd();
    }
    return lock;
}

} // namespace

bool isSafePackageEntryName(const std::string& name) {
    if (name.empty() || name.size() > kMaxPackageEntryName || name.front() == '/' ||
        name.find('\0') != std::string::npos) {
        return false;
    }
    for (const std::string_view& part : segments(name)) {
        if (part == "..") {
            return false;
        }
    }
    return !segments(name).empty();
}

UnpackResult unpackPackage(const std::string& archivePath, const std::string& directory, const std::string& lastName) {
    UnpackResult result;
    const std::string target = withoutTrailingSlashes(directory.empty() ? "." : directory);
    if (::mkdir(target.c_str(), 0700) != 0 && errno != EEXIST) {
        failWith(&result, "cannot make " + target, errno);
        return result;
    }
    Fd targetFd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!targetFd.valid()) {
        failWith(&result, "cannot open " + target, errno);
        return result;
    }
    removeStaleStagingDirectories(target);
    // On the target's own mount, so the moves are renames.
    Staging staging;
    if (!staging.make(target, targetFd.get(), &result)) {
        return result;
    }
    bool ok = stageArchive(archivePath, staging.tree(), &result) &&
              moveTree(staging.tree(), targetFd.get(), "", lastName, &result);
    if (ok && !lastName.empty()) {
        struct stat st;
        if (::fstatat(staging.tree(), lastName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            ok = moveEntry(staging.tree(), targetFd.get(), {lastName, S_ISDIR(st.st_mode)}, "", &result);
        }
    }
    result.ok = ok;
    return result;
}

int removeStaleStagingDirectories(const std::string& target) {
    const std::string path = withoutTrailingSlashes(target);
    int removed = 0;
    for (const StagingPlace& place : {besideTarget(path), insideTarget(path)}) {
        Fd dir(::open(place.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.valid()) {
            continue;
        }
        const std::string shown = place.directory == "/" ? "/" : place.directory + "/";
        for (const Entry& entry : listDirectory(dir.get())) {
            if (!entry.directory || entry.name.size() != place.prefix.size() + kStagingSuffix ||
                entry.name.compare(0, place.prefix.size(), place.prefix) != 0) {
                continue;
            }
            const Fd lock = takeStale(dir.get(), entry.name);
            if (lock.valid()) {
                removeTreeAt(dir.get(), entry.name);
                CCLog("%s%s: removed, a staging directory that no unpacking holds", shown.c_str(), entry.name.c_str());
                ++removed;
            }
        }
    }
    return removed;
}

} // namespace engine::extension
