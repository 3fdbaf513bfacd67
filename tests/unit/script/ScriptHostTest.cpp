// The host's life cycle: error reports, reset into a new realm, the deferred
// restart, promise jobs, the precompiled-script container and the engine
// events.
#include "ScriptTestSupport.h"

#include "jsb_precompiled.h"

#include "cocoa/CCSet.h"
#include "platform/CCAccelerometerDelegate.h"
#include "platform/CCFileUtils.h"
#include "touch_dispatcher/CCTouch.h"

#include <js/GCAPI.h>
#include <jsfriendapi.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace engine::test {
namespace {

namespace fs = std::filesystem;

// Lines of the form "file:line:message".
int countReports(const std::string& text, const std::string& file) {
    // Walks the text line by line and counts the lines that begin with the file name, a colon, at
    // least one digit, another colon and some message text. Other stderr output does not disturb
    // the count, so a test can ask for exactly one report.
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // compare() clamps its length to the line, so a line shorter than the prefix simply
        // differs and needs no separate size check.
        if (line.compare(0, file.size() + 1, file + ":") == 0) {
            size_t p = file.size() + 1;
            size_t digits = p;
            // The cast matters because isdigit is undefined for negative values, which a plain
            // char can hold for non-ASCII bytes.
            while (digits < line.size() && isdigit(static_cast<unsigned char>(line[digits]))) {
                ++digits;
            }
            // For "bad.js:2:SyntaxError", p is 7 and digits stops at 8, where the second colon
            // stands. A line that ends right after that colon has no message and is not counted.
            if (digits > p && digits + 1 < line.size() && line[digits] == ':') {
                ++n;
            }
        }
        // The last line may lack a newline. Without this break, npos + 1 would wrap to 0 and the
        // scan would start over forever.
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return n;
}

// Shared by the tests of this process, so each test that counts registrations sets it to 0 first.
int s_registrations = 0;
void countingRegistration(JSContext*, JS::HandleObject) { ++s_registrations; }

class LifecycleTest : public ScriptHostTest {
protected:
    void SetUp() override {
        // The base class goes first because core is used further down.
        ScriptHostTest::SetUp();
        // The process id and the test name keep test processes that run at the same time out of
        // each other's files. Leftovers under the same name are removed before the tree is built.
        dir = fs::temp_directory_path() / ("velmo_script_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "bundle");
        fs::create_directories(dir / "downloads");
        // Only bundle is set as the root for containers. Its sibling downloads exists so that a
        // test can place a container outside that root.
        core->setPrecompiledScriptRoot((dir / "bundle").string());
    }
    void TearDown() override {
        fs::remove_all(dir);
        ScriptHostTest::TearDown();
    }
    void write(const fs::path& path, const std::string& bytes) {
        // Binary mode keeps container bytes from being changed by newline translation. The stream
        // closes when the function returns, so the file is complete before a script is run from
        // it.
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    std::vector<uint8_t> encode(const char* source) {
        std::vector<uint8_t> bytes;
        // A fatal ASSERT needs a function returning void, so a failed encoding is recorded here
        // and the caller still gets whatever bytes there are.
        EXPECT_TRUE(jsb_encode_precompiled(cx, source, strlen(source), "x.js", &bytes));
        return bytes;
    }
    void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
        // Building the string from iterators keeps zero bytes, which a C string conversion would
        // cut off.
        write(path, std::string(bytes.begin(), bytes.end()));
    }
    fs::path dir;
};

TEST_F(LifecycleTest, SyntaxErrorAndUncaughtThrowEachGiveOneReport) {
    ::testing::internal::CaptureStderr();
    JS::RootedValue result(cx);
    EXPECT_FALSE(core->evalString("var a = 1;\nvar b = ;", &result, "bad.js"));
    // The capture has to be fetched before the next one starts, since googletest allows one stderr
    // capturer at a time. Fetching it ahead of the checks also lets their failure messages show
    // the text.
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(countReports(err, "bad.js"), 1) << err;
    EXPECT_NE(err.find("bad.js:2:SyntaxError"), std::string::npos) << err;
    // Reporting must also clear the exception. One left pending would spill into the next
    // evaluation on this context.
    EXPECT_FALSE(JS_IsExceptionPending(cx));

    ::testing::internal::CaptureStderr();
    // The leading newline puts the throw on the second line of the script, which lets the check
    // tell a real line number from a default of 1.
    EXPECT_FALSE(core->evalString("\nthrow new Error('boom');", &result, "throw.js"));
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(countReports(err, "throw.js"), 1) << err;
    EXPECT_NE(err.find("throw.js:2:Error: boom"), std::string::npos) << err;
    EXPECT_FALSE(JS_IsExceptionPending(cx));

    // A file that throws, through the file utilities.
    fs::path file = dir / "thrower.js";
    // The thrown value is a plain string, which has no line or stack of its own, yet the report
    // must still carry the file and a line number.
    write(file, "var x = 1;\nthrow 'plain';\n");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(core->runScript(file.c_str()));
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(countReports(err, file.string()), 1) << err;
    EXPECT_FALSE(JS_IsExceptionPending(cx));

    // A throw in a function the engine calls is reported the same way.
    EXPECT_TRUE(evalBool("var owner = {f: function () { throw new Error('in callback'); }}; true"));
    JS::RootedValue owner(cx);
    ASSERT_TRUE(eval("owner", &owner));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(core->executeFunctionWithOwner(owner, "f"));
    err = ::testing::internal::GetCapturedStderr();
    // The call comes from C++, so the report names the script in which the throwing function was
    // written.
    EXPECT_EQ(countReports(err, "test.js"), 1) << err;
    EXPECT_FALSE(JS_IsExceptionPending(cx));
    EXPECT_EQ(evalNumber("1 + 1"), 2) << "the context is usable afterwards";
}

TEST_F(LifecycleTest, ResetRerunsRegistrationsInANewRealm) {
    s_registrations = 0;
    core->addRegisterCallback(countingRegistration);
    EXPECT_EQ(s_registrations, 0) << "takes effect at the next creation of the global";
    int appId = core->getCurrentAppId();

    BoundThing::registerIn(cx, core);
    BoundThing* thing = BoundThing::make();
    // Both old objects stay rooted across the reset. Their addresses therefore cannot be reused,
    // which gives the later "not equal" checks a meaning, and the native slot of the old object
    // can still be read.
    JS::RootedObject oldObject(cx, BoundThing::scriptObject(cx, thing));
    JS::RootedObject oldGlobal(cx, core->getGlobalObject());
    EXPECT_TRUE(evalBool("var leftover = 1; true"));

    core->reset();
    EXPECT_EQ(s_registrations, 1);
    EXPECT_NE(core->getGlobalObject(), oldGlobal.get());
    EXPECT_NE(js::GetNonCCWObjectRealm(core->getGlobalObject()), js::GetNonCCWObjectRealm(oldGlobal));
    EXPECT_EQ(core->getCurrentAppId(), appId);
    EXPECT_EQ(evalString("typeof leftover"), "undefined");
    EXPECT_EQ(evalString("__getVersion()"), "2.2.3 - 0.3-beta") << "default registration ran again";
    // Reset empties both the pairings and the table of type classes, which is why registerIn has
    // to run again before the native is looked up below.
    EXPECT_EQ(jsb_proxy_count(), 0u);
    EXPECT_EQ(jsb_type_class_count(), 0u);
    EXPECT_EQ(jsb_get_native(oldObject), nullptr) << "the old object's native slot was cleared";

    // The native gets a new script object on its next lookup.
    BoundThing::registerIn(cx, core);
    JSObject* fresh = BoundThing::scriptObject(cx, thing);
    EXPECT_NE(fresh, nullptr);
    EXPECT_NE(fresh, oldObject.get());
    // The native outlived the reset because the test holds its own reference, given up here.
    thing->release();
    // These roots would keep the first realm alive and inflate the baseline, so they are dropped
    // before the heap is measured.
    oldObject = nullptr;
    oldGlobal = nullptr;

    // No roots leak: after many resets the heap does not grow with the
    // number of old realms.
    core->garbageCollect(true);
    uint32_t before = JS_GetGCParameter(cx, JSGC_BYTES);
    // Each round roots an array of 2000 objects that the script never unroots, so reset itself has
    // to drop the root. If it did not, 20 rounds would leave 40000 objects behind.
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(evalBool(
            "var big = []; for (var i = 0; i < 2000; ++i) big.push({i: i}); __jsc__.addGCRootObject(big); true"));
        core->reset();
    }
    core->garbageCollect(true);
    uint32_t after = JS_GetGCParameter(cx, JSGC_BYTES);
    // The heap may grow by up to half, which leaves room for collector noise while still catching
    // realms that pile up.
    EXPECT_LT(after, before + before / 2) << before << " -> " << after;
    EXPECT_EQ(core->scriptRootCount(), 0u);
    // One reset before the loop and 20 inside it make 21 runs of the callback.
    EXPECT_EQ(s_registrations, 21);
}

TEST_F(LifecycleTest, RestartFromACallbackHappensAtTheNextFrame) {
    s_registrations = 0;
    core->addRegisterCallback(countingRegistration);
    JS::RootedObject before(cx, core->getGlobalObject());
    EXPECT_TRUE(evalBool("var marker = 1; var owner = {f: function () { __restartVM(); marker = 2; }}; true"));
    JS::RootedValue owner(cx);
    ASSERT_TRUE(eval("owner", &owner));
    // The function asks for the restart and then sets marker to 2. Tearing the realm down at once
    // would destroy the global under a running script, so the request is only noted until
    // frameStarted.
    EXPECT_TRUE(core->executeFunctionWithOwner(owner, "f"));
    EXPECT_EQ(evalNumber("marker"), 2) << "the calling script ran to its end";
    EXPECT_TRUE(core->isRestartPending());
    EXPECT_EQ(core->getGlobalObject(), before.get());
    EXPECT_EQ(s_registrations, 0);

    core->frameStarted();
    EXPECT_FALSE(core->isRestartPending());
    EXPECT_NE(core->getGlobalObject(), before.get());
    EXPECT_EQ(s_registrations, 1);
    EXPECT_EQ(evalString("typeof marker"), "undefined");

    JS::RootedValue result(cx);
    // The extra argument makes the call fail, and a failed call must not leave a restart pending.
    EXPECT_FALSE(eval("__restartVM(1)", &result));
    EXPECT_FALSE(core->isRestartPending());
}

TEST_F(LifecycleTest, PromiseJobsRunAtTheFrameStartInTheOrderTheyWereQueued) {
    run("var order = [];"
        "Promise.resolve().then(function () { order.push('a'); Promise.resolve().then(function () {"
        "  order.push('a2'); }); });"
        "Promise.reject(new Error('refused')).then(null, function () { order.push('b'); throw new Error('in b'); })"
        "  .then(null, function (e) { order.push('caught ' + e.message); });"
        "(async function () { order.push('c0'); await null; order.push('c1'); })();"
        "Promise.resolve().then(function () { throw new Error('a rejection nobody handles'); });"
        "Promise.resolve().then(function () { order.push('after the throw'); });");
    EXPECT_EQ(evalString("order.join()"), "c0") << "only the synchronous part before the frame";
    // The script queues a, b, c1, the throwing job and the one after it. While they run, a queues
    // a2 and the throw in b queues its handler, so those two land at the end in that order. The
    // unhandled rejection only rejects its own promise and does not stop the pass.
    core->frameStarted();
    EXPECT_EQ(evalString("order.join()"), "c0,a,b,c1,after the throw,a2,caught in b")
        << "jobs queued by jobs run in the same pass";
    EXPECT_FALSE(JS_IsExceptionPending(cx));

    // The client's interrupt ends the job it reaches and the pass: the rest
    // wait for the next frame.
    run("order = []; Promise.resolve().then(function () { for (var i = 0; i < 1e7; i++) {} order.push('cut'); });"
        "Promise.resolve().then(function () { order.push('next'); });");
    // The request is made before the frame, so it takes effect inside the first job, whose long
    // loop gives the engine time to notice it.
    ScriptingCore::requestScriptInterrupt();
    ::testing::internal::CaptureStderr();
    core->frameStarted();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("script interrupted"), std::string::npos) << err;
    // Empty means that neither job pushed: the first was cut before its push and the second had
    // not started.
    EXPECT_EQ(evalString("order.join()"), "");
    core->frameStarted();
    // The interrupted job is not run again; only the one still queued is.
    EXPECT_EQ(evalString("order.join()"), "next");
}

