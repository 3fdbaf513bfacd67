// The client's command line: the bundle and writable directories, headless
// rendering, the frame limit, the screenshot of the last frame, the window
// size and a settings file. Parsed once in main, then applied to the file
// utilities, the settings, the view and the application.
#pragma once

#include <string>

namespace engine {

struct CommandLine {
    bool help = false;
    std::string resources;
    std::string writable;
    bool headless = false;
    int frames = -1; // no limit
    std::string screenshot;
    int width = 0; // 0: the view.width / view.height settings
    int height = 0;
    std::string settings;

    // False with a message for an unknown option, a missing value or a
    // malformed number or size (the caller prints it with the usage and exits
    // non-zero).
    bool parse(int argc, const char* const* argv, std::string* error);
    // Directories to the file utilities, the settings file to the settings
    // (false with its error), headless and size to the view's start-up
    // options. The frame limit and screenshot go to the application by
    // applyToApplication.
    bool applyToPlatform(std::string* error) const;
    void applyToApplication() const;

    static std::string usage();
};

} // namespace engine
