// File utilities: search-path and resolution-order precedence, the full-path
// cache, existence (with scrambled variants), whole-file and zip reads.
#include "FileUtilsTestTree.h"

#include "ccTypeInfo.h"
#include "support/Settings.h"

#include <atomic>
#include <thread>
#include <zip.h>

using namespace engine;
using namespace engine::test;

namespace {

using Strings = std::vector<std::string>;

// Pins how CCFileUtils turns a name into a path and reads what it finds; the tests write files
// into the fixture's temporary tree and ask through fu. Lookup tests depend on call order: a
// resolved name stays cached, so writes, path changes and cache resets must keep their sequence.
// Read tests that expect a failure preset the size to a non-zero value, so a zero afterwards shows
// the call stored it. Buffers that come back belong to the test, which frees them with delete[].
class FileUtilsTest : public FileTreeTest {};

TEST_F(FileUtilsTest, StartsWithOneEmptySearchPathAndResolutionDirectory) {
    EXPECT_EQ(fu->getSearchPaths(), Strings{""});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), Strings{""});
    write(bundle + "ui/a.png", "x");
    EXPECT_EQ(fu->fullPathForFilename("ui/a.png"), bundle + "ui/a.png");
    EXPECT_EQ(fu->getClassTypeInfo(), getHashCodeByString("N6engine11CCFileUtilsE"));
    // The two spellings differ only in letter case, so equal hashes show that case does not count
    // here.
    EXPECT_EQ(getHashCodeByString("N6engine11CCFileUtilsE"), getHashCodeByString("N6ENGINE11CCFILEUTILSE"));
}

// Each row: files present (relative to the temporary root, "B/" = bundle,
// "D/" = download directory), search paths, resolution orders, the name asked
// and the file expected ("" = the name comes back unchanged).
struct ResolutionCase {
    const char* what;
    Strings files;
    // "D" is swapped for the real download directory when the row runs; "" stands for the bundle,
    // and other values are passed on as written.
    Strings searchPaths;
    Strings resolutions;
    const char* name;
    const char* expected;
};

TEST_F(FileUtilsTest, ResolutionPrecedenceTable) {
    // With search paths {"D", ""} and resolution "hd", the order tried is D/hd/a.png, D/a.png,
    // B/hd/a.png, B/a.png. The row holding D/a.png and B/hd/a.png therefore expects D/a.png,
    // although the bundle has an "hd" file.
    const ResolutionCase cases[] = {
        {"bundle only", {"B/a.png"}, {"D", ""}, {}, "a.png", "B/a.png"},
        {"download first wins", {"B/a.png", "D/a.png"}, {"D", ""}, {}, "a.png", "D/a.png"},
        {"bundle first wins", {"B/a.png", "D/a.png"}, {"", "D"}, {}, "a.png", "B/a.png"},
        {"resolution dir sits before the base name",
         {"B/ui/hd/a.png", "B/ui/a.png"},
         {},
         {"hd"},
         "ui/a.png",
         "B/ui/hd/a.png"},
        {"every resolution of the first search path before the second",
         {"D/a.png", "B/hd/a.png"},
         {"D", ""},
         {"hd"},
         "a.png",
         "D/a.png"},
        {"resolution order within a path", {"B/sd/a.png", "B/hd/a.png"}, {}, {"sd", "hd"}, "a.png", "B/sd/a.png"},
        {"relative search path is inside the bundle", {"B/res/a.png", "B/a.png"}, {"res"}, {}, "a.png", "B/res/a.png"},
        {"missing name comes back unchanged", {"B/b.png"}, {"D", ""}, {}, "a.png", ""},
        {"only the scrambled variant: not resolved", {"B/a.pngvelmo"}, {}, {}, "a.png", ""},
        {"a directory resolves", {"B/dir/x"}, {}, {}, "dir", "B/dir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both trees are emptied for each row, or a file left by an earlier row could win the
        // lookup.
        std::filesystem::remove_all(bundle);
        std::filesystem::remove_all(download);
        std::filesystem::create_directories(bundle);
        std::filesystem::create_directories(download);
        // The first letter picks the directory and substr(2) drops the "B/" or "D/", so
        // "B/ui/a.png" becomes bundle + "ui/a.png". Both directories already end in a slash.
        auto place = [&](const std::string& f) { return (f[0] == 'B' ? bundle : download) + f.substr(2); };
        for (const auto& f : c.files) {
            write(place(f), "x");
        }
        Strings paths;
        for (const auto& p : c.searchPaths) {
            paths.push_back(p == "D" ? download : p);
        }
        // Setting the paths also empties the cache. Without that, "a.png", asked in nearly every
        // row, would come back as an earlier row's path.
        fu->setSearchPaths(paths);
        fu->setSearchResolutionsOrder(c.resolutions);
        std::string expected = *c.expected ? place(c.expected) : std::string(c.name);
        EXPECT_EQ(fu->fullPathForFilename(c.name), expected);
    }
}

TEST_F(FileUtilsTest, CacheKeepsOldResolutionUntilEmptied) {
    write(bundle + "a.png", "bundle");
    fu->setSearchPaths({download, ""});
    // This lookup fills the cache; the download directory is searched first but holds no such file
    // yet.
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundle + "a.png");
    // An update delivers the file after its first resolution.
    write(download + "a.png", "update");
    // The cached bundle path still wins, though the download directory now has the file and comes
    // first.
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundle + "a.png");
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->fullPathForFilename("a.png"), download + "a.png");
    // A deleted file keeps its cached path; addSearchPath keeps the cache too.
    std::filesystem::remove(download + "a.png");
    // Appending a path leaves the entry alone, so the next lookup returns a path whose file is
    // gone: a cached hit is not checked against the disk.
    fu->addSearchPath(root.c_str());
    EXPECT_EQ(fu->fullPathForFilename("a.png"), download + "a.png");
    // setSearchPaths and setSearchResolutionsOrder empty it.
    fu->setSearchPaths({download, ""});
    // The list is the same as before, so only the emptied cache can explain the return to the
    // bundle file.
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundle + "a.png");
    write(download + "a.png", "again");
    fu->setSearchResolutionsOrder({});
    EXPECT_EQ(fu->fullPathForFilename("a.png"), download + "a.png");
}