TEST_F(LifecycleTest, PrecompiledNames) {
    EXPECT_EQ(jsb_precompiled_name("main.js"), "main.jsc");
    // The name is cut at the dot wherever it stands, so a dot in a directory name drops the rest
    // of the path. A leading dot, as in ".hidden", does not count as the start of an extension.
    EXPECT_EQ(jsb_precompiled_name("src/ui.old/menu"), "src/ui.jsc");
    EXPECT_EQ(jsb_precompiled_name(".hidden"), ".hidden.jsc");
    EXPECT_EQ(jsb_precompiled_name("noext"), "noext.jsc");
}

TEST_F(LifecycleTest, PrecompiledContainerTable) {
    fs::path bundle = dir / "bundle";
    // Round trip: only the container exists.
    writeBytes(bundle / "game.jsc", encode("var fromJsc = 42;"));
    // The caller always passes the .js name; the host finds the container next to it when the
    // source is missing.
    EXPECT_TRUE(core->runScript((bundle / "game.js").c_str()));
    EXPECT_EQ(evalNumber("fromJsc"), 42);

    // The source wins when both exist.
    write(bundle / "both.js", "var which = 'source';");
    writeBytes(bundle / "both.jsc", encode("var which = 'container';"));
    EXPECT_TRUE(core->runScript((bundle / "both.js").c_str()));
    EXPECT_EQ(evalString("which"), "source");

    // A source with a syntax error falls back to the container.
    write(bundle / "broken.js", "var = ;");
    writeBytes(bundle / "broken.jsc", encode("var repaired = true;"));
    ::testing::internal::CaptureStderr();
    // Output is captured to keep the log readable and is not checked, since the result that counts
    // is the variable set by the container.
    EXPECT_TRUE(core->runScript((bundle / "broken.js").c_str()));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(evalBool("repaired"));

    // Wrong magic, wrong build id, a truncated body: no script.
    std::vector<uint8_t> good = encode("var bad = 1;");
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    std::vector<uint8_t> buildId = good;
    // Flipping a single bit keeps the length and the other bytes intact, so the build id check
    // alone has to catch it.
    buildId[12] ^= 0x20;
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> oldEngine = {0x55, 0xC0, 0x73, 0xB9, 0, 0, 0, 0};
    int n = 0;
    // These files lie inside the bundle and have no .js beside them, so a refusal can come neither
    // from the location nor from a missing fallback. They are named bad0 to bad3.
    for (const auto& bytes : {magic, buildId, truncated, oldEngine}) {
        std::string name = "bad" + std::to_string(n++);
        writeBytes(bundle / (name + ".jsc"), bytes);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(core->runScript((bundle / (name + ".js")).c_str())) << name;
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(JS_IsExceptionPending(cx));
    }
    EXPECT_EQ(evalString("typeof bad"), "undefined");

    // A container outside the bundle is refused, even a good one.
    writeBytes(dir / "downloads" / "update.jsc", encode("var downloaded = 1;"));
    ::testing::internal::CaptureStderr();
    // The container comes from the same encoder as the one that ran above, so the directory is
    // what makes the difference.
    EXPECT_FALSE(core->runScript((dir / "downloads" / "update.js").c_str()));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("outside the application bundle"), std::string::npos) << err;
    EXPECT_EQ(evalString("typeof downloaded"), "undefined");

    EXPECT_FALSE(core->runScript(nullptr));
}

