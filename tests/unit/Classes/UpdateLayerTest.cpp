// The update scene headless, against the loopback update server, with
// synthetic touches on the dialogs' buttons: boots without and with an
// update (the confirm text, the progress text and bar, the downloaded core
// package booting), the silent retry and then the growing network dialog
// whose button checks again, a package that cannot be installed (damaged, or
// a disk that takes nothing) showing the failure dialog with its cause,
// whose button checks again without counting as a network error, an
// update's core ignored without a bundle core, a scene replaced during a
// download, and a boot script that fails (named over the scene until another
// replaces it, or not at all when the script had asked for its own scene
// first). Also the dialogs and the
// progress bar on their own: the bar's layout table, a drawing of it at one
// half, button presses, and missing images (the dialogs' plain stand-ins
// answering a tap).
#include <gtest/gtest.h>

#include <js/Conversions.h>
#include <jsapi.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "AppDelegate.h"
#include "BootFailurePanel.h"
#include "CCDirector.h"
#include "ClientEnd.h"
#include "GLTestContext.h"
#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "ScriptProbe.h"
#include "ScriptingCore.h"
#include "ShellTestSupport.h"
#include "UpdatePackages.h"
#include "VCheckNetworkDialog.h"
#include "VDialog.h"
#include "VProgressBarNode.h"
#include "VUpdateManager.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCSet.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "layers_scenes_transitions_nodes/CCTransitionFade.h"
#include "md5.h"
#include "menu_nodes/CCMenu.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/FileUtilsLinux.h"
#include "platform/user_default/CCUserDefault.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Settings.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Eight characters long, because scrambled() tells xorData the key has 8 bytes; a key of another
// length needs that number changed with it.
const std::string kSceneKey = "sc3n_k3y"; // a test key, not the product's

// A PNG of one colour, written by the engine's own encoder.
void writeColourPng(const std::string& path, int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    fs::create_directories(fs::path(path).parent_path());
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    CCImage image;
    ASSERT_TRUE(
        image.initWithImageData(rgba.data(), static_cast<int>(rgba.size()), CCImage::kFmtRawData, width, height, 8));
    ASSERT_TRUE(image.saveToFile(path.c_str(), false));
}

// XOR is its own inverse, so the boot gets the script back when "shell.core.key" holds the same
// key, which SetUp arranges. The result holds arbitrary bytes, so a package spec has to carry it
// through base64().
std::string scrambled(const std::string& script) {
    std::string bytes = script + "\n";
    xorData(reinterpret_cast<unsigned char*>(bytes.data()), reinterpret_cast<const unsigned char*>(kSceneKey.data()),
            bytes.size(), 8);
    return bytes;
}

std::string base64(const std::string& bytes) {
    // Four characters for each started group of three bytes, and one more for a terminator: 4
    // bytes need 4 * ((4 + 2) / 3) + 1 = 9. The resize below then cuts the string to the length
    // the encoder reports.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = base64_encode(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    out.resize(static_cast<size_t>(n));
    return out;
}

// The menu item of a dialog (background, then its menu, then the button).
CCMenuItem* dialogButton(CCNode* dialog) {
    if (!dialog || !dialog->getChildrenCount()) {
        return nullptr;
    }
    auto* background = static_cast<CCNode*>(dialog->getChildren()->objectAtIndex(0));
    CCArray* children = background->getChildren();
    // A node without children may have no array at all, hence the null test in the loop's
    // condition.
    for (unsigned i = 0; children && i < children->count(); ++i) {
        if (auto* menu = dynamic_cast<CCMenu*>(children->objectAtIndex(i))) {
            return static_cast<CCMenuItem*>(menu->getChildren()->objectAtIndex(0));
        }
    }
    return nullptr;
}

// The message label of a dialog (its background's first child).
const char* dialogMessage(CCNode* dialog) {
    auto* background = static_cast<CCNode*>(dialog->getChildren()->objectAtIndex(0));
    auto* label = dynamic_cast<CCLabelTTF*>(background->getChildren()->objectAtIndex(0));
    return label ? label->getString() : "";
}

// A tap at the centre of a node, through the touch dispatcher.
void tapNode(CCNode* node) {
    const CCPoint at =
        node->convertToWorldSpace(CCPoint(node->getContentSize().width / 2, node->getContentSize().height / 2));
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    auto* touch = new CCTouch();
    touch->autorelease();
    // Node space has y growing upward while a touch is given from the top edge, so y is flipped:
    // in a window 640 high, a centre at y = 100 is touched at 540.
    touch->setTouchInfo(1, at.x, win.height - at.y);
    CCSet* set = CCSet::create();
    set->addObject(touch);
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    dispatcher->touchesBegan(set, nullptr);
    dispatcher->touchesEnded(set, nullptr);
}

