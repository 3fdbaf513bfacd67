// The update engine against the loopback update server: the version chain
// (its stop rules, the size total, the bound on cycles, the blocking check's
// time-out), the download of the list (non-2xx answers, cut, short and
// stalled transfers, redirects to other schemes: network errors that leave
// nothing installed, and a retry that installs the package whole; a disk
// that cannot take the package and a damaged package: failures that name
// the package, its version and why, and leave no file of it), the steps
// after success, and the order in which the delegate hears of it all.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DirectorTest.h"
#include "UpdatePackages.h"
#include "VAssetsManager.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/CCApplication.h"
#include "platform/linux/FileUtilsLinux.h"
#include "platform/user_default/CCUserDefault.h"
#include "support/Settings.h"

using namespace engine;
using namespace engine::extension;
namespace fs = std::filesystem;

namespace {

// Records each call as one line, in order.
class ChainRecorder : public AssetsManagerDelegateProtocol {
public:
    // Keeps calls and failures in step: an error told while no manager is set still adds an empty
    // Failure, so the two grow together as long as a test clears both.
    void onError(AssetsManager::ErrorCode code) override {
        calls.push_back("error " + std::to_string(code));
        failures.push_back(manager ? manager->reportedFailure() : AssetsManager::Failure{});
    }
    // Progress stays out of calls unless a test asks for it, because the number of progress
    // messages depends on how the transfer is cut up, and the exact lists the tests compare would
    // vary from run to run.
    void onProgress(int percent) override {
        lastPercent = percent;
        ++progressCalls;
        if (recordProgress) {
            calls.push_back("progress " + std::to_string(percent));
        }
    }
    void onSuccess() override { calls.push_back("success"); }
    void onFileOperation(const char* url, int operation) override {
        calls.push_back("file " + std::to_string(operation) + " " + url);
    }
    void onCheckUpdate(bool hasUpdate, int total) override {
        calls.push_back(std::string("check ") + (hasUpdate ? "update " : "none ") + std::to_string(total));
    }
    // True once calls holds a success or any error, an error of the check included. A test that
    // runs an update after a check that reported an error must therefore clear calls first, or the
    // wait ends at once.
    bool finished() const {
        // rfind with position 0 tries a match at the start alone, so it is a prefix test: "error
        // 1" matches, "check none 0" does not.
        for (const std::string& call : calls) {
            if (call == "success" || call.rfind("error", 0) == 0) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            if (call.rfind("error", 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }

    std::vector<std::string> calls;
    // The failure each error carried, read while it was told.
    std::vector<AssetsManager::Failure> failures;
    // Not owned. It must point to a live manager whenever a frame can deliver an error, since
    // onError reads the failure through it.
    AssetsManager* manager = nullptr;
    bool recordProgress = false;
    // Stays at -1 until the first progress message, a value no percentage takes.
    int lastPercent = -1;
    int progressCalls = 0;
};

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string, so
// comparing with non-empty text also proves that the file exists.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class VAssetsManagerTest : public test::DirectorTest {
protected:
    // Gives each test its own directory tree, search path, user defaults and server. The
    // directories are set before the purges, and sharedFileUtils() is used after them, so nothing
    // looked up by an earlier test is used under the new root.
    void SetUp() override {
        test::DirectorTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "velmo-assets-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer, and root can be built from pattern only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        fs::create_directories(root + "bundle");
        fs::create_directories(root + "writable/tmpdir");
        storage = root + "writable/tmpdir/";
        FileUtilsLinux::setResourceDirectory(root + "bundle/");
        FileUtilsLinux::setWritableDirectory(root + "writable/");
        CCFileUtils::purgeFileUtils();
        CCUserDefault::purgeSharedUserDefault();
        std::vector<std::string> paths = {storage};
        // The storage directory goes on the search path, so a version file installed there is
        // found ahead of the bundled one: the tests read "A" from the bundle before an update and
        // the new version from storage after it.
        CCFileUtils::sharedFileUtils()->setSearchPaths(paths);
        server = std::make_unique<test::UpdateServer>(root + "scenario.json");
        ASSERT_GT(server->port(), 0);
        Settings::shared().set("update.version_host", server->url());
        // One second keeps the stalled transfer case short. The test that deletes a manager during
        // a stall raises this to 60.
        Settings::shared().set("update.stall_timeout_seconds", "1");
    }
    void TearDown() override {
        // The server goes first, while the directory with its scenario file and packages still
        // exists. The shared objects and settings are then dropped so that the next test in this
        // process starts from the defaults.
        server.reset();
        CCUserDefault::purgeSharedUserDefault();
        CCFileUtils::purgeFileUtils();
        Settings::shared().reset();
        // The overload with an error code does not throw, so a failed clean-up cannot keep the
        // base class's TearDown from running.
        std::error_code ec;
        fs::remove_all(root, ec);
        test::DirectorTest::TearDown();
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the caller's next line can read it.
    void bundleVersion(const std::string& text) { std::ofstream(root + "bundle/version.velmo") << text; }
    std::string package(const std::string& name, const std::string& spec) {
        const std::string path = root + name + ".zip";
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used
        // in a function that returns a string.
        EXPECT_TRUE(test::writeUpdatePackage(spec, path));
        return path;
    }
    // A package that carries its version file.
    std::string versionPackage(const std::string& version) {
        // For "B" the package holds res/B.txt with the text B and version.velmo with B and a line
        // end. The \n sits in a raw string, so it reaches the package writer as a JSON escape and
        // not as a line break.
        return package(version, R"([{"name": "res/)" + version + R"(.txt", "data": ")" + version +
                                    R"("}, {"name": "version.velmo", "data": ")" + version + R"(\n"}])");
    }
    // The delegate and recorder.manager are both plain pointers. The returned manager is a local
    // of the test, so it is destroyed before the fixture's recorder and before TearDown stops the
    // server. The time-out is in seconds, and 0 means none.
    std::unique_ptr<VAssetsManager> manager(unsigned timeout = 5) {
        auto m = std::make_unique<VAssetsManager>(server->url("/").c_str(), storage.c_str());
        m->setDelegate(&recorder);
        m->setConnectionTimeout(timeout);
        recorder.manager = m.get();
        return m;
    }
    // The run reported one error, the code given, whose failure has the
    // system error and reason given, and logged the line that names the
    // package B, its URL and the reason.
    void expectOneFailure(const std::string& log, int code, int systemError, bool storageFailure,
                          const std::string& reason) {
        EXPECT_EQ(recorder.errors(), std::vector<std::string>{"error " + std::to_string(code)});
        // A fatal check leaves this helper alone, not the test that called it. It is here to guard
        // the reads of failures[0] below.
        ASSERT_EQ(recorder.failures.size(), 1u);
        EXPECT_EQ(recorder.failures[0].systemError, systemError);
        EXPECT_EQ(recorder.failures[0].storage(), storageFailure);
        EXPECT_EQ(recorder.failures[0].reason, reason);
        // The path and the version B are fixed in the text, so a test that uses this helper must
        // offer its package as version B.
        EXPECT_NE(log.find("update: the package " + server->url("/B/package.zip") +
                           " (version B) cannot be installed: " + reason + "\n"),
                  std::string::npos)
            << log;
    }
    // Frames until the run reports success or an error (at most 30 s).
    void runUntilFinished() {
        // The steady clock cannot jump, so the 30 s bound holds even if the system time is
        // changed. When it runs out the loop just ends, and the caller's checks on calls then
        // fail.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!recorder.finished() && std::chrono::steady_clock::now() < until) {
            // Messages posted by the worker reach the recorder during a frame, so the wait must
            // keep running frames. Sleeping alone would never see the end.
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One more frame delivers whatever was posted behind the final message, so a second error
        // or a stray success shows up in calls.
        frame();
    }
    int packageGets(const std::string& version) const {
        int count = 0;
        for (const std::string& r : server->requests()) {
            // Adds 1 for each request that starts with GET and this version's path. The size probe
            // is a HEAD request and is not counted.
            count += r.rfind("GET /" + version + "/package.zip", 0) == 0;
        }
        return count;
    }

