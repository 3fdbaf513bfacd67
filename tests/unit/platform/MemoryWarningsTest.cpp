// Memory warnings: the cgroup's pressure file found from the process's
// cgroup and mount tables, at most one purge per interval, the signal's flag
// served once, and the pressure trigger's registration and its refusals.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "DirectorTest.h"
#include "platform/linux/MemoryWarnings.h"
#include "support/Settings.h"

using namespace engine;
using namespace engine::test;

namespace {

// The pressure file is the cgroup2 mount point, then the group's path with the mount's own root
// taken off its front, then memory.pressure. The expected file is empty wherever one of these
// parts cannot be had.
TEST(MemoryPressureFileTest, TheCgroupsFileComesFromItsUnifiedLineAndTheCgroup2Mount) {
    // A mount line gives its root in the fourth field, its mount point in the fifth and its type
    // after the lone dash. The tmpfs and the version 1 memory mount must be passed over here,
    // though one of them comes first and the other names memory.
    const std::string hybridMounts =
        "25 30 0:23 / /sys/fs/cgroup ro,nosuid - tmpfs tmpfs ro,mode=755\n"
        "26 25 0:24 / /sys/fs/cgroup/unified rw,nosuid,nodev shared:9 - cgroup2 cgroup2 rw,nsdelegate\n"
        "27 25 0:25 / /sys/fs/cgroup/memory rw,nosuid shared:10 - cgroup cgroup rw,memory\n";
    const std::string unifiedMount = "30 1 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n";
    // The root is /user.slice, so the group /user.slice/app.scope shows up as
    // /sys/fs/cgroup/app.scope, while /system.slice/x cannot be reached through this mount at all.
    const std::string subtreeMount = "40 1 0:26 /user.slice /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
    const struct {
        const char* name;
        std::string cgroup;
        std::string mounts;
        std::string file;
    } cases[] = {
        {"hybrid, root group", "4:memory:/a\n0::/\n", hybridMounts, "/sys/fs/cgroup/unified/memory.pressure"},
        {"unified, nested group", "0::/user.slice/app.scope\n", unifiedMount,
         "/sys/fs/cgroup/user.slice/app.scope/memory.pressure"},
        {"a mount of a subtree", "0::/user.slice/app.scope\n", subtreeMount,
         "/sys/fs/cgroup/app.scope/memory.pressure"},
        {"a group outside the mounted subtree", "0::/system.slice/x\n", subtreeMount, ""},
        {"no unified line", "4:memory:/a\n1:cpu:/\n", hybridMounts, ""},
        {"no cgroup2 mount", "0::/\n", "25 30 0:23 / /sys/fs/cgroup ro - tmpfs tmpfs ro\n", ""},
        {"a line without a path", "0::\n", unifiedMount, ""},
        {"nothing read", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MemoryWarnings::cgroupPressureFile(c.cgroup, c.mounts), c.file) << c.name;
    }
}

// The warnings object is shared by the whole process, so each test starts from a reset one and
// counts purges through the director's step observer.
class MemoryWarningsTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        MemoryWarnings::shared().reset();
        CCDirector::setPurgeStepObserver([this](const char* name) {
            // One named step stands for a whole purge, so the count does not grow with the other
            // steps reported.
            if (std::string(name) == "CCLabelBMFont::purgeCachedData") {
                ++purges;
            }
        });
    }
    void TearDown() override {
        // The observer holds this fixture's address and must be gone before the fixture is
        // destroyed.
        CCDirector::setPurgeStepObserver(nullptr);
        // A test that leaves early, by a skip or a failed assertion, would otherwise hand its
        // watch on to the next.
        MemoryWarnings::shared().stopWatching();
        DirectorTest::TearDown();
    }
    int purges = 0;
};

// The times are passed in as seconds, so no test waits for a clock.
TEST_F(MemoryWarningsTest, OnePurgeAnIntervalAndTheNoticesInsideItAreLoggedAndDropped) {
    MemoryWarnings& warnings = MemoryWarnings::shared();
    Settings::shared().set("memory.warning_interval_seconds", "30");
    std::string out = captureStdout([&] { EXPECT_TRUE(warnings.deliver("test", 1000)); });
    EXPECT_NE(out.find("Engine: memory warning (test): the director purges its cached data\n"), std::string::npos)
        << out;
    // 1029.5 is 29.5 s after the purge at 1000, just inside the interval of 30.
    out = captureStdout([&] { EXPECT_FALSE(warnings.deliver("test", 1029.5)); });
    EXPECT_EQ(out, "Engine: memory warning (test) ignored: 29.5 s after the last purge, within "
                   "memory.warning_interval_seconds (30)\n");
    // Exactly 30 s after the purge is enough. It also shows that the dropped notice did not
    // restart the interval, since 1030 is only half a second after it.
    captureStdout([&] { EXPECT_TRUE(warnings.deliver("test", 1030)); });
    EXPECT_EQ(purges, 2);

    // No interval: every notice purges.
    Settings::shared().set("memory.warning_interval_seconds", "0");
    // Both notices carry the time of the last purge, so zero seconds elapsed must pass too, taking
    // the count from 2 to 4.
    captureStdout([&] {
        EXPECT_TRUE(warnings.deliver("test", 1030));
        EXPECT_TRUE(warnings.deliver("test", 1030));
    });
    EXPECT_EQ(purges, 4);
}