// Each test gets its own bundle and writable directory, its own loopback server and clean
// settings. A test writes its files and sets the server's scenario first, then calls launch() and
// steps frames until the layer reaches the state it wants to check.
class UpdateSceneRenderTest : public test::DirectorRenderTest {
protected:
    void SetUp() override {
        test::DirectorRenderTest::SetUp();
        director->setOpenGLView(view);
        FileUtilsLinux::setResourceDirectory(bundle.path());
        FileUtilsLinux::setWritableDirectory(writable.path());
        // The shared file utilities and user defaults outlive a single test, so both are dropped
        // here for the new directories to count and for nothing an earlier test stored to be read
        // back.
        CCFileUtils::purgeFileUtils();
        CCUserDefault::purgeSharedUserDefault();
        Settings::shared().set("shell.core.key", kSceneKey);
        Settings::shared().set("update.check_timeout_seconds", "2");
        // Far longer than the 5 seconds that the replaced-scene test allows, so a stalled download
        // that ends there cannot have ended by this timeout.
        Settings::shared().set("update.stall_timeout_seconds", "30");
        // The dialogs take their size from these pictures, so they must be on disk before a dialog
        // is built. Tests that want no pictures remove the directory again.
        writeColourPng(bundle.path() + "update_ui/ui_message_bg.png", 522, 300, 40, 40, 40);
        writeColourPng(bundle.path() + "update_ui/ui_select_btn.png", 160, 60, 0, 200, 0);
        writeColourPng(bundle.path() + "update_ui/ui_retry_btn.png", 160, 60, 200, 0, 0);
        write("main.js", "var booted = 'main';\n");
        // The scenario file lies beside the bundle directory and borrows the unique name of the
        // writable one, so tests running side by side do not overwrite each other's scenario.
        server = std::make_unique<test::UpdateServer>(bundle.path() + "../scenario-" +
                                                      fs::path(writable.path()).parent_path().filename().string());
        ASSERT_GT(server->port(), 0);
        // The addresses can be set only once the server runs, as they contain the port it was
        // given.
        Settings::shared().set("update.version_host", server->url());
        Settings::shared().set("update.base_url", server->url("/"));
    }
    void TearDown() override {
        // Nodes made after the boot have the script engine: the client's
        // end, as its main runs it, ends the scene before the script host.
        ClientEndHost host;
        host.directorRuns = [] { return true; };
        endClient(host);
        app.reset();
        server.reset();
        CCUserDefault::purgeSharedUserDefault();
        Settings::shared().reset();
        test::DirectorRenderTest::TearDown();
    }
    void write(const std::string& name, const std::string& bytes) {
        fs::create_directories(fs::path(bundle.path() + name).parent_path());
        std::ofstream(bundle.path() + name, std::ios::binary) << bytes;
    }
    // Writes a zip from a JSON list of entries and returns its path for use in a scenario. It
    // checks with EXPECT because ASSERT cannot be used in a function that returns a value.
    std::string package(const std::string& name, const std::string& spec) {
        const std::string path =
            writable.path() + "../" + name + "-" + fs::path(writable.path()).parent_path().filename().string() + ".zip";
        EXPECT_TRUE(test::writeUpdatePackage(spec, path));
        packages.push_back(path);
        return path;
    }
    // The recorded paths lead through the writable directory and "..", so they resolve only while
    // that directory exists. A destructor's body runs before the members are destroyed, which
    // keeps the directory there for the removal.
    ~UpdateSceneRenderTest() override {
        for (const std::string& p : packages) {
            std::remove(p.c_str());
        }
    }
    std::string global(const char* expression) { return shelltest::scriptText(expression); }
    // Starts the application as its main would and returns the update layer, or nullptr if no
    // scene runs or its first child is another kind of node. Files, settings and scenario must be
    // ready before the call.
    UpdateLayer* launch() {
        app = std::make_unique<AppDelegate>();
        EXPECT_TRUE(app->applicationDidFinishLaunching());
        // The director switches to a new scene at the start of a frame, so without this one there
        // would be no running scene to look into.
        frame();
        CCScene* scene = director->getRunningScene();
        return scene ? dynamic_cast<UpdateLayer*>(scene->getChildren()->objectAtIndex(0)) : nullptr;
    }
    // Frames (1/60 s of the fixed clock each, with a little real time for
    // the worker) until done() or 30 s of real time.
    template <typename F> bool framesUntil(F done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The condition is tested before the clock, so one that already holds costs no frame, and
        // one that comes true in the last frame still counts as success.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    int requestsFor(const std::string& prefix) const {
        int n = 0;
        for (const std::string& r : server->requests()) {
            // rfind with start 0 can match only at the beginning, which makes this a prefix test;
            // the bool adds 0 or 1. A short prefix counts all version checks together, a longer
            // one a single package or query.
            n += r.rfind(prefix, 0) == 0;
        }
        return n;
    }

