// The package unpacker: read and check every entry into a staging directory,
// then move the staged tree in with the version file last.
#include "AssetsManager/PackageUnpacker.h"

#include "platform/CCCommon.h"
#include "support/InputRefusal.h"

#include <unzip.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace engine::extension {

namespace {

// Copies go through one buffer of this size.
constexpr size_t kCopyBuffer = 8192;
// The made-by host of entries whose external attributes hold a Unix mode.
constexpr unsigned kHostUnix = 3;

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

    // The directory of the segments, made as needed; -1 on failure.
    int directory(const std::vector<std::string_view>& parts) {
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

// Copies the current entry into name below dir. False on a read error, a
// checksum mismatch or a failed write.
bool copyEntry(unzFile zip, int dir, const std::string& name, char* buffer, std::string* error) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        *error = "cannot open the entry " + name;
        return false;
    }
    Fd out(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid()) {
        unzCloseCurrentFile(zip);
        *error = "cannot create " + name + ": " + std::strerror(errno);
        return false;
    }
    while (true) {
        const int read = unzReadCurrentFile(zip, buffer, kCopyBuffer);
        if (read == 0) {
            break;
        }
        if (read < 0) {
            unzCloseCurrentFile(zip);
            *error = "the entry " + name + " cannot be read";
            return false;
        }
        for (int done = 0; done < read;) {
            const ssize_t wrote = ::write(out.get(), buffer + done, static_cast<size_t>(read - done));
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                unzCloseCurrentFile(zip);
                *error = "cannot write " + name + ": " + std::strerror(errno);
                return false;
            }
            done += static_cast<int>(wrote);
        }
    }
    // The checksum is checked when the whole entry has been read.
    if (unzCloseCurrentFile(zip) != UNZ_OK) {
        *error = "the entry " + name + " is corrupt";
        return false;
    }
    if (::close(out.release()) != 0) {
        *error = "cannot write " + name + ": " + std::strerror(errno);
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
        const int dir = stage.directory(parts);
        if (dir < 0) {
            result->error = "cannot make the directory of " + entry;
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
        if (!copyEntry(reader.zip, dir, leaf, buffer.data(), &result->error)) {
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
        result->error = "cannot move " + shown + " in: " + std::strerror(errno);
        return false;
    }
    Fd target(::openat(to, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!target.valid() && errno == ENOENT) {
        // A new directory moves in whole.
        if (::renameat(from, entry.name.c_str(), to, entry.name.c_str()) == 0) {
            return true;
        }
        result->error = "cannot move " + shown + " in: " + std::strerror(errno);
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
        result.error = "cannot make " + target + ": " + std::strerror(errno);
        return result;
    }
    Fd targetFd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!targetFd.valid()) {
        result.error = "cannot open " + target + ": " + std::strerror(errno);
        return result;
    }
    // Beside the target, so the moves are renames on one file system.
    std::string stagingPath = target + ".staging-XXXXXX";
    if (!::mkdtemp(stagingPath.data())) {
        result.error = "cannot make a staging directory beside " + target + ": " + std::strerror(errno);
        return result;
    }
    Fd staging(::open(stagingPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    bool ok = staging.valid() && stageArchive(archivePath, staging.get(), &result);
    if (!staging.valid()) {
        result.error = "cannot open the staging directory";
    }
    if (ok) {
        ok = moveTree(staging.get(), targetFd.get(), "", lastName, &result);
    }
    if (ok && !lastName.empty()) {
        struct stat st;
        if (::fstatat(staging.get(), lastName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            ok = moveEntry(staging.get(), targetFd.get(), {lastName, S_ISDIR(st.st_mode)}, "", &result);
        }
    }
    staging.reset();
    std::error_code ec;
    std::filesystem::remove_all(stagingPath, ec);
    result.ok = ok;
    if (!ok) {
        CCLog("update package: %s", result.error.c_str());
    }
    return result;
}

} // namespace engine::extension
