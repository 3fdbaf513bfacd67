// Bundle placement, existence and the writable directory on Linux.
#include "platform/linux/FileUtilsLinux.h"

#include "platform/linux/GameId.h"

#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Guards the four strings below. It is not recursive, so code that holds it must not call a method
// that locks it again, such as getResourceDirectory().
std::mutex s_directoriesMutex;
std::string s_resourceDirectory;
std::string s_writableDirectory;
std::string s_gameId;
std::string s_cachesDirectory;

// An empty string stays empty instead of becoming "/". The getters read empty as "not set", so a
// setter given "" brings the default back.
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

std::string executableDirectory() {
    char buf[4096];
    // readlink() writes no terminating zero, so the string below is built from the returned count.
    // The link names the running binary itself, which keeps the result independent of the working
    // directory and of argv[0].
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) {
        return "./";
    }
    std::string path(buf, static_cast<size_t>(n));
    size_t pos = path.find_last_of('/');
    return pos == std::string::npos ? std::string("./") : path.substr(0, pos + 1);
}

// Where the games' directory stands below HOME, without XDG_DATA_HOME.
constexpr const char* kGamesBelowHome = ".local/share/";

// The XDG variable's directory (an absolute path), else HOME's, else one
// under /tmp, which *temporary then says.
std::string userDirectory(const char* xdgVariable, const char* homeRelative, bool* temporary = nullptr) {
    // Only an absolute XDG value counts; a relative one is treated as unset. With
    // XDG_DATA_HOME=/data the games lie in /data/velmo/; with it unset and HOME=/home/u they lie
    // in /home/u/.local/share/velmo/. The homeRelative part is used only in the second form.
    const char* xdg = std::getenv(xdgVariable);
    const char* home = std::getenv("HOME");
    const bool homeless = !(xdg && xdg[0] == '/') && !(home && home[0]);
    if (temporary) {
        *temporary = homeless;
    }
    if (xdg && xdg[0] == '/') {
        return withSlash(xdg) + "velmo/";
    }
    return withSlash(homeless ? "/tmp" : home) + homeRelative + "velmo/";
}

// Creates every missing directory of the path (0700 under the umask).
void makeDirectories(const std::string& dir) {
    // Starting at 1 skips the root slash, which would give an empty name. "/a/b/" makes "/a", then
    // "/a/b", then "/a/b/" once more; mkdir() on a directory that exists fails without changing
    // it, so repeated calls do no harm.
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos == dir.size() || dir[pos] == '/') {
            std::string part = dir.substr(0, pos);
            ::mkdir(part.c_str(), 0700);
        }
    }
}

bool containsScrambledExtension(const std::string& path) {
    return path.find(".png") != std::string::npos || path.find(".jpg") != std::string::npos;
}

} // namespace

CCFileUtils* CCFileUtils::sharedFileUtils() {
    if (s_sharedFileUtils == nullptr) {
        s_sharedFileUtils = new FileUtilsLinux();
        s_sharedFileUtils->init();
    }
    return s_sharedFileUtils;
}

FileUtilsLinux::~FileUtilsLinux() = default;

void FileUtilsLinux::setResourceDirectory(const std::string& directory) {
    std::lock_guard<std::mutex> lock(s_directoriesMutex);
    s_resourceDirectory = withSlash(directory);
}

std::string FileUtilsLinux::getResourceDirectory() {
    std::lock_guard<std::mutex> lock(s_directoriesMutex);
    // The default is worked out on the first call and stored, so later calls skip the readlink().
    // A later setResourceDirectory() still replaces it.
    if (s_resourceDirectory.empty()) {
        s_resourceDirectory = executableDirectory() + "Resources/";
    }
    return s_resourceDirectory;
}

void FileUtilsLinux::setWritableDirectory(const std::string& directory) {
    std::lock_guard<std::mutex> lock(s_directoriesMutex);
    s_writableDirectory = withSlash(directory);
}

void FileUtilsLinux::setCachesDirectory(const std::string& directory) {
    std::lock_guard<std::mutex> lock(s_directoriesMutex);
    s_cachesDirectory = withSlash(directory);
}