    std::string root;
    std::string storage;
    // Held by pointer because it is created in SetUp and because one test replaces it for each of
    // its cases.
    std::unique_ptr<test::UpdateServer> server;
    ChainRecorder recorder;
};

// Each row gives the server's answers and what the check must make of them. A failed version query
// drops the whole chain: error, "check none 0", empty list. A failed size probe costs only the
// size: the entry stays in the list with size 0 and the check still reports an update.
TEST_F(VAssetsManagerTest, VersionChainTable) {
    bundleVersion("A\n");
    const std::string b = versionPackage("B");
    const std::string c = versionPackage("C");
    // The expected totals come from the files just written, so they hold whatever size the package
    // writer produces.
    const long long sizeB = static_cast<long long>(fs::file_size(b));
    const long long sizeC = static_cast<long long>(fs::file_size(c));
    const std::string packages = R"("packages": {"B": {"file": ")" + b + R"("}, "C": {"file": ")" + c + R"("}})";
    const std::string longest(63, 'v'); // with its line end, update.version_max_bytes as set below
    // versions maps the version asked about to the answer, and the chain stops when an answer
    // equals its question. With A to B, B to C and C to C the list has two entries. With A to B
    // and B to A no answer ever repeats its question, so the bound ends the chain, with an error
    // and an empty list.
    const struct {
        const char* title;
        std::string versions;
        std::string packageEntries;
        bool update;
        long long total;
        size_t entries;
        std::vector<std::string> calls;
    } cases[] = {
        {"the installed version is the newest", R"({"A": "A"})", packages, false, 0, 0, {"check none 0"}},
        {"two steps",
         R"({"A": "B", "B": "C", "C": "C"})",
         packages,
         true,
         sizeB + sizeC,
         2,
         {"check update " + std::to_string(sizeB + sizeC)}},
        {"the second query times out",
         R"({"A": "B", "B": {"answer": "C", "delay": 3}})",
         packages,
         false,
         0,
         0,
         {"error 1", "check none 0"}},
        {"an error page", R"({"A": {"html": true}})", packages, false, 0, 0, {"error 1", "check none 0"}},
        {"a server error",
         R"({"A": {"answer": "B", "status": 503}})",
         packages,
         false,
         0,
         0,
         {"error 1", "check none 0"}},
        {"an empty answer", R"({"A": ""})", packages, false, 0, 0, {"check none 0"}},
        {"an answer as long as update.version_max_bytes",
         R"({"A": ")" + longest + R"(", ")" + longest + R"(": ")" + longest + R"("})",
         R"("packages": {")" + longest + R"(": {"file": ")" + b + R"("}})",
         true,
         sizeB,
         1,
         {"check update " + std::to_string(sizeB)}},
        {"an answer past update.version_max_bytes",
         R"({"A": ")" + longest + R"(x"})",
         packages,
         false,
         0,
         0,
         {"error 1", "check none 0"}},
        {"no Content-Length",
         R"({"A": "B", "B": "B"})",
         R"("packages": {"B": {"file": ")" + b + R"(", "mode": "nolength"}})",
         true,
         0,
         1,
         {"check update 0"}},
        {"a failed probe goes on",
         R"({"A": "B", "B": "B"})",
         R"("packages": {})",
         true,
         0,
         1,
         {"error 1", "check update 0"}},
        // A server that does not serve HEAD tells no size; one that refuses
        // the package fails the probe as a missing one does.
        {"a probe answered 405 is a package of unknown size",
         R"({"A": "B", "B": "B"})",
         R"("packages": {"B": {"file": ")" + b + R"(", "head": 405}})",
         true,
         0,
         1,
         {"check update 0"}},
        {"a probe answered 501 is a package of unknown size",
         R"({"A": "B", "B": "B"})",
         R"("packages": {"B": {"file": ")" + b + R"(", "head": 501}})",
         true,
         0,
         1,
         {"check update 0"}},
        {"a probe answered 403 fails",
         R"({"A": "B", "B": "B"})",
         R"("packages": {"B": {"file": ")" + b + R"(", "head": 403}})",
         true,
         0,
         1,
         {"error 1", "check update 0"}},
        {"a cycle ends at the bound",
         R"({"A": "B", "B": "A"})",
         R"("packages": {"A": {"file": ")" + b + R"("}, "B": {"file": ")" + b + R"("}})",
         false,
         0,
         0,
         {"error 1", "check none 0"}},
    };
    // The answer's line end counts: 63 characters and "\n" fit (the error
    // page is shorter).
    Settings::shared().set("update.version_max_bytes", "64");
    // One server serves every row. The scenario is replaced and a new manager is made each time,
    // so no list carries over from the row before.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.title);
        recorder.calls.clear();
        server->setScenario(R"({"versions": )" + row.versions + ", " + row.packageEntries + "}");
        // A time-out of 1 s makes the row with the 3 s delay fail while the other rows answer in
        // time.
        auto m = manager(1);
        EXPECT_EQ(m->checkUpdate(), row.update);
        // The check posts its messages instead of calling the delegate directly, so calls stays
        // empty until this frame.
        frame();
        EXPECT_EQ(recorder.calls, row.calls);
        EXPECT_EQ(m->getDownloadList().size(), row.entries);
    }
}

