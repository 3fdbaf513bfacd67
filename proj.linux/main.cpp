// The client's entry point on Linux: runs the client's list of its parts
// (ClientRegistration.h: every library's settings declarations, factory
// rows and hooks), parses the command line, loads the settings (the
// bundle's "velmo.settings", then --settings, then the environment), checks
// the bundle and its game id, applies it all to the platform layer (the
// writable directory: --writable, else the game's own directory,
// GameDirectory.h), keeps a silent desktop bus away (BusPolicy.h) and runs
// the game's application object under the quit's watcher
// (SignalWatcher.h).
//
// The end is one list (ClientEnd.h), run on every way out (the frame limit,
// a closed window, SIGINT, SIGTERM, the game's own end of the director) once
// the frame loop has stopped between two frames: the work beside the main
// thread that reports to it, the director (the scenes' exit events, the
// scripts' last callbacks), the audio, the platform services and the script
// host, each after what its row needs; all of it before main returns, so
// none of it depends on the order of static destruction. The test hosts
// that run a whole client run the same list.
//
// A signal never cuts a script that returns: the script running when it
// comes finishes, and so do the frame's other scripts. Only a script still
// running quit.grace_seconds after the signal (one that never returns) is
// interrupted; the director's end gives its scripts as long again.
//
// SIGUSR1 is the device's memory warning: the director purges its cached
// data between two frames.
//
// The exit codes are ExitCodes.h's one list, which --help prints.
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <langinfo.h>
#include <optional>
#include <string>
#include <unistd.h>

#include "AppDelegate.h"
#include "BusPolicy.h"
#include "ClientEnd.h"
#include "ClientRegistration.h"
#include "RemoteNotifications.h"
#include "ScriptingCore.h"
#include "SignalWatcher.h"
#include "StartupStamps.h"
#include "VUpdateManager.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/CCApplication.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/CommandLine.h"
#include "platform/linux/ExitCodes.h"
#include "platform/linux/FileUtilsLinux.h"
#include "platform/linux/GameDirectory.h"
#include "platform/linux/GameId.h"
#include "platform/linux/WritableNames.h"
#include "storage/LocalStorage.h"
#include "support/MainPhase.h"
#include "support/Settings.h"

namespace {

// Headless runs without --frames stop after this many, and write their last
// frame to this file of the writable directory.
constexpr int kDefaultHeadlessFrames = 120;
constexpr const char* kDefaultScreenshot = "screenshot.png";

// How long scripts have, from SIGINT or SIGTERM, to return before the one
// still running is interrupted. The default keeps an interrupted end inside
// the five seconds the client's end is allowed.
const engine::RealSetting kQuitGrace("quit.grace_seconds", 2.0, 0.1, 4.0);
// The game's id, set or not (engine/platform/linux/GameId.h).
const engine::TextSetting kGameId(engine::kGameIdSetting, "");

// How long the start may go on after SIGINT or SIGTERM before the process
// ends at once (SignalWatcher.h); it leaves the end inside the five seconds
// it is allowed.
constexpr std::chrono::seconds kHeldStartSeconds(3);
// How long the end may go on after the quit's grace and the end's before
// the process ends at once (SignalWatcher.h): the end's own work beside its
// scripts (threads joined, the page closed) takes well under it.
constexpr std::chrono::seconds kEndSlackSeconds(2);

// What an end at once loses: the local store's changes kept while another
// process held its file.
std::string unsavedChanges() {
    const size_t kept = engine::extension::localStorageKeptChanges();
    if (kept == 0) {
        return {};
    }
    return std::to_string(kept) + (kept == 1 ? " change" : " changes") +
           " to sys.localStorage, kept for a later write, " + (kept == 1 ? "is" : "are") + " lost";
}

// The watcher of the quit, over the script host's interrupt.
SignalWatcher::Hooks quitHooks() {
    return {[] { ScriptingCore::requestScriptInterrupt(); }, [] { ScriptingCore::cancelScriptInterrupt(); },
            &SignalWatcher::endProcess, &unsavedChanges};
}

// The desktop's locale for characters, never for numbers: the window's title
// goes to the window manager in its encoding, and a title the encoding cannot
// hold ("™", "–") would get no UTF-8 name at all. The client's own texts are
// UTF-8, so a locale of another encoding (or none, "C") gives way to C.UTF-8.
void adoptCharacterLocale() {
    const char* chosen = std::setlocale(LC_CTYPE, "");
    if (!chosen || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

int fail(const std::string& message) {
    std::fprintf(stderr, "velmo: %s\n", message.c_str());
    return engine::kExitStartError;
}

// Makes the writable directory absolute (the file utilities would otherwise
// look a relative one up inside the bundle, so downloads never win).
bool absoluteWritable(std::string& directory, std::string* error) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(directory, ec);
    if (ec) {
        *error = "the writable directory " + directory + " has no absolute form: " + ec.message();
        return false;
    }
    directory = path.lexically_normal().string();
    return true;
}

// The writable directory exists (made 0700 under the umask) and is one.
bool writableReady(const std::string& directory, std::string* error) {
    std::error_code ec;
    std::string path = directory;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec)) {
        *error = "the writable directory " + path + " is not a directory";
        return false;
    }
    if (!std::filesystem::is_directory(path, ec)) {
        *error = "the writable directory " + path + " cannot be created";
        return false;
    }
    if (::access(path.c_str(), W_OK | X_OK) != 0) {
        *error = "the writable directory " + path + " is not writable";
        return false;
    }
    return true;
}

