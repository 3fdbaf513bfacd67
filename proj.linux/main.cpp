// The client's entry point on Linux: parses the command line, applies it to
// the platform layer and runs the game's application object, which the game
// shell constructs before main (one static object).
#include <cstdio>
#include <string>

#include "platform/linux/CCApplication.h"
#include "platform/linux/CCCommandLine.h"

int main(int argc, char** argv) {
    engine::CCCommandLine commandLine;
    std::string error;
    if (!commandLine.parse(argc, argv, &error)) {
        std::fprintf(stderr, "velmo: %s\n%s", error.c_str(), engine::CCCommandLine::usage());
        return 2;
    }
    if (commandLine.help) {
        std::fputs(engine::CCCommandLine::usage(), stdout);
        return 0;
    }
    if (!commandLine.applyToPlatform(&error)) {
        std::fprintf(stderr, "velmo: %s\n", error.c_str());
        return 2;
    }
    if (!engine::CCApplication::hasSharedApplication()) {
        std::fprintf(stderr, "velmo: no game is linked into this client\n");
        return 2;
    }
    commandLine.applyToApplication();
    engine::CCApplication* app = engine::CCApplication::sharedApplication();
    const int status = app->run();
    if (!commandLine.screenshot.empty() && !app->screenshotWritten()) {
        std::fprintf(stderr, "velmo: the screenshot %s was not written\n", commandLine.screenshot.c_str());
        return 1;
    }
    return status;
}
