// The store behind the scripts' localStorage: one process-wide connection to
// an SQLite database file ("jsb.sqlite" in the writable directory) holding
// the table data(key TEXT PRIMARY KEY, value TEXT), with its three
// statements prepared when the store opens. The file is never keyed: it is a
// plain SQLite database that any SQLite tool can read. Keys and values are
// bound as parameters, never pasted into SQL. Failures are printed to
// standard output and otherwise ignored. Main thread only.
#pragma once

namespace engine::extension {

// The store's file in a game's writable directory.
inline constexpr const char* kLocalStorageFile = "jsb.sqlite";

// Opens the database at fullpath (null: an in-memory one), creates the table
// when missing and prepares the statements; nothing when already open. The
// store counts as open afterwards even when a step failed ("Error in CREATE
// TABLE", "Error initializing DB").
void localStorageInit(const char* fullpath);
// Finalizes the statements and closes the database; nothing when closed.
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
