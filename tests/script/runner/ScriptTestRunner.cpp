// Runs one script test file in the real script host, headless: the file
// registers cases with test(name, fn); each runs in order, with assert
// helpers and gc() (a collection that moves objects) in the global object.
// A file that draws opens the headless view with openView(width, height),
// runs director frames with runFrames(n) and reads what the last frame
// showed with framePixel(x, y) ({r, g, b, a}, (0, 0) the bottom-left).
// Prints "FAIL <name>: <message>" per failed case and "N passed, N failed";
// exits non-zero when anything failed or the file itself did not run.
//
// touches(phase, [[id, x, y], ...]) (phase 'began', 'moved', 'ended' or
// 'cancelled') sends touches through the director's touch dispatcher as the
// view would, one CCTouch per id while it is down.
//
// typeText(text) types the text into the view openView made, as one SDL
// text-input event ("\n" as the Return key); keyboardState() tells whether
// SDL text input runs and the keyboard is shown ({textInput, shown}).
//
// wsPeer() is the base URL ("ws://127.0.0.1:PORT") of the loopback WebSocket
// peer (tests/peers/ws_peer.py), started on first use; wsPeerGet(path) the
// body of a plain GET of it (its /report, /release and /reset). The
// writable directory is a fresh temporary one, removed at exit.
//
// GL state read back beside the gl functions, so a test sees what GL holds
// and not only what gl answers: glInteger(pname) (glGetIntegerv's first
// value), glIntegers(pname) and glFloats(pname) (its first four values),
// glBufferParameter(target, pname) and glVertexAttrib(index, pname).
// The shell's tests: gamePeer() is the port of the loopback game-server peer
// (tests/peers/game_peer.py), started on first use; writablePath() the
// writable directory; readBytes(path) and writeBytes(path, text) a file's
// bytes as one script character each; runTool([program, args...], input)
// runs a program (no shell) with the input on its standard input and gives
// {status, out}, for fixtures made by other tools (sqlcipher, python3).
// accountServer() is the port of the loopback account server
// (tests/peers/account_server.py) over writablePath() + "account/".
//
// lastReport() is the host's last reported message (a failed script call
// the engine made, such as a GL node's draw), "" when there is none.
//
// Usage: velmo_script_tests FILE.js
#include "ClientEnd.h"
#include "ClientRegistration.h"
#include "FixedClock.h"
#include "PythonPeer.h"
#include "ScriptingCore.h"
#include "js_manual_conversions.h"
#include "jsb_entry.h"
#include "jsb_registrations.h"
#include "unit/Classes/GamePeer.h"

#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"
#include "platform/CCGL.h"
#include "platform/CCImage.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/FileUtilsLinux.h"
#include "script_support/CCScriptSupport.h"
#include "support/Settings.h"

#include <js/Array.h>
#include <js/CallArgs.h>
#include <js/Conversions.h>
#include <js/String.h>
#include <jsapi.h>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "Studio/Action/CCActionManager.h"
#include "Studio/GUI/Widget.h"
#include "Studio/Json/DictionaryHelper.h"
#include "cocoa/CCSet.h"
#include "jsb_generated_support.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/linux/CCApplication.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* kPrelude = R"JS(
var __tests = [];
var global = this;
function test(name, fn) { __tests.push([name, fn]); }
function __describe(v) {
  if (typeof v === 'string') return JSON.stringify(v);
  try { return String(v); } catch (e) { return '<value>'; }
}
function assert(cond, message) {
  if (!cond) throw new Error('assertion failed' + (message ? ': ' + message : ''));
}
function assertEq(actual, expected, message) {
  var same = actual === expected || (actual !== actual && expected !== expected);
  if (!same) throw new Error('expected ' + __describe(expected) + ', got ' + __describe(actual) +
                             (message ? ' (' + message + ')' : ''));
}
function assertThrows(fn, messagePart) {
  try { fn(); } catch (e) {
    var text = String(e && e.message !== undefined ? e.message : e);
    if (messagePart !== undefined && text.indexOf(messagePart) < 0)
      throw new Error('threw "' + text + '", expected "' + messagePart + '"');
    return e;
  }
  throw new Error('expected an exception' + (messagePart ? ' "' + messagePart + '"' : ''));
}
function __runAll() {
  var passed = 0, failed = 0;
  for (var i = 0; i < __tests.length; ++i) {
    try { __tests[i][1](); ++passed; }
    catch (e) {
      ++failed;
      __fail(__tests[i][0], String(e) + (e && e.stack ? '\n' + e.stack : ''));
    }
  }
  return [passed, failed];
}
)JS";