    // Shared body of the damaged-package and full-disk tests, in three rounds: an install that
    // fails, a check against a server answering 503, and a check with a good package that installs
    // and boots. The order matters, as the second round shows that the first left the network
    // error count untouched.
    void failedInstallThenMended(bool fullDisk, const char* message) {
        write("version.velmo", "A\n");
        const std::string good = package("good", R"([{"name": "version.velmo", "data": "B\n"}])");
        // The corrupt entry comes before version.velmo in the package, and the good package
        // differs in having no such entry.
        const std::string damaged = package("damaged", R"([{"name": "res/b.txt", "data": "THE-PACKAGE-BYTES",
            "corrupt": true}, {"name": "version.velmo", "data": "B\n"}])");
        // An unfinished piece of JSON that ends inside the "file" string; each use appends a path
        // and the closing quote and braces. A is offered B, and B answers with itself, which ends
        // the chain.
        const std::string offer = R"({"versions": {"A": "B", "B": "B"}, "packages": {"B": {"file": ")";
        const std::string temp = writable.path() + "tmpdir/update-temp-package.zip";
        server->setScenario(offer + (fullDisk ? good : damaged) + R"("}}})");
        UpdateLayer* layer = launch();
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(framesUntil([&] { return layer->confirmDialog() != nullptr; }));
        if (fullDisk) {
            // Writes to /dev/full fail with "no space left" on Linux, which imitates a full disk.
            // The link needs tmpdir to exist, so it is made after the launch, and it must be in
            // place before the tap that starts the download.
            fs::create_symlink("/dev/full", temp);
        }
        const std::string log = test::captureStdout([&] {
            tapNode(dialogButton(layer->confirmDialog()));
            EXPECT_TRUE(framesUntil([&] { return layer->networkDialog() != nullptr; }));
        });
        ASSERT_NE(layer->networkDialog(), nullptr) << log;
        EXPECT_STREQ(dialogMessage(layer->networkDialog()), message);
        // The network dialog starts at scale 0 and grows, whereas this one has its full size from
        // its first frame and can be tapped without waiting.
        EXPECT_EQ(layer->networkDialog()->getScale(), 1.0f) << "shown at once";
        EXPECT_FALSE(layer->statusLabel()->isVisible());
        EXPECT_NE(log.find(std::string("update: the failure dialog (\"") + message + "\") waits for its button"),
                  std::string::npos)
            << log;
        EXPECT_NE(
            log.find("update: the package " + server->url("/B/package.zip") + " (version B) cannot be installed: "),
            std::string::npos)
            << log;
        // Plain exists() would follow the link to /dev/full and find it. symlink_status looks at
        // the link itself, so this proves that the temporary name is gone, which the later good
        // download also relies on.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
        EXPECT_EQ(UpdateLayer::lastBoot(), "");

        server->setScenario(R"({"versions": {"A": {"answer": "B", "status": 503}}})");
        const int checks = requestsFor("GET /TarvinixVersion/");
        tapNode(dialogButton(layer->networkDialog()));
        // Two more requests are expected: the check from the button and its silent retry. Had the
        // failed install counted as a network error, the dialog would already stand after one. The
        // dialog is part of the condition because a request is counted before its answer is
        // handled.
        ASSERT_TRUE(framesUntil(
            [&] { return layer->networkDialog() != nullptr && requestsFor("GET /TarvinixVersion/") == checks + 2; }));
        // The text says that the network is unstable and asks to retry on a better connection, so
        // this is the network dialog and no longer the one for the failed install.
        EXPECT_STREQ(dialogMessage(layer->networkDialog()), "您的网络不稳定，请在良好网络环境下重试连接");
        // Thirty frames are half a second of the fixed clock, after which the tap below meets a
        // button of full size.
        for (int i = 0; i < 30; ++i) {
            frame(); // it grows to its size
        }

        server->setScenario(offer + good + R"("}}})");
        tapNode(dialogButton(layer->networkDialog()));
        ASSERT_TRUE(framesUntil([&] { return layer->confirmDialog() != nullptr; }));
        tapNode(dialogButton(layer->confirmDialog()));
        ASSERT_TRUE(framesUntil([] { return !UpdateLayer::lastBoot().empty(); }));
        EXPECT_EQ(UpdateLayer::lastBoot(), "main.js");
        std::ifstream version(writable.path() + "tmpdir/version.velmo");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(version), {}), "B\n");
    }

    // Members are destroyed in reverse order, so the directories, declared first, outlast the
    // server and the application that use them.
    shelltest::TempDir bundle;
    shelltest::TempDir writable;
    std::unique_ptr<test::UpdateServer> server;
    std::vector<std::string> packages;
    std::unique_ptr<AppDelegate> app;
};

// Although the server is running and its address is set, no request may reach it: without
// version.velmo there is no version to ask about.
TEST_F(UpdateSceneRenderTest, WithoutAVersionFileTheScriptsBootAtOnce) {
    UpdateLayer* layer = launch();
    ASSERT_NE(layer, nullptr);
    // The launch and its first frame must not run the scripts yet; the boot comes in a later
    // frame.
    EXPECT_EQ(UpdateLayer::lastBoot(), "");
    ASSERT_TRUE(framesUntil([] { return !UpdateLayer::lastBoot().empty(); }));
    EXPECT_EQ(UpdateLayer::lastBoot(), "main.js");
    EXPECT_EQ(global("booted"), "main");
    EXPECT_TRUE(server->requests().empty());
    EXPECT_FALSE(UpdateLayer::bootFailed());
    EXPECT_EQ(layer->bootFailurePanel(), nullptr);
}

