// CCFileUtils: the one process-wide object that turns resource names into full
// paths (search paths crossed with resolution directories, a filename lookup
// dictionary, a cache of successful resolutions) and reads whole files.
//
// The portable logic lives here; the platform subclass (FileUtilsLinux)
// answers existence, bundle placement, absolute paths and the writable
// directory. Every step of resolution goes through the virtual operations, so
// a subclass that overrides one changes the whole algorithm.
//
// Threads: the armature loader resolves and reads files on a worker thread
// while the main thread does the same; the search configuration, the lookup
// dictionary and the full-path cache are guarded by one recursive lock.
#pragma once

#include "ccTypeInfo.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class CCArray;
class CCDictionary;

class CCFileUtils : public TypeInfo {
public:
    // The singleton; the first call builds the platform subclass and runs init.
    static CCFileUtils* sharedFileUtils();
    // Deletes the singleton; the next sharedFileUtils builds a fresh one.
    static void purgeFileUtils();

    ~CCFileUtils() override;

    uint32_t getClassTypeInfo() override;

    // Empties the full-path cache.
    virtual void purgeCachedEntries();

    // The whole file found by fullPathForFilename, opened in the caller's mode.
    // The caller frees the buffer with delete[]; it is not zero-terminated.
    // Null with size 0 (and a log line) when the file cannot be read or is not
    // a regular file; an empty file gives a non-null buffer of size 0.
    virtual unsigned char* getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize);

    // One entry of a zip archive (the archive path is used as given). Null with
    // size 0 on any failure, including an entry whose data does not match its
    // recorded size or is larger than the "files.zip_entry_max_bytes" setting.
    virtual unsigned char* getFileDataFromZip(const char* pszZipFilePath, const char* pszFileName,
                                              unsigned long* pSize);

    // The full path of a name, or the name itself when no search path holds it.
    // Absolute names are returned unchanged and never cached.
    virtual std::string fullPathForFilename(const char* pszFileName);

    virtual void loadFilenameLookupDictionaryFromFile(const char* filename);
    // Empties the cache and replaces the lookup dictionary (retained; null
    // switches the lookup off).
    virtual void setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict);

    // The directory of pszRelativeFile followed by the looked-up file name; the
    // text lives in an autoreleased string until the pool is emptied.
    virtual const char* fullPathFromRelativeFile(const char* pszFilename, const char* pszRelativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    // Appends the directory exactly as given (no "/" added, cache kept).
    virtual void addSearchResolutionsOrder(const char* order);
    virtual const std::vector<std::string>& getSearchResolutionsOrder();

    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    // Appends after the default entry; the cache is kept.
    virtual void addSearchPath(const char* path);
    // Removes the first equal entry; an absent path leaves the list intact.
    virtual void removeSearchPath(const char* path);
    // Empties the search paths; the default entry is not put back.
    void removeAllPaths();
    virtual const std::vector<std::string>& getSearchPaths();

    // The writable directory, always ending in "/".
    virtual std::string getWritablePath() = 0;
    // Existence of a full or bundle-relative path; a ".png"/".jpg" name also
    // exists when only its scrambled variant (name + "velmo") does.
    virtual bool isFileExist(const std::string& strFilePath) = 0;
    virtual bool isAbsolutePath(const std::string& strPath);

    virtual void setPopupNotify(bool bNotify);
    virtual bool isPopupNotify();

    // Property lists: a new dictionary or array the caller owns, and writing a
    // string-keyed dictionary. The portable class reads and writes nothing.
    virtual CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename);
    virtual bool writeToFile(CCDictionary* dict, const std::string& fullPath);
    virtual CCArray* createCCArrayWithContentsOfFile(const std::string& filename);

protected:
    CCFileUtils();

    virtual bool init();
    virtual std::string getNewFilename(const char* pszFileName);
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath);
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                           const std::string& strFilename);

    // A search-path entry with the default root in front of a relative entry
    // and a trailing "/" on a non-empty one.
    std::string normalizeSearchPath(const std::string& path);

    std::recursive_mutex m_mutex;
    CCDictionary* m_pFilenameLookupDict;
    std::vector<std::string> m_searchResolutionsOrderArray;
    std::vector<std::string> m_searchPathArray;
    std::string m_strDefaultResRootPath;
    std::map<std::string, std::string> m_fullPathCache;

    static CCFileUtils* s_sharedFileUtils;
};

} // namespace engine