bool gcNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    ScriptingCore::getInstance()->garbageCollect(true);
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

bool failNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string parts[2];
    for (unsigned i = 0; i < 2 && i < argc; ++i) {
        JS::RootedString s(cx, JS::ToString(cx, args[i]));
        if (!s) {
            return false;
        }
        JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, s);
        parts[i] = chars ? chars.get() : "";
    }
    printf("FAIL %s: %s\n", parts[0].c_str(), parts[1].c_str());
    args.rval().setUndefined();
    return true;
}

// waitFor(fn[, seconds]): runs frames (the director's scheduler, then the
// frame's autorelease pool), 2 ms apart, until fn() returns a true value
// (true) or the time is up (false).
bool waitForNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    double seconds = 10;
    if (argc > 1 && !JS::ToNumber(cx, args[1], &seconds)) {
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    JS::RootedValue result(cx);
    for (;;) {
        if (!JS_CallFunctionValue(cx, nullptr, args.get(0), JS::HandleValueArray::empty(), &result)) {
            return false;
        }
        if (JS::ToBoolean(result)) {
            args.rval().setBoolean(true);
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            args.rval().setBoolean(false);
            return true;
        }
        engine::CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
        engine::CCPoolManager::sharedPoolManager()->pop();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// gamePeer(): the port of the loopback game-server peer, started on first use.
bool gamePeerNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    static std::unique_ptr<shelltest::GamePeer> peer;
    if (!peer) {
        peer = std::make_unique<shelltest::GamePeer>();
    }
    JS::CallArgsFromVp(argc, vp).rval().setInt32(peer->port());
    return true;
}

// accountServer(): the port of the loopback account server
// (tests/peers/account_server.py), started on first use over the directory
// writablePath() + "account/": it logs each login-session query to
// requests.txt there and answers with the bytes of its file "answer".
bool accountServerNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    static std::unique_ptr<engine::test::PythonPeer> peer;
    if (!peer) {
        const std::string directory = engine::CCFileUtils::sharedFileUtils()->getWritablePath() + "account";
        std::filesystem::create_directories(directory);
        peer = std::make_unique<engine::test::PythonPeer>("account_server.py", std::vector<std::string>{directory});
    }
    JS::CallArgsFromVp(argc, vp).rval().setInt32(peer->port());
    return true;
}

bool writablePathNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    std::string path = engine::CCFileUtils::sharedFileUtils()->getWritablePath();
    JS::CallArgsFromVp(argc, vp).rval().setString(JS_NewStringCopyN(cx, path.data(), path.size()));
    return true;
}

// A script string of one character per byte (Latin-1).
JSString* byteString(JSContext* cx, const std::string& bytes) {
    return JS_NewStringCopyN(cx, bytes.data(), bytes.size());
}

// The low byte of each character of a script string.
bool stringBytes(JSContext* cx, JS::HandleValue v, std::string* out) {
    JS::RootedString s(cx, JS::ToString(cx, v));
    if (!s) {
        return false;
    }
    JSLinearString* linear = JS_EnsureLinearString(cx, s);
    if (!linear) {
        return false;
    }
    size_t length = JS::GetLinearStringLength(linear);
    out->resize(length);
    for (size_t i = 0; i < length; ++i) {
        (*out)[i] = static_cast<char>(JS::GetLinearStringCharAt(linear, i) & 0xff);
    }
    return true;
}

bool readBytesNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string path;
    if (argc != 1 || !jsval_to_std_string(cx, args[0], &path)) {
        JS_ReportErrorUTF8(cx, "readBytes(path)");
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        args.rval().setNull();
        return true;
    }
    std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    args.rval().setString(byteString(cx, data));
    return true;
}