TEST_F(FileUtilsTest, MissesAndAbsoluteNamesAreNotCached) {
    EXPECT_EQ(fu->fullPathForFilename("late.txt"), "late.txt");
    write(bundle + "late.txt", "x");
    // Had the miss been remembered, this would still return the bare name.
    EXPECT_EQ(fu->fullPathForFilename("late.txt"), bundle + "late.txt");

    std::string absent = root + "/nowhere.txt";
    // An absolute name comes back as given, whether or not a file is there.
    EXPECT_EQ(fu->fullPathForFilename(absent.c_str()), absent);
    write(bundle + "x.txt", "x");
    std::string abs = bundle + "x.txt";
    EXPECT_EQ(fu->fullPathForFilename(abs.c_str()), abs);
    // After removeAllPaths only cached names still resolve.
    fu->removeAllPaths();
    // "late.txt" was resolved by its relative name above and is cached. "x.txt" was asked only by
    // its absolute path, so it has no entry and no search path left to find it.
    EXPECT_EQ(fu->fullPathForFilename("late.txt"), bundle + "late.txt");
    EXPECT_EQ(fu->fullPathForFilename("x.txt"), "x.txt");
    fu->purgeFileUtils();
    // The purge ends the old instance, so fu has to be fetched again before use; the new one
    // starts with the default search path.
    fu = CCFileUtils::sharedFileUtils();
    EXPECT_EQ(fu->getSearchPaths(), Strings{""});
    EXPECT_EQ(fu->fullPathForFilename("x.txt"), bundle + "x.txt");
}

TEST_F(FileUtilsTest, SearchPathNormalisationTable) {
    struct Case {
        Strings given;
        // Non-empty entries gain a trailing slash if they lack one, "" is appended only when the
        // list does not already hold it, and duplicates stay: {"a/", "a"} is stored as {"a/",
        // "a/", ""}.
        Strings stored;
    } cases[] = {
        {{}, {""}},
        {{"res"}, {"res/", ""}},
        {{"", "res"}, {"", "res/"}},
        {{"/doc/tmpdir", ""}, {"/doc/tmpdir/", ""}},
        {{"a/", "a"}, {"a/", "a/", ""}},
    };
    for (const auto& c : cases) {
        fu->setSearchPaths(c.given);
        EXPECT_EQ(fu->getSearchPaths(), c.stored);
    }
    fu->setSearchPaths({});
    fu->addSearchPath("/abs/dir");
    EXPECT_EQ(fu->getSearchPaths(), (Strings{"", "/abs/dir/"}));
    fu->removeSearchPath("/not/there");
    EXPECT_EQ(fu->getSearchPaths(), (Strings{"", "/abs/dir/"}));
    fu->addSearchPath("/abs/dir/");
    // The argument is normalised before comparing, so "/abs/dir" matches the stored "/abs/dir/".
    // The list held that entry twice and one call takes out a single copy.
    fu->removeSearchPath("/abs/dir");
    EXPECT_EQ(fu->getSearchPaths(), (Strings{"", "/abs/dir/"}));
    // The empty entry can be removed like the others and is not put back.
    fu->removeSearchPath("");
    EXPECT_EQ(fu->getSearchPaths(), Strings{"/abs/dir/"});

    fu->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Strings{"hd/", ""}));
    fu->addSearchResolutionsOrder("sd");
    // The added name is stored as given, without the slash that setSearchResolutionsOrder appends.
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Strings{"hd/", "", "sd"}));
    fu->setSearchResolutionsOrder({"", "hd"});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Strings{"", "hd/"}));
}

