// The client's entry point on Linux: parses the command line, loads the
// settings (the bundle's "velmo.settings", then --settings, then the
// environment), checks the bundle, applies it all to the platform layer and
// runs the game's application object, constructed before main.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "AppDelegate.h"
#include "CCDirector.h"
#include "SimpleAudioEngine.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/CCApplication.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/CommandLine.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/Settings.h"

namespace {

// The one application object; it makes itself the shared application.
AppDelegate s_appDelegate;

// Headless runs without --frames stop after this many.
constexpr int kDefaultHeadlessFrames = 120;

void onInterrupt(int) { engine::CCApplication::requestQuit(); }

int fail(const std::string& message) {
    std::fprintf(stderr, "velmo: %s\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using engine::Settings;
    engine::CommandLine commandLine;
    std::string error;
    if (!commandLine.parse(argc, argv, &error)) {
        return fail(error + " (velmo --help lists the options)");
    }
    if (commandLine.help) {
        std::fputs(engine::CommandLine::usage(), stdout);
        return 0;
    }

    std::string resources =
        commandLine.resources.empty() ? engine::FileUtilsLinux::getResourceDirectory() : commandLine.resources;
    std::error_code ec;
    if (!std::filesystem::is_directory(resources, ec)) {
        return fail("the resource directory " + resources + " does not exist");
    }
    resources = std::filesystem::absolute(resources).lexically_normal().string();
    if (resources.back() != '/') {
        resources += '/';
    }
    commandLine.resources = resources;
    if (!std::filesystem::exists(resources + "core.velmo", ec) && !std::filesystem::exists(resources + "main.js", ec)) {
        return fail("the bundle " + resources + " holds neither core.velmo nor main.js");
    }
    const std::string bundleSettings = resources + "velmo.settings";
    if (std::filesystem::exists(bundleSettings, ec) &&
        !Settings::shared().loadFile(bundleSettings, Settings::Source::Bundle, &error)) {
        return fail(error);
    }
    // Before the platform takes its options (the view reads its size and
    // title here); the layers keep their precedence whatever the load order.
    Settings::shared().loadEnvironment();
    if (!commandLine.applyToPlatform(&error)) {
        return fail(error);
    }
    commandLine.applyToApplication();

    // SIGINT ends the frame loop; the director is then ended as for a closed
    // window. Installed before the window, so SDL keeps it.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    engine::CCApplication* app = engine::CCApplication::sharedApplication();
    engine::CCEGLView* view = engine::CCEGLView::sharedOpenGLView();
    std::string screenshot = commandLine.screenshot;
    if (view->isHeadless() && commandLine.frames < 0) {
        app->setFrameLimit(kDefaultHeadlessFrames);
        if (screenshot.empty()) {
            screenshot = engine::CCFileUtils::sharedFileUtils()->getWritablePath() + "screenshot.png";
            app->setScreenshotPath(screenshot);
        }
    }
    const int status = app->run();
    // End the director cleanly: its purge runs at the next pass.
    engine::CCDirector::sharedDirector()->end();
    engine::CCDirector::sharedDirector()->mainLoop();
    // The music thread and the audio device go before static destruction.
    audio::SimpleAudioEngine::end();
    if (!screenshot.empty()) {
        if (!app->screenshotWritten()) {
            std::fprintf(stderr, "velmo: the screenshot %s was not written\n", screenshot.c_str());
            return 1;
        }
        std::printf("screenshot: %s\n", screenshot.c_str());
    }
    return status;
}