bool writeBytesNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string path;
    std::string data;
    if (argc != 2 || !jsval_to_std_string(cx, args[0], &path) || !stringBytes(cx, args[1], &data)) {
        JS_ReportErrorUTF8(cx, "writeBytes(path, text)");
        return false;
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << data;
    args.rval().setBoolean(static_cast<bool>(file));
    return true;
}

bool runToolNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    bool isArray = false;
    if (argc < 1 || !args[0].isObject() || !JS::IsArrayObject(cx, args[0], &isArray) || !isArray) {
        JS_ReportErrorUTF8(cx, "runTool([program, args...], input)");
        return false;
    }
    JS::RootedObject list(cx, &args[0].toObject());
    uint32_t count = 0;
    if (!JS::GetArrayLength(cx, list, &count) || count == 0) {
        return false;
    }
    std::vector<std::string> argvText(count);
    JS::RootedValue item(cx);
    for (uint32_t i = 0; i < count; ++i) {
        if (!JS_GetElement(cx, list, i, &item) || !jsval_to_std_string(cx, item, &argvText[i])) {
            return false;
        }
    }
    std::string input;
    if (argc > 1 && !args[1].isUndefined() && !jsval_to_std_string(cx, args[1], &input)) {
        return false;
    }
    char inName[] = "/tmp/velmo-tool-in-XXXXXX";
    char outName[] = "/tmp/velmo-tool-out-XXXXXX";
    int inFd = mkstemp(inName);
    int outFd = mkstemp(outName);
    if (inFd < 0 || outFd < 0) {
        JS_ReportErrorUTF8(cx, "runTool: no temporary files");
        return false;
    }
    if (write(inFd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        JS_ReportErrorUTF8(cx, "runTool: cannot write the input");
        return false;
    }
    lseek(inFd, 0, SEEK_SET);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inFd, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    std::vector<char*> argvList;
    for (std::string& a : argvText) {
        argvList.push_back(a.data());
    }
    argvList.push_back(nullptr);
    pid_t pid = -1;
    int status = -1;
    if (posix_spawnp(&pid, argvList[0], &actions, nullptr, argvList.data(), environ) == 0) {
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(inFd);
    close(outFd);
    std::ifstream file(outName, std::ios::binary);
    std::string out((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    unlink(inName);
    unlink(outName);
    JS::RootedObject result(cx, JS_NewPlainObject(cx));
    JS::RootedValue outValue(cx, JS::StringValue(byteString(cx, out)));
    JS::RootedValue statusValue(cx, JS::Int32Value(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
    if (!result || !JS_SetProperty(cx, result, "out", outValue) || !JS_SetProperty(cx, result, "status", statusValue)) {
        return false;
    }
    args.rval().setObject(*result);
    return true;
}

// httpPeer(): the base URL of the loopback HTTP peer, started on first use
// and stopped when the runner exits.
bool httpPeerNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    static std::unique_ptr<engine::test::PythonPeer> peer;
    if (!peer) {
        peer = std::make_unique<engine::test::PythonPeer>("http_server.py");
    }
    std::string base = peer->url("");
    JS::CallArgsFromVp(argc, vp).rval().setString(JS_NewStringCopyN(cx, base.data(), base.size()));
    return true;
}

std::unique_ptr<engine::test::PythonPeer>& wsPeerProcess() {
    static std::unique_ptr<engine::test::PythonPeer> peer;
    return peer;
}

// wsPeer(): the loopback WebSocket peer's base URL; it needs a python3 that
// imports the module websockets, found at configure time.
bool wsPeerNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    const std::string interpreter = VELMO_WEBSOCKET_PYTHON;
    if (interpreter.empty()) {
        JS_ReportErrorUTF8(cx, "no python3 imports the module websockets: install python3-websockets");
        return false;
    }
    if (!wsPeerProcess()) {
        wsPeerProcess() =
            std::make_unique<engine::test::PythonPeer>("ws_peer.py", std::vector<std::string>{}, interpreter);
    }
    if (wsPeerProcess()->port() <= 0) {
        JS_ReportErrorUTF8(cx, "the WebSocket peer did not start");
        return false;
    }
    std::string base = "ws://127.0.0.1:" + std::to_string(wsPeerProcess()->port());
    JS::CallArgsFromVp(argc, vp).rval().setString(JS_NewStringCopyN(cx, base.data(), base.size()));
    return true;
}

// wsPeerGet(path): the body of a plain GET of the WebSocket peer.
bool wsPeerGetNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string path;
    if (argc != 1 || !wsPeerProcess() || !jsval_to_std_string(cx, args[0], &path)) {
        JS_ReportErrorUTF8(cx, "wsPeerGet(path) after wsPeer()");
        return false;
    }
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(wsPeerProcess()->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) > 0;) {
                answer.append(buffer, static_cast<size_t>(n));
            }
        }
    }
    close(fd);
    size_t body = answer.find("\r\n\r\n");
    answer = body == std::string::npos ? std::string() : answer.substr(body + 4);
    args.rval().setString(JS_NewStringCopyN(cx, answer.data(), answer.size()));
    return true;
}