// With no time-out (0, which the update scene's setting allows) an answer
// that never ends is cut at the size limit: a failed check, as a failed
// query is.
TEST_F(VAssetsManagerTest, AnEndlessVersionAnswerFailsTheCheckAtTheSizeLimit) {
    bundleVersion("A\n");
    server->setScenario(R"({"versions": {"A": {"endless": true}}})");
    // A time-out of 0 leaves the size limit as what must end this transfer.
    auto m = manager(0);
    // Starts as true so that the check below proves that checkUpdate ran and returned false.
    bool update = true;
    const std::string log = test::captureStdout([&] { update = m->checkUpdate(); });
    EXPECT_FALSE(update);
    frame();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"error 1", "check none 0"}));
    EXPECT_TRUE(m->getDownloadList().empty());
    // 4096 is the limit in force when a test does not set update.version_max_bytes, as this one
    // does not.
    EXPECT_NE(log.find("Input refused: update: the version answer: longer than 4096 bytes (the "
                       "update.version_max_bytes setting)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Assert failed"), std::string::npos) << log;
}

TEST_F(VAssetsManagerTest, TheQueryAndProbeAreTheOnesTheServerExpects) {
    bundleVersion("A\n");
    const std::string b = versionPackage("B");
    server->setScenario(R"({"versions": {"A": "B", "B": "B"}, "packages": {"B": {"file": ")" + b + R"("}}})");
    auto m = manager();
    ASSERT_TRUE(m->checkUpdate());
    // The order matters as well as the text: the probe for B comes before the question about B's
    // successor. The lines are compared literally, so a change to a parameter's name, order or
    // value fails here.
    const std::vector<std::string> expected = {
        "GET /TarvinixVersion/version.php?version=A&plaform=IOS_QD libcurl",
        "HEAD /B/package.zip ",
        "GET /TarvinixVersion/version.php?version=B&plaform=IOS_QD libcurl",
    };
    EXPECT_EQ(server->requests(), expected);
    ASSERT_EQ(m->getDownloadList().size(), 1u);
    EXPECT_EQ(m->getDownloadList()[0].packageUrl, server->url("/B/package.zip"));
    EXPECT_EQ(m->getDownloadList()[0].size, static_cast<int>(fs::file_size(b)));
}

