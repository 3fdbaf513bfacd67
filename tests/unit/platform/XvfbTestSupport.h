// Window tests under Xvfb: an X server of the test's own on a free display
// number (so parallel tests do not meet), programs run with an argument
// vector (xdotool), and the shared view closed again when the test ends.
// Skips when Xvfb or xdotool is not installed.
//
// Closing the window on a real display unloads the GL driver SDL loaded for
// it; what the driver keeps until exit would then be reported from an
// unknown module, past the leak suppressions of system libraries. The
// fixture keeps every library loaded before the view closes, so their leaks
// stay named (and suppressed).
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "EngineTest.h"
#include "platform/linux/CCEGLView.h"

extern char** environ;

namespace engine::test {

inline pid_t spawnProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

// The program's wait status (0 when it exited with 0).
inline int runProgram(const std::vector<std::string>& args) {
    pid_t pid = spawnProgram(args);
    int status = -1;
    if (pid > 0) {
        waitpid(pid, &status, 0);
    }
    return status;
}

class XvfbDisplayTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (runProgram({"sh", "-c", "command -v Xvfb >/dev/null && command -v xdotool >/dev/null"}) != 0) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed (tools/install-deps.sh installs both)";
        }
        for (int n = 90 + getpid() % 100; n < 400; ++n) {
            if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
                !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
                display = ":" + std::to_string(n);
                break;
            }
        }
        // -noreset, as a desktop's server: the test's short-lived xdotool
        // clients would otherwise reset it under the next connection.
        xvfb = spawnProgram({"Xvfb", display, "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"});
        ASSERT_GT(xvfb, 0);
        std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
        for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) {
            usleep(25 * 1000);
        }
        ASSERT_TRUE(std::filesystem::exists(socket)) << "Xvfb did not start on " << display;
        setenv("DISPLAY", display.c_str(), 1);
    }
    void TearDown() override {
        keepLoadedLibraries();
        CCEGLView::destroySharedView();
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
        unsetenv("DISPLAY");
        EngineTest::TearDown();
    }

    // Pumps the view's events until done() holds (bounded, not timed).
    static void pumpUntil(CCEGLView* view, const std::function<bool()>& done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            view->pollEvents();
            usleep(5 * 1000);
        }
    }

    // Marks every shared library loaded now as never to be unloaded.
    static void keepLoadedLibraries() {
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) {
                if (info->dlpi_name && info->dlpi_name[0] == '/') {
                    // RTLD_NOLOAD only marks a library that is loaded; the
                    // extra reference is kept on purpose.
                    (void)dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
                }
                return 0;
            },
            nullptr);
    }

    std::string display = ":99";
    pid_t xvfb = -1;
};

} // namespace engine::test
