// The client's list of its parts (Classes/ClientRegistration.cpp): each
// library is named once; what the list holds is what the start checks and
// makes; and a library's registration left out of the list makes its
// features absent with one line, never a crash. Each case runs in a process
// of its own (the registries live as long as the process).
#include "ClientRegistration.h"
#include "EngineTest.h"

#include "AssetsManager/AssetsManager.h"
#include "DataManager.h"
#include "ServiceRecord.h"
#include "TempManager.h"
#include "unit/Classes/ShellTestSupport.h"

#include "Studio/GUI/WidgetTypes.h"
#include "Studio/Reader/GUIReader.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/Stage.h"
#include "platform/linux/GameDirectory.h"
#include "platform/linux/GameId.h"
#include "platform/linux/WritableNames.h"
#include "storage/LocalStorage.h"
#include "support/Settings.h"
#include "touch_dispatcher/ModalOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace engine::test {
namespace {

// The client's list without the named part.
std::vector<ClientPart> listWithout(const std::string& name) {
    std::vector<ClientPart> parts;
    for (const ClientPart& part : clientParts()) {
        if (part.name != name) {
            parts.push_back(part);
        }
    }
    return parts;
}

bool checks(const std::string& key, const std::string& value) {
    Settings& settings = Settings::shared();
    settings.reset();
    settings.loadEnvironment({Settings::environmentName(key) + "=" + value});
    const bool accepted = settings.checkDeclared(nullptr);
    settings.reset();
    return !accepted;
}

std::string writeUiFile(const std::string& name) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    FILE* file = std::fopen(path.c_str(), "w");
    std::fputs(R"({"version":"1.2.0.0","designWidth":100,"designHeight":100,)"
               R"("widgetTree":{"classname":"Panel","options":{"width":100,"height":100}}})",
               file);
    std::fclose(file);
    return path;
}

TEST(ClientRegistrationTest, EveryPartIsNamedOnceInItsFloorsOrder) {
    std::vector<std::string> names;
    for (const ClientPart& part : clientParts()) {
        ASSERT_NE(part.registration, nullptr) << part.name;
        names.push_back(part.name);
    }
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    const std::vector<std::string> expected = {"render",          "scene",          "audio",
                                               "network",         "storage",        "assets",
                                               "studio_armature", "studio_widgets", "studio_components",
                                               "studio_reader",   "script_host",    "platform_services",
                                               "shell",           "shell_bindings"};
    EXPECT_EQ(names, expected);
}

// The whole list: every library's settings are checked and its rows are there.
TEST(ClientRegistrationTest, TheWholeListChecksEveryLibrarysSettingsAndMakesItsRows) {
    registerClient();
    registerClient(); // again: nothing doubles
    EXPECT_TRUE(checks("http.max_body_bytes", "0"));
    EXPECT_TRUE(checks("image.max_dimension", "0"));
    EXPECT_TRUE(checks("grid.max_cells", "0"));
    EXPECT_TRUE(checks("audio.effect_max_bytes", "0"));
    EXPECT_TRUE(checks("update.version_max_bytes", "0"));
    EXPECT_TRUE(checks("movie.queued_frames", "0"));
    EXPECT_TRUE(checks("local_storage.busy_timeout_ms", "-1"));
    EXPECT_TRUE(extension::ObjectFactory::getInstance()->isRegistered("Button"));
    EXPECT_TRUE(extension::ObjectFactory::getInstance()->isRegistered("ButtonReader"));
    EXPECT_TRUE(extension::ObjectFactory::getInstance()->isRegistered("CCComRender"));
    const auto& declared = NumericSetting::declared();
    std::set<std::string> keys;
    for (const NumericSetting* setting : declared) {
        keys.insert(setting->key());
    }
    EXPECT_EQ(keys.size(), declared.size());
}

// Without the network's registration its settings are not checked at start
// (and the others still are).
TEST(ClientRegistrationTest, APartLeftOutHasItsSettingsUnchecked) {
    const std::vector<ClientPart> parts = listWithout("network");
    registerClient(parts);
    EXPECT_FALSE(checks("http.max_body_bytes", "0"));
    EXPECT_FALSE(checks("websocket.max_message_bytes", "0"));
    EXPECT_FALSE(HostPathSetting::isDeclared("websocket.ca_file"));
    EXPECT_TRUE(checks("image.max_dimension", "0"));
    EXPECT_TRUE(checks("movie.queued_frames", "0"));
}

// Without the studio widgets' registration a UI file makes no widget: one
// line says why, and the reader goes on.
TEST(ClientRegistrationTest, WithoutTheStudioWidgetsAUiFileIsRefusedWithOneLine) {
    const std::vector<ClientPart> parts = listWithout("studio_widgets");
    registerClient(parts);
    EXPECT_FALSE(ui::studioWidgetsRegistered());
    EXPECT_FALSE(extension::ObjectFactory::getInstance()->isRegistered("Button"));
    EXPECT_TRUE(extension::ObjectFactory::getInstance()->isRegistered("ButtonReader"));
    const std::string path = writeUiFile("velmo-left-out.json");
    ui::Widget* widget = reinterpret_cast<ui::Widget*>(1);
    const std::string log =
        captureStdout([&] { widget = extension::GUIReader::shareReader()->widgetFromJsonFile(path.c_str()); });
    EXPECT_EQ(widget, nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find(path + " not read: the studio widgets are not registered"), std::string::npos) << log;
    extension::GUIReader::purge();
    std::filesystem::remove(path);
}