// The view that openView made and the director's fixed-step clock.
engine::CCEGLView* g_view = nullptr;
engine::test::FixedClock g_clock;

// Every pass of stepDirector adds exactly 1/32 s to the same clock, so
// interval actions reach exact float times.
bool g_directorClock = false;

void useDirectorClock() {
    if (g_directorClock || g_view) {
        return; // openView installs the same clock
    }
    g_directorClock = true;
    g_clock.install();
}

// n passes of the director's main loop (n the call's first argument, 1 when
// it has none), each stepMicros after the one before; installs the fixed
// clock first when asked.
bool directorPasses(JSContext* cx, JS::CallArgs& args, long long stepMicros, bool fixedClock) {
    int32_t passes = 1;
    if (args.length() > 0 && !JS::ToInt32(cx, args[0], &passes)) {
        return false;
    }
    if (fixedClock) {
        useDirectorClock();
    }
    for (int32_t i = 0; i < passes; ++i) {
        g_clock.advance(stepMicros);
        engine::CCDirector::sharedDirector()->mainLoop();
    }
    args.rval().setUndefined();
    return true;
}

// stepDirector([n]): n main-loop passes (default 1) of the director, each
// 1/32 s after the one before; each pass empties the frame's pool.
bool stepDirectorNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return directorPasses(cx, args, 31250, true);
}

// openView(width, height): the headless view on the director, its frames
// kept for framePixel; true when a GL context could be made. Later calls
// return the same view.
bool openViewNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!g_view) {
        int32_t size[2] = {64, 64};
        for (unsigned i = 0; i < 2 && i < argc; ++i) {
            if (!JS::ToInt32(cx, args[i], &size[i])) {
                return false;
            }
        }
        engine::EGLViewOptions options;
        options.width = size[0];
        options.height = size[1];
        options.headless = true;
        engine::CCEGLView::setStartupOptions(options);
        engine::CCEGLView* view = engine::CCEGLView::sharedOpenGLView();
        if (!view->isOpenGLReady()) {
            args.rval().setBoolean(false);
            return true;
        }
        view->setFrameCaptureEnabled(true);
        g_clock.install();
        engine::CCDirector::sharedDirector()->setOpenGLView(view);
        g_view = view;
    }
    args.rval().setBoolean(true);
    return true;
}

// runFrames(n): n passes of the director's main loop, 1/60 s apart.
bool runFramesNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return directorPasses(cx, args, 16667, false);
}

// The touches in flight, one object per id as the view keeps them: the
// dispatcher knows a claimed touch by its object.
std::map<int, engine::CCTouch*>& touchesInFlight() {
    static std::map<int, engine::CCTouch*> touches;
    return touches;
}

