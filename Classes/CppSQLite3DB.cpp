#include "CppSQLite3DB.h"

#include "CppSQLite3Exception.h"
#include "ShellRegistration.h"
#include "platform/CCCommon.h"
#include "support/Settings.h"

#include <sqlite3.h>

#include <climits>
#include <string>

using engine::Settings;

namespace {

const engine::IntSetting kBusyTimeout(CppSQLite3DB::kBusyTimeoutSetting, 60000, 0, INT_MAX);
const engine::SecretSetting kPassphrase(CppSQLite3DB::kPassphraseSetting);

// The statement's first characters on one line, for a log: at most
// kLoggedCharacters of them, whole UTF-8 sequences, line ends as spaces.
std::string statementHead(const char* sql) {
    constexpr size_t kLoggedCharacters = 200;
    std::string head;
    size_t characters = 0;
    for (const char* at = sql ? sql : ""; *at != '\0'; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if ((byte & 0xC0) != 0x80 && characters++ == kLoggedCharacters) {
            head += "...";
            break;
        }
        head += byte < 0x20 ? ' ' : static_cast<char>(byte);
    }
    return head;
}

} // namespace

CppSQLite3DB::CppSQLite3DB() {
    int64_t timeout = kBusyTimeout.value();
    m_nBusyTimeoutMs = static_cast<int>(timeout < 0 ? 0 : (timeout > INT_MAX ? INT_MAX : timeout));
}

CppSQLite3DB::~CppSQLite3DB() { close(); }

void CppSQLite3DB::close() {
    if (m_pDB) {
        // close_v2 defers the close until statements still alive are finalised,
        // so a query outliving its database does not leave a dangling handle.
        sqlite3_close_v2(m_pDB);
        m_pDB = nullptr;
    }
}

void CppSQLite3DB::open(const char* file) {
    close();
    // Without the passphrase the file would be created or read unencrypted.
    const auto passphrase = kPassphrase.value();
    if (!passphrase || passphrase->empty()) {
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database passphrase not set");
    }
    int ret = sqlite3_open(file, &m_pDB);
    if (ret != SQLITE_OK) {
        // The handle of a failed open is kept for its message and closed with
        // this object; keying it would read its missing database.
        throw CppSQLite3Exception(ret, sqlite3_errmsg(m_pDB));
    }
    // The key's own result says nothing: a wrong key fails at the first
    // statement.
    sqlite3_key(m_pDB, passphrase->data(), static_cast<int>(passphrase->size()));
    sqlite3_busy_timeout(m_pDB, m_nBusyTimeoutMs);
}

void CppSQLite3DB::checkDB() const {
    if (!m_pDB) {
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
    }
}

int CppSQLite3DB::execDML(const char* sql) {
    checkDB();
    char* error = nullptr;
    int ret = sqlite3_exec(m_pDB, sql, nullptr, nullptr, &error);
    if (ret != SQLITE_OK) {
        throw CppSQLite3Exception(ret, error, true);
    }
    return sqlite3_changes(m_pDB);
}

sqlite3_stmt* CppSQLite3DB::compile(const char* sql) {
    checkDB();
    sqlite3_stmt* vm = nullptr;
    const char* tail = nullptr;
    int ret = sqlite3_prepare(m_pDB, sql, -1, &vm, &tail);
    if (ret != SQLITE_OK) {
        // The thrown text stays as it always was; the line says what failed.
        engine::CCLog("sqlite: the statement was not compiled: %s; statement: %s", sqlite3_errmsg(m_pDB),
                      statementHead(sql).c_str());
        throw CppSQLite3Exception(ret, nullptr);
    }
    return vm;
}

CppSQLite3Query CppSQLite3DB::execQuery(const char* sql) {
    checkDB();
    sqlite3_stmt* vm = compile(sql);
    int ret = sqlite3_step(vm);
    if (ret == SQLITE_DONE) {
        return CppSQLite3Query(m_pDB, vm, true);
    }
    if (ret == SQLITE_ROW) {
        return CppSQLite3Query(m_pDB, vm, false);
    }
    ret = sqlite3_finalize(vm);
    throw CppSQLite3Exception(ret, sqlite3_errmsg(m_pDB));
}

void declareDatabaseSettings() {
    engine::declareSettings({&kBusyTimeout});
    engine::declareSettings({&kPassphrase});
}