TEST_F(LifecycleTest, EngineEventsCallThePairedObject) {
    BoundThing::registerIn(cx, core);
    BoundThing* node = BoundThing::make();
    // This one never gets a script object, so events sent to it must answer 0.
    BoundThing* lonely = BoundThing::make();
    JS::RootedObject obj(cx, BoundThing::scriptObject(cx, node));
    JS::RootedObject global(cx, core->getGlobalObject());
    JS::RootedValue v(cx, JS::ObjectValue(*obj));
    ASSERT_TRUE(JS_SetProperty(cx, global, "node", v));
    EXPECT_TRUE(evalBool("var calls = []; ['onEnter', 'onExit', 'onEnterTransitionDidFinish',"
                         " 'onExitTransitionDidStart', 'update', 'backClicked', 'menuClicked'].forEach("
                         "function (n) { node[n] = function (a) { calls.push(n + ':' + a); }; }); true"));
    // reinterpret_cast leaves the address as it is, so events go out for the same pointer that
    // scriptObject was given.
    auto* asNode = reinterpret_cast<CCNode*>(node);
    auto* asLayer = reinterpret_cast<CCLayer*>(node);
    for (int kind = 0; kind <= 4; ++kind) {
        EXPECT_EQ(core->executeNodeEvent(asNode, kind), 1);
    }
    // Six node events are sent, yet the list below holds four node entries. A paired object
    // answers 1 even when the event calls none of its functions.
    EXPECT_EQ(core->executeNodeEvent(asNode, 7), 1);
    EXPECT_EQ(core->executeNodeEvent(reinterpret_cast<CCNode*>(lonely), 0), 0);
    EXPECT_EQ(core->executeSchedule(0, 0.5f, asNode), 1);
    EXPECT_EQ(core->executeSchedule(0, 0.5f, reinterpret_cast<CCNode*>(lonely)), 0);
    EXPECT_EQ(core->executeLayerKeypadEvent(asLayer, 1), 1);
    EXPECT_EQ(core->executeLayerKeypadEvent(asLayer, 2), 1);
    // Three keypad events answer 1 but two functions are recorded, both without an argument, hence
    // the "undefined" in the list.
    EXPECT_EQ(core->executeLayerKeypadEvent(asLayer, 3), 1);
    EXPECT_EQ(core->executeLayerKeypadEvent(reinterpret_cast<CCLayer*>(lonely), 1), 0);
    EXPECT_EQ(evalString("calls.join()"),
              "onEnter:1,onExit:1,onEnterTransitionDidFinish:1,onExitTransitionDidStart:1,update:0.5,"
              "backClicked:undefined,menuClicked:undefined");

    // A targeted touch on a layer without the function answers false.
    EXPECT_EQ(core->executeLayerTouchEvent(asLayer, 0, nullptr), 0);
    EXPECT_TRUE(evalBool("node.onTouchBegan = function () { return true; }; true"));
    EXPECT_EQ(core->executeLayerTouchEvent(asLayer, 0, nullptr), 1);
    EXPECT_TRUE(evalBool("node.onTouchBegan = function () { return 1; }; true"));
    EXPECT_EQ(core->executeLayerTouchEvent(asLayer, 0, nullptr), 0) << "only the boolean true claims";
    // A touches event with no touches gives an empty array.
    EXPECT_TRUE(evalBool("node.onTouchesBegan = function (a) { calls = [Array.isArray(a), a.length]; }; true"));
    EXPECT_EQ(core->executeLayerTouchesEvent(asLayer, 0, nullptr), 1);
    EXPECT_EQ(evalString("calls.join()"), "true,0");

    // Configuration: type and text, an empty text as null.
    EXPECT_TRUE(evalBool("var config; function __onParseConfig(t, s) { config = [t, s]; } true"));
    EXPECT_TRUE(core->parseConfig(CCScriptEngineProtocol::STUDIO, ""));
    // An array prints null, undefined and an empty string alike as nothing, so "1," does not
    // settle which one arrived. The strict comparison that follows does.
    EXPECT_EQ(evalString("String(config)"), "1,");
    EXPECT_TRUE(evalBool("config[1] === null"));
    // The two bytes are the UTF-8 form of one character. They must reach the script as the single
    // character U+00E9, not as two Latin-1 ones.
    EXPECT_TRUE(core->parseConfig(CCScriptEngineProtocol::STUDIO, "{\"\xC3\xA9\":1}"));
    EXPECT_TRUE(evalBool("config[1] === '{\"\\u00e9\":1}'"));

    node->release();
    lonely->release();
}

