// Resolution, search configuration and whole-file reads of the file utilities.
#include "platform/CCFileUtils.h"

#include "platform/CCCommon.h"
#include "platform/RenderRegistration.h"
#include "support/Checks.h"
#include "support/Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unzip.h>

namespace engine {

// Turns resource names into full paths and reads whole files or zip entries into buffers made with
// new[]. fullPathForFilename returns absolute names directly, then asks the cache, then passes the
// name through getNewFilename and tries search paths and resolution directories in order until
// getPathForFilename returns a path. getFileData resolves its name this way, while
// getFileDataFromZip opens the archive path as given. init seeds both lists; setSearchPaths and
// setSearchResolutionsOrder replace them and drop the cached results that depended on them.
CCFileUtils* CCFileUtils::s_sharedFileUtils = nullptr;

namespace {

// Kept outside the object, so purgeFileUtils does not reset it.
bool s_popupNotify = true;

// Largest zip entry read into memory; the recorded size is outside input.
const IntSetting kZipEntryMaxBytes("files.zip_entry_max_bytes", 256ll * 1024 * 1024, 0, UINT32_MAX);

} // namespace

CCFileUtils::CCFileUtils() : m_pFilenameLookupDict(nullptr) {}

uint32_t CCFileUtils::getClassTypeInfo() {
    static const uint32_t id = getHashCodeByString("N6engine11CCFileUtilsE");
    return id;
}

void CCFileUtils::purgeFileUtils() {
    // Deleting null does nothing, so a repeated purge has no effect. References obtained from
    // getSearchPaths and getSearchResolutionsOrder end with the object.
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

// Seeds one search path and one empty resolution directory, so a lookup probes the root itself.
// The root is copied as it stands now, so m_strDefaultResRootPath has to be set before this runs.
bool CCFileUtils::init() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_searchPathArray.push_back(m_strDefaultResRootPath);
    m_searchResolutionsOrderArray.push_back("");
    return true;
}

void CCFileUtils::purgeCachedEntries() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_fullPathCache.clear();
}

unsigned char* CCFileUtils::getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize) {
    CCAssert(pszFileName != nullptr && pSize != nullptr && pszMode != nullptr, "Invalid parameters.");
    *pSize = 0;
    // A reader never opens for writing: "w" or "a" would create or empty the file.
    if (pszMode[0] != 'r' || std::strchr(pszMode, '+') != nullptr) {
        CCLog("Get data from file(%s) failed: mode %s does not read", pszFileName, pszMode);
        return nullptr;
    }
    unsigned char* buffer = nullptr;
    std::string fullPath = fullPathForFilename(pszFileName);
    // When nothing was found the path is the bare name, which fopen then tries against the working
    // directory.
    FILE* fp = std::fopen(fullPath.c_str(), pszMode);
    if (fp) {
        // A directory opens on Linux; only regular files are read.
        struct stat st;
        if (::fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode)) {
            size_t size = static_cast<size_t>(st.st_size);
            // The nothrow form turns a lack of memory into the null result below instead of an
            // exception.
            buffer = new (std::nothrow) unsigned char[size > 0 ? size : 1];
            if (buffer) {
                // fread may deliver less than fstat reported, for example 80 of 100 bytes when the
                // file shrinks in between; without a stream error those 80 bytes are the result
                // and *pSize is 80.
                size_t got = size > 0 ? std::fread(buffer, 1, size, fp) : 0;
                if (size > 0 && std::ferror(fp)) {
                    delete[] buffer;
                    buffer = nullptr;
                } else {
                    *pSize = got;
                }
            }
        }
        std::fclose(fp);
    }
    if (!buffer) {
        std::string msg = "Get data from file(";
        msg.append(pszFileName).append(") failed!");
        CCLog("%s", msg.c_str());
    }
    return buffer;
}

