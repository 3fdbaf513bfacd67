// The game database "game_enc.db" and the configuration database
// "config_enc.db": working copies in the writable directory, seeded from an
// update copy in its "tmpdir/" or from the bundle, both keyed with the shared
// passphrase. Statements come from the scripts; results go back as JSON.
// Main thread only. Statement failures are thrown as CppSQLite3Exception.
#pragma once

#include "CppSQLite3DB.h"

#include <functional>
#include <string>

class TempManager {
public:
    static constexpr const char* kGameDatabase = "game_enc.db";
    static constexpr const char* kConfigDatabase = "config_enc.db";

    // The full path of a bundle seed, or empty when there is none.
    using SeedLocator = std::function<std::string(const std::string& name)>;

    // The one manager, made on the first call; when making it throws, there is
    // none and the next call tries again.
    static TempManager* getInstance();

    // Seeds and opens both databases (game first); throws when either cannot
    // be opened. The default form takes the writable directory and the seeds
    // from the file utilities.
    TempManager();
    // writablePath ends with "/".
    TempManager(std::string writablePath, SeedLocator locateSeed);
    TempManager(const TempManager&) = delete;
    TempManager& operator=(const TempManager&) = delete;
    virtual ~TempManager() = default;

    // The game database's statements: a result set as JSON, or a change count.
    virtual std::string query(const char* sql);
    virtual int queryUpdate(const char* sql);
    // The same on the configuration database.
    virtual std::string queryConfig(const char* sql);
    virtual int queryUpdateConfig(const char* sql);

    // Puts the working copy of name in place: the update copy when there is
    // one (replacing the working copy), else an existing working copy is kept
    // (false), else the bundle seed, or an empty file without one. A copy is
    // written beside the working file and renamed over it, so a failed write
    // leaves the old copy.
    bool copyToWritablePath(const std::string& name);

private:
    std::string m_writablePath;
    SeedLocator m_locateSeed;
    CppSQLite3DB m_gameDB;
    CppSQLite3DB m_configDB;
};
