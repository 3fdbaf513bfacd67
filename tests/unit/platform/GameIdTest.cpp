// The game id: the values refused and the line that refuses each (a name
// kept in a writable directory among them), the name a bundle without an
// id is given, the default writable directory the file utilities make of
// either, and which entries of the games directory are an earlier
// version's saves.
#include "FileUtilsTestTree.h"

#include "platform/linux/GameDirectory.h"
#include "platform/linux/GameId.h"
#include "platform/linux/WritableNames.h"

#include <cstdlib>

using namespace engine;
using namespace engine::test;

namespace {

const std::string kGameIdRefusal =
    "is not a game id (1 to 64 letters, digits, \".\", \"_\" or \"-\", not \".\" or \"..\"): ";

TEST(GameIdTest, ValidIdsAreTaken) {
    for (const std::string& id :
         std::vector<std::string>{"velmo-sample", "a", "A.b_c-9", "...", ".a", "a..", std::string(64, 'x')}) {
        EXPECT_EQ(gameIdProblem(id), "") << id;
    }
}

TEST(GameIdTest, EachRefusalNamesTheKeyTheValueAndWhy) {
    struct Case {
        std::string value;
        std::string shown;
        std::string why;
    } cases[] = {
        {"", "\"\"", "it is empty"},
        {".", "\".\"", "it is \".\""},
        {"..", "\"..\"", "it is \"..\""},
        {std::string(65, 'x'), "\"" + std::string(65, 'x') + "\"", "it is 65 characters long"},
        {"a/b", "\"a/b\"", "it holds \"/\""},
        {"../up", "\"../up\"", "it holds \"/\""},
        {"a b", "\"a b\"", "it holds \" \""},
        {"say\"hi\"", "\"say\\\"hi\\\"\"", "it holds \"\\\"\""},
        {"tab\there", "\"tab\\x09here\"", "it holds \\x09"},
        {"line\nbreak", "\"line\\x0Abreak\"", "it holds \\x0A"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\"", "it holds \\xC3"},
        // The character is named before the length.
        {std::string(70, 'x') + "/", "\"" + std::string(70, 'x') + "/\"", "it holds \"/\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gameIdProblem(c.value), "setting app.game_id = " + c.shown + " " + kGameIdRefusal + c.why) << c.value;
        EXPECT_EQ(gameIdProblem(c.value).find('\n'), std::string::npos) << c.value;
    }
}

TEST(GameIdTest, TheHashIsFnv1aOfSixtyFourBits) {
    // The published test vectors: the name must not change between builds.
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ull);
}

TEST(GameIdTest, ABundleWithoutAnIdIsNamedAfterItsPlace) {
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        // The last name, "-" and the first 8 hex digits of FNV-1a 64 of the
        // whole path (worked out apart from this code).
        {"/tmp/wtry/x/Resources", "Resources-1dd8e05c"},
        {"/tmp/wtry/x/Resources/", "Resources-1dd8e05c"},
        {"/opt/game/bin/Resources", "Resources-85e490a2"},
        {"/", "bundle-af63a24c"},
        {"/srv/my game (2)", "my_game__2_-3649acc3"},
        {"/srv/caf\xc3\xa9", "caf__-e4c380a0"},
        // Cut so that the whole stays within 64.
        {"/srv/" + std::string(80, 'n'), std::string(55, 'n') + "-2d049816"},
    };
    for (const Case& c : cases) {
        const std::string id = derivedGameId(c.path);
        EXPECT_EQ(id, c.expected) << c.path;
        EXPECT_EQ(gameIdProblem(id), "") << c.path;
        EXPECT_LE(id.size(), kMaxGameIdLength) << c.path;
    }
}

TEST(GameIdTest, TwoInstallsBundlesOfOneNameDiffer) {
    const std::string a = derivedGameId("/opt/one/bin/Resources");
    const std::string b = derivedGameId("/opt/two/bin/Resources");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, 10), "Resources-");
    EXPECT_EQ(b.substr(0, 10), "Resources-");
    EXPECT_EQ(derivedGameId("/opt/one/bin/Resources"), a);
}