unsigned char* CCFileUtils::getFileDataFromZip(const char* pszZipFilePath, const char* pszFileName,
                                               unsigned long* pSize) {
    if (pSize) {
        *pSize = 0;
    }
    if (!pszZipFilePath || !pszFileName || !pSize || !*pszZipFilePath) {
        return nullptr;
    }
    unzFile file = unzOpen(pszZipFilePath);
    if (!file) {
        return nullptr;
    }
    unsigned char* buffer = nullptr;
    // The body runs once; the loop is there so that each break lands on unzClose and the archive
    // is closed on failure too.
    do {
        // The 1 asks for a case-sensitive match, so Hero.png does not find hero.png.
        if (unzLocateFile(file, pszFileName, 1) != UNZ_OK) {
            break;
        }
        char nameBuffer[260];
        unz_file_info info;
        if (unzGetCurrentFileInfo(file, &info, nameBuffer, sizeof(nameBuffer), nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        // The recorded size is tested before it is used for an allocation. With the default of
        // 268435456 bytes, an entry of exactly that size passes and one byte more is refused.
        int64_t cap = kZipEntryMaxBytes.value();
        if (static_cast<int64_t>(info.uncompressed_size) > cap) {
            CCLog("the file size is wrong");
            break;
        }
        if (unzOpenCurrentFile(file) != UNZ_OK) {
            break;
        }
        unsigned long size = info.uncompressed_size;
        buffer = new (std::nothrow) unsigned char[size > 0 ? size : 1];
        if (buffer) {
            int read = size > 0 ? unzReadCurrentFile(file, buffer, static_cast<unsigned>(size)) : 0;
            // A short read or a CRC failure of a damaged archive is refused.
            int closed = unzCloseCurrentFile(file);
            // The result of closing counts because minizip reports a CRC mismatch there, once all
            // bytes were read; the close therefore has to come before this test.
            if (read < 0 || static_cast<unsigned long>(read) != size || closed != UNZ_OK) {
                CCLog("the file size is wrong");
                delete[] buffer;
                buffer = nullptr;
            } else {
                *pSize = size;
            }
        } else {
            unzCloseCurrentFile(file);
        }
    } while (false);
    unzClose(file);
    return buffer;
}

// Results are cached under the name the caller used, not under its replacement, so a hit skips
// getNewFilename as well. Misses are not stored: asking again probes again and can find a file
// created in between.
std::string CCFileUtils::fullPathForFilename(const char* pszFileName) {
    CCAssert(pszFileName != nullptr, "CCFileUtils: Invalid path");
    std::string strFileName = pszFileName;
    if (isAbsolutePath(strFileName)) {
        return strFileName;
    }
    // Held across the whole search so that the lists stay unchanged while they are iterated. The
    // mutex is recursive, so operations called from here may lock it again.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto cached = m_fullPathCache.find(strFileName);
    if (cached != m_fullPathCache.end()) {
        return cached->second;
    }
    std::string newFilename = getNewFilename(pszFileName);
    // The search path is the outer loop. With paths /r/a/ and /r/ and resolutions hd/ and empty,
    // x.png is probed as /r/a/hd/x.png, /r/a/x.png, /r/hd/x.png and /r/x.png, and the first hit
    // wins.
    for (const std::string& searchPath : m_searchPathArray) {
        for (const std::string& resolution : m_searchResolutionsOrderArray) {
            std::string fullpath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullpath.empty()) {
                m_fullPathCache.insert(std::make_pair(strFileName, fullpath));
                return fullpath;
            }
        }
    }
    return strFileName;
}

std::string CCFileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                            const std::string& searchPath) {
    std::string file = filename;
    std::string filePath;
    size_t pos = filename.find_last_of('/');
    if (pos != std::string::npos) {
        filePath = filename.substr(0, pos + 1);
        file = filename.substr(pos + 1);
    }
    std::string path = searchPath;
    path += filePath;
    path += resolutionDirectory;
    return getFullPathForDirectoryAndFilename(path, file);
}

std::string CCFileUtils::getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                            const std::string& strFilename) {
    std::string ret = strDirectory + strFilename;
    // An empty string tells fullPathForFilename to go on to the next combination.
    if (!isFileExist(ret)) {
        ret.clear();
    }
    return ret;
}

bool CCFileUtils::isAbsolutePath(const std::string& strPath) { return !strPath.empty() && strPath[0] == '/'; }

// With the root /r/, ui becomes /r/ui/, an empty path becomes /r/ and /x becomes /x/. Setting,
// adding and removing share this form, so ui and ui/ name the same entry.
std::string CCFileUtils::normalizeSearchPath(const std::string& path) {
    std::string prefix;
    if (!isAbsolutePath(path)) {
        prefix = m_strDefaultResRootPath;
    }
    std::string entry = prefix + path;
    if (!entry.empty() && entry.back() != '/') {
        entry += "/";
    }
    return entry;
}

void CCFileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    bool existDefault = false;
    m_fullPathCache.clear();
    m_searchResolutionsOrderArray.clear();
    for (const std::string& order : searchResolutionsOrder) {
        std::string resolutionDirectory = order;
        if (!existDefault && resolutionDirectory.empty()) {
            existDefault = true;
        }
        if (!resolutionDirectory.empty() && resolutionDirectory.back() != '/') {
            resolutionDirectory += "/";
        }
        m_searchResolutionsOrderArray.push_back(resolutionDirectory);
    }
    // The empty directory must be in the list, or files lying directly in a search path would not
    // be found. An order of just hd becomes hd/ followed by empty; an empty entry from the caller
    // keeps its place.
    if (!existDefault) {
        m_searchResolutionsOrderArray.push_back("");
    }
}

void CCFileUtils::addSearchResolutionsOrder(const char* order) {
    if (!order) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_searchResolutionsOrderArray.push_back(order);
}

const std::vector<std::string>& CCFileUtils::getSearchResolutionsOrder() { return m_searchResolutionsOrderArray; }

void CCFileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    bool existDefaultRootPath = false;
    m_fullPathCache.clear();
    m_searchPathArray.clear();
    for (const std::string& path : searchPaths) {
        std::string entry = normalizeSearchPath(path);
        // The comparison uses the normalized form. A root listed by the caller keeps its position
        // and thus its priority; otherwise it is appended below as the last resort.
        if (entry == m_strDefaultResRootPath) {
            existDefaultRootPath = true;
        }
        m_searchPathArray.push_back(entry);
    }
    if (!existDefaultRootPath) {
        m_searchPathArray.push_back(m_strDefaultResRootPath);
    }
}

void CCFileUtils::addSearchPath(const char* path) {
    if (!path) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_searchPathArray.push_back(normalizeSearchPath(path));
}

void CCFileUtils::removeSearchPath(const char* path) {
    if (!path) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Normalized as addSearchPath does it, since a relative path would otherwise not equal its
    // stored entry.
    std::string entry = normalizeSearchPath(path);
    auto it = std::find(m_searchPathArray.begin(), m_searchPathArray.end(), entry);
    if (it != m_searchPathArray.end()) {
        m_searchPathArray.erase(it);
    }
}

void CCFileUtils::removeAllPaths() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_searchPathArray.clear();
}

const std::vector<std::string>& CCFileUtils::getSearchPaths() { return m_searchPathArray; }

void CCFileUtils::setPopupNotify(bool bNotify) { s_popupNotify = bNotify; }

bool CCFileUtils::isPopupNotify() { return s_popupNotify; }

// kZipEntryMaxBytes is local to this file, so its declaration has to be made from here.
void declareFileSettings() { declareSettings({&kZipEntryMaxBytes}); }

} // namespace engine
