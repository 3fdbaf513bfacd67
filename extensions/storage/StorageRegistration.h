// The storage library's registration: the waits of the scripts' local store
// for another process's lock on its file, called once by each program that
// uses the store before it loads the settings.
#pragma once

namespace engine::extension {

// Idempotent: a test host may call it again.
void registerStorage();

// The store's own declarations, for registerStorage() alone.
void declareLocalStorageSettings();

} // namespace engine::extension