bool touchesNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string phase;
    if (argc != 2 || !jsval_to_std_string(cx, args[0], &phase) || !args[1].isObject()) {
        JS_ReportErrorUTF8(cx, "touches(phase, [[id, x, y], ...])");
        return false;
    }
    JS::RootedObject list(cx, &args[1].toObject());
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx, list, &length)) {
        return false;
    }
    // On the stack, as the view keeps it: a handler that runs a frame
    // drains the pool, and the set must outlive the dispatch.
    engine::CCSet touchSet;
    engine::CCSet* set = &touchSet;
    JS::RootedValue entry(cx);
    JS::RootedValue number(cx);
    for (uint32_t i = 0; i < length; ++i) {
        double values[3] = {0, 0, 0};
        if (!JS_GetElement(cx, list, i, &entry) || !entry.isObject()) {
            JS_ReportErrorUTF8(cx, "touches: each touch is [id, x, y]");
            return false;
        }
        JS::RootedObject triple(cx, &entry.toObject());
        for (uint32_t k = 0; k < 3; ++k) {
            if (!JS_GetElement(cx, triple, k, &number) || !JS::ToNumber(cx, number, &values[k])) {
                return false;
            }
        }
        int id = static_cast<int>(values[0]);
        engine::CCTouch*& touch = touchesInFlight()[id];
        if (!touch) {
            touch = new engine::CCTouch();
        }
        touch->setTouchInfo(id, static_cast<float>(values[1]), static_cast<float>(values[2]));
        set->addObject(touch);
    }
    engine::CCDirector* director = engine::CCDirector::sharedDirector();
    engine::CCTouchDispatcher* dispatcher = director->getTouchDispatcher();
    // A director without a view has never switched dispatch on; with one,
    // dispatch is the engine's (off while a transition runs).
    if (director->getOpenGLView() == nullptr) {
        dispatcher->setDispatchEvents(true);
    }
    bool ending = phase == "ended" || phase == "cancelled";
    if (phase == "began") {
        dispatcher->touchesBegan(set, nullptr);
    } else if (phase == "moved") {
        dispatcher->touchesMoved(set, nullptr);
    } else if (phase == "ended") {
        dispatcher->touchesEnded(set, nullptr);
    } else if (phase == "cancelled") {
        dispatcher->touchesCancelled(set, nullptr);
    } else {
        JS_ReportErrorUTF8(cx, "touches: unknown phase %s", phase.c_str());
        return false;
    }
    if (ending) {
        for (engine::CCObject* member : *set) {
            auto* touch = static_cast<engine::CCTouch*>(member);
            touchesInFlight().erase(touch->getID());
            touch->release();
        }
    }
    args.rval().setUndefined();
    return true;
}

// The last frame presented, decoded once per frame (bottom row first).
struct DecodedFrame {
    int swap = -1;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

const DecodedFrame& lastFrame() {
    static DecodedFrame frame;
    if (!g_view || frame.swap == g_view->getSwapCount()) {
        return frame;
    }
    frame = DecodedFrame();
    frame.swap = g_view->getSwapCount();
    std::string path =
        (std::filesystem::temp_directory_path() / ("velmo-frame-" + std::to_string(getpid()) + ".png")).string();
    if (!g_view->saveCapturedFrame(path)) {
        return frame;
    }
    engine::CCImage image;
    bool loaded = image.initWithImageFile(path.c_str());
    std::filesystem::remove(path);
    if (!loaded) {
        return frame;
    }
    frame.width = image.getWidth();
    frame.height = image.getHeight();
    size_t rowBytes = static_cast<size_t>(frame.width) * 4;
    frame.rgba.resize(rowBytes * frame.height);
    // The file's first row is the top of the frame.
    for (int y = 0; y < frame.height; ++y) {
        const unsigned char* row = image.getData() + static_cast<size_t>(frame.height - 1 - y) * rowBytes;
        std::copy(row, row + rowBytes, frame.rgba.begin() + static_cast<ptrdiff_t>(y * rowBytes));
    }
    return frame;
}

// framePixel(x, y): the pixel of the last frame presented, or null.
bool framePixelNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setNull();
    int32_t x = 0;
    int32_t y = 0;
    if (argc < 2 || !JS::ToInt32(cx, args[0], &x) || !JS::ToInt32(cx, args[1], &y)) {
        JS_ReportErrorUTF8(cx, "framePixel(x, y)");
        return false;
    }
    const DecodedFrame& frame = lastFrame();
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) {
        return true;
    }
    const unsigned char* p = frame.rgba.data() + (static_cast<size_t>(y) * frame.width + x) * 4;
    JS::RootedObject pixel(cx, JS_NewPlainObject(cx));
    const char* names[] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i) {
        JS::RootedValue channel(cx, JS::Int32Value(p[i]));
        if (!pixel || !JS_SetProperty(cx, pixel, names[i], channel)) {
            return false;
        }
    }
    args.rval().setObject(*pixel);
    return true;
}

