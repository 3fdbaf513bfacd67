// The package unpacker: what a package creates, what it may not (entries that
// would write outside the directory, links, over-long names), that a
// package that fails half way leaves the directory as it was and nothing
// staged, what a failure names (the step, the file, the system error), and
// the staging directories that ended unpackings left: removed when no
// unpacking holds them, never through a link. Packages are written by
// tools/make_update_zip.py, as the server's zip tool would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "AssetsManager/PackageUnpacker.h"
#include "EngineTest.h"
#include "UpdatePackages.h"

using namespace engine::extension;
namespace fs = std::filesystem;

namespace {

// A sandbox: the storage directory "store", a directory "outside" beside it
// holding a sentinel, and the package file.
class UnpackSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "velmo-unpack-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        store = root + "/store";
        fs::create_directories(store);
        fs::create_directories(root + "/outside");
        writeText(root + "/outside/sentinel", "keep");
        // The rules hold whatever the umask lets through.
        savedMask = umask(0);
    }
    void TearDown() override {
        // The mask belongs to the whole process, so it is put back for whatever runs next.
        umask(savedMask);
        std::error_code ec;
        // The overload with an error code does not throw, so a failed cleanup cannot end the test
        // run.
        fs::remove_all(root, ec);
    }
    // Files the test puts in place are the owner's, as the unpacker's are.
    static void writeText(const std::string& path, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before its mode is narrowed.
        std::ofstream(path, std::ios::binary) << text;
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    }
    static std::string readText(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    UnpackResult unpack(const std::string& spec) {
        const std::string zip = root + "/package.zip";
        EXPECT_TRUE(engine::test::writeUpdatePackage(spec, zip));
        // The store is given with a trailing slash here and without one in the test of
        // non-archives, so both spellings are exercised.
        return unpackPackage(zip, store + "/");
    }
    // Every path below the store, relative, directories with a trailing "/".
    std::set<std::string> tree() const {
        std::set<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(store)) {
            const std::string rel = e.path().lexically_relative(store).string();
            // is_directory() follows links, hence the second condition: a link to a directory is
            // listed as "link", a real directory as "link/". The iterator does not descend into
            // links.
            out.insert(e.is_directory() && !e.is_symlink() ? rel + "/" : rel);
        }
        return out;
    }
    // Nothing outside the store changed, no staging directory is left and
    // nothing below the store is writable by others.
    void expectContained() const {
        // The names beside the store must match exactly, so a left-over "store.staging-..."
        // directory shows up here. package.zip is among them, so a test must have written the
        // package before it calls this.
        std::set<std::string> besides;
        for (const auto& e : fs::directory_iterator(root)) {
            besides.insert(e.path().filename().string());
        }
        EXPECT_EQ(besides, (std::set<std::string>{"outside", "package.zip", "store"}));
        std::set<std::string> outside;
        for (const auto& e : fs::recursive_directory_iterator(root + "/outside")) {
            outside.insert(e.path().filename().string());
        }
        EXPECT_EQ(outside, std::set<std::string>{"sentinel"});
        EXPECT_EQ(readText(root + "/outside/sentinel"), "keep");
        for (const auto& e : fs::recursive_directory_iterator(store)) {
            struct stat st;
            // lstat looks at the link itself; stat would report the mode of its target.
            ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
            if (S_ISLNK(st.st_mode)) {
                continue; // planted by the test
            }
            // The mask picks the bits of group and others: a file of mode 0644 gives 0044 and
            // fails, one of 0600 gives 0. With the umask at 0, narrow modes can only come from
            // whoever created the entry.
            EXPECT_EQ(st.st_mode & 0077, 0u) << e.path() << " is open to others";
        }
    }

    std::string root;
    std::string store;
    mode_t savedMask = 0;
};

struct LayoutCase {
    const char* title;
    const char* spec;
    std::set<std::string> expected;
};

TEST_F(UnpackSandbox, EntriesMakeTheirDirectoriesAndFiles) {
    const LayoutCase cases[] = {
        {"directory entries, then a file",
         R"([{"name": "a/"}, {"name": "a/b/"}, {"name": "a/b/c.png", "data": "png"}])",
         {"a/", "a/b/", "a/b/c.png"}},
        {"a file with no entry for its directory", R"([{"name": "x/y.txt", "data": "y"}])", {"x/", "x/y.txt"}},
        {"no entries", "[]", {}},
        {"a deflated file among stored ones",
         R"([{"name": "p.txt", "data": "plain"}, {"name": "q/r.txt", "data": "zzzzzzzzzzzzzzzz", "deflate": true}])",
         {"p.txt", "q/", "q/r.txt"}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case starts from an empty store, because tree() is compared as a whole.
        fs::remove_all(store);
        fs::create_directories(store);
        const UnpackResult result = unpack(c.spec);
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.skipped, 0);
        EXPECT_EQ(tree(), c.expected);
        expectContained();
    }
    // The store still holds the last case's files, so the case with the deflated entry has to stay
    // last.
    EXPECT_EQ(readText(store + "/q/r.txt"), "zzzzzzzzzzzzzzzz");
}

