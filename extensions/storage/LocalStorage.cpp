// The localStorage store over SQLCipher's SQLite, without a key.
#include "storage/LocalStorage.h"

#include "platform/linux/CCDirectorCaller.h"
#include "storage/StorageRegistration.h"
#include "support/Settings.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace engine::extension {

namespace {

// A frame at 60 Hz has 16.7 ms; a write waits half of that at most for the
// other process's locks.
const IntSetting kBusyTimeout("local_storage.busy_timeout_ms", 8, 0, 60000);
// A read has to answer, and the close is the last chance to write what is
// kept: both wait longer, as long as the other process holds the file.
const IntSetting kLongestWait("local_storage.longest_wait_ms", 2000, 0, 60000);

// The frame hook that writes kept changes when no call comes.
constexpr const char* kRetryHook = "local_storage";

using Clock = std::chrono::steady_clock;

const char* const kSetItem = "Error in localStorage.setItem()";
const char* const kGetItem = "Error in localStorage.getItem()";
const char* const kRemoveItem = "Error in localStorage.removeItem()";
const char* const kNoLog = "localStorage without a write-ahead log";

// What SQLite refused, and why.
struct Failure {
    int code;
    std::string message;
    // The file did not open (the open printed what lasts).
    bool opening = false;
    // Another process held the file past the wait: no fault of the file.
    bool busy() const { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }
};

struct Store {
    std::string path;
    // Null while not connected: before the first open that succeeded, and
    // again after one failed.
    sqlite3* db = nullptr;
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    // Changes not written yet, by key: the value, or nothing for a removal.
    // Reads give them as written; the last change of a key is the one kept.
    std::map<std::string, std::optional<std::string>> kept;
    // No write is tried before then, so a file held for long costs a frame
    // one wait, not one a call.
    Clock::time_point nextTry{};
    // Whether the connection keeps the file's write-ahead log: asked for
    // at the first write, since a session that only reads leaves the file
    // as it is.
    bool logKept = false;
    // Why no log can be kept here, once that is known: it is not asked for
    // again while the store is open.
    std::optional<Failure> noLog;
    // The file has a log this store cannot use here: the next connection
    // gives it its rollback journal back.
    bool leaving = false;
    // The value the last read found, valid until the next read.
    std::string value;
    // The lines printed since the store last opened or wrote: a failure
    // that lasts is printed once.
    std::set<std::string> reported;
};

// Made when the store opens and destroyed when it closes: the script host
// opens and closes it, so it lives exactly as long as the host's global and
// no destructor of its own runs at exit.
Store* s_store = nullptr;
// The kept changes' count, for a thread that ends the process (the quit's
// watcher) to say what its end loses.
std::atomic<size_t> s_keptCount{0};

int waitOf(const IntSetting& setting) { return static_cast<int>(setting.value()); }

void print(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string lineOf(const Store& s, const char* what, const Failure& failure) {
    return std::string(what) + ": " + s.path + ": " + failure.message;
}

// One line naming the store and SQLite's error, once while it lasts.
void report(Store& s, const char* what, const Failure& failure, const std::string& after = "") {
    const std::string line = lineOf(s, what, failure);
    if (s.reported.insert(line).second) {
        print(after.empty() ? line : line + "; " + after);
    }
}

Failure failureOf(sqlite3* db, int code) {
    const char* message = db ? sqlite3_errmsg(db) : nullptr;
    return {code, message && *message ? message : sqlite3_errstr(code)};
}

void noteKept(const Store& s) { s_keptCount.store(s.kept.size(), std::memory_order_relaxed); }

// A statement of no rows run whole on the connection; SQLite's code.
int execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The file's journal mode set to mode, or the failure's code; the mode the
// file has afterwards in *now.
int setJournalMode(sqlite3* db, const char* mode, std::string* now) {
    const std::string sql = std::string("PRAGMA journal_mode=") + mode + ";";
    sqlite3_stmt* pragma = nullptr;
    int code = sqlite3_prepare_v2(db, sql.c_str(), -1, &pragma, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(pragma);
        if (code == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(pragma, 0);
            *now = text ? reinterpret_cast<const char*>(text) : "";
            code = SQLITE_OK;
        }
    }
    sqlite3_finalize(pragma);
    return code;
}

// The log's index (shared memory beside the file) could not be made or
// mapped: a file system without shared memory.
bool noSharedMemory(int code) {
    switch (code) {
    case SQLITE_IOERR_SHMOPEN:
    case SQLITE_IOERR_SHMSIZE:
    case SQLITE_IOERR_SHMLOCK:
    case SQLITE_IOERR_SHMMAP: return true;
    default: return false;
    }
}

// Opens the file on the store's connection, with SQLite's extended codes
// and the wait for another process's lock.
int openFile(Store& s, int waitMs) {
    const int code = sqlite3_open_v2(s.path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_extended_result_codes(s.db, 1);
        sqlite3_busy_timeout(s.db, waitMs);
    }
    return code;
}

void noLogLine(Store& s, const char* after) {
    report(s, kNoLog, *s.noLog, std::string(after) + " a read waits while another process writes the file");
}

// A file whose log cannot be used here gets its rollback journal back on a
// fresh connection: one in exclusive locking mode from its first access
// keeps the log's index in its own memory. The line says so once it has.
void leaveWriteAheadLog(Store& s) {
    std::string mode;
    int code = execute(s.db, "PRAGMA locking_mode=EXCLUSIVE;");
    if (code == SQLITE_OK) {
        code = setJournalMode(s.db, "DELETE", &mode);
    }
    // The exclusive lock goes at the next access.
    execute(s.db, "PRAGMA locking_mode=NORMAL;");
    if (code == SQLITE_OK && mode == "delete") {
        s.leaving = false;
        noLogLine(s, "the file has its rollback journal again, and");
    }
}

int createTable(Store& s) { return execute(s.db, "CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY,value TEXT);"); }

void disconnect(Store& s) {
    for (sqlite3_stmt** statement : {&s.read, &s.remove, &s.write, &s.begin, &s.commit, &s.rollback}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close(s.db);
    s.db = nullptr;
    s.logKept = false;
}

std::optional<Failure> connect(Store& s, int waitMs);

// The file's log, met with code, cannot be used here: its failure is kept
// for the line, and a fresh connection gives the file its rollback journal
// back (leaveWriteAheadLog).
std::optional<Failure> reconnectWithJournal(Store& s, int code, int waitMs) {
    s.noLog = failureOf(s.db, code);
    s.leaving = true;
    disconnect(s);
    return connect(s, waitMs);
}

// Opens the file, creates the table when missing and prepares the
// statements, waiting up to waitMs for another process's lock. The failure,
// with nothing left open, when that did not happen; a lasting one (no
// database, a table of another shape) is printed, one of a file held past
// the wait is left to the caller.
std::optional<Failure> connect(Store& s, int waitMs) {
    if (s.db) {
        return std::nullopt;
    }
    const char* failed = "Error initializing DB";
    int code = openFile(s, waitMs);
    if (code == SQLITE_OK) {
        if (s.leaving) {
            leaveWriteAheadLog(s);
        }
        code = createTable(s);
        if (!s.leaving && noSharedMemory(code)) {
            // The file's log, given by another client where shared memory
            // works, cannot be read here.
            return reconnectWithJournal(s, code, waitMs);
        }
        if (code != SQLITE_OK) {
            failed = "Error in CREATE TABLE";
        }
    }
    const struct {
        const char* sql;
        sqlite3_stmt** statement;
    } statements[] = {
        {"SELECT value FROM data WHERE key=?;", &s.read},
        {"REPLACE INTO data (key, value) VALUES (?,?);", &s.write},
        {"DELETE FROM data WHERE key=?;", &s.remove},
        // Immediate: the write lock is taken, or waited for, before anything
        // is read. A deferred transaction that reads first and then wants
        // the lock another writer holds is refused at once, with no wait.
        {"BEGIN IMMEDIATE;", &s.begin},
        {"COMMIT;", &s.commit},
        {"ROLLBACK;", &s.rollback},
    };
    for (const auto& prepared : statements) {
        if (code == SQLITE_OK) {
            code = sqlite3_prepare_v2(s.db, prepared.sql, -1, prepared.statement, nullptr);
        }
    }
    if (code == SQLITE_OK) {
        s.reported.clear();
        return std::nullopt;
    }
    Failure failure = failureOf(s.db, code);
    failure.opening = true;
    if (!failure.busy()) {
        report(s, failed, failure, "the store opens again at the next call");
    }
    disconnect(s);
    return failure;
}

// Runs a statement without rows to its end; SQLite's code, SQLITE_OK for done.
int run(sqlite3_stmt* statement) {
    const int code = sqlite3_step(statement);
    sqlite3_reset(statement);
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

// What is left of a wait of waitMs begun at began.
int waitLeft(Clock::time_point began, int waitMs) {
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
    return static_cast<int>(std::max<long long>(waitMs - waited, 0));
}

// Before the connection's first write: readers go on while another process
// writes once the file keeps a write-ahead log. Where it cannot, one line
// says why and the rollback journal stays; one a file system without shared
// memory shows only at the log's first read, and a fresh connection gives
// the file its journal back. A file another process holds (an earlier
// version writing it with the rollback journal) is asked again at the next
// write, with no wait: the write's wait is the write's. The failure when
// the store could not go on.
std::optional<Failure> keepWriteAheadLog(Store& s, int waitMs) {
    if (s.logKept || s.noLog || s.path == ":memory:") {
        return std::nullopt;
    }
    sqlite3_busy_timeout(s.db, 0);
    std::string mode;
    int code = setJournalMode(s.db, "WAL", &mode);
    if (code == SQLITE_OK && mode == "wal") {
        code = execute(s.db, "SELECT count(*) FROM sqlite_master;");
        if (code == SQLITE_OK) {
            s.logKept = true;
            return std::nullopt;
        }
        if ((code & 0xff) == SQLITE_CANTOPEN || noSharedMemory(code)) {
            return reconnectWithJournal(s, code, waitMs);
        }
        return std::nullopt; // the write that follows meets what this met
    }
    if (code == SQLITE_OK) {
        s.noLog = Failure{code, "SQLite keeps none on this file system"};
    } else if (!failureOf(s.db, code).busy()) {
        s.noLog = failureOf(s.db, code);
    }
    if (s.noLog) {
        noLogLine(s, "with the rollback journal,");
    }
    return std::nullopt;
}

// Writes every kept change in one transaction, waiting up to waitMs for the
// other process's lock. The failure, with every change still kept, when
// that did not happen.
std::optional<Failure> writeKept(Store& s, int waitMs) {
    const Clock::time_point began = Clock::now();
    if (std::optional<Failure> failure = connect(s, waitMs)) {
        return failure;
    }
    if (std::optional<Failure> failure = keepWriteAheadLog(s, waitLeft(began, waitMs))) {
        return failure;
    }
    sqlite3_busy_timeout(s.db, waitLeft(began, waitMs));
    int code = run(s.begin);
    for (auto at = s.kept.begin(); code == SQLITE_OK && at != s.kept.end(); ++at) {
        sqlite3_stmt* statement = at->second ? s.write : s.remove;
        code = sqlite3_bind_text(statement, 1, at->first.c_str(), -1, SQLITE_TRANSIENT);
        if (code == SQLITE_OK && at->second) {
            code = sqlite3_bind_text(statement, 2, at->second->c_str(), -1, SQLITE_TRANSIENT);
        }
        if (code == SQLITE_OK) {
            code = run(statement);
        }
        sqlite3_clear_bindings(statement);
    }
    if (code == SQLITE_OK) {
        // With the rollback journal the commit waits for the other's
        // readers, in what is left of the wait: the call as a whole waits
        // at most waitMs.
        sqlite3_busy_timeout(s.db, waitLeft(began, waitMs));
        code = run(s.commit);
    }
    if (code == SQLITE_OK) {
        s.kept.clear();
        noteKept(s);
        s.reported.clear();
        return std::nullopt;
    }
    const Failure failure = failureOf(s.db, code);
    // Nothing of it stays half done, and the lock goes back at once.
    if (!sqlite3_get_autocommit(s.db)) {
        run(s.rollback);
    }
    return failure;
}

void retryKept();

// Tries to write the kept changes, unless a try failed within the last wait.
void tryKept(Store& s, const char* what) {
    if (s.kept.empty() || Clock::now() < s.nextTry) {
        return;
    }
    const int wait = waitOf(kBusyTimeout);
    const std::optional<Failure> failure = writeKept(s, wait);
    if (!failure) {
        CCDirectorCaller::setFrameHook(kRetryHook, nullptr);
        return;
    }
    // A file held past the wait is no failure: what is kept is written at
    // the next call or frame. Any other is printed (the open's by the open).
    if (!failure->busy() && !failure->opening) {
        report(s, what, *failure, "kept, and written at a later call");
    }
    s.nextTry = Clock::now() + std::chrono::milliseconds(wait);
    CCDirectorCaller::setFrameHook(kRetryHook, retryKept);
}

// Once a frame while changes are kept and no call came to write them.
void retryKept() {
    if (!s_store) {
        CCDirectorCaller::setFrameHook(kRetryHook, nullptr);
        return;
    }
    tryKept(*s_store, kSetItem);
}

void change(const char* what, const char* key, std::optional<std::string> value) {
    if (!s_store || !key) {
        print(what);
        return;
    }
    Store& s = *s_store;
    s.kept[key] = std::move(value);
    noteKept(s);
    tryKept(s, what);
}

// Reads key into *found (null: no row), waiting up to the longest wait for
// the file; the failure when the read could not be done.
std::optional<Failure> readStored(Store& s, const char* key, const char** found) {
    *found = nullptr;
    const auto held = s.kept.find(key);
    if (held != s.kept.end()) {
        if (held->second) {
            s.value = *held->second;
            *found = s.value.c_str();
        }
        return std::nullopt;
    }
    const int wait = waitOf(kLongestWait);
    if (std::optional<Failure> failure = connect(s, wait)) {
        return failure;
    }
    sqlite3_busy_timeout(s.db, wait);
    int code = sqlite3_bind_text(s.read, 1, key, -1, SQLITE_TRANSIENT);
    if (code == SQLITE_OK) {
        code = sqlite3_step(s.read);
    }
    std::optional<Failure> failure;
    if (code == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(s.read, 0);
        if (text) {
            s.value.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(s.read, 0)));
            *found = s.value.c_str();
        }
    } else if (code != SQLITE_DONE) {
        failure = failureOf(s.db, code);
    }
    // A statement left on its row keeps the file's read lock, and no other
    // process could write the file until the next read: the value is kept
    // here and the statement ends now.
    sqlite3_reset(s.read);
    sqlite3_clear_bindings(s.read);
    return failure;
}

} // namespace

void localStorageInit(const char* fullpath) {
    if (s_store) {
        return; // ignored: the store opened first stays in use
    }
    s_store = new Store();
    s_store->path = fullpath ? fullpath : ":memory:";
    connect(*s_store, waitOf(kBusyTimeout));
}

void localStorageFree() {
    if (!s_store) {
        return; // nothing open: nothing to close
    }
    Store& s = *s_store;
    if (!s.kept.empty()) {
        if (const std::optional<Failure> failure = writeKept(s, waitOf(kLongestWait))) {
            const size_t lost = s.kept.size();
            // The last word on them, whatever was printed before.
            s.reported.clear();
            report(s, kSetItem, *failure, std::to_string(lost) + (lost == 1 ? " change" : " changes") + " not saved");
        }
    }
    if (s.db) {
        // The file at rest as earlier versions kept it, with no log beside
        // it, when this is its last connection (nothing changes for one that
        // has the journal); another process that has it open keeps it as it
        // is, with no wait.
        sqlite3_busy_timeout(s.db, 0);
        std::string mode;
        setJournalMode(s.db, "DELETE", &mode);
    }
    disconnect(s);
    CCDirectorCaller::setFrameHook(kRetryHook, nullptr);
    delete s_store;
    s_store = nullptr;
    s_keptCount.store(0, std::memory_order_relaxed);
}

void localStorageSetItem(const char* key, const char* value) { change(kSetItem, key, std::string(value ? value : "")); }

LocalStorageRead localStorageRead(const char* key) {
    if (!s_store || !key) {
        return {nullptr, std::string(kGetItem) + ": the store is not open"};
    }
    Store& s = *s_store;
    LocalStorageRead read;
    if (const std::optional<Failure> failure = readStored(s, key, &read.value)) {
        read.failure = lineOf(s, kGetItem, *failure);
    }
    return read;
}

const char* localStorageGetItem(const char* key) {
    if (!s_store || !key) {
        print(kGetItem);
        return nullptr;
    }
    Store& s = *s_store;
    const char* found = nullptr;
    if (const std::optional<Failure> failure = readStored(s, key, &found)) {
        // A file that did not open printed its own line, unless only held.
        if (!failure->opening || failure->busy()) {
            report(s, kGetItem, *failure);
        }
    }
    return found;
}

void localStorageRemoveItem(const char* key) { change(kRemoveItem, key, std::nullopt); }

bool localStorageIsOpen() { return s_store != nullptr; }

size_t localStorageKeptChanges() { return s_keptCount.load(std::memory_order_relaxed); }

void declareLocalStorageSettings() { declareSettings({&kBusyTimeout, &kLongestWait}); }

} // namespace engine::extension