// runningScene(): the director's running scene, started (one frame drawn,
// the frame's pool left alone, so objects the script just made live on) when
// there is none yet.
bool runningSceneNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    engine::CCDirector* director = engine::CCDirector::sharedDirector();
    useDirectorClock();
    if (!director->getRunningScene()) {
        director->runWithScene(engine::CCScene::create());
        g_clock.advance(31250);
        director->drawScene();
    }
    return jsb::fromNative<engine::CCNode>(cx, director->getRunningScene(), args.rval());
}

// setEnv(name, value): sets (or, for undefined, removes) a variable of the
// runner's environment, for platform answers that come from it; a VELMO_
// variable reaches the settings at once.
bool setEnvNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string name;
    std::string value;
    if (argc != 2 || !jsval_to_std_string(cx, args[0], &name) ||
        (!args[1].isUndefined() && !jsval_to_std_string(cx, args[1], &value))) {
        JS_ReportErrorUTF8(cx, "setEnv(name, value)");
        return false;
    }
    if (args[1].isUndefined()) {
        unsetenv(name.c_str());
    } else {
        setenv(name.c_str(), value.c_str(), 1);
    }
    if (name.rfind("VELMO_", 0) == 0) {
        engine::Settings::shared().loadEnvironment();
    }
    args.rval().setUndefined();
    return true;
}

// The numeric arguments of a GL state helper, converted.
bool glArguments(JSContext* cx, const JS::CallArgs& args, unsigned count, const char* usage, GLint* out) {
    if (args.length() != count) {
        JS_ReportErrorUTF8(cx, "%s", usage);
        return false;
    }
    for (unsigned i = 0; i < count; ++i) {
        if (!JS::ToInt32(cx, args[i], &out[i])) {
            return false;
        }
    }
    return true;
}

bool glIntegerNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    GLint a[1];
    if (!glArguments(cx, args, 1, "glInteger(pname)", a)) {
        return false;
    }
    GLint values[16] = {};
    glGetIntegerv(static_cast<GLenum>(a[0]), values);
    args.rval().setInt32(values[0]);
    return true;
}

// The first four values of glGetIntegerv or glGetFloatv, as an array.
template <class T, void (*Get)(GLenum, T*)> bool glValuesNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    GLint a[1];
    if (!glArguments(cx, args, 1, "glIntegers(pname), glFloats(pname)", a)) {
        return false;
    }
    T values[16] = {};
    Get(static_cast<GLenum>(a[0]), values);
    JS::RootedValueArray<4> elements(cx);
    for (int i = 0; i < 4; ++i) {
        elements[i].setNumber(static_cast<double>(values[i]));
    }
    JSObject* array = JS::NewArrayObject(cx, elements);
    if (!array) {
        return false;
    }
    args.rval().setObject(*array);
    return true;
}

void getIntegers(GLenum pname, GLint* values) { glGetIntegerv(pname, values); }
void getFloats(GLenum pname, GLfloat* values) { glGetFloatv(pname, values); }

bool glBufferParameterNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    GLint a[2];
    if (!glArguments(cx, args, 2, "glBufferParameter(target, pname)", a)) {
        return false;
    }
    GLint value = 0;
    glGetBufferParameteriv(static_cast<GLenum>(a[0]), static_cast<GLenum>(a[1]), &value);
    args.rval().setInt32(value);
    return true;
}

bool glVertexAttribNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    GLint a[2];
    if (!glArguments(cx, args, 2, "glVertexAttrib(index, pname)", a)) {
        return false;
    }
    GLint values[4] = {};
    glGetVertexAttribiv(static_cast<GLuint>(a[0]), static_cast<GLenum>(a[1]), values);
    args.rval().setInt32(values[0]);
    return true;
}

