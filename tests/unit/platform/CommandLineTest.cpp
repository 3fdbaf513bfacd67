// The client's command line: options, values and their refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/linux/CommandLine.h"
#include "support/Settings.h"

using namespace engine;

namespace {

// Puts a program name in front, as in a real argv, so the cases list just the options. The list is
// taken by value, which lets the insert leave the caller's table untouched.
bool parse(std::vector<const char*> args, CommandLine& line, std::string& error) {
    args.insert(args.begin(), "velmo");
    return line.parse(static_cast<int>(args.size()), args.data(), &error);
}

TEST(CommandLineTest, OptionsAndValues) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse({"--resources", "/r", "--writable", "/w", "--headless", "--frames", "30", "--screenshot",
                       "/tmp/s.png", "--size", "480x320", "--settings", "/s"},
                      line, error))
        << error;
    EXPECT_EQ(line.resources, "/r");
    EXPECT_EQ(line.writable, "/w");
    EXPECT_TRUE(line.headless);
    EXPECT_EQ(line.frames, 30);
    EXPECT_EQ(line.screenshot, "/tmp/s.png");
    EXPECT_EQ(line.width, 480);
    EXPECT_EQ(line.height, 320);
    EXPECT_EQ(line.settings, "/s");
    EXPECT_FALSE(line.help);

    // A fresh object shows the default as well: frames is -1 when the option is absent.
    CommandLine help;
    EXPECT_TRUE(parse({"-h"}, help, error));
    EXPECT_TRUE(help.help);
    EXPECT_EQ(help.frames, -1);
}

TEST(CommandLineTest, MalformedInputIsRefusedWithAMessage) {
    // The sizes fail for different reasons: 480 has no height, 0x320 has a zero width, and
    // 480x320px has text left over after the height.
    struct Case {
        std::vector<const char*> args;
        const char* message;
    } cases[] = {
        {{"--fullscreen"}, "unknown option --fullscreen"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "ten"}, "--frames takes a count of frames, not ten"},
        {{"--frames", "-1"}, "--frames takes a count of frames, not -1"},
        {{"--size", "480"}, "--size takes WIDTHxHEIGHT in pixels, not 480"},
        {{"--size", "0x320"}, "--size takes WIDTHxHEIGHT in pixels, not 0x320"},
        {{"--size", "480x320px"}, "--size takes WIDTHxHEIGHT in pixels, not 480x320px"},
    };
    for (const Case& c : cases) {
        // New objects for each case keep an earlier message or value from satisfying a later one.
        CommandLine line;
        std::string error;
        EXPECT_FALSE(parse(c.args, line, error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(CommandLineTest, SettingsFileErrorsStopTheStart) {
    CommandLine line;
    line.settings = "/nonexistent/velmo.settings";
    std::string error;
    EXPECT_FALSE(line.applyToPlatform(&error));
    // The message has to contain the path, so that the user can tell which file failed.
    EXPECT_NE(error.find("/nonexistent/velmo.settings"), std::string::npos) << error;

    std::string path = (std::filesystem::temp_directory_path() / "velmo-cli-test.settings").string();
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // applyToPlatform() reads it.
    std::ofstream(path) << "view.title = from the file\n";
    line.settings = path;
    EXPECT_TRUE(line.applyToPlatform(&error)) << error;
    EXPECT_EQ(Settings::shared().getString("view.title", ""), "from the file");
    std::remove(path.c_str());
    // The settings are shared by the whole process; without the reset the title would leak into
    // later tests.
    Settings::shared().reset();
}

} // namespace