// A boot script that throws in a file it requires: the failure is kept for
// the exit code and named over the update scene (the file as the bundle
// holds it), as the alert is drawn but with no button, until a scene that
// replaces the update scene begins its transition.
TEST_F(UpdateSceneRenderTest, AFailedBootIsNamedOverTheSceneUntilAnotherReplacesIt) {
    write("main.js", "var ready = 1;\nrequire('src/level.js');\n");
    write("src/level.js", "var levels = [];\n\nthrow new Error('no levels');\n");
    UpdateLayer* layer = launch();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(framesUntil([] { return !UpdateLayer::lastBoot().empty(); }));
    EXPECT_TRUE(UpdateLayer::bootFailed());
    BootFailurePanel* panel = layer->bootFailurePanel();
    ASSERT_NE(panel, nullptr);
    // The panel hangs on the scene and not on the layer, so it is not found among the layer's
    // children.
    EXPECT_EQ(panel->getParent(), director->getRunningScene());
    EXPECT_EQ(panel->message(), "src/level.js, line 3:\nError: no levels");
    frame();
    const AlertPanel::Layout& layout = panel->layout();
    const CCSize visible = director->getVisibleSize();
    EXPECT_GT(layout.panel.size.height, 0);
    EXPECT_TRUE(layout.panel.getMinX() >= 0 && layout.panel.getMaxX() <= visible.width && layout.panel.getMinY() >= 0 &&
                layout.panel.getMaxY() <= visible.height);
    // Rectangles have y growing upward, so the title's lower edge lies above the message's upper
    // edge.
    EXPECT_GT(layout.title.getMinY(), layout.message.getMaxY()) << "the title stands above the message";
    EXPECT_GT(layout.message.size.height, 0);
    EXPECT_EQ(layout.button.size.height, 0) << "no button";
    EXPECT_GT(layout.message.getMinY(), layout.panel.getMinY()) << "the message ends inside the panel";

    CCScene* next = CCScene::create();
    // The fade lasts 0.5 s, about 30 frames, in which the transition itself is the running scene
    // and still holds the old one. The panel may therefore be read after one frame, but not after
    // the new scene has taken over.
    director->replaceScene(CCTransitionFade::create(0.5f, next));
    frame();
    EXPECT_FALSE(panel->isVisible()) << "hidden as the transition begins";
    ASSERT_TRUE(framesUntil([&] { return director->getRunningScene() == next; }));
    EXPECT_TRUE(UpdateLayer::bootFailed()) << "the failure stays for the exit code";
}

// A boot script that asks for its own scene and then throws: the failure is
// kept, and the game plays on with no panel over its scene.
TEST_F(UpdateSceneRenderTest, ABootThatReplacedTheSceneBeforeItThrewShowsNoPanel) {
    write("main.js", "var scene = cc.Scene.create();\ncc.Director.getInstance().replaceScene(scene);\n"
                     "throw new Error('after the scene');\n");
    UpdateLayer* layer = launch();
    ASSERT_NE(layer, nullptr);
    // The script replaces the update scene, which would free the layer with it; this reference
    // keeps it readable for the panel check and is given back at the end.
    layer->retain();
    ASSERT_TRUE(framesUntil([] { return !UpdateLayer::lastBoot().empty(); }));
    EXPECT_TRUE(UpdateLayer::bootFailed());
    EXPECT_EQ(layer->bootFailurePanel(), nullptr);
    layer->release();
}

TEST_F(UpdateSceneRenderTest, TheNewestVersionBootsWithoutADialog) {
    write("version.velmo", "A\n");
    // A version that answers with itself is the newest, so the layer has nothing to offer and one
    // request is enough.
    server->setScenario(R"({"versions": {"A": "A"}})");
    UpdateLayer* layer = launch();
    ASSERT_TRUE(framesUntil([] { return !UpdateLayer::lastBoot().empty(); }));
    EXPECT_EQ(UpdateLayer::lastBoot(), "main.js");
    EXPECT_EQ(layer->confirmDialog(), nullptr);
    EXPECT_EQ(requestsFor("GET /TarvinixVersion/version.php?version=A&plaform=IOS_QD"), 1);
}