// loadStudioAnimation(fileName, jsonText, rootWidget): hands the text's
// "animation" object to the studio action manager with the widget tree, as
// the UI reader does once it has built a file's tree.
bool loadStudioAnimationNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string name;
    std::string text;
    if (argc != 3 || !jsb::toString(cx, args[0], &name) || !jsb::toString(cx, args[1], &text) || !args[2].isObject()) {
        JS_ReportErrorASCII(cx, "loadStudioAnimation(fileName, jsonText, rootWidget)");
        return false;
    }
    rapidjson::Document doc;
    engine::extension::DictionaryHelper::parse(doc, text.data(), text.size());
    engine::extension::ActionManager::shareManager()->initWithDictionary(
        name.c_str(), engine::extension::DictionaryHelper::getSubDictionary_json(doc, "animation"),
        jsb::nativeOf<engine::ui::Widget>(&args[2].toObject()));
    args.rval().setUndefined();
    return true;
}

bool lastReportNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* text = js_log_last();
    JSString* str = JS_NewStringCopyUTF8Z(cx, JS::ConstUTF8CharsZ(text, strlen(text)));
    if (!str) {
        return false;
    }
    args.rval().setString(str);
    return true;
}

// typeText(text): the view handles the text as a keyboard types it: the
// line ends as the Return key, the rest as text-input events. Needs openView.
bool typeTextNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string text;
    if (argc != 1 || !g_view || !jsval_to_std_string(cx, args[0], &text)) {
        JS_ReportErrorUTF8(cx, "typeText(text) after openView");
        return false;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        SDL_Event event{};
        if (!piece.empty()) {
            event.type = SDL_TEXTINPUT;
            std::strncpy(event.text.text, piece.c_str(), sizeof(event.text.text) - 1);
            g_view->handleEvent(event);
        }
        if (end == std::string::npos) {
            break;
        }
        event = SDL_Event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_RETURN;
        g_view->handleEvent(event);
        start = end + 1;
    }
    args.rval().setUndefined();
    return true;
}

// keyboardState(): {textInput: SDL text input runs, shown: the view's keyboard is shown}.
bool keyboardStateNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedObject state(cx, JS_NewPlainObject(cx));
    JS::RootedValue textInput(cx, JS::BooleanValue(SDL_IsTextInputActive() == SDL_TRUE));
    JS::RootedValue shown(cx, JS::BooleanValue(g_view && g_view->isKeyboardShown()));
    if (!state || !JS_SetProperty(cx, state, "textInput", textInput) || !JS_SetProperty(cx, state, "shown", shown)) {
        return false;
    }
    args.rval().setObject(*state);
    return true;
}

// The application object a game has: scripts ask it for the platform and
// the language.
class RunnerApplication : public engine::CCApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

