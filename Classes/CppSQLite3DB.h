// One connection to a database keyed with the shared passphrase (the setting
// "database.passphrase"). Every failure, SQLite's or a misuse of the layer,
// is thrown as a CppSQLite3Exception; nothing here logs or retries.
#pragma once

#include "CppSQLite3Query.h"

#include <string>

struct sqlite3;
struct sqlite3_stmt;

class CppSQLite3DB {
public:
    // Setting keys; the passphrase has no default and is never logged.
    static constexpr const char* kPassphraseSetting = "database.passphrase";
    static constexpr const char* kBusyTimeoutSetting = "database.busy_timeout_ms";

    CppSQLite3DB();
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    virtual ~CppSQLite3DB();

    // Opens (creating when missing) and keys the file. A wrong passphrase only
    // shows at the first statement. An earlier connection of this object is
    // closed first.
    void open(const char* file);
    void close();

    // Runs every statement of the text; the change count of the last
    // data-changing one (0 when there was none).
    int execDML(const char* sql);
    // Runs the first statement of the text, positioned on its first row.
    CppSQLite3Query execQuery(const char* sql);
    // Prepares the first statement of the text; the caller finalises it. A
    // failure carries an empty detail.
    sqlite3_stmt* compile(const char* sql);

private:
    void checkDB() const;

    sqlite3* m_pDB = nullptr;
    int m_nBusyTimeoutMs;
};
