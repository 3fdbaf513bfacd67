// The game database "game_enc.db" and the configuration database
// "config_enc.db": working copies in the writable directory, seeded from an
// update copy in its "tmpdir/" or from the bundle, both keyed with the shared
// passphrase. An update copy is put in place once: the working copy's record
// beside it ("game_enc.db.from-update") holds the digest of the update copy
// it came from, and only an update copy of another digest replaces it, so
// what the scripts wrote since stays over later starts. Statements come from
// the scripts; results go back as JSON. Main thread only. Statement failures
// are thrown as CppSQLite3Exception.
#pragma once

#include "CppSQLite3DB.h"

#include <functional>
#include <string>

class TempManager {
public:
    static constexpr const char* kGameDatabase = "game_enc.db";
    static constexpr const char* kConfigDatabase = "config_enc.db";
    // Beside a working copy, the record of the update copy it came from: the
    // MD5 digest of its bytes in lower-case hex and a line end.
    static constexpr const char* kUpdateRecordSuffix = ".from-update";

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
    // one that the working copy did not come from (no working copy, no
    // record, or a record of another digest), else an existing working copy
    // is kept (false), else the bundle seed, or an empty file without one. A
    // copy is written beside the working file and renamed over it, after the
    // record is gone and SQLite has settled the old copy's journal or log, so
    // a kill at any moment leaves a whole database, and a record only beside
    // the copy it names.
    bool copyToWritablePath(const std::string& name);

    // Called with each step of a copy as it is done ("record removed", "side
    // files settled", "copy renamed", "record written"), for a test that
    // ends the process there; null for none.
    static void setCopyStepHookForTesting(void (*hook)(const char* step));

private:
    std::string m_writablePath;
    SeedLocator m_locateSeed;
    CppSQLite3DB m_gameDB;
    CppSQLite3DB m_configDB;
};