// A name also exists when its file is present with "velmo" appended, but only for names containing
// lower-case ".png" or ".jpg". Hence "x.jpeg" and "X.PNG" are missing despite their variants,
// while "a.png.bak" is found because ".png" need not come last. Directories count as existing.
TEST_F(FileUtilsTest, ExistenceTable) {
    write(bundle + "x.pngvelmo", "s");
    write(bundle + "ui/y.jpgvelmo", "s");
    write(bundle + "x.jpegvelmo", "s");
    write(bundle + "X.PNGvelmo", "s");
    write(bundle + "a.png.bakvelmo", "s");
    write(bundle + "plain.txt", "p");
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {"", false},
        {"x.png", true},
        {"ui/y.jpg", true},
        {"x.jpeg", false},
        {"X.PNG", false},
        {"a.png.bak", true},
        {"plain.txt", true},
        {"ui", true},
        {"missing.png", false},
        {bundle + "x.png", true},
        {bundle + "x.jpeg", false},
        {root, true},
        {root + "/none", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fu->isFileExist(c.path), c.exists) << c.path;
    }
    EXPECT_TRUE(fu->isAbsolutePath("/a"));
    EXPECT_FALSE(fu->isAbsolutePath("a/b"));
    EXPECT_FALSE(fu->isAbsolutePath(""));
}

TEST_F(FileUtilsTest, WholeFileReads) {
    // The explicit length keeps all five bytes; without it the string would end at the embedded
    // zero. The read must return that zero and the newline unchanged.
    write(bundle + "data.bin", std::string("a\0b\nc", 5));
    write(bundle + "empty.txt", "");
    write(bundle + "dir/inner", "x");
    unsigned long size = 99;
    std::string log = captureStdout([&] {
        unsigned char* data = fu->getFileData("data.bin", "rb", &size);
        // ASSERT_NE returns from the lambda only, so the checks after the capture still run.
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string("a\0b\nc", 5));
        delete[] data;
        data = fu->getFileData("empty.txt", "rb", &size);
        // An empty file gives a non-null buffer with size 0, which sets it apart from a failed
        // read.
        EXPECT_NE(data, nullptr);
        EXPECT_EQ(size, 0u);
        delete[] data;
    });
    EXPECT_EQ(log, "");

    size = 99;
    log = captureStdout([&] { EXPECT_EQ(fu->getFileData("missing.txt", "rb", &size), nullptr); });
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(log, "Engine: Get data from file(missing.txt) failed!\n");

    // A directory resolves, opens on Linux, and must not be read as a file.
    size = 99;
    log = captureStdout([&] { EXPECT_EQ(fu->getFileData("dir", "rb", &size), nullptr); });
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(log, "Engine: Get data from file(dir) failed!\n");
}

TEST_F(FileUtilsTest, WritablePathEndsInSlashAndExists) {
    std::string path = fu->getWritablePath();
    EXPECT_EQ(path, writable);
    // The fixture names this directory without creating it, so its existence comes from the file
    // utilities.
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(FileUtilsLinux::getCachesPath(), root + "/caches/");
}

TEST_F(FileUtilsTest, PopupNotifySurvivesPurge) {
    EXPECT_TRUE(fu->isPopupNotify());
    fu->setPopupNotify(false);
    CCFileUtils::purgeFileUtils();
    // The instance is fetched anew because fu no longer refers to a live one after the purge.
    EXPECT_FALSE(CCFileUtils::sharedFileUtils()->isPopupNotify());
    // The flag outlives the instance, so it is put back for the tests that follow.
    CCFileUtils::sharedFileUtils()->setPopupNotify(true);
}

