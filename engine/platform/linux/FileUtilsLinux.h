// The Linux form of the file utilities' platform questions: the application
// bundle is a resources directory, the writable directory a directory of the
// user's, existence a stat() of the path.
//
// The client sets both directories from its command line (--resources,
// --writable) before the first file is resolved; the setters are class-level,
// so they may be called before the singleton exists and survive a purge.
#pragma once

#include "platform/CCFileUtils.h"

namespace engine {

class FileUtilsLinux : public CCFileUtils {
public:
    ~FileUtilsLinux() override;

    // The resources directory (the bundle). Default: "Resources" beside the
    // executable.
    static void setResourceDirectory(const std::string& directory);
    static std::string getResourceDirectory();
    // The writable directory. Default: the game's own directory in
    // gamesDirectory(), named by its game id (platform/linux/GameId.h).
    // Created 0700 on first use.
    static void setWritableDirectory(const std::string& directory);
    // The game id of the default writable directory; empty (the default):
    // the name derived from the resources directory's canonical path.
    static void setGameId(const std::string& id);
    // Where each game's own directory lies: $XDG_DATA_HOME/velmo/ (or
    // ~/.local/share/velmo/, and /tmp/.local/share/velmo/ with neither
    // variable set). Earlier versions kept every game's stores here, in one
    // directory.
    static std::string gamesDirectory();
    // Whether gamesDirectory() stands in /tmp for want of HOME and
    // XDG_DATA_HOME.
    static bool gamesDirectoryIsTemporary();
    // The per-application caches directory (the older user-defaults file lies
    // there). Default: $XDG_CACHE_HOME/velmo (or ~/.cache/velmo).
    static void setCachesDirectory(const std::string& directory);
    static std::string getCachesPath();

    std::string getWritablePath() override;
    bool isFileExist(const std::string& strFilePath) override;
    bool isAbsolutePath(const std::string& strPath) override;

    CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename) override;
    bool writeToFile(CCDictionary* dict, const std::string& fullPath) override;
    CCArray* createCCArrayWithContentsOfFile(const std::string& filename) override;

protected:
    friend class CCFileUtils;
    FileUtilsLinux() = default;

    std::string getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                   const std::string& strFilename) override;

    // The absolute path of a file in the bundle (directory empty or relative,
    // ending in "/"), or "" when the bundle has no such file.
    std::string pathForResource(const std::string& directory, const std::string& filename);
    bool existsPlain(const std::string& path);
};

} // namespace engine