TEST_F(UpdateSceneRenderTest, AChainIsConfirmedDownloadedAndItsCoreBoots) {
    write("version.velmo", "A\n");
    // The bundle needs a core of its own for a downloaded core to be used at all. Its script sets
    // another value, so the test can tell which of the two ran.
    write("core.velmo", scrambled("var booted = 'bundle';"));
    const std::string b = package("B", R"([{"name": "version.velmo", "data": "B\n"}])");
    const std::string c = package("C", R"([{"name": "core.velmo", "base64": ")" +
                                           base64(scrambled("var booted = 'C'; var fromC = 6 * 7;")) +
                                           R"("}, {"name": "version.velmo", "data": "C\n"}])");
    // A leads to B, B to C, and C to itself, so one confirmation covers two packages. The second
    // is sent slowly.
    server->setScenario(R"({"versions": {"A": "B", "B": "C", "C": "C"}, "packages": {"B": {"file": ")" + b +
                        R"("}, "C": {"file": ")" + c + R"(", "mode": "slow", "delay": 0.05}}})");
    UpdateLayer* layer = launch();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(framesUntil([&] { return layer->confirmDialog() != nullptr; }));
    EXPECT_FALSE(layer->statusLabel()->isVisible());
    EXPECT_TRUE(layer->progressBar()->isVisible());
    // The text asks whether to go on with a download of about 0.1M; these packages are far
    // smaller, and 0.1 is the least that is shown.
    EXPECT_STREQ(dialogMessage(layer->confirmDialog()), "约有0.1M数据需要下载，是否继续?");

    CCMenuItem* button = dialogButton(layer->confirmDialog());
    ASSERT_NE(button, nullptr);
    tapNode(button);
    EXPECT_EQ(layer->confirmDialog(), nullptr);
    EXPECT_TRUE(layer->statusLabel()->isVisible());
    ASSERT_TRUE(framesUntil([] { return !UpdateLayer::lastBoot().empty(); }));
    EXPECT_STREQ(layer->statusLabel()->getString(), "下载100%...");
    EXPECT_EQ(UpdateLayer::lastBoot(), "core.velmo");
    EXPECT_EQ(global("booted"), "C");
    // The value is computed by the downloaded script, so 42 shows that it was unscrambled and run,
    // not merely stored.
    EXPECT_EQ(global("fromC"), "42");
    EXPECT_EQ(requestsFor("GET /B/package.zip"), 1);
    EXPECT_EQ(requestsFor("GET /C/package.zip"), 1);
}

TEST_F(UpdateSceneRenderTest, ConfirmTextsAndProgressTable) {
    writeColourPng(bundle.path() + "update_ui/ui_loading_frame_bar.png", 1, 8, 255, 0, 0);
    UpdateLayer* layer = launch();
    ASSERT_NE(layer, nullptr);
    // With no version file the layer boots and comes to rest, so the calls below drive it by hand
    // without the server or a worker interfering.
    ASSERT_TRUE(framesUntil([] { return !UpdateLayer::lastBoot().empty(); }));
    // Bytes are divided by 1048576 and shown with one decimal, never below 0.1: 5000000 gives 4.77
    // and so 4.8, while 50000 gives 0.048, which would round to 0.0 and is raised to 0.1.
    const struct {
        int bytes;
        const char* text;
    } sizes[] = {{5000000, "约有4.8M数据需要下载，是否继续?"},
                 {50000, "约有0.1M数据需要下载，是否继续?"},
                 {0, "约有0.1M数据需要下载，是否继续?"},
                 {1048576, "约有1.0M数据需要下载，是否继续?"}};
    for (const auto& c : sizes) {
        layer->enterState(0); // checking again: the result counts
        layer->onCheckUpdate(true, c.bytes);
        ASSERT_NE(layer->confirmDialog(), nullptr);
        EXPECT_STREQ(dialogMessage(layer->confirmDialog()), c.text) << c.bytes;
    }
    // Four results were reported above, so a count of one means that each new dialog took the
    // place of the one before.
    unsigned dialogs = 0;
    for (unsigned i = 0; i < layer->getChildrenCount(); ++i) {
        dialogs += dynamic_cast<VDialog*>(layer->getChildren()->objectAtIndex(i)) != nullptr;
    }
    EXPECT_EQ(dialogs, 1u) << "one confirm dialog at a time";

    layer->onProgress(42);
    EXPECT_STREQ(layer->statusLabel()->getString(), "下载42%...");
    ASSERT_NE(layer->progressBar()->bar(), nullptr);
    // The bar's picture is one pixel wide, so its horizontal scale equals its width in points:
    // 0.42 * 364 = 152.88.
    EXPECT_NEAR(layer->progressBar()->bar()->getScaleX(), 0.42f * 364, 1e-3);

    const size_t children = layer->getChildrenCount();
    // Neither of these two values may add a dialog or other child to the layer.
    layer->enterState(5);
    layer->enterState(-1);
    EXPECT_EQ(layer->getChildrenCount(), children);
}

TEST_F(UpdateSceneRenderTest, OneSilentRetryThenTheGrowingNetworkDialogWhoseButtonChecksAgain) {
    write("version.velmo", "A\n");
    server->setScenario(R"({"versions": {"A": {"answer": "B", "status": 503}}})");
    UpdateLayer* layer = launch();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(framesUntil([&] { return layer->networkDialog() != nullptr; }));
    EXPECT_EQ(requestsFor("GET /TarvinixVersion/"), 2) << "one silent retry, then the dialog";
    EXPECT_FALSE(layer->statusLabel()->isVisible());
    // The label already holds the text about a failed update and the network settings, though it
    // is hidden while the dialog stands.
    EXPECT_STREQ(layer->statusLabel()->getString(), "更新失败，请检查网络设置！");
    VCheckNetworkDialog* dialog = layer->networkDialog();
    EXPECT_EQ(dialog->getScale(), 0.0f);
    frame();
    // An interval action in cocos2d-x spends its first tick on starting at time zero, so growth
    // can be seen only from the second frame on.
    frame(100000);
    EXPECT_GT(dialog->getScale(), 0.0f);
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    EXPECT_FLOAT_EQ(dialog->getScale(), 1.0f);
    EXPECT_EQ(UpdateLayer::lastBoot(), "");

    // Later errors show the dialog at once; its button checks again.
    server->setScenario(R"({"versions": {"A": "A"}})");
    tapNode(dialogButton(dialog));
    EXPECT_EQ(layer->networkDialog(), nullptr);
    ASSERT_TRUE(framesUntil([] { return !UpdateLayer::lastBoot().empty(); }));
    EXPECT_EQ(UpdateLayer::lastBoot(), "main.js");
    // The server's list of requests survives the change of scenario: two failed checks before the
    // dialog and one from its button make three.
    EXPECT_EQ(requestsFor("GET /TarvinixVersion/"), 3);
}