TEST_F(VAssetsManagerTest, ChecksWithoutAVersionOrABaseUrlAskNothing) {
    // No version file exists yet, so the version is empty and the check must stop before it asks
    // the server.
    auto m = manager();
    EXPECT_EQ(m->getCurrentVersion(), "");
    EXPECT_FALSE(m->checkUpdate());
    // Spaces, tabs and both line-end characters after the version are stripped. The answer changes
    // from empty to "A" on the same manager, so the earlier empty result must not be remembered.
    bundleVersion("A \t\r\n");
    EXPECT_EQ(m->getCurrentVersion(), "A");
    // This manager can read version A, so the empty base URL is the one reason left for it to
    // refuse.
    VAssetsManager noBase("", storage.c_str());
    EXPECT_FALSE(noBase.checkUpdate());
    EXPECT_TRUE(server->requests().empty());
    // A missing slash is added to the base URL and to the storage path, but an empty storage path
    // stays empty: turned into "/" it would name the root of the file system.
    VAssetsManager slashed("http://h/x", "s");
    EXPECT_EQ(slashed.getBaseUrl(), "http://h/x/");
    EXPECT_EQ(slashed.getStoragePath(), "s/");
    VAssetsManager empty("", "");
    EXPECT_EQ(empty.getStoragePath(), "");
}

