// The choice of the game's own directory.
#include "platform/linux/GameDirectory.h"

#include <filesystem>

#include "platform/CCCommon.h"
#include "platform/linux/FileUtilsLinux.h"
#include "platform/linux/GameId.h"
#include "platform/linux/WritableNames.h"

namespace engine {

bool holdsGameStores(const std::string& directory) {
    std::error_code ec;
    // A directory that is missing or unreadable sets ec, so the loop does not run and the answer
    // is false; the error_code forms keep this from throwing. Entries are judged by name alone,
    // and names not marked as saves are passed over.
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const WritableName* kept = writableNameOf(it->path().filename().string());
        if (kept && kept->save) {
            return true;
        }
    }
    return false;
}

void chooseGameDirectory(const std::string& resources, const std::optional<std::string>& gameId) {
    const std::string games = FileUtilsLinux::gamesDirectory();
    const std::string id = gameId ? *gameId : derivedGameId(resources);
    const std::string own = games + id + "/";
    if (FileUtilsLinux::gamesDirectoryIsTemporary()) {
        CCLog("writable: neither HOME nor XDG_DATA_HOME is set, so the game's saves go to %s, which the system "
              "may clear (set HOME, or give --writable)",
              own.c_str());
    }
    if (!gameId) {
        CCLog("writable: the bundle sets no %s, so its saves go to %s, named after the bundle's place "
              "(moved elsewhere, it starts afresh); a studio should set %s in its velmo.settings",
              kGameIdSetting, own.c_str(), kGameIdSetting);
    }
    std::error_code ec;
    // The notice depends on the game's own directory being absent, so it stops once
    // getWritablePath() has created that directory. The cheap existence test comes first and
    // spares later starts the scan.
    if (!std::filesystem::exists(own, ec) && holdsGameStores(games)) {
        CCLog("writable: %s holds saves from before each game had a directory of its own; they stay "
              "there, untouched, and this game keeps its own in %s (--writable %s keeps using the old ones)",
              games.c_str(), own.c_str(), games.c_str());
    }
    // Only the id is recorded; nothing is created here. getWritablePath() builds the same path
    // from it on first use, unless setWritableDirectory() named another directory, which takes
    // precedence.
    FileUtilsLinux::setGameId(id);
}

} // namespace engine