// The loader's worker thread resolves and reads while the main thread
// resolves, empties the cache and changes the search paths.
TEST_F(FileUtilsTest, WorkerThreadsResolveWhileTheMainThreadChangesPaths) {
    for (int i = 0; i < 50; ++i) {
        write(bundle + "f" + std::to_string(i) + ".txt", "b");
    }
    // Only f0 exists in both places, so it alone has two valid answers.
    write(download + "f0.txt", "d");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        // The loop variable t is copied because it changes while the threads run; the rest is
        // shared by reference and must outlive them, which the joins below ensure.
        workers.emplace_back([&, t] {
            for (int round = 0; !stop && round < 400; ++round) {
                // The offset t makes the workers ask for different names in the same round: round
                // 49 with t = 2 gives 51 % 50, so f1.txt.
                std::string name = "f" + std::to_string((round + t) % 50) + ".txt";
                std::string path = fu->fullPathForFilename(name.c_str());
                // Either location is right, as the paths change meanwhile. A bare name coming back
                // counts as wrong, since both path lists include the bundle.
                if (path != bundle + name && path != download + name) {
                    ++wrong;
                }
                unsigned long size = 0;
                // The content is not checked; deleting a null result is harmless.
                delete[] fu->getFileData(name.c_str(), "rb", &size);
            }
        });
    }
    for (int round = 0; round < 200; ++round) {
        fu->setSearchPaths(round % 2 ? Strings{download, ""} : Strings{""});
        fu->fullPathForFilename("f1.txt");
        fu->purgeCachedEntries();
    }
    stop = true;
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_EQ(wrong, 0);
}

// A failed ASSERT ends this helper only: the test is marked failed but its caller carries on.
void makeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const auto& [name, data] : entries) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())), ZIP_OK);
        // An entry must be closed before the next is opened, and zipClose then writes the central
        // directory that readers need.
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

TEST_F(FileUtilsTest, ZipEntries) {
    std::string zipPath = root + "/pack.zip";
    std::string big(5000, 'q');
    makeZip(zipPath, {{"a.txt", "hello"}, {"dir/B.txt", big}, {"empty", ""}});
    struct Case {
        std::string zip;
        std::string entry;
        std::string expected;
        bool found;
    } cases[] = {
        {zipPath, "a.txt", "hello", true},
        {zipPath, "dir/B.txt", big, true},
        {zipPath, "empty", "", true},
        {zipPath, "A.TXT", "", false},
        {zipPath, "missing", "", false},
        {"", "a.txt", "", false},
        {root + "/none.zip", "a.txt", "", false},
        {bundle, "a.txt", "", false},
    };
    for (const auto& c : cases) {
        unsigned long size = 77;
        unsigned char* data = fu->getFileDataFromZip(c.zip.c_str(), c.entry.c_str(), &size);
        // The entry "empty" must give a non-null buffer of size 0, while a missing entry, a
        // missing archive or a directory gives null.
        EXPECT_EQ(data != nullptr, c.found) << c.zip << " " << c.entry;
        if (data) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), c.expected);
        } else {
            EXPECT_EQ(size, 0u);
        }
        delete[] data;
    }
    unsigned long size = 77;
    EXPECT_EQ(fu->getFileDataFromZip(nullptr, "a.txt", &size), nullptr);
    EXPECT_EQ(size, 0u);
}

// Patches the recorded uncompressed size of the only entry (local header and
// central directory) so the archive promises more than its data holds.
TEST_F(FileUtilsTest, ZipEntryWhoseSizeIsWrongIsRefused) {
    std::string zipPath = root + "/bad.zip";
    makeZip(zipPath, {{"a.txt", "hello hello hello"}});
    std::string bytes = read(zipPath);
    // Writes 1000 as four little-endian bytes, E8 03 00 00, over the true size of 17.
    auto patch = [&](size_t at) {
        uint32_t v = 1000;
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
        }
    };
    size_t local = bytes.find("PK\x03\x04");
    size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    // In the ZIP format the uncompressed size lies 22 bytes into a local header and 24 bytes into
    // a central directory record. Both are changed so that the two agree.
    patch(local + 22);
    patch(central + 24);
    write(zipPath, bytes);
    unsigned long size = 77;
    std::string log =
        captureStdout([&] { EXPECT_EQ(fu->getFileDataFromZip(zipPath.c_str(), "a.txt", &size), nullptr); });
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(log, "Engine: the file size is wrong\n");

    // An entry larger than the configured limit is not allocated at all.
    makeZip(zipPath, {{"a.txt", std::string(4096, 'z')}});
    // The limit of 1024 is below the entry's 4096 bytes. After the reset the same archive reads in
    // full, so the limit alone caused the refusal.
    Settings::shared().set("files.zip_entry_max_bytes", "1024");
    EXPECT_EQ(fu->getFileDataFromZip(zipPath.c_str(), "a.txt", &size), nullptr);
    Settings::shared().reset();
    unsigned char* ok = fu->getFileDataFromZip(zipPath.c_str(), "a.txt", &size);
    EXPECT_NE(ok, nullptr);
    EXPECT_EQ(size, 4096u);
    delete[] ok;
}

} // namespace
