// The hero-data database: one keyed database per combination of three
// numbers the scripts pass to sqlite.initData, named after the upper-case
// MD5 of "HERO_DATA_<a>_<b>_<c>" in the documents directory and seeded from
// "data_<b>_<c>.velmo" on the search paths when it is missing. Besides the
// shared passphrase it is keyed with K, the upper-case MD5 of three setting
// parts joined (K is derived when needed, never stored). Until init has run,
// queries answer "[]" and updates 0. Main thread only; statement failures are
// thrown as CppSQLite3Exception.
#pragma once

#include "CppSQLite3DB.h"

#include <functional>
#include <memory>
#include <string>

class DataManager {
public:
    // Settings: the three 7-character parts K is derived from (secrets, no
    // default).
    static constexpr const char* kKeyPartSettings[3] = {"hero.key_part1.secret", "hero.key_part2.secret",
                                                        "hero.key_part3.secret"};
    // The full path of a seed on the search paths, or empty when none.
    using SeedLocator = std::function<std::string(const std::string& name)>;

    static DataManager* getInstance();

    // The default form takes the documents directory and the file utilities.
    DataManager();
    // documentPath ends with "/".
    DataManager(std::string documentPath, SeedLocator locateSeed);
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;
    virtual ~DataManager();

    // Selects, seeds when missing, opens and keys the database of the three
    // numbers; an earlier connection is closed first. Throws the wrapper's
    // exception when opening or keying fails (the manager is then not
    // initialised).
    void init(int first, int second, int third);
    virtual std::string query(const char* sql);
    virtual int queryUpdate(const char* sql);

    bool isInitialised() const { return m_initialised; }
    // Whether the documents directory's file of that name opens for reading.
    bool isFileExist(const std::string& name) const;
    // Copies the seed of the current numbers to the documents directory under
    // name, through a temporary file renamed into place.
    void copyFile(const std::string& name);

    // The database's file name and the seed's name for the numbers.
    static std::string databaseName(int first, int second, int third);
    // Whether name is a database's file name (32 upper-case hex digits).
    static bool isDatabaseName(const std::string& name);
    static std::string seedName(int second, int third);
    // K, or empty when a part is not set.
    static std::string derivedKey();

private:
    std::string m_documentPath;
    SeedLocator m_locateSeed;
    bool m_initialised = false;
    int m_numbers[3] = {0, 0, 0};
    std::unique_ptr<CppSQLite3DB> m_db;
};