TEST_F(UnpackSandbox, UnsafeEntriesAreSkippedAndTheRestIsWritten) {
    const std::string longName(600, 'n');
    const struct {
        const char* title;
        std::string entry;
        const char* why; // the reason the one log line gives
    } cases[] = {
        {"parent of the directory", R"({"name": "../evil", "data": "x"})", "unsafe name"},
        {"absolute path", R"({"name": ")" + root + R"(/outside/abs", "data": "x"})", "unsafe name"},
        {"a .. segment inside", R"({"name": "a/../../outside/evil", "data": "x"})", "unsafe name"},
        {"a name over 512 bytes", R"({"name": ")" + longName + R"(", "data": "x"})", "unsafe name"},
        {"a symbolic link", R"({"name": "s", "symlink": ")" + root + R"(/outside"})", "not a file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(store);
        fs::create_directories(store);
        UnpackResult result;
        // Each refused entry is followed by a good one, which shows that a refusal skips that
        // entry alone: the result is still ok, one entry is counted and ok.txt is written.
        const std::string out = engine::test::captureStdout(
            [&] { result = unpack("[" + c.entry + R"(, {"name": "ok.txt", "data": "fine"}])"); });
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.skipped, 1);
        // One line names the refused entry and why; the entry that was written logs nothing.
        const size_t line = out.find("update package: skipped the entry");
        ASSERT_NE(line, std::string::npos) << out;
        // Searching on from just past the first match proves there is no second line.
        EXPECT_EQ(out.find("update package:", line + 1), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("(") + c.why + ")", line), std::string::npos) << out;
        // A refusal of the package's content, naming the package, not an assertion.
        EXPECT_NE(out.find("Input refused: /"), std::string::npos) << out;
        // The refusal notice has to come before the line about the entry.
        EXPECT_LT(out.find("Input refused: /"), line) << out;
        EXPECT_EQ(out.find("Assert failed"), std::string::npos) << out;
        EXPECT_EQ(tree(), std::set<std::string>{"ok.txt"});
        expectContained();
    }
}

TEST_F(UnpackSandbox, APathThroughAPlantedLinkIsSkipped) {
    // The link is in the store before the package arrives, and it points at the directory that
    // expectContained checks. Writing through it would add a name beside the sentinel.
    fs::create_directory_symlink(root + "/outside", store + "/link");
    const UnpackResult result = unpack(R"([{"name": "link/evil.txt", "data": "x"}, {"name": "link/d/e", "data": "x"},
                                          {"name": "ok.txt", "data": "fine"}])");
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.skipped, 1); // the staged directory "link" as a whole
    // "link" without a slash means it is still a link: it was neither followed nor replaced by a
    // directory.
    EXPECT_EQ(tree(), (std::set<std::string>{"link", "ok.txt"}));
    expectContained();
}

TEST_F(UnpackSandbox, ALinkEntryThenAPathThroughItStaysInside) {
    const UnpackResult result =
        unpack(R"([{"name": "s", "symlink": ")" + root + R"(/outside"}, {"name": "s/x.txt", "data": "in"}])");
    EXPECT_TRUE(result.ok) << result.error;
    // The link entry was not created, so "s/" is a real directory made for the second entry and
    // x.txt lies inside the store.
    EXPECT_EQ(tree(), (std::set<std::string>{"s/", "s/x.txt"}));
    expectContained();
}

TEST_F(UnpackSandbox, ACorruptEntryLeavesTheDirectoryAsItWas) {
    writeText(store + "/version.velmo", "A\n");
    writeText(store + "/a.txt", "old");
    // The corrupt entry sits between two good ones. a.txt comes before it and would already be
    // "new" if entries went straight into the store, so finding "old" below shows that nothing is
    // put in place until the whole package has been read.
    const UnpackResult result = unpack(R"([{"name": "a.txt", "data": "new"},
        {"name": "m/middle.txt", "data": "MIDDLE-ENTRY-BYTES", "corrupt": true},
        {"name": "version.velmo", "data": "B\n"}])");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("corrupt"), std::string::npos) << result.error;
    EXPECT_EQ(tree(), (std::set<std::string>{"a.txt", "version.velmo"}));
    EXPECT_EQ(readText(store + "/a.txt"), "old");
    EXPECT_EQ(readText(store + "/version.velmo"), "A\n");
    expectContained();
}

