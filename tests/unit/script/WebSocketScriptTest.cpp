// Script sockets across a restart of the host: __restartVM with an open
// socket closes and joins it at the reset, and nothing it had queued reaches
// either global.
#include "ScriptTestSupport.h"

#include "PythonPeer.h"
#include "jsb_registrations.h"

#include "CCDirector.h"
#include "CCScheduler.h"

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace engine::test {
namespace {

int s_deliveries = 0;

// noteDelivery(): counts the events scripts see, whichever global they run in.
bool noteDelivery(JSContext*, unsigned argc, JS::Value* vp) {
    ++s_deliveries;
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

void defineNoteDelivery(JSContext* cx, JS::HandleObject global) {
    JS_DefineFunction(cx, global, "noteDelivery", noteDelivery, 0, 0);
}

// The process's threads by name, but the script engine's helper pool,
// which the engine starts and sizes itself whenever it likes.
std::multiset<std::string> threadNames() {
    std::multiset<std::string> names;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') {
                continue;
            }
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            if (name != "JS Helper") {
                names.insert(name);
            }
        }
        closedir(dir);
    }
    return names;
}

std::string listed(const std::multiset<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        out += (out.empty() ? "" : ", ") + name;
    }
    return out;
}

class WebSocketScriptTest : public ScriptHostTest {
protected:
    void frames(double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            frame();
        }
    }
    void frame() {
        core->frameStarted();
        CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

TEST_F(WebSocketScriptTest, RestartWithAnOpenSocketLeavesNoThreadAndDeliversNothing) {
    ASSERT_FALSE(PythonPeer::websocketInterpreter().empty())
        << "no python3 imports the module websockets: install python3-websockets";
    PythonPeer peer("ws_peer.py", {}, PythonPeer::websocketInterpreter());
    ASSERT_GT(peer.port(), 0);
    // Every global the host makes gets the client's surface and the counter.
    for (const jsb::Registration& r : jsb::registrationList()) {
        if (r.fn) {
            core->addRegisterCallback(r.fn);
        }
    }
    core->addRegisterCallback(defineNoteDelivery);
    core->reset();
    cx = core->getGlobalContext();
    const std::multiset<std::string> threadsBefore = threadNames();
    s_deliveries = 0;

    run("var ws = new WebSocket('ws://127.0.0.1:" + std::to_string(peer.port()) +
        "/echo');"
        "ws.onopen = function () { noteDelivery(); ws.send('a'); ws.send('b'); };"
        "ws.onmessage = function () { noteDelivery(); __restartVM(); };"
        "ws.onerror = ws.onclose = function () { noteDelivery(); };");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s_deliveries < 2 && std::chrono::steady_clock::now() < deadline) {
        CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(s_deliveries, 2) << "open and the first echo";
    ASSERT_TRUE(core->isRestartPending());
    // The second echo waits in the socket's queue while the host resets.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    JS::RootedObject before(cx, core->getGlobalObject());
    frame();
    EXPECT_NE(core->getGlobalObject(), before.get());
    EXPECT_EQ(evalString("typeof ws"), "undefined");
    const std::multiset<std::string> threadsAfter = threadNames();
    EXPECT_EQ(threadsAfter, threadsBefore) << "the socket's thread was joined at the reset: before "
                                           << listed(threadsBefore) << "; after " << listed(threadsAfter);
    frames(0.3);
    EXPECT_EQ(s_deliveries, 2) << "nothing reached either global after the reset";
    EXPECT_EQ(evalString("typeof WebSocket"), "function");
}

} // namespace
} // namespace engine::test