TEST_F(VAssetsManagerTest, TheListDownloadsUnpacksAndSucceeds) {
    bundleVersion("A\n");
    const std::string b = versionPackage("B");
    const std::string c = versionPackage("C");
    server->setScenario(R"({"versions": {"A": "B", "B": "C", "C": "C"}, "packages": {"B": {"file": ")" + b +
                        R"("}, "C": {"file": ")" + c + R"("}}})");
    // Old values are planted so that the checks after the run can tell keys the update cleared
    // from keys that were never set.
    CCUserDefault::sharedUserDefault()->setStringForKey("current-version-code", "old");
    CCUserDefault::sharedUserDefault()->setStringForKey("downloaded-version-code", "old");
    auto m = manager();
    ASSERT_TRUE(m->checkUpdate());
    frame();
    // Drops the check's own message, so the list compared below holds the update's messages alone.
    recorder.calls.clear();
    m->update();
    m->update(); // a worker runs already: nothing more
    runUntilFinished();
    const std::string urlB = server->url("/B/package.zip"), urlC = server->url("/C/package.zip");
    // Each package is started and unpacked before the next one is started, and success comes once,
    // after the last.
    const std::vector<std::string> expected = {"file 1 " + urlB, "file 2 " + urlB, "file 1 " + urlC, "file 2 " + urlC,
                                               "success"};
    EXPECT_EQ(recorder.calls, expected);
    EXPECT_EQ(recorder.lastPercent, 100);
    // A single GET for each package shows that the second update() call did not start a second
    // download.
    EXPECT_EQ(packageGets("B"), 1);
    EXPECT_EQ(packageGets("C"), 1);
    EXPECT_EQ(fileText(storage + "res/B.txt"), "B");
    EXPECT_EQ(fileText(storage + "res/C.txt"), "C");
    EXPECT_FALSE(fs::exists(m->tempPackagePath()));
    // The default "unset" would come back for a missing key, so an empty result means that the key
    // exists and holds an empty string.
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getStringForKey("current-version-code", "unset"), "");
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getStringForKey("downloaded-version-code", "unset"), "");
    EXPECT_EQ(CCFileUtils::sharedFileUtils()->getSearchPaths().front(), storage);
    EXPECT_EQ(m->getCurrentVersion(), "C");
    EXPECT_FALSE(m->isRunning());
}

// A server that answers HEAD with 405 or 501 serves the package to a GET: the
// probe says why no size is known, and the list installs whole.
TEST_F(VAssetsManagerTest, APackageWhoseServerRefusesHeadInstalls) {
    bundleVersion("A\n");
    const std::string b = versionPackage("B");
    for (const int status : {405, 501}) {
        SCOPED_TRACE(status);
        // The pass before installed version B here. Left in place, B would be the current version
        // and the check would find nothing to update.
        fs::remove_all(storage);
        fs::create_directories(storage);
        // The files were removed behind the file utilities' back, so remembered lookups must be
        // dropped or version.velmo could still be taken to be in storage.
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
        recorder.calls.clear();
        server->setScenario(R"({"versions": {"A": "B", "B": "B"}, "packages": {"B": {"file": ")" + b +
                            R"(", "head": )" + std::to_string(status) + "}}}");
        auto m = manager();
        bool update = false;
        const std::string log = test::captureStdout([&] { update = m->checkUpdate(); });
        ASSERT_TRUE(update);
        EXPECT_NE(log.find("update: the server answers the probe of " + server->url("/B/package.zip") +
                           " (HEAD) with status " + std::to_string(status) + "; its size is unknown\n"),
                  std::string::npos)
            << log;
        frame();
        recorder.calls.clear();
        m->update();
        runUntilFinished();
        const std::string url = server->url("/B/package.zip");
        EXPECT_EQ(recorder.calls, (std::vector<std::string>{"file 1 " + url, "file 2 " + url, "success"}));
        // The size is unknown here, yet the progress must still end at 100.
        EXPECT_EQ(recorder.lastPercent, 100);
        EXPECT_EQ(fileText(storage + "res/B.txt"), "B");
        EXPECT_EQ(m->getCurrentVersion(), "B");
    }
}

