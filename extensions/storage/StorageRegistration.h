// The storage library's registration: the waits of the scripts' local store
// for another process's lock on its file, and its file among the names kept
// in a writable directory (platform/linux/WritableNames.h), called once by
// each program that uses the store before it loads the settings and chooses
// the game's directory.
#pragma once

namespace engine::extension {

// Idempotent: a test host may call it again.
void registerStorage();

// The store's own declarations, for registerStorage() alone.
void declareLocalStorageSettings();

} // namespace engine::extension