// A package that cannot be installed (damaged, or a disk that takes
// nothing: the temporary file leads to /dev/full) shows the failure dialog
// with its message at once; its button checks again, and since the failure
// was no network error the next network error is retried silently and only
// the one after shows the network dialog; mended, the check installs.
TEST_F(UpdateSceneRenderTest, ADamagedPackageSaysSoAndItsButtonChecksAgain) {
    // The message says that the update files cannot be installed and asks to try again later.
    failedInstallThenMended(false, "更新文件无法安装，请稍后重试");
}

TEST_F(UpdateSceneRenderTest, AFullDiskSaysSoAndItsButtonChecksAgain) {
    // The message says that storage space is short and asks to free some and retry, so this cause
    // is told apart from a damaged package.
    failedInstallThenMended(true, "存储空间不足，请清理后重试");
}

TEST_F(UpdateSceneRenderTest, AnUpdatesCoreIsIgnoredWithoutABundleCore) {
    write("version.velmo", "A\n");
    const std::string b =
        package("B", R"([{"name": "core.velmo", "base64": ")" + base64(scrambled("var booted = 'B';")) +
                         R"("}, {"name": "version.velmo", "data": "B\n"}])");
    server->setScenario(R"({"versions": {"A": "B", "B": "B"}, "packages": {"B": {"file": ")" + b + R"("}}})");
    UpdateLayer* layer = launch();
    ASSERT_TRUE(framesUntil([&] { return layer->confirmDialog() != nullptr; }));
    tapNode(dialogButton(layer->confirmDialog()));
    ASSERT_TRUE(framesUntil([] { return !UpdateLayer::lastBoot().empty(); }));
    // Without this check the test would also pass if the package had never been installed; the
    // core has to be there and still not be chosen.
    EXPECT_TRUE(fs::exists(writable.path() + "tmpdir/core.velmo"));
    EXPECT_EQ(UpdateLayer::lastBoot(), "main.js");
    EXPECT_EQ(global("booted"), "main");
}

// Each step plants a stale file and uses a fresh layer, so the memory of the last wiped version
// must lie outside the layer. The first "1.0" wipes as nothing is stored yet, the second does not,
// and "1.1" wipes once again.
TEST_F(UpdateSceneRenderTest, TheDownloadDirectoryIsWipedOncePerBundleVersion) {
    const std::string stale = writable.path() + "tmpdir/stale";
    const struct {
        const char* version;
        bool wiped;
    } steps[] = {{"1.0", true}, {"1.0", false}, {"1.1", true}, {"1.1", false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.version);
        Settings::shared().set("app.bundle_version", step.version);
        fs::create_directories(writable.path() + "tmpdir");
        std::ofstream(stale) << "old";
        // A layer on the stack is owned by this block alone, so it must not be added to a scene or
        // released.
        UpdateLayer layer;
        layer.createDownloadedDir();
        EXPECT_EQ(fs::exists(stale), !step.wiped);
        EXPECT_TRUE(fs::is_directory(writable.path() + "tmpdir"));
        // The directory must grant other users no permission at all, whether it was just made anew
        // or kept.
        EXPECT_EQ(fs::status(writable.path() + "tmpdir").permissions() & fs::perms::others_all, fs::perms::none);
    }
}

TEST_F(UpdateSceneRenderTest, ASceneReplacedDuringADownloadJoinsTheWorker) {
    write("version.velmo", "A\n");
    const std::string b = package("B", R"([{"name": "version.velmo", "data": "B\n"}])");
    server->setScenario(R"({"versions": {"A": "B", "B": "B"}, "packages": {"B": {"file": ")" + b +
                        R"(", "mode": "stall", "times": 1}}})");
    UpdateLayer* layer = launch();
    ASSERT_TRUE(framesUntil([&] { return layer->confirmDialog() != nullptr; }));
    tapNode(dialogButton(layer->confirmDialog()));
    // Waiting for the request to arrive ensures that the worker is in the middle of the stalled
    // transfer when the scene is replaced, not still before it.
    ASSERT_TRUE(framesUntil([&] { return requestsFor("GET /B/package.zip") == 1; }));
    ASSERT_NE(UpdateLayer::sharedAssetsManager(), nullptr);
    ASSERT_TRUE(UpdateLayer::sharedAssetsManager()->isRunning());
    // From the next frame on the layer may be gone, so only static members and the disk are looked
    // at below.
    director->replaceScene(CCScene::create());
    const auto start = std::chrono::steady_clock::now();
    frame();
    frame();
    // The frames that end the old scene must also end the worker. Five seconds is well below the
    // stall timeout of 30, so the download has to be stopped, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(UpdateLayer::sharedAssetsManager(), nullptr);
    EXPECT_FALSE(fs::exists(writable.path() + "tmpdir/version.velmo"));
}