TEST_F(UnpackSandbox, APackageReplacesFilesAndMergesDirectories) {
    // The three cases of a merge meet in "a": keep/k.txt exists only in the store, b.txt in both,
    // and c/d.txt only in the package. Directories made here get mode 0777 under the umask of 0,
    // so the mode check of expectContained does not suit this test.
    fs::create_directories(store + "/a/keep");
    writeText(store + "/a/keep/k.txt", "kept");
    writeText(store + "/a/b.txt", "old");
    writeText(store + "/version.velmo", "A\n");
    const UnpackResult result = unpack(R"([{"name": "version.velmo", "data": "B\n"},
        {"name": "a/b.txt", "data": "new"}, {"name": "a/c/d.txt", "data": "d"}])");
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(readText(store + "/a/b.txt"), "new");
    EXPECT_EQ(readText(store + "/a/keep/k.txt"), "kept");
    EXPECT_EQ(readText(store + "/a/c/d.txt"), "d");
    EXPECT_EQ(readText(store + "/version.velmo"), "B\n");
}

TEST_F(UnpackSandbox, NotAnArchiveIsRefusedAndLeavesNothing) {
    const std::string zip = root + "/package.zip";
    // An empty file, an error page saved in place of a package, and a file that begins like a zip
    // but breaks off.
    for (const char* bytes : {"", "<html>not found</html>", "PK\x03\x04truncated"}) {
        SCOPED_TRACE(bytes);
        // This overwrites the previous bytes and also puts package.zip where expectContained looks
        // for it.
        writeText(zip, bytes);
        const UnpackResult result = unpackPackage(zip, store);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(tree().empty());
        expectContained();
    }
}

TEST(PackageEntryNames, SafeNamesTable) {
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"a.txt", true},
        {"a/b/c.png", true},
        {"a/", true},
        {"./a", true},
        {"a..b/c", true},
        {"..a", true},
        {"", false},
        {"/abs", false},
        {"..", false},
        {"../x", false},
        {"a/../b", false},
        {"a/..", false},
        {"a//../b", false},
        {std::string("a\0b", 3), false},
        {std::string(512, 'n'), true},
        {std::string(513, 'n'), false},
    };
    // Two dots are refused only as a whole segment, so "a..b/c" and "..a" pass while "a/.." does
    // not. The length limit includes 512. The name with a zero byte needs its explicit length of
    // 3; built from the literal alone it would be just "a", which is safe.
    for (const auto& c : cases) {
        EXPECT_EQ(isSafePackageEntryName(c.name), c.safe) << "\"" << c.name.substr(0, 20) << "\"";
    }
}