// The engine keeps a pointer to the class, so it has static storage and outlives the objects made
// from it.
const JSClass kTouchClass = {"Touch", JSB_CLASS_FLAGS, nullptr, nullptr, nullptr, nullptr};

TEST_F(LifecycleTest, TouchesArePairedForOneCallAndAccelerationIsARecord) {
    JS::RootedObject global(cx, core->getGlobalObject());
    JS::RootedObject touchProto(
        cx, JS_InitClass(cx, global, nullptr, &kTouchClass, nullptr, 0, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(touchProto);
    // Registering the class under the type id of CCTouch gives the host a prototype for the touch
    // objects it creates during an event.
    jsb_register_type_class(TypeTest<CCTouch>::s_id(), &kTouchClass, touchProto, nullptr);
    JS::RootedValue protoValue(cx, JS::ObjectValue(*touchProto));
    ASSERT_TRUE(JS_SetProperty(cx, global, "TouchProto", protoValue));
    BoundThing::registerIn(cx, core);
    BoundThing* layer = BoundThing::make();
    JS::RootedObject obj(cx, BoundThing::scriptObject(cx, layer));
    JS::RootedValue v(cx, JS::ObjectValue(*obj));
    ASSERT_TRUE(JS_SetProperty(cx, global, "layer", v));
    auto* asLayer = reinterpret_cast<CCLayer*>(layer);

    auto* touch = new CCTouch();
    EXPECT_TRUE(evalBool("var seen = []; layer.onTouchEnded = function (t) { seen.push(t); return true; }; true"));
    EXPECT_EQ(core->executeLayerTouchEvent(asLayer, 2, touch), 1);
    EXPECT_EQ(jsb_get_native_proxy(touch), nullptr) << "a touch is paired for one call only";
    // The script kept the touch object beyond the call. The object stays usable with its prototype
    // even though its pairing with the native is gone.
    EXPECT_TRUE(evalBool("seen.length === 1 && Object.getPrototypeOf(seen[0]) === TouchProto"));

    CCSet* touches = new CCSet();
    touches->addObject(touch);
    EXPECT_TRUE(evalBool("layer.onTouchesMoved = function (a) { seen = a; }; true"));
    EXPECT_EQ(core->executeLayerTouchesEvent(asLayer, 1, touches), 1);
    EXPECT_TRUE(evalBool("seen.length === 1 && Object.getPrototypeOf(seen[0]) === TouchProto"));
    EXPECT_EQ(jsb_get_native_proxy(touch), nullptr);
    EXPECT_EQ(jsb_proxy_count(), 1u) << "only the layer stays paired";

    EXPECT_TRUE(evalBool("var reading; layer.onAccelerometer = function (a) { reading = a; }; true"));
    // The values have exact binary forms, so the text compared below shows no rounding.
    CCAcceleration acceleration{0.5, -1, 2, 3.25};
    EXPECT_EQ(core->executeAccelerometerEvent(asLayer, &acceleration), 1);
    EXPECT_EQ(evalString("Object.keys(reading).join() + '=' + [reading.x, reading.y, reading.z, reading.timestamp]"),
              "x,y,z,timestamp=0.5,-1,2,3.25");

    // The set holds its own reference to the touch, so both the set and the touch have to be
    // released.
    touches->release();
    touch->release();
    layer->release();
}

TEST_F(LifecycleTest, MenuCallbackComesFromTheItemSlots) {
    BoundThing::registerIn(cx, core);
    BoundThing* item = BoundThing::make();
    JS::RootedObject obj(cx, BoundThing::scriptObject(cx, item));
    JS::RootedObject global(cx, core->getGlobalObject());
    JS::RootedValue v(cx, JS::ObjectValue(*obj));
    ASSERT_TRUE(JS_SetProperty(cx, global, "item", v));
    auto* asItem = reinterpret_cast<CCMenuItem*>(item);
    // The result tells whether the item is paired, not whether a callback ran: 1 here with nothing
    // to call, 0 at the end once the item is destroyed.
    EXPECT_EQ(core->executeMenuItemEvent(asItem), 1) << "no callback: nothing called";
    JS::RootedValue callback(cx);
    ASSERT_TRUE(eval("var got; (function (sender) { got = [this === item, sender === item]; })", &callback));
    // With no target stored, the item serves as both "this" and the sender.
    core->setReservedSpot(JSB_SLOT_CALLBACK, obj, callback);
    EXPECT_EQ(core->executeMenuItemEvent(asItem), 1);
    EXPECT_EQ(evalString("got.join()"), "true,true");
    JS::RootedValue target(cx);
    ASSERT_TRUE(eval("var other = {}; other", &target));
    // A stored target replaces the item as "this", while the sender argument remains the item.
    core->setReservedSpot(JSB_SLOT_THIS, obj, target);
    ASSERT_TRUE(eval("(function (sender) { got = [this === other, sender === item]; })", &callback));
    core->setReservedSpot(JSB_SLOT_CALLBACK, obj, callback);
    EXPECT_EQ(core->executeMenuItemEvent(asItem), 1);
    EXPECT_EQ(evalString("got.join()"), "true,true");
    item->release();
    EXPECT_EQ(core->executeMenuItemEvent(asItem), 0) << "a destroyed item has no pairing";
}

} // namespace
} // namespace engine::test
