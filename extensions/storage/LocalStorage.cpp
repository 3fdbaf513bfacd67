// The localStorage store over SQLCipher's SQLite, without a key.
#include "storage/LocalStorage.h"

#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <string>

namespace engine::extension {

namespace {

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    sqlite3_stmt* remove = nullptr;
    // The value the last read found, valid until the next read.
    std::string value;
};

// Made when the store opens and destroyed when it closes: the script host
// opens and closes it, so it lives exactly as long as the host's global and
// no destructor of its own runs at exit.
Store* s_store = nullptr;

void report(const char* message) {
    std::fputs(message, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool fine(int codes) { return codes == SQLITE_OK || codes == SQLITE_DONE; }

} // namespace

void localStorageInit(const char* fullpath) {
    if (s_store) {
        return; // ignored: the store opened first stays in use
    }
    s_store = new Store();
    Store& s = *s_store;
    int opened = sqlite3_open(fullpath ? fullpath : ":memory:", &s.db);
    sqlite3_stmt* create = nullptr;
    int codes = sqlite3_prepare_v2(s.db, "CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY,value TEXT);", -1,
                                   &create, nullptr);
    codes |= sqlite3_step(create);
    codes |= sqlite3_finalize(create);
    if (!fine(codes)) {
        report("Error in CREATE TABLE");
    }
    int prepared = sqlite3_prepare_v2(s.db, "SELECT value FROM data WHERE key=?;", -1, &s.read, nullptr);
    prepared |= sqlite3_prepare_v2(s.db, "REPLACE INTO data (key, value) VALUES (?,?);", -1, &s.write, nullptr);
    prepared |= sqlite3_prepare_v2(s.db, "DELETE FROM data WHERE key=?;", -1, &s.remove, nullptr);
    if ((opened | prepared) != SQLITE_OK) {
        report("Error initializing DB");
    }
}

void localStorageFree() {
    if (!s_store) {
        return; // nothing open: nothing to close
    }
    Store& s = *s_store;
    sqlite3_finalize(s.read);
    sqlite3_finalize(s.remove);
    sqlite3_finalize(s.write);
    sqlite3_close(s.db);
    delete s_store;
    s_store = nullptr;
}

void localStorageSetItem(const char* key, const char* value) {
    if (!s_store) {
        report("Error in localStorage.setItem()");
        return;
    }
    Store& s = *s_store;
    int codes = sqlite3_bind_text(s.write, 1, key, -1, SQLITE_TRANSIENT);
    codes |= sqlite3_bind_text(s.write, 2, value, -1, SQLITE_TRANSIENT);
    codes |= sqlite3_step(s.write);
    codes |= sqlite3_reset(s.write);
    if (!fine(codes)) {
        report("Error in localStorage.setItem()");
    }
}

const char* localStorageGetItem(const char* key) {
    if (!s_store) {
        report("Error in localStorage.getItem()");
        return nullptr;
    }
    Store& s = *s_store;
    // The statement still stands on the row of the last call.
    int codes = sqlite3_reset(s.read);
    codes |= sqlite3_bind_text(s.read, 1, key, -1, SQLITE_TRANSIENT);
    codes |= sqlite3_step(s.read);
    if (codes != SQLITE_OK && codes != SQLITE_ROW && codes != SQLITE_DONE) {
        report("Error in localStorage.getItem()");
    }
    const unsigned char* text = sqlite3_column_text(s.read, 0);
    const char* found = nullptr;
    if (text) {
        s.value.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(s.read, 0)));
        found = s.value.c_str();
    }
    // A statement left on its row keeps the file's read lock, and no other
    // process could write the file until the next read: the value is kept
    // here and the statement ends now.
    sqlite3_reset(s.read);
    return found;
}

void localStorageRemoveItem(const char* key) {
    if (!s_store) {
        report("Error in localStorage.removeItem()");
        return;
    }
    Store& s = *s_store;
    int codes = sqlite3_bind_text(s.remove, 1, key, -1, SQLITE_TRANSIENT);
    codes |= sqlite3_step(s.remove);
    codes |= sqlite3_reset(s.remove);
    if (!fine(codes)) {
        report("Error in localStorage.removeItem()");
    }
}

bool localStorageIsOpen() { return s_store != nullptr; }

} // namespace engine::extension
