// WritableName: the names the client keeps in a game's writable
// directory, each declared by the library that owns it (the user defaults,
// the local store of sys.localStorage, the shell's databases and hero data,
// the download directory of updates, the platform services' record) at its
// registration, and by the program for its own (the headless screenshot).
// An SQLite store's side files, which SQLite makes beside it while it is
// used ("<name>-journal", "<name>-wal", "<name>-shm"), are names kept too,
// made from the store's own: an earlier version's store opened beside a
// directory of such a name cannot be read. Nothing else spells them: the start asks this list which entries of the
// games directory are an earlier version's saves (GameDirectory.h), and
// refuses a game id that is one of these names (GameId.h), since the
// game's directory would then be that store of the old saves.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct WritableName {
    // What it is, as a line names it ("the download directory of updates").
    const char* what;
    // The name, or null when matches tells the names (a family of files).
    const char* name;
    bool (*matches)(const std::string& name);
    // Whether it holds a game's saves (the screenshot does not).
    bool save;
    // Whether it is an SQLite database, with SQLite's side files beside it.
    bool sqlite = false;
};

// A store's library declares it at its registration; a name (or test)
// declared again is kept once.
void declareWritableName(const WritableName& entry);
// The declared entry a name of the writable directory is, or null. A side
// file of an SQLite store is an entry of its own ("the write-ahead log of
// the game database"), which holds no save alone.
const WritableName* writableNameOf(const std::string& name);
// Every declared entry, in declaration order (side files not listed).
const std::vector<WritableName>& writableNames();

} // namespace engine