// Without the scene's registration nothing below the scene makes the
// director, and an alert is its log line alone.
TEST(ClientRegistrationTest, WithoutTheSceneAnAlertIsItsOneLogLine) {
    const std::vector<ClientPart> parts = listWithout("scene");
    registerClient(parts);
    EXPECT_EQ(Stage::current(), nullptr);
    EXPECT_EQ(ModalOverlay::at(ModalOverlay::kAlertLayer), nullptr);
    EXPECT_NE(ModalOverlay::at(ModalOverlay::kFullViewLayer), nullptr);
    const std::string log = captureStdout([] { CCMessageBox("the message", "the title"); });
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("message box: the title: the message"), std::string::npos) << log;
    EXPECT_EQ(ModalOverlay::topOpen(), nullptr);
}

// The stores each library names at its registration, asked of the list
// itself: each alone in the games directory is an earlier version's saves,
// and as a game id it is refused naming the key and the store; names near
// them are neither.
TEST(ClientRegistrationTest, EveryStoreALibraryNamesIsAnOldSaveAndNoGameId) {
    registerClient();
    registerClient(); // again: nothing doubles
    std::set<std::string> names;
    for (const WritableName& kept : writableNames()) {
        const std::string name = kept.name ? kept.name : DataManager::databaseName(1, 2, 3);
        EXPECT_TRUE(names.insert(name).second) << name;
        ASSERT_TRUE(kept.name || kept.matches(name)) << kept.what;
        EXPECT_TRUE(kept.save) << kept.what;
        shelltest::TempDir games;
        std::filesystem::create_directory(games.path() + name);
        EXPECT_TRUE(holdsGameStores(games.path())) << kept.what;
        EXPECT_EQ(gameIdProblem(name), "setting app.game_id = \"" + name +
                                           "\" is not a game id (1 to 64 letters, digits, \".\", \"_\" or \"-\", "
                                           "not \".\" or \"..\"): it is a name the client keeps in the writable "
                                           "directory (" +
                                           kept.what + ")");
    }
    // Every store the libraries keep is among them.
    for (const std::string& store :
         {std::string(TempManager::kGameDatabase), std::string(TempManager::kConfigDatabase),
          std::string(TempManager::kGameDatabase) + TempManager::kUpdateRecordSuffix,
          std::string(TempManager::kConfigDatabase) + TempManager::kUpdateRecordSuffix,
          std::string(extension::kLocalStorageFile), std::string(extension::kDownloadDirectory),
          std::string(platform_services::kRecordFile), std::string("UserDefaults.plist")}) {
        EXPECT_EQ(names.count(store), 1u) << store;
    }
    // The SQLite stores' side files are names kept too, named after their
    // store; alone, none is an earlier version's saves. The other stores
    // have none.
    std::set<std::string> databases;
    for (const WritableName& kept : writableNames()) {
        const std::string name = kept.name ? kept.name : DataManager::databaseName(1, 2, 3);
        if (kept.sqlite) {
            databases.insert(name);
        }
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const std::string side = name + suffix;
            const WritableName* entry = writableNameOf(side);
            ASSERT_EQ(entry != nullptr, kept.sqlite) << side;
            if (!entry) {
                continue;
            }
            EXPECT_TRUE(std::string(entry->what).ends_with(std::string(" of ") + kept.what)) << entry->what;
            EXPECT_EQ(gameIdProblem(side), "setting app.game_id = \"" + side +
                                               "\" is not a game id (1 to 64 letters, digits, \".\", \"_\" or \"-\", "
                                               "not \".\" or \"..\"): it is a name the client keeps in the writable "
                                               "directory (" +
                                               entry->what + ")");
            shelltest::TempDir games;
            std::filesystem::create_directory(games.path() + side);
            EXPECT_FALSE(holdsGameStores(games.path())) << side;
        }
    }
    EXPECT_EQ(databases, (std::set<std::string>{TempManager::kGameDatabase, TempManager::kConfigDatabase,
                                                extension::kLocalStorageFile, DataManager::databaseName(1, 2, 3)}));
    for (const std::string& near : {std::string("tmpdir2"), std::string("jsb.sqlite.bak"), std::string("TMPDIR"),
                                    std::string(31, 'A'), std::string(32, 'a'), std::string(33, 'A'),
                                    std::string("jsb.sqlite-wal.bak"), std::string("tmpdir-journal")}) {
        EXPECT_EQ(gameIdProblem(near), "") << near;
        shelltest::TempDir games;
        std::filesystem::create_directory(games.path() + near);
        EXPECT_FALSE(holdsGameStores(games.path())) << near;
    }
}

} // namespace
} // namespace engine::test