TEST_F(MemoryWarningsTest, ARaisedSignalIsServedByOnePollOnce) {
    MemoryWarnings& warnings = MemoryWarnings::shared();
    // With no interval, the second poll's false below can only mean that the flag was cleared, not
    // that the notice came too soon.
    Settings::shared().set("memory.warning_interval_seconds", "0");
    captureStdout([&] { EXPECT_FALSE(warnings.poll(5)); });
    EXPECT_EQ(purges, 0) << "nothing raised";
    MemoryWarnings::raiseFromSignal();
    MemoryWarnings::raiseFromSignal();
    const std::string out = captureStdout([&] {
        EXPECT_TRUE(warnings.poll(6));
        EXPECT_FALSE(warnings.poll(7));
    });
    EXPECT_EQ(purges, 1) << "two signals before a poll are one notice";
    EXPECT_NE(out.find("memory warning (SIGUSR1): the director purges"), std::string::npos) << out;
}

TEST_F(MemoryWarningsTest, TheTriggerIsRegisteredWhereTheKernelOffersOneAndRefusalsSayWhy) {
    MemoryWarnings& warnings = MemoryWarnings::shared();
    // This part needs no kernel support, so it runs before the skip below.
    const std::string missing = (std::filesystem::temp_directory_path() / "velmo-no-such-pressure-file").string();
    Settings::shared().set("memory.pressure.file", missing);
    std::string out = captureStdout([&] { warnings.startWatching(); });
    EXPECT_EQ(warnings.watchedFile(), "");
    EXPECT_EQ(out, "Engine: memory pressure: no trigger registered (" + missing + ": No such file or directory)\n");

    if (!std::filesystem::exists("/proc/pressure/memory")) {
        GTEST_SKIP() << "this kernel has no pressure information";
    }
    // A stall longer than its window: the kernel does not take it.
    Settings::shared().set("memory.pressure.file", "/proc/pressure/memory");
    // The trigger is written in microseconds: 3000 ms becomes 3000000, against a window of
    // 2000000, and no task can stall for longer than the window lasts.
    Settings::shared().set("memory.pressure.stall_ms", "3000");
    out = captureStdout([&] { warnings.startWatching(); });
    EXPECT_EQ(warnings.watchedFile(), "");
    EXPECT_NE(out.find("the trigger \"some 3000000 2000000\" was refused: Invalid argument"), std::string::npos) << out;

    // The same object takes a valid trigger after two refusals, so a failed start does not block a
    // later one.
    Settings::shared().set("memory.pressure.stall_ms", "150");
    out = captureStdout([&] { warnings.startWatching(); });
    EXPECT_EQ(warnings.watchedFile(), "/proc/pressure/memory");
    EXPECT_EQ(out, "Engine: memory pressure: watching /proc/pressure/memory (150 ms stalled within 2000 "
                   "ms)\n");
    warnings.stopWatching();
    EXPECT_EQ(warnings.watchedFile(), "");
}

// Only a pressure file takes the trigger: anything else the setting names is
// opened, judged on its descriptor and left byte for byte as it was.
TEST_F(MemoryWarningsTest, NothingButAPressureFileIsWrittenTo) {
    MemoryWarnings& warnings = MemoryWarnings::shared();
    // Not const, because mkdtemp writes the name it made over the X's in place.
    std::string made = (std::filesystem::temp_directory_path() / "velmo-pressure-XXXXXX").string();
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    const std::string text = "a user's file, not to be overwritten\n";
    const std::string plain = made + "/notes.txt";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before any case runs.
    std::ofstream(plain) << text;
    // The name is that of a real pressure file, so a check of the name alone would let it through
    // to the notes.
    const std::string link = made + "/memory.pressure";
    std::filesystem::create_symlink(plain, link);
    // Nobody holds its other end, so a blocking open for writing alone would hang the test here.
    const std::string fifo = made + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string offProcfs = "not a pressure file (it lies on no procfs or cgroup2 file system)";
    // The directory fails at the open itself, with the system's reason. The comm file does lie on
    // procfs, so only its path rules it out, and the message gives that path resolved, with the
    // process id in place of self.
    const struct {
        const char* what;
        std::string path;
        std::string why;
    } cases[] = {
        {"a plain file", plain, offProcfs},
        {"a link named memory.pressure to it", link, offProcfs},
        {"a FIFO", fifo, offProcfs},
        {"/dev/zero", "/dev/zero", offProcfs},
        {"a directory", made, "Is a directory"},
        {"another writable file of procfs", "/proc/self/comm",
         "not a pressure file (/proc/" + std::to_string(::getpid()) + "/comm" +
             " is no /proc/pressure/memory or cgroup memory.pressure)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Writing to comm renames the thread, so a trigger written there would show as a changed
        // name afterwards.
        std::string comm;
        std::getline(std::ifstream("/proc/self/comm"), comm);
        Settings::shared().set("memory.pressure.file", c.path);
        const std::string out = captureStdout([&] { warnings.startWatching(); });
        EXPECT_EQ(warnings.watchedFile(), "");
        EXPECT_EQ(out, "Engine: memory pressure: no trigger registered (" + c.path + ": " + c.why + ")\n");
        std::string after;
        std::getline(std::ifstream("/proc/self/comm"), after);
        EXPECT_EQ(after, comm);
    }
    // Read once after all the cases, which covers both the direct path and the link to it.
    std::ifstream in(plain);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    std::filesystem::remove_all(made);
}

} // namespace
