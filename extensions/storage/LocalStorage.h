// The store behind the scripts' localStorage: one process-wide connection to
// an SQLite database file ("jsb.sqlite" in the writable directory) holding
// the table data(key TEXT PRIMARY KEY, value TEXT), with its statements
// prepared when the store opens. The file is never keyed: it is a plain
// SQLite database that any SQLite tool can read. Keys and values are bound
// as parameters, never pasted into SQL. Main thread only.
//
// Another process may use the same file (a second client of the same game,
// an SQLite tool). A call waits for that process's lock at most
// "local_storage.busy_timeout_ms" (8 ms, well inside a frame); a change that
// could not be written by then is kept, read back by this process as
// written, and written at the next call or frame, all kept changes in one
// transaction. A read, which has to answer, and the close, the last chance
// to write what is kept, wait up to "local_storage.longest_wait_ms" (2 s).
// A store whose file could not be opened opens again at the next call.
// What still fails prints one line to standard output naming the store's
// file and SQLite's error, once while the same failure lasts; the
// functions give what they always gave (the value, or null).
#pragma once

namespace engine::extension {

// The store's file in a game's writable directory.
inline constexpr const char* kLocalStorageFile = "jsb.sqlite";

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
// The value stored under key (UTF-8), or null when there is none. The text
// stays valid until the next call.
const char* localStorageGetItem(const char* key);
// Removes the row of key; a missing key is no error.
void localStorageRemoveItem(const char* key);
// Whether the store is open.
bool localStorageIsOpen();

} // namespace engine::extension