// A staging directory as an unpacking leaves it: its lock file (held while
// the returned descriptor is open, when hold is set) and a staged file.
int plantStaging(const std::string& path, bool lockFile, bool hold) {
    fs::create_directories(path + "/package/res");
    std::ofstream(path + "/package/res/staged.txt") << "half";
    if (!lockFile) {
        return -1;
    }
    const int fd = ::open((path + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    if (hold) {
        // A flock belongs to the open file, not to the process, so this one also holds against the
        // unpacker when it opens the same lock file from within the test process. The caller keeps
        // the descriptor open for as long as the directory should count as in use.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        return fd;
    }
    ::close(fd);
    // The lock file stays but nobody holds it, as after an unpacking that was killed.
    return -1;
}

TEST_F(UnpackSandbox, StagingDirectoriesThatNoUnpackingHoldsAreRemovedWithoutFollowingLinks) {
    plantStaging(store + ".staging-AAAAAA", false, false); // killed before its lock, or older
    // The only directory in use; it must survive until the descriptor is closed further down.
    const int held = plantStaging(store + ".staging-BBBBBB", true, true);
    plantStaging(store + ".staging-CCCCCC", true, false);
    plantStaging(store + ".staging-DDDDDD", true, false);
    // This directory is to be removed with the link inside it, but what the link points to must
    // stay.
    fs::create_directory_symlink(root + "/outside", store + ".staging-DDDDDD/package/res/out");
    // The name fits, but it is a link and not a directory, so it is left alone.
    fs::create_directory_symlink(root + "/outside", store + ".staging-LINK00");
    // Five characters follow the dash where the removed directories have six, so the name does not
    // fit. The next one fails on its prefix, which belongs to another store.
    plantStaging(store + ".staging-short", false, false);
    plantStaging(root + "/other.staging-EEEEEE", false, false);
    plantStaging(store + "/.staging-GGGGGG", true, false); // where a store of its own mount stages
    writeText(store + ".staging-FFFFFF", "a file");
    std::set<std::string> before;
    for (const auto& e : fs::directory_iterator(root)) {
        before.insert(e.path().filename().string());
    }

    int removed = 0;
    const std::string log = engine::test::captureStdout([&] { removed = removeStaleStagingDirectories(store + "/"); });
    // AAAAAA, CCCCCC and DDDDDD beside the store, and GGGGGG inside it.
    EXPECT_EQ(removed, 4);
    EXPECT_FALSE(fs::exists(store + "/.staging-GGGGGG"));
    std::set<std::string> after;
    for (const auto& e : fs::directory_iterator(root)) {
        after.insert(e.path().filename().string());
    }
    // The expected listing is the old one less the three removed names, so it also proves that the
    // held directory, the link, the short name, the other store's directory and the plain file are
    // still there. GGGGGG never appears in it, being inside the store, and is checked on its own
    // above.
    std::set<std::string> wanted = before;
    for (const char* gone : {"store.staging-AAAAAA", "store.staging-CCCCCC", "store.staging-DDDDDD"}) {
        wanted.erase(gone);
        EXPECT_NE(log.find(root + "/" + gone + ": removed, a staging directory that no unpacking holds"),
                  std::string::npos)
            << log;
    }
    EXPECT_EQ(after, wanted);
    EXPECT_TRUE(fs::exists(store + ".staging-BBBBBB/package/res/staged.txt"));
    std::set<std::string> outside;
    for (const auto& e : fs::recursive_directory_iterator(root + "/outside")) {
        outside.insert(e.path().filename().string());
    }
    // The sentinel would be gone if either planted link had been followed.
    EXPECT_EQ(outside, std::set<std::string>{"sentinel"});

    // Its unpacking ended: the next unpacking beside the store removes it.
    ::close(held);
    const UnpackResult result = unpack(R"([{"name": "ok.txt", "data": "fine"}])");
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_FALSE(fs::exists(store + ".staging-BBBBBB"));
    EXPECT_TRUE(fs::is_symlink(store + ".staging-LINK00"));
    EXPECT_TRUE(fs::exists(root + "/other.staging-EEEEEE"));
}

TEST_F(UnpackSandbox, AFailureNamesTheStepTheFileAndTheSystemError) {
    // A plain file used as a parent directory makes the first case fail with ENOTDIR, whatever
    // rights the user has.
    writeText(root + "/file", "no directory");
    const std::string zip = root + "/package.zip";
    // Written before any limit is set, since the package itself is larger than the 4096 bytes
    // allowed later. small.txt fits under that limit and x.bin, with 8000 bytes, does not.
    ASSERT_TRUE(engine::test::writeUpdatePackage(
        R"([{"name": "small.txt", "data": "s"}, {"name": "big/x.bin", "data": ")" + std::string(8000, 'x') + R"("}])",
        zip));
    const struct {
        const char* title;
        std::string archive;
        std::string directory;
        bool fileSizeLimit;
        std::string error;
        int systemError;
    } cases[] = {
        {"a directory that cannot be made", zip, root + "/file/store", false,
         "cannot make " + root + "/file/store: Not a directory", ENOTDIR},
        {"no archive", root + "/missing.zip", store, false, "cannot open the archive " + root + "/missing.zip", 0},
        // The process's file size limit stands in for a full disk.
        {"a write that fails", zip, store, true, "cannot write big/x.bin: File too large", EFBIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        void (*previous)(int) = SIG_DFL;
        if (c.fileSizeLimit) {
            // By default this signal ends the process. Ignored, it lets the write return EFBIG, so
            // it has to be set before the limit is.
            previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = saved;
            // Only the soft limit is lowered; the hard one stays, so the process may raise it
            // again without special rights.
            limit.rlim_cur = 4096;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        const UnpackResult result = unpackPackage(c.archive, c.directory);
        // The limit holds for the whole process, so it is lifted before anything else writes, and
        // the signal gets its old handler back only after that.
        if (c.fileSizeLimit) {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
        }
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.systemError, c.systemError);
        // In the write case small.txt was within the limit, yet it must not reach the store
        // either.
        EXPECT_TRUE(tree().empty());
        std::set<std::string> besides;
        for (const auto& e : fs::directory_iterator(root)) {
            besides.insert(e.path().filename().string());
        }
        // No staging directory is left beside the store after a failure, and "file" is still
        // there.
        EXPECT_EQ(besides, (std::set<std::string>{"file", "outside", "package.zip", "store"}));
    }
}

} // namespace