std::string FileUtilsLinux::getCachesPath() {
    std::string dir;
    {
        std::lock_guard<std::mutex> lock(s_directoriesMutex);
        // Unlike the writable default, this one is stored, so a change of the environment after
        // the first call has no effect.
        if (s_cachesDirectory.empty()) {
            s_cachesDirectory = userDirectory("XDG_CACHE_HOME", ".cache/");
        }
        dir = s_cachesDirectory;
    }
    // Runs on the local copy after the lock is released, so other threads do not wait for the
    // disk. It runs on each call, so a directory removed meanwhile is made again.
    makeDirectories(dir);
    return dir;
}

void FileUtilsLinux::setGameId(const std::string& id) {
    std::lock_guard<std::mutex> lock(s_directoriesMutex);
    s_gameId = id;
}

std::string FileUtilsLinux::gamesDirectory() { return userDirectory("XDG_DATA_HOME", kGamesBelowHome); }

bool FileUtilsLinux::gamesDirectoryIsTemporary() {
    bool temporary = false;
    userDirectory("XDG_DATA_HOME", kGamesBelowHome, &temporary);
    return temporary;
}

std::string FileUtilsLinux::getWritablePath() {
    std::string dir;
    std::string id;
    {
        // Both values are copied and the lock dropped before the default is built, because
        // getResourceDirectory() below takes the same mutex and would deadlock.
        std::lock_guard<std::mutex> lock(s_directoriesMutex);
        dir = s_writableDirectory;
        id = s_gameId;
    }
    if (dir.empty()) {
        // A directory that was set wins over the game id, and the id over the derived name. The
        // result is not stored, so a setGameId() made after an earlier call still takes effect on
        // the next one.
        dir = gamesDirectory() + (id.empty() ? derivedGameId(getResourceDirectory()) : id) + "/";
    }
    makeDirectories(dir);
    return dir;
}

bool FileUtilsLinux::isAbsolutePath(const std::string& strPath) { return !strPath.empty() && strPath[0] == '/'; }

bool FileUtilsLinux::existsPlain(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // An absolute path bypasses the bundle, and a directory counts as existing too.
    if (path[0] == '/') {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }
    std::string directory;
    std::string file = path;
    // The slash stays with the directory, as pathForResource() joins the parts without adding one:
    // "img/ui/a.png" becomes "img/ui/" and "a.png". A relative path ending in "/" leaves an empty
    // file name and is reported as missing.
    size_t pos = path.find_last_of('/');
    if (pos != std::string::npos) {
        directory = path.substr(0, pos + 1);
        file = path.substr(pos + 1);
    }
    return !pathForResource(directory, file).empty();
}

bool FileUtilsLinux::isFileExist(const std::string& strFilePath) {
    if (strFilePath.empty()) {
        return false;
    }
    if (existsPlain(strFilePath)) {
        return true;
    }
    // The plain name is tried first; only then does "a.png" fall back to "a.pngvelmo". The suffix
    // is added to the whole path, after the existing extension.
    if (containsScrambledExtension(strFilePath)) {
        return existsPlain(strFilePath + "velmo");
    }
    return false;
}

std::string FileUtilsLinux::pathForResource(const std::string& directory, const std::string& filename) {
    if (filename.empty()) {
        return "";
    }
    std::string candidate = getResourceDirectory() + directory + filename;
    struct stat st;
    if (::stat(candidate.c_str(), &st) != 0) {
        return "";
    }
    return candidate;
}

std::string FileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                               const std::string& strFilename) {
    // An absolute directory is used as it stands, outside the bundle. It must end in "/", since
    // the file name is appended directly.
    if (!strDirectory.empty() && strDirectory[0] == '/') {
        std::string fullPath = strDirectory + strFilename;
        struct stat st;
        return ::stat(fullPath.c_str(), &st) == 0 ? fullPath : std::string();
    }
    return pathForResource(strDirectory, strFilename);
}

} // namespace engine
