// The web view's end finds WebKit's processes by the programs they run:
// where WebKit's programs lie for its library, which programs count as its
// (its own directory's and its sandbox's), and, with real processes of this
// test, that the end kills a process of WebKit's program and all below a
// sandbox launcher while a helper of the client's own, started after them,
// runs on.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "module/WebKitProcesses.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using velmo::webkit::Process;

TEST(WebKitProcessesTest, ProgramsLieBesideTheLibraryUnderItsName) {
    const std::string lib = fs::weakly_canonical("/usr/lib/x86_64-linux-gnu").string();
    struct Case {
        const char* library;
        std::string directory;
    } const cases[] = {
        {"/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0", lib + "/webkit2gtk-4.1"},
        {"/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0.12.5", lib + "/webkit2gtk-4.1"},
        {"/usr/lib/x86_64-linux-gnu/libwebkitgtk-6.0.so", lib + "/webkitgtk-6.0"},
        {"/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1.so.0", ""}, // no "lib"
        {"/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1", ""},   // no ".so"
        {"/usr/lib/x86_64-linux-gnu/lib.so", ""},              // no name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(velmo::webkit::programDirectoryFor(c.library), c.directory) << c.library;
    }
    // A function of this program, which is no library.
    EXPECT_EQ(velmo::webkit::programDirectoryAt(reinterpret_cast<const void*>(&velmo::webkit::running)), "");
}

TEST(WebKitProcessesTest, WebKitsProgramsAreItsDirectorysAndItsSandboxs) {
    const std::string dir = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1";
    struct Case {
        std::string program;
        bool webKits;
    } const cases[] = {
        {dir + "/WebKitWebProcess", true},
        {dir + "/WebKitNetworkProcess", true},
        {"/usr/bin/bwrap", true},
        {"/usr/bin/xdg-dbus-proxy", true},
        {dir + "/sub/WebKitWebProcess", false}, // below it, not in it
        {"/usr/bin/sleep", false},
        {"/work/velmo", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(velmo::webkit::isWebKitProgram(c.program, dir), c.webKits) << c.program;
    }
    EXPECT_FALSE(velmo::webkit::isWebKitProgram(dir + "/WebKitWebProcess", ""));
}

class WebKitEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmo-webkit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        programs = root + "/webkit2gtk-4.1";
        fs::create_directories(programs);
        fs::create_directories(root + "/bin");
        // Copies: a link would name its target in /proc/<pid>/exe.
        fs::copy_file("/usr/bin/sleep", programs + "/WebKitNetworkProcess");
        fs::copy_file("/usr/bin/sh", root + "/bin/bwrap");
    }
    void TearDown() override {
        for (pid_t pid : started) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        fs::remove_all(root);
    }
    pid_t start(std::vector<std::string> argv) {
        std::vector<char*> args;
        for (std::string& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ), 0) << argv[0];
        started.push_back(pid);
        return pid;
    }
    // Whether a child of this process still runs (not yet ended).
    static bool alive(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }
    static std::vector<pid_t> pids(const std::vector<Process>& processes) {
        std::vector<pid_t> out;
        for (const Process& p : processes) {
            out.push_back(p.pid);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string root;
    std::string programs;
    std::vector<pid_t> started;
};

TEST_F(WebKitEndTest, TheEndKillsWebKitsProcessesAndLeavesTheClientsHelper) {
    const pid_t network = start({programs + "/WebKitNetworkProcess", "600"});
    // The sandbox launcher with a process of its own below it, which is not
    // this process's child.
    const pid_t sandbox = start({root + "/bin/bwrap", "-c", "/usr/bin/sleep 600 & wait"});
    // A helper the client starts later, of a program of its own.
    const pid_t helper = start({"/usr/bin/sleep", "600"});
    std::vector<Process> ending;
    // Until the sandbox's child has started and each has run its program.
    for (int i = 0; i < 2000 && pids(ending).size() < 3; ++i) {
        ending.clear();
        velmo::webkit::noteEnding(ending, programs);
        usleep(5000);
    }
    std::vector<pid_t> found = pids(ending);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_TRUE(std::count(found.begin(), found.end(), network));
    EXPECT_TRUE(std::count(found.begin(), found.end(), sandbox));
    EXPECT_FALSE(std::count(found.begin(), found.end(), helper));

    EXPECT_EQ(velmo::webkit::awaitEnd(ending, std::chrono::milliseconds(50), std::chrono::milliseconds(5000)), 3u);
    for (const Process& p : ending) {
        EXPECT_FALSE(velmo::webkit::running(p)) << p.pid;
    }
    EXPECT_TRUE(alive(helper));
    // What ended is dropped at the next note; the helper is never added.
    velmo::webkit::noteEnding(ending, programs);
    EXPECT_TRUE(ending.empty()) << pids(ending).size();
}

} // namespace
