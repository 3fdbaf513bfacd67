// Fixture of the platform-service tests: a fresh director on the fixed
// clock, the script host started with a VCppCallUtilCallback that keeps
// every reply (the global array "replies"; a function "onReply", when a
// test defines one, also sees each) through the facade's reply path as the
// helper's reply sink, nativeCommand(text) in the global
// (VNativeUtils::command called from inside a script), a fresh writable
// directory holding the service records, the loopback account server, and
// a session bus address that leads nowhere.
#pragma once

#include <gtest/gtest.h>

#include <js/CallArgs.h>
#include <js/Conversions.h>
#include <jsapi.h>
#include <rapidjson/document.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DirectorTest.h"
#include "PythonPeer.h"
#include "ScriptingCore.h"
#include "ServiceRecord.h"
#include "VNativeUtils.h"
#include "ViOSHelper.h"
#include "network/HttpClient.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "script_support/CCScriptSupport.h"
#include "support/Settings.h"
#include "unit/Classes/ShellTestSupport.h"

namespace servicestest {

inline bool nativeCommand(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedString text(cx, JS::ToString(cx, args.get(0)));
    if (!text) {
        return false;
    }
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, text);
    args.rval().setInt32(VNativeUtils::command(chars.get()));
    return true;
}

// Two JSON texts of the same value (member order aside).
inline bool sameJson(const std::string& a, const std::string& b) {
    rapidjson::Document x, y;
    x.Parse(a.c_str());
    y.Parse(b.c_str());
    return !x.HasParseError() && !y.HasParseError() && x == y;
}

class PlatformServicesTest : public engine::test::DirectorTest {
protected:
    void SetUp() override {
        engine::test::DirectorTest::SetUp();
        // No desktop's notification server sees the tests' notifications.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + writable.path() + "no-bus").c_str(), 1);
        engine::FileUtilsLinux::setWritableDirectory(writable.path());
        engine::CCFileUtils::purgeFileUtils();
        core = ScriptingCore::getInstance();
        engine::CCScriptEngineManager::sharedManager()->setScriptEngine(core);
        core->start();
        // The shell's registration installs the facade's reply path; these
        // tests run the platform services without the whole registration.
        VNativeUtils::connectReplies();
        JSContext* cx = core->getGlobalContext();
        JS::RootedObject global(cx, core->getGlobalObject());
        JSAutoRealm realm(cx, global);
        ASSERT_TRUE(JS_DefineFunction(cx, global, "nativeCommand", nativeCommand, 1, 0));
        run("var replies = [];"
            "function VCppCallUtilCallback(text) {"
            "  replies.push(text);"
            "  if (typeof onReply == 'function') onReply(text);"
            "}");
    }
    void TearDown() override {
        ViOSHelper::shared()->shutdown();
        ViOSHelper::setReplySink(nullptr);
        engine::extension::CCHttpClient::destroyInstance();
        engine::CCScriptEngineManager::sharedManager()->removeScriptEngine();
        engine::Settings::shared().reset();
        engine::test::DirectorTest::TearDown();
    }

    // Runs script text; the test fails when it throws.
    void run(const std::string& text) { EXPECT_TRUE(core->evalString(text.c_str(), "services-test.js")) << text; }
    std::string evalText(const std::string& text) {
        JSContext* cx = core->getGlobalContext();
        JS::RootedObject global(cx, core->getGlobalObject());
        JSAutoRealm realm(cx, global);
        JS::RootedValue value(cx);
        if (!core->evalString(text.c_str(), &value, "services-test.js")) {
            ADD_FAILURE() << text;
            return "";
        }
        JS::RootedString s(cx, JS::ToString(cx, value));
        JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, s);
        return chars.get();
    }
    std::vector<std::string> replies() {
        std::vector<std::string> out;
        const int count = std::stoi(evalText("replies.length"));
        for (int i = 0; i < count; ++i) {
            out.push_back(evalText("replies[" + std::to_string(i) + "]"));
        }
        return out;
    }
    void clearReplies() { run("replies = [];"); }

    std::string records() { return shelltest::readFile(platform_services::recordPath()); }

    void frames(int n, long long micros = 50000) {
        for (int i = 0; i < n; ++i) {
            frame(micros);
        }
    }
    // Frames until done() or limitSeconds of real time; returns done().
    bool framesUntil(const std::function<bool()>& done, double limitSeconds = 15) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            frame(16667);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Frames until the HTTP client has delivered everything it was given.
    bool httpSettled() {
        return framesUntil([] { return engine::extension::CCHttpClient::getInstance()->outstandingCount() == 0; });
    }

    // The loopback account server, started on first use; "account.base_url"
    // names it.
    engine::test::PythonPeer& accountServer() {
        if (!m_server) {
            m_server = std::make_unique<engine::test::PythonPeer>("account_server.py",
                                                                  std::vector<std::string>{serverDir.path()});
            engine::Settings::shared().set("account.base_url",
                                           "127.0.0.1:" + std::to_string(m_server->port()) + "/TarvinixSDK");
        }
        return *m_server;
    }
    void answerWith(const std::string& body) { shelltest::writeFile(serverDir.path() + "answer", body); }
    // What the account server saw: two lines a request (raw query, values).
    std::vector<std::string> serverRequests() {
        std::vector<std::string> lines;
        std::istringstream in(shelltest::readFile(serverDir.path() + "requests.txt"));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    ScriptingCore* core = nullptr;
    shelltest::TempDir writable;
    shelltest::TempDir serverDir;

private:
    std::unique_ptr<engine::test::PythonPeer> m_server;
};

} // namespace servicestest
