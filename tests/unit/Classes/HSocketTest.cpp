// The game-server socket against a Python peer on 127.0.0.1: frames both ways,
// the received-length rules, connection failures and ends, and the script
// calls the per-frame pump makes.
#include "HSocket.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "EngineTest.h"
#include "GamePeer.h"
#include "PythonPeer.h"
#include "RecordingScriptEngine.h"
#include "ShellTestSupport.h"
#include "support/Settings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using engine::CCPoolManager;
using engine::CCScheduler;
using engine::Settings;
using engine::test::RecordingScriptEngine;

namespace {

const std::string kConnected = "SocketHelper.onConnected();";
const std::string kError = "SocketHelper.onError();";
const std::string kClose = "SocketHelper.onClose();";
const std::string kData = "SocketHelper.recieveData();";

class HSocketTest : public engine::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Settings::shared().reset();
        recorder = RecordingScriptEngine::install();
        scheduler = new CCScheduler();
        socket = new HSocket(scheduler);
        ASSERT_GT(peer.port(), 0) << "the peer did not start";
    }

    void TearDown() override {
        socket->disconnect();
        socket->release();
        scheduler->release();
        Settings::shared().reset();
        EngineTest::TearDown();
    }

    // One frame of the main loop; the test plays the scripts' SocketHelper,
    // taking every queued message when told that data arrived.
    void frame() {
        scheduler->update(1.0f / 60);
        CCPoolManager::sharedPoolManager()->pop();
        for (; seen < recorder->calls.size(); ++seen) {
            const std::string& call = recorder->calls[seen];
            if (call.rfind("string ", 0) != 0) {
                continue;
            }
            std::string code = call.substr(7);
            script.push_back(code);
            if (code == kData && reading) {
                for (std::string text = socket->recievePacketAsync(); !text.empty();
                     text = socket->recievePacketAsync()) {
                    received.push_back(text);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Runs frames until the condition holds; a generous bound, not a timing claim.
    bool runUntil(const std::function<bool()>& done, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            frame();
        }
        return true;
    }

    size_t count(const std::string& code) const { return std::count(script.begin(), script.end(), code); }

    void connectToPeer() {
        size_t before = count(kConnected);
        socket->connect("127.0.0.1", peer.port());
        ASSERT_TRUE(runUntil([&] { return count(kConnected) > before || count(kError) > 0; }));
        ASSERT_EQ(count(kConnected), before + 1);
        ASSERT_TRUE(socket->connected());
    }

    void send(const std::string& text) { socket->sendPacketAsync(text.c_str(), static_cast<int>(text.size())); }

    // Runs frames until n texts in all have arrived, or a new error or close.
    bool receive(size_t n) {
        size_t ends = count(kError) + count(kClose);
        return runUntil([&] { return received.size() >= n || count(kError) + count(kClose) > ends; }) &&
               received.size() >= n;
    }

    shelltest::GamePeer peer;
    RecordingScriptEngine* recorder = nullptr;
    CCScheduler* scheduler = nullptr;
    HSocket* socket = nullptr;
    size_t seen = 0;
    std::vector<std::string> script;
    std::vector<std::string> received;
    bool reading = true; // false: the game leaves what arrives in the queue
};

TEST_F(HSocketTest, EchoRoundTripThroughThePump) {
    EXPECT_EQ(socket->recievePacketAsync(), "");
    connectToPeer();
    send("hello");
    ASSERT_TRUE(receive(1));
    EXPECT_EQ(received[0], "hello");

    // Two sends in one frame leave as two frames, in order (the peer answers
    // each frame on its own); a zero byte ends the text whatever the length;
    // the empty text cannot be compressed and is not sent at all.
    send("first");
    send("");
    send("second \xc3\xa9\xe6\xb8\xb8");
    socket->sendPacketAsync("cut\0here", 8);
    ASSERT_TRUE(receive(4));
    EXPECT_EQ(received, (std::vector<std::string>{"hello", "first", "second \xc3\xa9\xe6\xb8\xb8", "cut"}));

    // One event, then data, each once per frame at most.
    EXPECT_EQ(script.front(), kConnected);
    EXPECT_EQ(count(kConnected), 1u);
    EXPECT_EQ(count(kError) + count(kClose), 0u);
    EXPECT_EQ(socket->recievePacketAsync(), "");
    EXPECT_TRUE(socket->connected());
}

TEST_F(HSocketTest, ReceivedFrameLengths) {
    struct Case {
        const char* title;
        std::vector<std::string> commands;
        const std::string* event;       // the event expected, or null
        std::vector<std::string> texts; // the texts expected before it
        const char* reason = "";        // the logged reason of an error
    };
    std::string big(102363, 'x'); // the text of a frame of exactly 102,400 bytes
    const Case cases[] = {
        {"length 0 is skipped", {"!raw 00000000", "!repeat 3 a"}, nullptr, {"aaa"}},
        {"length 1 closes", {"!raw 00000001"}, &kClose, {}},
        {"length 4 closes", {"!raw 00000004"}, &kClose, {}},
        {"a body that is no gzip stream",
         {"!raw 000000060000"},
         &kError,
         {},
         " failed: a frame of 6 bytes is no whole gzip stream\n"},
        {"length 102,400 is read", {"!exact 102400"}, nullptr, {"len 102363", big}},
        {"length 102,401 is refused",
         {"!raw 00019001" + std::string(64, '0')},
         &kError,
         {},
         " failed: a frame of 102401 bytes is longer than the limit of 102400\n"},
        {"top bit set is refused",
         {"!raw 8000000500"},
         &kError,
         {},
         " failed: a frame of 2147483653 bytes is longer than the limit of 102400\n"},
        {"bytes after the gzip stream",
         {"!repeat 2 b", "!trailing hi"},
         &kError,
         {"bb"},
         " bytes goes on after its gzip stream\n"},
        {"a stream cut before its end is a refused frame",
         {"!truncated hello"},
         &kError,
         {},
         " bytes is no whole gzip stream\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        script.clear();
        received.clear();
        connectToPeer();
        for (const std::string& command : c.commands) {
            send(command);
        }
        if (c.event) {
            bool ended = false;
            const std::string logged = engine::test::captureStdout(
                [&] { ended = runUntil([&] { return count(kError) + count(kClose) > 0; }); });
            ASSERT_TRUE(ended);
            // An error names its reason in one line; a close says nothing.
            const size_t line = logged.find("socket: the connection to 127.0.0.1:");
            EXPECT_EQ(line != std::string::npos, *c.event == kError) << logged;
            EXPECT_EQ(logged.find("socket: the connection", line + 1), std::string::npos) << logged;
            if (*c.event == kError) {
                EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
            }
            EXPECT_EQ(count(*c.event), 1u);
            EXPECT_EQ(count(kError) + count(kClose), 1u);
            EXPECT_FALSE(socket->connected());
        } else {
            ASSERT_TRUE(receive(c.texts.size()));
            EXPECT_TRUE(socket->connected());
        }
        EXPECT_TRUE(received == c.texts) << received.size() << " texts";
        socket->disconnect();
    }
}

TEST_F(HSocketTest, InflatedSizeHasAnAbsoluteLimit) {
    Settings::shared().set(HSocket::kMaxMessageSetting, "1000");
    connectToPeer();
    send("!repeat 1000 a");
    ASSERT_TRUE(receive(1));
    EXPECT_EQ(received[0], std::string(1000, 'a'));
    // 1,001 repeated bytes make a tiny frame; the limit is on the text.
    send("!repeat 1001 a");
    bool ended = false;
    const std::string logged = engine::test::captureStdout(
        [&] { ended = runUntil([&] { return count(kError) > 0 || received.size() > 1; }); });
    ASSERT_TRUE(ended);
    EXPECT_NE(logged.find("failed: a frame's text is longer than socket.max_message_bytes (1000 bytes)\n"),
              std::string::npos)
        << logged;
    EXPECT_EQ(count(kError), 1u);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_FALSE(socket->connected());
}

// A peer that sends 300 frames, each inflating to just under the message
// limit, while the game reads nothing: the connection fails at the queue
// bound, as a refused frame does, and what waits stays within the bound.
TEST_F(HSocketTest, ReceiveQueueHasABoundPerConnection) {
    Settings::shared().set(HSocket::kMaxMessageSetting, "100000");
    Settings::shared().set(HSocket::kMaxQueuedSetting, "1000000");
    connectToPeer();
    reading = false;
    send("!flood 300 99999");
    bool ended = false;
    const std::string logged =
        engine::test::captureStdout([&] { ended = runUntil([&] { return count(kError) > 0; }); });
    ASSERT_TRUE(ended);
    EXPECT_NE(logged.find("failed: the texts not yet read would pass socket.max_queued_bytes (1000000 bytes)\n"),
              std::string::npos)
        << logged;
    EXPECT_EQ(count(kError), 1u);
    EXPECT_FALSE(socket->connected());
    size_t queued = 0;
    size_t texts = 0;
    for (std::string text = socket->recievePacketAsync(); !text.empty(); text = socket->recievePacketAsync()) {
        queued += text.size();
        ++texts;
    }
    EXPECT_EQ(texts, 10u);
    EXPECT_LE(queued, 1000000u);
    // A new connection starts with an empty queue and its own bound.
    reading = true;
    script.clear();
    connectToPeer();
    send("after");
    ASSERT_TRUE(receive(1));
    EXPECT_EQ(received.back(), "after");
}

TEST_F(HSocketTest, FailedConnectionsReportErrors) {
    struct Case {
        const char* title;
        std::string host;
        uint16_t port;
    };
    const Case cases[] = {
        {"refused", "127.0.0.1", static_cast<uint16_t>(engine::test::closedLoopbackPort())},
        // Refused by the resolver itself, so no name server is asked.
        {"malformed host name", "bad..host", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        script.clear();
        socket->connect(c.host, c.port);
        ASSERT_TRUE(runUntil([&] { return count(kError) > 0; }));
        EXPECT_EQ(script, (std::vector<std::string>{kError}));
        EXPECT_FALSE(socket->connected());
    }
}

TEST_F(HSocketTest, ConnectTimeoutIsASetting) {
    // A listener whose one-place queue is full drops further connection
    // attempts, so connecting to it never completes.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t size = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
    int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    Settings::shared().set(HSocket::kConnectTimeoutSetting, "0.3");
    socket->connect("127.0.0.1", ntohs(a.sin_port));
    ASSERT_TRUE(runUntil([&] { return !script.empty(); }));
    EXPECT_EQ(script, (std::vector<std::string>{kError}));
    close(filler);
    close(listener);
}

TEST_F(HSocketTest, PeerClosingDuringALargeSendEndsTheConnectionOnly) {
    connectToPeer();
    // About 1 MB that compresses poorly; the peer drops the connection on
    // reading its length (above the frame limit), mid-send.
    std::mt19937 random(7);
    std::string large(1 << 20, ' ');
    for (char& ch : large) {
        ch = static_cast<char>('!' + random() % 90);
    }
    send(large);
    send("never sent");
    ASSERT_TRUE(runUntil([&] { return count(kClose) > 0; }));
    EXPECT_FALSE(socket->connected());
    EXPECT_TRUE(received.empty());

    // The process is still here, and the next connection works.
    connectToPeer();
    send("again");
    ASSERT_TRUE(receive(1));
    EXPECT_EQ(received.back(), "again");
}

TEST_F(HSocketTest, PeerCloseEndsThePump) {
    connectToPeer();
    send("!close");
    ASSERT_TRUE(runUntil([&] { return count(kClose) > 0; }));
    EXPECT_FALSE(socket->connected());
    size_t calls = script.size();
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    EXPECT_EQ(script.size(), calls);
}

TEST_F(HSocketTest, DisconnectSilencesAndReconnectGetsNothingOfTheOldConnection) {
    connectToPeer();
    send("!repeat 4 q");
    ASSERT_TRUE(receive(1));
    socket->disconnect();
    EXPECT_FALSE(socket->connected());
    size_t calls = script.size();
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    EXPECT_EQ(script.size(), calls) << "no script call after disconnect";

    // Connect again at once, twice without disconnecting: the events the old
    // threads post as they end must not reach the new connection.
    connectToPeer();
    send("!raw 00000001"); // would close this connection once read
    connectToPeer();
    send("one");
    send("two");
    ASSERT_TRUE(receive(3));
    EXPECT_EQ(received, (std::vector<std::string>{"qqqq", "one", "two"}));
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    EXPECT_EQ(count(kClose), 0u);
    EXPECT_EQ(count(kError), 0u);
    EXPECT_EQ(count(kConnected), 3u);
    EXPECT_TRUE(socket->connected());
}

TEST_F(HSocketTest, TheScriptsSocketPumpsOnTheDirectorsScheduler) {
    HSocket* shared = HSocket::getInstance();
    EXPECT_EQ(HSocket::getInstance(), shared);
    CCScheduler* directorScheduler = engine::CCDirector::sharedDirector()->getScheduler();
    ASSERT_NE(directorScheduler, nullptr);
    shared->connect("127.0.0.1", peer.port());
    shared->sendPacketAsync("via the director", 16);
    std::string text;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (text.empty() && std::chrono::steady_clock::now() < end) {
        directorScheduler->update(1.0f / 60);
        CCPoolManager::sharedPoolManager()->pop();
        text = shared->recievePacketAsync();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(text, "via the director");
    EXPECT_TRUE(shared->connected());
    EXPECT_EQ(recorder->callsStartingWith("string " + kConnected).size(), 1u);
    shared->disconnect();
    EXPECT_FALSE(shared->connected());
}

TEST_F(HSocketTest, ConnectDisconnectCyclesLeaveNoDescriptor) {
    const int before = shelltest::openDescriptorCount();
    for (int i = 0; i < 200; ++i) {
        connectToPeer();
        if (i % 50 == 0) {
            send("ping");
            ASSERT_TRUE(receive(received.size() + 1));
        }
        socket->disconnect();
    }
    // A connection still opening when the object goes: it joins every thread
    // before it is freed.
    socket->connect("127.0.0.1", peer.port());
    socket->disconnect();
    socket->release();
    socket = new HSocket(scheduler);
    EXPECT_EQ(shelltest::openDescriptorCount(), before);
    EXPECT_EQ(count(kClose) + count(kError), 0u);
}

} // namespace