// A boot file the bundle holds: 0 none, 1 a file, -1 something else there.
int bootFile(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        return 0;
    }
    return std::filesystem::is_regular_file(status) ? 1 : -1;
}

} // namespace

int main(int argc, char** argv) {
    using engine::Settings;
    // The start-up benchmark's first milestone, written once the settings
    // say whether to.
    const auto mainBegan = StartupStamps::Clock::now();
    adoptCharacterLocale();
    // SIGINT and SIGTERM from here on ask for the quit, which the start
    // heeds and the frame loop serves.
    SignalWatcher::catchSignals();
    // What the client is made of, before anything reads a setting: every
    // library's declarations, factory rows and hooks, then the program's own.
    registerClient();
    engine::declareSettings({&kQuitGrace});
    engine::declareSettings({&kGameId});
    engine::declareWritableName({"the headless screenshot", kDefaultScreenshot, nullptr, false});
    // The one application object; it makes itself the shared application. It
    // ends with main, before static destruction; the client's end has taken
    // the script host by then (on an early return its destructor does).
    AppDelegate application;
    engine::CommandLine commandLine;
    std::string error;
    if (!commandLine.parse(argc, argv, &error)) {
        return fail(error + " (velmo --help lists the options)");
    }
    if (commandLine.help) {
        std::fputs(engine::CommandLine::usage().c_str(), stdout);
        return engine::kExitClean;
    }

    std::string resources =
        commandLine.resources.empty() ? engine::FileUtilsLinux::getResourceDirectory() : commandLine.resources;
    std::error_code ec;
    const auto resourcesStatus = std::filesystem::status(resources, ec);
    if (!std::filesystem::is_directory(resourcesStatus)) {
        const char* what = std::filesystem::is_regular_file(resourcesStatus) ? " is a file, not a directory"
                           : std::filesystem::exists(resourcesStatus)        ? " is not a directory"
                                                                             : " does not exist";
        return fail("the resource directory " + resources + what);
    }
    resources = std::filesystem::absolute(resources).lexically_normal().string();
    if (resources.back() != '/') {
        resources += '/';
    }
    commandLine.resources = resources;
    const int core = bootFile(resources + "core.velmo");
    const int mainScript = bootFile(resources + "main.js");
    if (core < 0 || mainScript < 0) {
        return fail("the bundle's " + std::string(core < 0 ? "core.velmo" : "main.js") + " (" + resources +
                    ") is not a file");
    }
    if (core == 0 && mainScript == 0) {
        return fail("the bundle " + resources + " holds neither core.velmo nor main.js");
    }
    if (!commandLine.writable.empty() && !absoluteWritable(commandLine.writable, &error)) {
        return fail(error);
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
    // The game id is a text setting; a bundle may set it (it names a
    // directory of the user's data directory, never a path). A value that
    // is no id stops the start even with --writable: the same bundle must
    // not start or fail by how it is run.
    const std::optional<std::string> gameId = kGameId.find();
    if (gameId) {
        const std::string problem = engine::gameIdProblem(*gameId);
        if (!problem.empty()) {
            return fail(problem);
        }
    }
    if (commandLine.writable.empty()) {
        engine::chooseGameDirectory(resources, gameId);
    }
    if (!writableReady(engine::CCFileUtils::sharedFileUtils()->getWritablePath(), &error)) {
        return fail(error);
    }
    commandLine.applyToApplication();
    StartupStamps::install(mainBegan);

    // SIGINT and SIGTERM end the frame loop; the director is then ended as
    // for a closed window. Caught before the window, so SDL keeps them, and
    // before the buses are checked, which a signal cuts short.
    SignalWatcher signals({std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(kQuitGrace.value())),
                           kHeldStartSeconds, kEndSlackSeconds},
                          quitHooks());
    keepSilentBusesAway();
    // SIGUSR1 is the memory warning: the web view's script engine would take
    // it for its collector unless given another signal. Set last, as the
    // environment's last entry, which the web view module removes once
    // WebKit has read it; and, like the buses' addresses, while the process
    // has one thread.
    setenv("JSC_SIGNAL_FOR_GC", std::to_string(SIGPWR).c_str(), 0);
    signals.startWatching();

    engine::CCApplication* app = engine::CCApplication::sharedApplication();
    engine::CCEGLView* view = engine::CCEGLView::sharedOpenGLView();
    if (!view->isOpenGLReady()) {
        // Running on without GL would draw nothing and report success.
        std::fprintf(stderr, "velmo: no window or off-screen surface could be made: %s\n",
                     view->surfaceError().c_str());
        return engine::kExitNoSurface;
    }
    std::string screenshot = commandLine.screenshot;
    if (view->isHeadless() && commandLine.frames < 0) {
        app->setFrameLimit(kDefaultHeadlessFrames);
        if (screenshot.empty()) {
            screenshot = engine::CCFileUtils::sharedFileUtils()->getWritablePath() + kDefaultScreenshot;
            app->setScreenshotPath(screenshot);
        }
    }
    // After the launch, the registration for remote notifications (badge,
    // sound and alert); its failure comes from the main loop.
    app->setLaunchedHook([&signals] {
        RemoteNotifications::registerForTypes(RemoteNotifications::kBadge | RemoteNotifications::kSound |
                                              RemoteNotifications::kAlert);
        signals.startEnded();
    });
    const int status = app->run();
    signals.frameLoopEnded();
    // The window's close is a quit as a signal is: the end's scripts get
    // their grace, and the end its bound.
    if (app->windowClosed()) {
        SignalWatcher::quitAsked();
    }
    engine::MainPhase::set("the client's end");
    // The end, as the test hosts run it; the signals are heeded until the
    // director's end has run the scripts' last callbacks, and caught until
    // the script host's end.
    ClientEndHost host;
    host.directorRuns = [] { return engine::CCDirectorCaller::isRunning(); };
    host.scriptsEnded = [&signals] { signals.scriptsEnded(); };
    host.scriptHostEnding = [&signals] { signals.stopCatching(); };
    endClient(host);
    if (!screenshot.empty()) {
        if (!app->screenshotWritten()) {
            std::fprintf(stderr, "velmo: the screenshot %s was not written\n", screenshot.c_str());
            return engine::kExitNoSurface;
        }
        std::printf("screenshot: %s\n", screenshot.c_str());
    }
    return UpdateLayer::bootFailed() ? engine::kExitBootScriptFailed : status;
}
