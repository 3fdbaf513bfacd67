// Settings layers, the file format and its errors, the files read and the
// keys a bundle cannot set, and secrecy.
#include "EngineTest.h"

#include "platform/CCCommon.h"
#include "support/Settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace engine;
using namespace engine::test;

namespace {

class SettingsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Settings::shared().reset();
    }
    void TearDown() override {
        Settings::shared().reset();
        EngineTest::TearDown();
    }
    Settings& settings = Settings::shared();
};

TEST_F(SettingsTest, LayersTakePrecedenceInOrder) {
    ASSERT_TRUE(settings.loadText("a = bundle\nb = bundle\nc = bundle\n", "bundle", Settings::Source::Bundle, nullptr));
    ASSERT_TRUE(settings.loadText("b = file\nc = file\n", "override", Settings::Source::File, nullptr));
    settings.loadEnvironment({"VELMO_C=env", "VELMO_HTTP__TIMEOUT_SECONDS=7", "OTHER=x", "VELMO_BROKEN"});

    struct Row {
        const char* key;
        const char* expected;
        Settings::Source source;
    };
    for (const Row& row : std::vector<Row>{{"a", "bundle", Settings::Source::Bundle},
                                           {"b", "file", Settings::Source::File},
                                           {"c", "env", Settings::Source::Environment},
                                           {"http.timeout_seconds", "7", Settings::Source::Environment},
                                           {"missing", "default", Settings::Source::Default}}) {
        EXPECT_EQ(settings.getString(row.key, "default"), row.expected) << row.key;
        EXPECT_EQ(settings.sourceOf(row.key), row.source) << row.key;
    }
    EXPECT_EQ(settings.getInt("http.timeout_seconds", 30), 7);
    EXPECT_EQ(Settings::environmentName("http.timeout_seconds"), "VELMO_HTTP__TIMEOUT_SECONDS");
}

TEST_F(SettingsTest, TypedValuesAndTheirFallbacks) {
    ASSERT_TRUE(settings.loadText("n = 42\nf = 0.25\nt = yes\nbad = 4x\nq = \"  spaced \\\"out\\\" \"\n", "s",
                                  Settings::Source::Bundle, nullptr));
    EXPECT_EQ(settings.getInt("n", 0), 42);
    EXPECT_DOUBLE_EQ(settings.getDouble("f", 0), 0.25);
    EXPECT_TRUE(settings.getBool("t", false));
    EXPECT_EQ(settings.getString("q"), "  spaced \"out\" ");
    std::string out = captureStdout([&] { EXPECT_EQ(settings.getInt("bad", 9), 9); });
    EXPECT_NE(out.find("setting bad is not a whole number"), std::string::npos);
}

TEST_F(SettingsTest, MalformedFilesNameFileAndLineAndChangeNothing) {
    struct Row {
        const char* text;
        const char* error;
    };
    for (const Row& row : std::vector<Row>{{"a = 1\nno equals sign\n", "game.settings:2: expected 'key = value'"},
                                           {"# comment\n\n = empty key\n", "game.settings:3: expected 'key = value'"},
                                           {"a = \"open quote\n", "game.settings:1: expected 'key = value'"},
                                           {"bad key! = 1\n", "game.settings:1: expected 'key = value'"}}) {
        std::string error;
        EXPECT_FALSE(settings.loadText(row.text, "game.settings", Settings::Source::Bundle, &error));
        EXPECT_EQ(error, row.error);
        EXPECT_FALSE(settings.find("a").has_value());
    }
    std::string error;
    EXPECT_FALSE(settings.loadFile("/nonexistent/velmo.settings", Settings::Source::File, &error));
    EXPECT_EQ(error, "/nonexistent/velmo.settings:0: cannot read the settings file: No such file or directory");
}