TEST_F(VAssetsManagerTest, FailedTransfersAreNetworkErrorsAndTheRetryInstallsWhole) {
    bundleVersion("A\n");
    const std::string b = versionPackage("B");
    // With "times" set to 1 the fault hits the first download and the retry is served normally.
    // The probe does not use it up: the check below still reports the package's full size.
    const struct {
        const char* title;
        std::string entry;
    } cases[] = {
        {"404", R"("mode": "404", "times": 1)"},
        {"cut with a Content-Length", R"("mode": "cut", "times": 1)"},
        {"shorter than probed", R"("mode": "short", "times": 1)"},
        {"a stall", R"("mode": "stall", "times": 1)"},
        {"a redirect to file:", R"("mode": "redirect", "location": "file://)" + b + R"(", "times": 1)"},
        {"a redirect to ftp:", R"("mode": "redirect", "location": "ftp://127.0.0.1/B.zip", "times": 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(storage);
        fs::create_directories(storage);
        CCFileUtils::sharedFileUtils()->purgeCachedEntries(); // the last case's version file is gone
        recorder.calls.clear();
        // A new server means a new address, so both the version host setting and the manager's
        // base URL have to be set again below.
        server = std::make_unique<test::UpdateServer>(
            root + "scenario.json",
            R"({"versions": {"A": "B", "B": "B"}, "packages": {"B": {"file": ")" + b + R"(", )" + c.entry + "}}}");
        Settings::shared().set("update.version_host", server->url());
        auto m = std::make_unique<VAssetsManager>(server->url("/").c_str(), storage.c_str());
        m->setDelegate(&recorder);
        m->setConnectionTimeout(5);
        recorder.manager = m.get();
        ASSERT_TRUE(m->checkUpdate());
        frame();
        ASSERT_EQ(recorder.calls, std::vector<std::string>{"check update " + std::to_string(fs::file_size(b))});
        // Both lists are cleared, since the failure count below must cover this update alone and
        // finished() must start out false.
        recorder.calls.clear();
        recorder.failures.clear();
        m->update();
        runUntilFinished();
        EXPECT_EQ(recorder.errors(), std::vector<std::string>{"error 1"});
        ASSERT_EQ(recorder.failures.size(), 1u);
        EXPECT_EQ(recorder.failures[0].reason, "") << "a network error carries no failure";
        // Neither the version file nor any resource may be left. A version file without its
        // resources would make the next check believe that B is installed.
        EXPECT_FALSE(fs::exists(storage + "version.velmo"));
        EXPECT_FALSE(fs::exists(storage + "res"));
        EXPECT_EQ(m->getCurrentVersion(), "A");

        recorder.calls.clear();
        // The same manager retries without another checkUpdate, so a failed run must keep the
        // download list and allow a new worker to start.
        m->update();
        runUntilFinished();
        EXPECT_EQ(recorder.calls.back(), "success");
        EXPECT_EQ(fileText(storage + "res/B.txt"), "B");
        EXPECT_EQ(m->getCurrentVersion(), "B");
    }
}

TEST_F(VAssetsManagerTest, ACorruptPackageIsAnUnpackingErrorAndChangesNothing) {
    bundleVersion("A\n");
    // The damaged entry sits between two good ones, so an unpacker that wrote entries straight
    // into storage would leave res/first.txt behind.
    const std::string b = package("B", R"([{"name": "res/first.txt", "data": "first"},
        {"name": "res/middle.txt", "data": "MIDDLE-OF-THE-PACKAGE", "corrupt": true},
        {"name": "version.velmo", "data": "B\n"}])");
    server->setScenario(R"({"versions": {"A": "B", "B": "B"}, "packages": {"B": {"file": ")" + b + R"("}}})");
    auto m = manager();
    ASSERT_TRUE(m->checkUpdate());
    // The check's message was not cleared, but it is neither a success nor an error, so it does
    // not end the wait.
    const std::string log = test::captureStdout([&] {
        m->update();
        runUntilFinished();
    });
    expectOneFailure(log, AssetsManager::kUncompressError, 0, false, "the entry res/middle.txt is corrupt");
    EXPECT_FALSE(fs::exists(storage + "res"));
    EXPECT_FALSE(fs::exists(m->tempPackagePath())) << "the damaged package is kept";
    EXPECT_TRUE(fs::is_empty(storage));
    EXPECT_EQ(m->getCurrentVersion(), "A");
}

// A disk that takes no more (the temporary file leads to /dev/full): a
// package that the write callback cannot write, and one small enough for the
// file's buffer, whose close fails. Either is a failure to write the file,
// not a network error; the partial file goes, and the next try installs.
TEST_F(VAssetsManagerTest, ADiskThatCannotTakeThePackageIsAStorageFailureAndThePartialFileGoes) {
    bundleVersion("A\n");
    std::string bytes;
    // 96 KiB of letters, too much for the file's buffer, so a write fails while data is still
    // arriving. The step 7919 leaves 15 when divided by 26, so the text runs a, p, e and on
    // through all 26 letters, and none needs escaping in the JSON below.
    for (int i = 0; i < 96 * 1024; ++i) {
        bytes.push_back(static_cast<char>('a' + (i * 7919 % 26)));
    }
    const struct {
        const char* title;
        std::string spec;
    } cases[] = {
        {"the write callback's short write",
         R"([{"name": "big.bin", "data": ")" + bytes + R"("}, {"name": "version.velmo", "data": "B\n"}])"},
        {"the close's flush", R"([{"name": "version.velmo", "data": "B\n"}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(storage);
        fs::create_directories(storage);
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
        recorder.calls.clear();
        recorder.failures.clear();
        const std::string b = package("B", c.spec);
        server->setScenario(R"({"versions": {"A": "B", "B": "B"}, "packages": {"B": {"file": ")" + b + R"("}}})");
        auto m = manager();
        const std::string temp = m->tempPackagePath();
        // Opening the temporary path follows the link to /dev/full, which can be opened but fails
        // each write with ENOSPC. The link has to be in place before update() opens the path.
        fs::create_symlink("/dev/full", temp);
        ASSERT_TRUE(m->checkUpdate());
        const std::string log = test::captureStdout([&] {
            m->update();
            runUntilFinished();
        });
        expectOneFailure(log, AssetsManager::kCreateFileError, ENOSPC, true,
                         "cannot write " + temp + ": No space left on device");
        // The text of a transfer that did not arrive must not appear, or the log would blame the
        // network for a full disk.
        EXPECT_EQ(log.find("did not arrive"), std::string::npos) << log;
        // symlink_status looks at the link itself. A plain exists(temp) would follow it and ask
        // about the device. The next line checks that the link was removed and not its target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp))) << "the partial file stays";
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
        EXPECT_EQ(m->getCurrentVersion(), "A");

        recorder.calls.clear();
        // With the link gone, the same path is now created as an ordinary file, so the retry can
        // succeed.
        m->update();
        runUntilFinished();
        EXPECT_EQ(recorder.calls.back(), "success");
        EXPECT_EQ(m->getCurrentVersion(), "B");
    }
}

// Lack of space, quota or permission and a read-only file system count as storage failures. An I/O
// error, a missing path, a file too large, a move across devices and no system error at all do
// not.
TEST(AssetsManagerFailure, StorageFailuresAreThoseOfRoomOrRights) {
    const struct {
        int systemError;
        bool storage;
    } cases[] = {{ENOSPC, true}, {EDQUOT, true}, {EROFS, true},   {EACCES, true}, {EPERM, true},
                 {0, false},     {EIO, false},   {ENOENT, false}, {EFBIG, false}, {EXDEV, false}};
    for (const auto& c : cases) {
        EXPECT_EQ((AssetsManager::Failure{c.systemError, "why"}.storage()), c.storage) << c.systemError;
    }
}

TEST_F(VAssetsManagerTest, MessagesPostedBeforeAFrameArriveInOrderThatFrame) {
    auto m = manager();
    bundleVersion("A\n");
    // Progress is recorded here because its place among the other messages is part of what is
    // compared. The progress function must return 0, since libcurl aborts a transfer on any other
    // value.
    recorder.recordProgress = true;
    // No list: the percentage of 0 over 0 is 0.
    EXPECT_EQ(AssetsManager::assetsManagerProgressFunc(m.get(), 0, 0, 0, 0), 0);
    m->sendErrorMessage(AssetsManager::kUncompressError);
    m->sendMessage(7); // an unknown kind is dropped
    m->sendMessage(AssetsManager::kMessageDownloadStarting);
    EXPECT_TRUE(recorder.calls.empty()) << "nothing before the frame";
    // One frame delivers everything in the order posted. The dropped kind 7 leaves no line, and
    // the file message ends in an empty URL because there is no download list.
    frame();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"progress 0", "error 3", "file 1 "}));
}

