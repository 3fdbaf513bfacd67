// Parsing and applying the client's command line.
#include "platform/linux/CommandLine.h"

#include <charconv>
#include <cstring>

#include "platform/CCCommon.h"
#include "platform/linux/CCApplication.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/ExitCodes.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/Settings.h"

namespace engine {

namespace {

// The whole text has to be the number. std::from_chars skips no spaces and takes no plus sign, and
// the end check refuses "12x", although out already holds 12 by then. Empty text and values too
// large for an int fail through ec.
bool parseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

} // namespace

std::string CommandLine::usage() {
    std::string text = "usage: velmo [options]\n"
                       "  --help               show this text\n"
                       "  --resources DIR      the application bundle (scripts, images, databases)\n"
                       "  --writable DIR       where downloads, databases and preferences are kept\n"
                       "                       (default: the game's own directory,\n"
                       "                       $XDG_DATA_HOME/velmo/<game id>/, else\n"
                       "                       ~/.local/share/velmo/<game id>/; the id is the\n"
                       "                       bundle's app.game_id, else made from its place)\n"
                       "  --headless           render off-screen, even with a display\n"
                       "  --frames N           stop after N frames\n"
                       "  --screenshot FILE    write the last frame as PNG\n"
                       "  --size WxH           window size in pixels\n"
                       "  --settings FILE      settings that override the bundle's\n"
                       "exit codes:\n";
    // The exit codes are listed from the kExitCodes table, so a code added there shows up in the
    // help without a change here.
    for (const ExitCode& exit : kExitCodes) {
        text += "  " + std::to_string(exit.code) + "  " + exit.meaning + "\n";
    }
    return text;
}

bool CommandLine::parse(int argc, const char* const* argv, std::string* error) {
    // Callers may pass a null error; the message is then dropped. The lambda returns false so that
    // each refusal is a single return statement.
    auto fail = [error](const std::string& message) {
        if (error) {
            *error = message;
        }
        return false;
    };
    // Starts at 1, as argv[0] is the program's own name. Options are applied in order, so a
    // repeated one overwrites the earlier value, and a refusal leaves the fields set before it in
    // place.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
            continue;
        }
        if (arg == "--headless") {
            headless = true;
            continue;
        }
        // An option that takes a value must stand both here and in the chain below: missing here
        // it is refused as unknown, missing there its value is swallowed without effect.
        static const char* const withValue[] = {"--resources",  "--writable", "--frames",
                                                "--screenshot", "--size",     "--settings"};
        bool known = false;
        for (const char* name : withValue) {
            known = known || arg == name;
        }
        if (!known) {
            return fail("unknown option " + arg);
        }
        if (i + 1 >= argc) {
            return fail(arg + " needs a value");
        }
        // The next argument is taken whatever it looks like: in "--frames --headless" the value is
        // "--headless", which the number check then refuses.
        const std::string value = argv[++i];
        if (arg == "--resources") {
            resources = value;
        } else if (arg == "--writable") {
            writable = value;
        } else if (arg == "--screenshot") {
            screenshot = value;
        } else if (arg == "--settings") {
            settings = value;
        } else if (arg == "--frames") {
            // Zero is accepted. A negative count is refused, so the default -1, meaning no limit,
            // stands only when the option is left out.
            if (!parseInt(value, frames) || frames < 0) {
                return fail("--frames takes a count of frames, not " + value);
            }
        } else if (arg == "--size") {
            // Splits at the first x: "1280x720" gives 1280 and 720, while "x720" fails on an empty
            // width and "1280x720x2" on the rest "720x2".
            const size_t x = value.find('x');
            if (x == std::string::npos || !parseInt(value.substr(0, x), width) ||
                !parseInt(value.substr(x + 1), height) || width <= 0 || height <= 0) {
                return fail("--size takes WIDTHxHEIGHT in pixels, not " + value);
            }
        }
    }
    return true;
}

bool CommandLine::applyToPlatform(std::string* error) const {
    // The file is loaded first, because the range check, the notes and the view options below all
    // read the merged settings.
    if (!settings.empty() && !Settings::shared().loadFile(settings, Settings::Source::File, error)) {
        return false;
    }
    // Every layer is in: a number out of its range stops here, before the
    // view takes its size.
    if (!Settings::shared().checkDeclared(error)) {
        return false;
    }
    // A key no part of the client reads is taken without effect: say so,
    // as a misspelt key is otherwise never noticed.
    for (const std::string& note : Settings::shared().undeclaredNotes()) {
        CCLog("%s", note.c_str());
    }
    if (!resources.empty()) {
        FileUtilsLinux::setResourceDirectory(resources);
    }
    if (!writable.empty()) {
        FileUtilsLinux::setWritableDirectory(writable);
    }
    // Options given on the command line win over the settings. Headless can only be switched on
    // here, and width alone is tested because a successful parse sets both sides or neither.
    EGLViewOptions options = EGLViewOptions::fromSettings();
    options.headless = options.headless || headless;
    if (width > 0) {
        options.width = width;
        options.height = height;
    }
    CCEGLView::setStartupOptions(options);
    return true;
}

void CommandLine::applyToApplication() const {
    // Without an application the frame limit and screenshot path go nowhere, so this has to be
    // called once one exists.
    if (!CCApplication::hasSharedApplication()) {
        return;
    }
    CCApplication* app = CCApplication::sharedApplication();
    app->setFrameLimit(frames);
    app->setScreenshotPath(screenshot);
}

} // namespace engine