// A settings file is read only when it is a regular file within the bound;
// anything else is refused at once with the file named, never waited on.
TEST_F(SettingsTest, OnlyARegularFileWithinTheBoundIsRead) {
    const std::string dir = ::testing::TempDir() + "/velmo-settings-kinds";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
        return dir + "/" + name;
    };
    const std::string line = "size.probe = 1\n";
    std::string atBound(Settings::kMaxFileBytes - line.size(), '#');
    atBound[atBound.size() - 1] = '\n';
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string bound = std::to_string(Settings::kMaxFileBytes);
    struct Row {
        const char* what;
        std::string path;
        std::string error; // empty: read
    };
    const Row rows[] = {
        {"a file at the bound", write("at.settings", atBound + line), ""},
        {"a file a byte past it", write("past.settings", atBound + "#" + line),
         dir + "/past.settings:0: is " + std::to_string(Settings::kMaxFileBytes + 1) + " bytes, over the " + bound +
             " bytes a settings file may hold"},
        {"a FIFO", fifo, fifo + ":0: is not a regular file, not a settings file"},
        {"/dev/zero", "/dev/zero", "/dev/zero:0: is not a regular file, not a settings file"},
        {"a directory", dir, dir + ":0: is a directory, not a settings file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        settings.reset();
        std::string error;
        EXPECT_EQ(settings.loadFile(row.path, Settings::Source::File, &error), row.error.empty());
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(settings.find("size.probe").has_value(), row.error.empty());
    }
    std::filesystem::remove_all(dir);
}

// A setting naming a file of the machine, declared as the engine declares
// its own (and handed over as a library's registration does): the bundle's
// file cannot set it, the other layers can. Until it is handed over, the
// bundle's file sets it like any key.
const HostPathSetting kTestProgram("test.host.program", "/usr/bin/true");