// The default writable directory, with no --writable: the game's own in the
// games directory.
class GameDirectoryTest : public FileTreeTest {
protected:
    void SetUp() override {
        FileTreeTest::SetUp();
        const char* data = std::getenv("XDG_DATA_HOME");
        hadData = data != nullptr;
        oldData = data ? data : "";
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        FileUtilsLinux::setWritableDirectory("");
    }
    void TearDown() override {
        FileUtilsLinux::setGameId("");
        if (hadData) {
            setenv("XDG_DATA_HOME", oldData.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        FileTreeTest::TearDown();
    }
    bool hadData = false;
    std::string oldData;
};

TEST_F(GameDirectoryTest, TheGameIdNamesTheDirectory) {
    EXPECT_EQ(FileUtilsLinux::gamesDirectory(), root + "/data/velmo/");
    FileUtilsLinux::setGameId("velmo-sample");
    EXPECT_EQ(fu->getWritablePath(), root + "/data/velmo/velmo-sample/");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/data/velmo/velmo-sample"));
    // --writable keeps its meaning: no id is added to it.
    FileUtilsLinux::setWritableDirectory(writable);
    EXPECT_EQ(fu->getWritablePath(), writable);
}

TEST_F(GameDirectoryTest, WithoutAnIdTheBundlesCanonicalPathNamesIt) {
    const std::string canonical = std::filesystem::canonical(bundle).string();
    const std::string expected = root + "/data/velmo/" + derivedGameId(canonical) + "/";
    EXPECT_EQ(derivedGameId(bundle), derivedGameId(canonical));
    EXPECT_EQ(fu->getWritablePath(), expected);
    // The same bundle through a link is the same game.
    std::filesystem::create_directory_symlink(bundle, root + "/link");
    FileUtilsLinux::setResourceDirectory(root + "/link/");
    EXPECT_EQ(fu->getWritablePath(), expected);
    // Another bundle of the same name is another game.
    std::filesystem::create_directories(root + "/other/bundle");
    FileUtilsLinux::setResourceDirectory(root + "/other/bundle/");
    EXPECT_NE(fu->getWritablePath(), expected);
    EXPECT_EQ(fu->getWritablePath().rfind(root + "/data/velmo/bundle-", 0), 0u);
}

TEST_F(GameDirectoryTest, WithoutTheVariableTheHomeHoldsIt) {
    unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string saved = home ? home : "";
    setenv("HOME", root.c_str(), 1);
    FileUtilsLinux::setGameId("g");
    EXPECT_EQ(fu->getWritablePath(), root + "/.local/share/velmo/g/");
    if (home) {
        setenv("HOME", saved.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

bool isTestFamilyName(const std::string& name) { return name.rfind("family-", 0) == 0; }
bool isTestDatabaseName(const std::string& name) { return name.size() == 6 && name.rfind("db-", 0) == 0; }

// The names kept in a writable directory, as libraries declare them: each
// (but one that holds no save) alone in the games directory is an earlier
// version's saves, each is refused as a game id naming what it is, and a
// name declared again is kept once. An SQLite store's side files are names
// kept too, named after their store, and none alone is a save.
// A suite of its own, so a process of its own: the names stay declared.
class WritableNamesTest : public FileTreeTest {};

TEST_F(WritableNamesTest, DeclaredNamesAreOldSavesAndNoGameIds) {
    // The engine's own (the user defaults) are there already.
    const size_t before = writableNames().size();
    declareWritableName({"a store of the test", "test.store", nullptr, true});
    declareWritableName({"the same store again", "test.store", nullptr, true});
    declareWritableName({"a family of the test", nullptr, &isTestFamilyName, true});
    declareWritableName({"the family again", nullptr, &isTestFamilyName, true});
    declareWritableName({"a picture of the test", "test.picture", nullptr, false});
    declareWritableName({"a database of the test", "test.db", nullptr, true, true});
    declareWritableName({"a database family of the test", nullptr, &isTestDatabaseName, true, true});
    EXPECT_EQ(writableNames().size(), before + 5);
    const struct {
        std::string name;
        const char* what; // null: no name kept
        bool oldSaves;
    } cases[] = {
        {"test.store", "a store of the test", true},
        {"family-one", "a family of the test", true},
        {"test.picture", "a picture of the test", false},
        {"test.store2", nullptr, false},
        {"familyone", nullptr, false},
        {"Test.store", nullptr, false},
        {"test.db", "a database of the test", true},
        {"test.db-journal", "the rollback journal of a database of the test", false},
        {"test.db-wal", "the write-ahead log of a database of the test", false},
        {"test.db-shm", "the write-ahead log's index of a database of the test", false},
        {"db-one-wal", "the write-ahead log of a database family of the test", false},
        // Not side files: of a store that is no database, of no store, or
        // not SQLite's names.
        {"test.store-wal", nullptr, false},
        {"db-on-wal", nullptr, false},
        {"test.db-wal2", nullptr, false},
        {"test.db-", nullptr, false},
        {"-wal", nullptr, false},
    };
    for (const auto& c : cases) {
        const std::string games = root + "/games-" + c.name + "/";
        std::filesystem::create_directories(games);
        EXPECT_FALSE(holdsGameStores(games)) << c.name;
        write(games + c.name, "planted");
        EXPECT_EQ(holdsGameStores(games), c.oldSaves) << c.name;
        EXPECT_EQ(gameIdProblem(c.name), c.what ? "setting app.game_id = \"" + c.name + "\" " + kGameIdRefusal +
                                                      "it is a name the client keeps in the writable directory (" +
                                                      c.what + ")"
                                                : "")
            << c.name;
    }
    EXPECT_FALSE(holdsGameStores(root + "/no such directory/"));
}

} // namespace
