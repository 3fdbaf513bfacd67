// The store behind the scripts' localStorage: one process-wide connection to
// an SQLite database file ("jsb.sqlite" in the writable directory) holding
// the table data(key TEXT PRIMARY KEY, value TEXT), with its statements
// prepared when the store opens. The file is never keyed: it is a plain
// SQLite database that any SQLite tool can read. Keys and values are bound
// as parameters, never pasted into SQL. Main thread only.
//
// Another process may use the same file (a second client of the same game,
// an SQLite tool). From the store's first write the file keeps a write-ahead
// log ("jsb.sqlite-wal" and its index "jsb.sqlite-shm" beside it), so a
// read sees the last committed value at once while the other process
// writes; the store's close gives the file its rollback journal back when
// no other process has it open, so the file at rest is the one earlier
// versions kept (readable from a read-only directory too), and a session
// that only reads leaves it as it is. Where no write-ahead log can be kept
// (a file system without shared memory, a directory where no file can be
// made, a read-only file) one line says so and the store goes on with the
// rollback journal, where a read waits while the other process writes.
//
// A call waits for the other process's write lock at most
// "local_storage.busy_timeout_ms" (8 ms, well inside a frame); a change that
// could not be written by then is kept, read back by this process as
// written, and written at the next call or frame, all kept changes in one
// transaction. A read, which has to answer, and the close, the last chance
// to write what is kept, wait up to "local_storage.longest_wait_ms" (2 s).
// A read that still cannot be done says so (localStorageRead); it never
// passes for a key the store does not hold. A store whose file could not be
// opened opens again at the next call. What still fails prints one line to
// standard output naming the store's file and SQLite's error, once while the
// same failure lasts.
#pragma once

#include <cstddef>
#include <string>

namespace engine::extension {

// The store's file in a game's writable directory.
inline constexpr const char* kLocalStorageFile = "jsb.sqlite";

// What a read found.
struct LocalStorageRead {
    // The value stored under the key (UTF-8), null when there is none; valid
    // until the next call.
    const char* value = nullptr;
    // Why the read could not be done, one line naming the store's file and
    // SQLite's error ("Error in localStorage.getItem(): <file>: database is
    // locked"); empty when it was done.
    std::string failure;
};

// Opens the database at fullpath (null: an in-memory one), creates the table
// when missing and prepares the statements; nothing when already open. The
// store counts as open afterwards even when a step failed ("Error in CREATE
// TABLE", "Error initializing DB"): the next call that needs the file tries
// again.
void localStorageInit(const char* fullpath);
// Writes the changes still kept, finalizes the statements and closes the
// database; nothing when closed.
void localStorageFree();
// Stores value under key, replacing an earlier row.
void localStorageSetItem(const char* key, const char* value);
// The read of key, with its failure when it could not be done.
LocalStorageRead localStorageRead(const char* key);
// The value stored under key (UTF-8), or null when there is none or the read
// could not be done (printed, once while it lasts). The text stays valid
// until the next call.
const char* localStorageGetItem(const char* key);
// Removes the row of key; a missing key is no error.
void localStorageRemoveItem(const char* key);
// Whether the store is open.
bool localStorageIsOpen();
// How many changes are kept for a later write: lost if the process ended
// now. Any thread may ask.
size_t localStorageKeptChanges();

} // namespace engine::extension