TEST_F(SettingsTest, ABundleCannotSetAKeyThatNamesAFileOfTheMachine) {
    EXPECT_FALSE(HostPathSetting::isDeclared("test.host.program"));
    declareSettings({&kTestProgram});
    declareSettings({&kTestProgram});
    EXPECT_EQ(std::count(HostPathSetting::declared().begin(), HostPathSetting::declared().end(), &kTestProgram), 1);
    std::string out = captureStdout([&] {
        ASSERT_TRUE(settings.loadText("test.host.program = /bin/sh\nother = kept\n", "b/velmo.settings",
                                      Settings::Source::Bundle, nullptr));
    });
    EXPECT_EQ(out, "Engine: settings: b/velmo.settings sets test.host.program, which names a file of this machine "
                   "outside the bundle; ignored (only --settings or the environment set it)\n");
    EXPECT_EQ(kTestProgram.value(), "/usr/bin/true");
    EXPECT_EQ(settings.getString("other"), "kept");
    EXPECT_TRUE(HostPathSetting::isDeclared("test.host.program"));
    EXPECT_FALSE(HostPathSetting::isDeclared("other"));
    // The settings file of the command line and the environment are the
    // machine's owner's: taken, in their order.
    out = captureStdout([&] {
        ASSERT_TRUE(
            settings.loadText("test.host.program = /opt/a\n", "user.settings", Settings::Source::File, nullptr));
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(kTestProgram.value(), "/opt/a");
    settings.loadEnvironment({Settings::environmentName("test.host.program") + "=/opt/b"});
    EXPECT_EQ(kTestProgram.value(), "/opt/b");
}

// Numeric settings of this test, declared as the engine declares its own.
const IntSetting kTestCount("test.count", 5, 1, 100);
const RealSetting kTestSeconds("test.seconds", 0.5, 0.0, 60.0);
const IntSetting kTestPin("test.pin.secret", 1, 0, 9);

TEST_F(SettingsTest, DeclaredNumbersOutsideTheirRangeAreRefusedAtStartAndReadAsTheDefault) {
    // Until a registration hands them over the start does not check them;
    // handed over twice, each is checked once.
    settings.loadEnvironment({Settings::environmentName("test.count") + "=0"});
    EXPECT_TRUE(settings.checkDeclared(nullptr));
    declareSettings({&kTestCount, &kTestSeconds, &kTestPin});
    declareSettings({&kTestCount});
    EXPECT_FALSE(settings.checkDeclared(nullptr));
    EXPECT_EQ(std::count(NumericSetting::declared().begin(), NumericSetting::declared().end(), &kTestCount), 1);
    struct Row {
        const char* key;
        const char* value;
        const char* error; // empty: accepted
    };
    const Row rows[] = {
        {"test.count", "1", ""},
        {"test.count", "100", ""},
        {"test.count", "0", "setting test.count = 0 is outside 1 to 100"},
        {"test.count", "101", "setting test.count = 101 is outside 1 to 100"},
        {"test.count", "-5", "setting test.count = -5 is outside 1 to 100"},
        {"test.count", "99999999999999999999", "setting test.count = 99999999999999999999 is not a whole number"},
        {"test.count", "4x", "setting test.count = 4x is not a whole number"},
        {"test.count", "2.5", "setting test.count = 2.5 is not a whole number"},
        {"test.count", "", "setting test.count =  is not a whole number"},
        {"test.seconds", "0", ""},
        {"test.seconds", "60", ""},
        {"test.seconds", "0.25", ""},
        {"test.seconds", "-0.5", "setting test.seconds = -0.5 is outside 0 to 60"},
        {"test.seconds", "61", "setting test.seconds = 61 is outside 0 to 60"},
        {"test.seconds", "nan", "setting test.seconds = nan is not a number"},
        {"test.seconds", "inf", "setting test.seconds = inf is outside 0 to 60"},
        {"test.seconds", "1,5", "setting test.seconds = 1,5 is not a number"},
        // A secret's value is never shown, in the error or in the log.
        {"test.pin.secret", "12", "setting test.pin.secret = <secret> is outside 0 to 9"},
        {"test.pin.secret", "x", "setting test.pin.secret = <secret> is not a whole number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " = " + row.value);
        settings.reset();
        // Every layer is checked; the environment's is read like the files.
        settings.loadEnvironment({Settings::environmentName(row.key) + "=" + row.value});
        std::string error;
        const bool accepted = settings.checkDeclared(&error);
        EXPECT_EQ(accepted, row.error[0] == '\0');
        EXPECT_EQ(error, row.error);
        // Read anyway (a value changed after start): the default, with one
        // log line naming the key and no value.
        std::string log = captureStdout([&] {
            if (std::string(row.key) == "test.count") {
                EXPECT_EQ(kTestCount.value(), accepted ? std::stoll(row.value) : 5);
            } else if (std::string(row.key) == "test.seconds") {
                EXPECT_EQ(kTestSeconds.value(), accepted ? std::stod(row.value) : 0.5);
            } else {
                EXPECT_EQ(kTestPin.value(), 1);
            }
        });
        if (accepted) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_NE(log.find(std::string("Engine: setting ") + row.key + " is "), std::string::npos) << log;
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        }
        if (std::string(row.key) == "test.pin.secret") {
            EXPECT_EQ(log.find(row.value), std::string::npos) << log;
        }
    }
    // Nothing set: nothing to refuse, and the defaults.
    settings.reset();
    EXPECT_TRUE(settings.checkDeclared(nullptr));
    EXPECT_EQ(kTestCount.value(), 5);
    EXPECT_EQ(kTestSeconds.value(), 0.5);
    // The first of several problems is the one reported, from any layer.
    ASSERT_TRUE(settings.loadText("test.seconds = 99\n", "s", Settings::Source::Bundle, nullptr));
    std::string error;
    EXPECT_FALSE(settings.checkDeclared(&error));
    EXPECT_EQ(error, "setting test.seconds = 99 is outside 0 to 60");
}

// A text, a flag and a secret of this test, declared as the client declares
// its own.
const TextSetting kTestHost("test.upload.host", "upload.example");
const FlagSetting kTestSandbox("test.view.sandbox", true);
const SecretSetting kTestToken("test.member_code");

TEST_F(SettingsTest, EveryKindIsDeclaredAndAKeyNoDeclarationNamesIsNamedWithTheOneItMayMean) {
    declareSettings({&kTestHost});
    declareSettings({&kTestSandbox});
    declareSettings({&kTestToken});
    declareSettings({&kTestCount, &kTestSeconds});
    for (const char* key : {"test.upload.host", "test.view.sandbox", "test.member_code", "test.count"}) {
        EXPECT_TRUE(Settings::isDeclared(key)) << key;
    }
    EXPECT_FALSE(Settings::isDeclared("test.upload.hots"));
    // The defaults, then the layers' values.
    EXPECT_EQ(kTestHost.value(), "upload.example");
    EXPECT_TRUE(kTestSandbox.value());
    EXPECT_FALSE(kTestToken.value().has_value());
    const std::string secret = "m3mb3r-c0de-value";
    ASSERT_TRUE(
        settings.loadText("test.upload.host = up.example\ntest.view.sandbox = off\ntest.member_code = " + secret + "\n",
                          "b/velmo.settings", Settings::Source::Bundle, nullptr));
    EXPECT_EQ(kTestHost.value(), "up.example");
    EXPECT_FALSE(kTestSandbox.value());
    EXPECT_EQ(kTestToken.value(), secret);
    // A secret by its declaration, whatever its name ends with.
    EXPECT_NE(settings.describe("test.member_code").find("<secret>"), std::string::npos);
    EXPECT_TRUE(settings.undeclaredNotes().empty());

    // Keys no declaration names, from each layer a studio or a player
    // writes, one line each in key order, the nearest declared key named
    // when it is a few edits away; never a value, even a misspelt secret's.
    settings.reset();
    ASSERT_TRUE(settings.loadText("test.upload.hots = a\ntest.membre_code = " + secret +
                                      "\nzzz.unrelated.key = b\ntest.cuont = 3\n",
                                  "b/velmo.settings", Settings::Source::Bundle, nullptr));
    ASSERT_TRUE(settings.loadText("test.view.sandbx = 1\ntest.upload.hots = again\n", "user.settings",
                                  Settings::Source::File, nullptr));
    // The environment's own form only: a key has a dot, and the tools'
    // variables (VELMO_UPDATE_GOLDEN) are none.
    settings.loadEnvironment({"VELMO_TEST__SEKONDS=2", "VELMO_UPDATE_GOLDEN=1", "VELMO_TEST_FIXTURES=/x"});
    const std::vector<std::string> expected = {
        "setting test.cuont (velmo.settings) is not one the client reads; ignored (did you mean test.count?)",
        "setting test.membre_code (velmo.settings) is not one the client reads; ignored (did you mean "
        "test.member_code?)",
        "setting test.sekonds (VELMO_TEST__SEKONDS) is not one the client reads; ignored (did you mean "
        "test.seconds?)",
        "setting test.upload.hots (the --settings file) is not one the client reads; ignored (did you mean "
        "test.upload.host?)",
        "setting test.view.sandbx (the --settings file) is not one the client reads; ignored (did you mean "
        "test.view.sandbox?)",
        "setting zzz.unrelated.key (velmo.settings) is not one the client reads; ignored",
    };
    const std::vector<std::string> notes = settings.undeclaredNotes();
    EXPECT_EQ(notes, expected);
    for (const std::string& note : notes) {
        EXPECT_EQ(note.find(secret), std::string::npos) << note;
    }
    // A key set only by the code (a test's, a script's) is no file's.
    settings.reset();
    settings.set("test.set.by_code", "1");
    EXPECT_TRUE(settings.undeclaredNotes().empty());
}

TEST_F(SettingsTest, SecretsNeverReachALogLine) {
    const std::string secret = "s3cr3t-passphrase-value";
    std::string path = ::testing::TempDir() + "/secret.settings";
    {
        std::ofstream file(path);
        file << "db.passphrase = " << secret << "\nchannel.app_id = 12345\nbroken line " << secret << "\n";
    }
    std::string error;
    std::string out = captureStdout([&] {
        EXPECT_FALSE(settings.loadFile(path, Settings::Source::Bundle, &error));
        ASSERT_TRUE(settings.loadText("db.passphrase = " + secret + "\nanalytics.app = x\n", "t",
                                      Settings::Source::Bundle, &error));
        settings.markSecret("analytics.app");
        CCLog("%s", settings.describe("db.passphrase").c_str());
        CCLog("%s", settings.describe("analytics.app").c_str());
        settings.getInt("db.passphrase", 0); // not a number: logged by key only
    });
    std::remove(path.c_str());
    EXPECT_EQ(out.find(secret), std::string::npos) << out;
    EXPECT_EQ(error.find(secret), std::string::npos) << error;
    EXPECT_NE(out.find("db.passphrase = <secret>"), std::string::npos);
    EXPECT_NE(out.find("analytics.app = <secret>"), std::string::npos);
    EXPECT_EQ(settings.getString("db.passphrase"), secret);
}

} // namespace