// --- the dialogs and the bar on their own -----------------------------------

class SureCounter : public VDialogDelegateProtocol, public VCheckNetworkDialogDelegateProtocol {
public:
    void onSure() override { ++sure; }
    void onRetryCheckNetwork() override { ++retry; }
    int sure = 0;
    int retry = 0;
};

TEST_F(UpdateSceneRenderTest, EachPressCallsTheReceiverAndTheTitleIsNotShown) {
    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    frame();
    SureCounter counter;
    VDialog* confirm = VDialog::create("TITLE", "message", 24);
    VCheckNetworkDialog* network = VCheckNetworkDialog::create("TITLE", "message", 24);
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(network, nullptr);
    confirm->setDelegate(&counter);
    network->setDelegate(&counter);
    const CCSize win = director->getWinSize();
    for (CCNode* d : {static_cast<CCNode*>(confirm), static_cast<CCNode*>(network)}) {
        // At a tenth of its size the button is still hit, since tapNode() works out the centre in
        // world space, with the scale included.
        d->setScale(0.1f);
        d->setPosition(CCPoint(win.width / 2, win.height / 2));
        scene->addChild(d);
    }
    // Both dialogs stand at the same place, so the network dialog is hidden to keep its menu from
    // taking the tap meant for the other.
    network->setVisible(false);
    tapNode(dialogButton(confirm));
    // The dialog neither closes nor disables its button by itself; a second tap counts again, and
    // removing the dialog is left to the receiver.
    tapNode(dialogButton(confirm));
    EXPECT_EQ(counter.sure, 2);
    network->sureCallback(nullptr);
    EXPECT_EQ(counter.retry, 1);

    // No receiver: the press only logs.
    VDialog* lonely = VDialog::create("t", "m", 24);
    lonely->sureCallback(nullptr);

    // The title is nowhere in the tree.
    std::vector<CCNode*> pending = {confirm};
    while (!pending.empty()) {
        CCNode* node = pending.back();
        pending.pop_back();
        if (auto* label = dynamic_cast<CCLabelTTF*>(node)) {
            EXPECT_STREQ(label->getString(), "message");
        }
        CCArray* children = node->getChildren();
        for (unsigned i = 0; children && i < children->count(); ++i) {
            pending.push_back(static_cast<CCNode*>(children->objectAtIndex(i)));
        }
    }
}

TEST_F(UpdateSceneRenderTest, TheBarsLayoutTable) {
    writeColourPng(bundle.path() + "update_ui/ui_loading_frame_bar.png", 1, 8, 255, 0, 0);
    writeColourPng(bundle.path() + "update_ui/ui_loading_frame.png", 12, 12, 0, 255, 0);
    writeColourPng(bundle.path() + "update_ui/ui_loading_frame_light.png", 4, 8, 0, 0, 255);
    // The fraction is held between 0 and 1, the scale is width times fraction, and the marker
    // stands at -185 plus that scale: 364 at 0.5 gives 182 and -3, while 2 counts as 1 and gives
    // 364 and 179. The bar's left end stays at -181 even for a width of 100.
    const struct {
        int width;
        float fraction;
        float scale;
        float marker;
    } cases[] = {{364, -0.5f, 0, -185}, {364, 0.5f, 182, -3}, {364, 2, 364, 179}, {100, 0.25f, 25, -160}};
    for (const auto& c : cases) {
        VProgressBarNode* bar = VProgressBarNode::create(c.width, c.fraction);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->bar(), nullptr);
        EXPECT_FLOAT_EQ(bar->bar()->getScaleX(), c.scale) << c.fraction;
        EXPECT_FLOAT_EQ(bar->bar()->getPositionX(), -181);
        EXPECT_FLOAT_EQ(bar->light()->getPositionX(), c.marker) << c.fraction;
        // The frame is centred and stays; it comes after the bar and before
        // the light, so it is drawn over the one and under the other.
        ASSERT_NE(bar->frame(), nullptr);
        EXPECT_TRUE(bar->frame()->getPosition().equals(CCPointZero));
        EXPECT_TRUE(bar->frame()->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
        EXPECT_TRUE(bar->frame()->getContentSize().equals(CCSize(12, 12)));
        EXPECT_EQ(bar->getChildren()->indexOfObject(bar->frame()), 1u);
        EXPECT_EQ(bar->getChildren()->indexOfObject(bar->light()), 2u);
        // Going to zero first makes sure that the marker checked next was placed by progress() and
        // is not simply left from create().
        bar->progress(0);
        EXPECT_FLOAT_EQ(bar->bar()->getScaleX(), 0);
        bar->progress(c.fraction);
        EXPECT_FLOAT_EQ(bar->light()->getPositionX(), c.marker);
        bar->cleanup(); // it never entered a scene: its actions stop here
    }
}

