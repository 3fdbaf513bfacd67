// Settings layers, the file format and its errors, and secrecy.
#include "EngineTest.h"

#include "platform/CCCommon.h"
#include "support/Settings.h"

#include <cstdio>
#include <fstream>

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
    EXPECT_EQ(error, "/nonexistent/velmo.settings:0: cannot read the settings file");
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