TEST_F(VAssetsManagerTest, PercentageRunsOnceOverTheWholeList) {
    bundleVersion("A\n");
    const std::string b = versionPackage("B");
    // B is served without a length, so its size counts as 0 and the list's total is C's size
    // alone. Both entries use the same file.
    server->setScenario(R"({"versions": {"A": "B", "B": "C", "C": "C"}, "packages": {"B": {"file": ")" + b +
                        R"(", "mode": "nolength"}, "C": {"file": ")" + b + R"("}}})");
    auto m = manager();
    ASSERT_TRUE(m->checkUpdate());
    const double size = static_cast<double>(fs::file_size(b)); // B has size 0, C this
    // now is measured against the list's total, not against the totals passed in, which are 0.
    // Half the total gives 50, three times the total is held at 100, and a negative count is held
    // at 0.
    const struct {
        double now;
        int percent;
    } cases[] = {{0, 0}, {size / 2, 50}, {size, 100}, {size * 3, 100}, {-size, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(m->calculatePercentage(0, c.now, 0, 0), c.percent) << c.now;
    }
    // All sizes 0: the first byte makes 100.
    server->setScenario(R"({"versions": {"A": "B", "B": "B"}, "packages": {"B": {"file": ")" + b +
                        R"(", "mode": "nolength"}}})");
    // Checking again on the same manager replaces the list: the total is now 0, so the percentage
    // cannot come from a division by it.
    ASSERT_TRUE(m->checkUpdate());
    EXPECT_EQ(m->calculatePercentage(0, 0, 0, 0), 0);
    EXPECT_EQ(m->calculatePercentage(0, 1, 0, 0), 100);
}

