// The default writable directory: the game's own in the games directory
// (FileUtilsLinux::gamesDirectory()), named by its game id (GameId.h), and
// the stores an earlier version kept in the games directory itself, which
// stay there. Which names are stores each store's library says
// (WritableNames.h).
#pragma once

#include <optional>
#include <string>

namespace engine {

// Whether directory (ending with "/") holds a store a game keeps in its
// writable directory: an entry a declared writable name that holds saves
// names.
bool holdsGameStores(const std::string& directory);

// Makes the game's own directory the writable one: named by gameId, else by
// a name made from the bundle's place (one line says so). Stores an earlier
// version kept in the games directory itself stay there: which game wrote
// them cannot be told, so they are never moved; the first start of a game
// that has no directory yet says how to keep using them.
void chooseGameDirectory(const std::string& resources, const std::optional<std::string>& gameId);

} // namespace engine