TEST_F(UpdateSceneRenderTest, TheBarAtOneHalfDrawsHalfItsWidth) {
    // Only the bar's own picture is written, so no frame or light covers the red that is measured.
    writeColourPng(bundle.path() + "update_ui/ui_loading_frame_bar.png", 1, 8, 255, 0, 0);
    VProgressBarNode* bar = VProgressBarNode::create(364, 0.5f);
    ASSERT_NE(bar, nullptr);
    bar->setPosition(CCPoint(200, 16));
    test::OffscreenTarget target(400, 32);
    ASSERT_TRUE(target.complete());
    test::renderNodeTree(bar, target);
    // The bar runs from x = 200 - 181 = 19 for 182 pixels.
    const std::vector<uint8_t> rgba = target.pixels();
    const test::Ink red = test::inkOf(rgba.data(), 400, 0, 31, 0, 128);
    ASSERT_TRUE(red.any()) << target.save("progress-bar-half");
    // Half of 364 is 182 pixels, so the red runs from x = 19 to 200. The picture is 8 high and
    // centred on y = 16, which gives rows 12 to 19.
    EXPECT_NEAR(red.minX, 19, 1);
    EXPECT_NEAR(red.maxX, 19 + 182 - 1, 1);
    EXPECT_NEAR(red.minY, 12, 1);
    EXPECT_NEAR(red.maxY, 19, 1);
}

TEST_F(UpdateSceneRenderTest, MissingImagesBuildWithoutCrashing) {
    fs::remove_all(bundle.path() + "update_ui");
    // Lookups made earlier may be remembered, so the cache is emptied for the removed files to be
    // really missed.
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    VDialog* confirm = VDialog::create("t", "m", 24);
    VCheckNetworkDialog* network = VCheckNetworkDialog::create("t", "m", 24);
    VProgressBarNode* bar = VProgressBarNode::create(364, 0.3f);
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(network, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->bar(), nullptr);
    EXPECT_EQ(bar->frame(), nullptr);
    EXPECT_EQ(bar->runner(), nullptr);
    // Moving and drawing a bar that has no sprites must do nothing harmful; these calls pass by
    // returning.
    bar->progress(0.7f);
    test::OffscreenTarget target(64, 64);
    test::renderNodeTree(confirm, target);
    test::renderNodeTree(bar, target);
}

// Without their pictures the dialogs still answer: a plain panel 522 points
// wide centred on the dialog, and on its centre line a plain button at
// (261, 50) that a tap reaches. The confirm dialog's button picture is
// missing, the network dialog's one no picture at all.
TEST_F(UpdateSceneRenderTest, WithoutPicturesEachDialogHasAPlainButtonThatATapReaches) {
    fs::remove_all(bundle.path() + "update_ui");
    // The file exists but cannot be decoded, a different path from the confirm dialog's button,
    // whose file is absent. Both have to end in the plain button.
    write("update_ui/ui_retry_btn.png", "not a picture");
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    frame();
    SureCounter counter;
    // Objects from create() are autoreleased by cocos2d-x convention, so no frame should run
    // before addChild() gives them an owner.
    VDialog* confirm = VDialog::create("t", "m", 24);
    VCheckNetworkDialog* network = VCheckNetworkDialog::create("t", "m", 24);
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(network, nullptr);
    confirm->setDelegate(&counter);
    network->setDelegate(&counter);
    const CCSize win = director->getWinSize();
    // The counts add up over both rounds: the confirm dialog's tap gives 1 and 0, and the network
    // dialog's tap then raises only the second, giving 1 and 1.
    const struct {
        CCNode* dialog;
        int sure, retry;
    } cases[] = {{confirm, 1, 0}, {network, 1, 1}};
    for (const auto& c : cases) {
        ASSERT_GT(c.dialog->getChildrenCount(), 0u);
        auto* panel = static_cast<CCNode*>(c.dialog->getChildren()->objectAtIndex(0));
        EXPECT_FLOAT_EQ(panel->getContentSize().width, 522);
        EXPECT_GT(panel->getContentSize().height, 200);
        EXPECT_TRUE(panel->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
        EXPECT_TRUE(panel->getPosition().equals(CCPointZero));
        CCMenuItem* button = dialogButton(c.dialog);
        ASSERT_NE(button, nullptr);
        // The x of 261 is half of the panel's 522, measured from the panel's lower left corner.
        EXPECT_TRUE(button->getPosition().equals(CCPoint(261, 50)));
        EXPECT_GT(button->getContentSize().width, 0);
        EXPECT_GT(button->getContentSize().height, 0);
        c.dialog->setPosition(CCPoint(win.width / 2, win.height / 2));
        scene->addChild(c.dialog);
        tapNode(button);
        EXPECT_EQ(counter.sure, c.sure);
        EXPECT_EQ(counter.retry, c.retry);
        // Taken out before the next round, as the second dialog goes to the same spot and the
        // first one's button would compete for the tap. The dialog must not be used after this.
        c.dialog->removeFromParentAndCleanup(true);
    }
}

} // namespace