TEST_F(VAssetsManagerTest, DeletingTheManagerDuringAStallCancelsAndJoins) {
    bundleVersion("A\n");
    // With a 60 s limit the stall itself cannot end the transfer within the 5 s allowed below, so
    // a quick return must come from the cancelling.
    Settings::shared().set("update.stall_timeout_seconds", "60");
    const std::string b = versionPackage("B");
    server->setScenario(R"({"versions": {"A": "B", "B": "B"}, "packages": {"B": {"file": ")" + b +
                        R"(", "mode": "stall", "times": 1}}})");
    auto m = manager();
    ASSERT_TRUE(m->checkUpdate());
    m->update();
    // The transfer has begun and stalls.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for proof that the transfer is under way. Deleting the manager before that could pass
    // without ever interrupting a stalled transfer.
    while (recorder.progressCalls == 0 && std::chrono::steady_clock::now() < until) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(recorder.progressCalls, 0);
    ASSERT_TRUE(m->isRunning());
    const auto start = std::chrono::steady_clock::now();
    // The destructor has to stop the worker and wait for it, which is why the time is taken around
    // this one call.
    m.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(fs::exists(storage + "version.velmo"));
}

// Clears the quit request a test made (the program's signal handler is the
// only other writer).
struct QuitRequest : CCApplication {
    // Without this the request would outlast the test and be seen by whatever runs next in the
    // same process.
    static void clear() { s_quitRequested = 0; }
    static void onSignal(int) { requestQuit(); }
};

TEST_F(VAssetsManagerTest, AQuitSignalEndsACheckWaitingOnASilentServer) {
    bundleVersion("A\n");
    // The answer's delay and the manager's time-out are both 30 s, so a return within 10 s can
    // only come from the quit request.
    server->setScenario(R"({"versions": {"A": {"answer": "B", "delay": 30}}})");
    auto m = manager(30);
    // As the program's handler does: the signal asks the frame loop to quit.
    struct sigaction action {
    }, previous{};
    // Both structures are zero-initialised, so sa_flags lacks SA_RESTART and a blocking system
    // call the signal interrupts may return early instead of being resumed.
    action.sa_handler = QuitRequest::onSignal;
    sigaction(SIGUSR1, &action, &previous);
    // Taken here, on the thread that runs the check: pthread_self() inside the lambda would name
    // the signaller itself.
    const pthread_t mainThread = pthread_self();
    std::thread signaller([mainThread] {
        // Half a second gives the check time to send its query and start waiting, so the signal
        // arrives in the middle of the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        pthread_kill(mainThread, SIGUSR1);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m->checkUpdate());
    const auto took = std::chrono::steady_clock::now() - start;
    // The join comes before the old handler is restored. A SIGUSR1 sent after that could meet the
    // default action, which ends the process.
    signaller.join();
    sigaction(SIGUSR1, &previous, nullptr);
    QuitRequest::clear();
    EXPECT_LT(took, std::chrono::seconds(10)) << "the check waited for its 30 s time-out";
    frame();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"error 1", "check none 0"}));
}

} // namespace