void registerTestHelpers(JSContext* cx, JS::HandleObject global) {
    JS_DefineFunction(cx, global, "setEnv", JSB_NATIVE(setEnvNative), 2, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "openView", JSB_NATIVE(openViewNative), 2, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "runFrames", JSB_NATIVE(runFramesNative), 1, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "framePixel", JSB_NATIVE(framePixelNative), 2, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "stepDirector", JSB_NATIVE(stepDirectorNative), 1, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "runningScene", JSB_NATIVE(runningSceneNative), 0, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "touches", JSB_NATIVE(touchesNative), 2, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "httpPeer", JSB_NATIVE(httpPeerNative), 0, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "gamePeer", JSB_NATIVE(gamePeerNative), 0, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "accountServer", JSB_NATIVE(accountServerNative), 0, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "writablePath", JSB_NATIVE(writablePathNative), 0, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "readBytes", JSB_NATIVE(readBytesNative), 1, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "writeBytes", JSB_NATIVE(writeBytesNative), 2, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "runTool", JSB_NATIVE(runToolNative), 2, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "wsPeer", JSB_NATIVE(wsPeerNative), 0, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "wsPeerGet", JSB_NATIVE(wsPeerGetNative), 1, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "waitFor", JSB_NATIVE(waitForNative), 2, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "gc", JSB_NATIVE(gcNative), 0, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "typeText", JSB_NATIVE(typeTextNative), 1, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "keyboardState", JSB_NATIVE(keyboardStateNative), 0, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "glInteger", JSB_NATIVE(glIntegerNative), 1, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "glIntegers", JSB_NATIVE((glValuesNative<GLint, getIntegers>)), 1, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "glFloats", JSB_NATIVE((glValuesNative<GLfloat, getFloats>)), 1, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "glBufferParameter", JSB_NATIVE(glBufferParameterNative), 2, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "glVertexAttrib", JSB_NATIVE(glVertexAttribNative), 2, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "lastReport", JSB_NATIVE(lastReportNative), 0, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "loadStudioAnimation", JSB_NATIVE(loadStudioAnimationNative), 3, JSPROP_PERMANENT);
    JS_DefineFunction(cx, global, "__fail", JSB_NATIVE(failNative), 2, JSPROP_PERMANENT);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE.js\n", argv[0]);
        return 2;
    }
    // What the client is made of, as its start registers it.
    registerClient();
    std::string file = std::filesystem::absolute(argv[1]).string();
    std::string dir = file.substr(0, file.rfind('/') + 1);
    engine::CCFileUtils::sharedFileUtils()->addSearchPath(dir.c_str());
    // What scripts store (localStorage, user defaults) stays in this run.
    std::string writable = (std::filesystem::temp_directory_path() / "velmo-script-XXXXXX").string();
    if (!mkdtemp(writable.data())) {
        fprintf(stderr, "no temporary writable directory\n");
        return 2;
    }
    engine::FileUtilsLinux::setWritableDirectory(writable + "/");

    RunnerApplication application;
    // The view, when a test asks for one without openView, is the headless one.
    engine::EGLViewOptions viewOptions = engine::EGLViewOptions::fromSettings();
    viewOptions.headless = true;
    engine::CCEGLView::setStartupOptions(viewOptions);
    // The director makes the frame's pool: made first, every object scripts
    // make lands in the pool a frame empties.
    engine::CCDirector::sharedDirector();
    ScriptingCore* core = ScriptingCore::getInstance();
    // The client's registration list, then the runner's own helpers.
    jsb::addRegistrations(core);
    core->addRegisterCallback(registerTestHelpers);
    engine::CCScriptEngineManager::sharedManager()->setScriptEngine(core);
    core->start();
    if (!core->evalString(kPrelude, "prelude.js")) {
        fprintf(stderr, "the test prelude did not run\n");
        return 2;
    }

    int passed = 0;
    int failed = 0;
    if (!core->runScript(file.c_str())) {
        printf("FAIL %s: the file did not run\n", file.c_str());
        failed = 1;
    } else {
        JSContext* cx = core->getGlobalContext();
        JS::RootedValue result(cx);
        if (!core->evalString("__runAll()", &result, "runner.js") || !result.isObject()) {
            printf("FAIL %s: the cases did not run\n", file.c_str());
            failed = 1;
        } else {
            JS::RootedObject counts(cx, &result.toObject());
            JS::RootedValue v(cx);
            JS_GetElement(cx, counts, 0, &v);
            passed = v.toInt32();
            JS_GetElement(cx, counts, 1, &v);
            failed = v.toInt32();
        }
    }
    printf("%d passed, %d failed\n", passed, failed);
    // The client's end: the scene and its nodes go while the script host can
    // still unpair them (a director that drew or stepped), and so does what
    // the scripts' natives autoreleased outside a frame. The WebSocket peer
    // stays until the closing connections are joined.
    ClientEndHost host;
    host.directorRuns = [] { return g_view || g_directorClock; };
    host.scriptsEnded = [] { engine::CCPoolManager::purgePoolManager(); };
    endClient(host);
    wsPeerProcess().reset();
    std::error_code ignored;
    std::filesystem::remove_all(writable, ignored);
    return failed == 0 && passed > 0 ? 0 : 1;
}
