// The WebSocket client: the URL and protocol rules, and against a loopback
// peer (tests/peers/ws_peer.py, which reports the frames and protocols it
// saw) the order of events, the frames sends make, messages that arrive in
// pieces, one event a frame, failures, TLS checks, close() while open, and
// sockets that leave no thread or descriptor behind.
#include "EngineTest.h"
#include "PythonPeer.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "network/WebSocket.h"
#include "support/Settings.h"

#include <arpa/inet.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

// Counts the scheduler's ticks, ahead of every socket's delivery.
class FrameCounter : public CCObject {
public:
    // Starts at 0 and grows by one for each scheduler update. Events are stamped with it, so two
    // events with the same number were delivered in the same tick.
    int frame = 0;
    void update(float) override { ++frame; }
};

// What a socket's delegate was told, each event with the frame it came in.
class Recorder : public WebSocket::Delegate {
public:
    // A copy of one callback's arguments, taken while the callback runs, so that a test can look
    // at the bytes long after the socket has moved on.
    struct Event {
        std::string kind;
        int frame = 0;
        std::string bytes; // a message's len bytes
        bool binary = false;
        // Set just for a text message whose byte at index len is zero. It stays false for a binary
        // message, which is not read past its length.
        bool zeroAfterText = false;
        int error = 0;
    };
    // The counter is borrowed, not retained, so it has to outlive the recorder's last event.
    explicit Recorder(FrameCounter* counter) : m_counter(counter) {}

    void onOpen(WebSocket*) override { events.push_back(event("open")); }
    void onMessage(WebSocket*, const WebSocket::Data& data) override {
        Event e = event("message");
        // The length is passed on explicitly because a binary message may hold zero bytes: 00 01
        // 02 fa copied as a C string would come out empty.
        e.bytes.assign(data.bytes, static_cast<size_t>(data.len));
        e.binary = data.isBinary;
        // The order of the two operands matters: the byte just past the message is read only once
        // the message is known to be text.
        e.zeroAfterText = !data.isBinary && data.bytes[data.len] == '\0';
        events.push_back(e);
    }
    void onClose(WebSocket*) override { events.push_back(event("close")); }
    void onError(WebSocket*, const WebSocket::ErrorCode& code) override {
        Event e = event("error");
        e.error = code;
        events.push_back(e);
    }

    // Joins the kinds with single spaces and puts none in front of the first, so one comparison
    // checks order, number and absence of events at once, as in "open message close". A recorder
    // that was told nothing gives "".
    std::string kinds() const {
        std::string out;
        for (const Event& e : events) {
            out += (out.empty() ? "" : " ") + e.kind;
        }
        return out;
    }
    int count(const std::string& kind) const {
        int n = 0;
        for (const Event& e : events) {
            n += e.kind == kind;
        }
        return n;
    }
    // Searches from the newest event backwards and gives nullptr if there is none of that kind.
    // The pointer goes into the events vector, so it may dangle once another event is recorded;
    // use it before the next tick.
    const Event* last(const std::string& kind) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->kind == kind) {
                return &*it;
            }
        }
        return nullptr;
    }

    std::vector<Event> events;

private:
    // Builds an event stamped with the current frame; the other fields keep their defaults until
    // the callback fills them in.
    Event event(const char* kind) const {
        Event e;
        e.kind = kind;
        e.frame = m_counter->frame;
        return e;
    }
    FrameCounter* m_counter;
};

// A plain HTTP GET on 127.0.0.1 (the peer's /report, /release, /reset): the body.
std::string httpGet(int port, const std::string& path) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The marker text returned on failure matches none of the report prefixes, so waitForReport
    // takes it as "not there yet" and tries again.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return "<no connection>";
    }
    // "Connection: close" asks the server to end the stream after its answer. The read loop below
    // depends on that, since it reads to the end of the stream and does not look at a
    // Content-Length.
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    (void)!write(fd, request.data(), request.size());
    std::string answer;
    char buffer[4096];
    // Ends on 0, the end of the stream, as well as on -1, an error; either way what has arrived so
    // far is used. The call blocks the test's thread, so no scheduler tick runs meanwhile.
    for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) > 0;) {
        answer.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    size_t body = answer.find("\r\n\r\n");
    // The 4 skips the blank line that ends the headers. An answer without one is returned whole,
    // which lets it show up in a failure message.
    return body == std::string::npos ? answer : answer.substr(body + 4);
}

// Picks the lines that start with the prefix, in report order. A prefix is not a whole word:
// "close" also picks "closed 1 1000", while "close 1" does not, because a space has to follow the
// "e".
std::vector<std::string> reportLines(const std::string& report, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        // With a start position of 0, rfind can match only at the beginning of the line, so this
        // is a starts-with test that does not search the rest.
        if (line.rfind(prefix, 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

#if defined(__SANITIZE_ADDRESS__)
// A leak check now, with the suppressions of the test tree.
bool leaksFound() { return __lsan_do_recoverable_leak_check() != 0; }
#else
// Without the address sanitizer there is nothing to ask, so the expectation that uses this holds
// trivially.
bool leaksFound() { return false; }
#endif

// The peer's report once a line starting with prefix is in it (or after 10 s).
// The peer's report once it holds `count` lines starting with `prefix` (or
// the last one read, after ten seconds).
std::string waitForReport(int port, const std::string& prefix, size_t count = 1) {
    std::string report;
    // A thousand tries with 10 ms between them; the requests' own time comes on top, so the ten
    // seconds are a lower bound. Running out is no failure here: the caller's checks on the
    // returned report decide.
    for (int i = 0; i < 1000; ++i) {
        report = httpGet(port, "/report");
        if (reportLines(report, prefix).size() >= count) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return report;
}

// Counts the names that do not start with a dot, and gives 0 for a directory that cannot be
// opened. In /proc/self/task that is one entry per thread. In /proc/self/fd the descriptor opendir
// holds is counted too, so only the difference between two calls means anything.
size_t entries(const char* directory) {
    size_t n = 0;
    if (DIR* dir = opendir(directory)) {
        while (dirent* e = readdir(dir)) {
            n += e->d_name[0] != '.';
        }
        closedir(dir);
    }
    return n;
}

// Drives the sockets by hand: their events reach the delegates during scheduler ticks, so between
// calls of pumpUntil or pumpFor nothing is delivered unless a test calls close() itself.
class WebSocketTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_FALSE(PythonPeer::websocketInterpreter().empty())
            << "no python3 imports the module websockets: install python3-websockets";
        counter = new FrameCounter();
        // The low number -1000 puts the counter first in the tick, so the frame is already
        // advanced when a socket's event of the same tick is stamped.
        CCDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(counter, -1000, false);
    }
    void TearDown() override {
        // The sockets go first because they hold references to the recorders, and the recorders
        // read the counter that is released a few lines below.
        sockets.clear();
        // Taken off the scheduler before the release, so that no later tick can reach the counter
        // through a dead pointer.
        CCDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(counter);
        counter->release();
        // The settings are shared by the whole process: a time-out of 1 second or a message limit
        // left over from this test would otherwise apply to the next one.
        Settings::shared().reset();
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        EngineTest::TearDown();
    }

    // The caller owns the peer and keeps it in a local variable for as long as the test needs it.
    // The port is checked with EXPECT because a gtest ASSERT cannot be used in a function that
    // returns a value.
    std::unique_ptr<PythonPeer> startPeer(const std::vector<std::string>& args = {}) {
        auto peer = std::make_unique<PythonPeer>("ws_peer.py", args, PythonPeer::websocketInterpreter());
        EXPECT_GT(peer->port(), 0) << "the WebSocket peer did not start";
        return peer;
    }

    // A delegate that outlives every socket of the test.
    Recorder& newRecorder() {
        // Each recorder has its own allocation, so the reference handed out stays valid when the
        // vector grows and moves its pointers.
        recorders.push_back(std::make_unique<Recorder>(counter));
        return *recorders.back();
    }

    // Only starts the connection; the caller pumps until the result arrives. The returned pointer
    // is borrowed from the sockets vector and is valid until that is cleared. A null protocols
    // leaves the choice to the socket's default.
    WebSocket* open(const std::string& url, Recorder& recorder, const std::vector<std::string>* protocols = nullptr) {
        sockets.push_back(std::make_unique<WebSocket>());
        EXPECT_TRUE(sockets.back()->init(recorder, url, protocols));
        return sockets.back().get();
    }

    // Ticks frames (2 ms apart) until done() or the limit.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the deadline and before the first tick, so one that
        // already holds returns true without delivering anything more.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            // This call is what delivers events. The step of 1/60 s is only the time the scheduler
            // is told; the real pace is set by the sleep below.
            CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The condition never holds, so this ticks for the whole time and the false result is
    // expected. Tests use it after the last expected event, to give a surplus one the chance to
    // show up.
    void pumpFor(double seconds) {
        pumpUntil([] { return false; }, seconds);
    }

    // Holds the one reference that new gave it, which TearDown gives back.
    FrameCounter* counter = nullptr;
    // Declared before the sockets, so that the recorders would also be destroyed after them,
    // members being destroyed in reverse order.
    std::vector<std::unique_ptr<Recorder>> recorders;
    std::vector<std::unique_ptr<WebSocket>> sockets;
};

TEST(WebSocketUrlTest, HostPortPathAndTlsAsTheUrlGivesThem) {
    struct Case {
        const char* url;
        const char* host;
        // Without a port in the URL it is 80, or 443 with TLS. Text that is no number gives 0, as
        // "abc" does, and a number too large for an int is held at 2147483647.
        int port;
        const char* path;
        bool tls;
    } cases[] = {
        {"ws://server:8080/chat?room=1", "server", 8080, "/chat?room=1", false},
        {"ws://server", "server", 80, "/", false},
        {"ws://server/chat", "server", 80, "/chat", false},
        {"wss://server/", "server", 443, "/", true},
        {"server:81", "server", 81, "/", false},
        {"ws://server:abc/x", "server", 0, "/x", false},
        {"wss://server:9443/a/b", "server", 9443, "/a/b", true},
        {"ws://wss://server", "server", 443, "/", true}, // "ws://" is dropped first, then "wss://"
        {"ws://server:99999999999/", "server", 2147483647, "/", false},
    };
    for (const Case& c : cases) {
        // The parser is called directly, without a socket or a peer, so these cases need no
        // fixture and no network.
        WebSocket::Address a = WebSocket::parseUrl(c.url);
        EXPECT_EQ(a.host, c.host) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
        EXPECT_EQ(a.path, c.path) << c.url;
        EXPECT_EQ(a.tls, c.tls) << c.url;
    }
}

TEST(WebSocketUrlTest, ProtocolTableAndTheOfferedText) {
    const std::vector<std::string> none;
    const std::vector<std::string> two = {"chat", "superchat"};
    struct Case {
        // A null list and an empty one are separate cases because a caller can pass either; both
        // have to end in the default protocol.
        const std::vector<std::string>* given;
        std::vector<std::string> names;
        const char* offered;
    } cases[] = {
        {nullptr, {"default-protocol"}, "default-protocol"},
        {&none, {"default-protocol"}, "default-protocol"},
        {&two, {"chat", "superchat"}, "chat, superchat"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names = WebSocket::protocolNames(c.given);
        EXPECT_EQ(names, c.names);
        // The names are joined with a comma and a space, which is the text the peer later reports
        // as offered. One name stands alone, without a separator.
        EXPECT_EQ(WebSocket::joinedProtocols(names), c.offered);
    }
}

TEST_F(WebSocketTest, OpenMessagesAndCloseInOrderWithFramesOfTheQueuedKinds) {
    auto peer = startPeer();
    Recorder& recorder = newRecorder();
    const std::vector<std::string> protocols = {"chat", "superchat"};
    WebSocket* ws = open("ws://127.0.0.1:" + std::to_string(peer->port()) + "/echo", recorder, &protocols);
    // init() does not wait for the handshake, so the socket has to be connecting at this point,
    // before the first tick.
    EXPECT_EQ(ws->getReadyState(), WebSocket::kStateConnecting);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1; })) << recorder.kinds();
    EXPECT_EQ(ws->getReadyState(), WebSocket::kStateOpen);

    // The leading zero shows that the given length counts, not a terminator, and 250 (hex fa) is a
    // byte above 127.
    const unsigned char bytes[] = {0, 1, 2, 250};
    ws->send("hello");
    ws->send(bytes, sizeof(bytes));
    // Each "é" is two bytes in UTF-8, so these three characters make the five bytes c3 a9 74 c3 a9
    // that the report is expected to show.
    ws->send("\xc3\xa9t\xc3\xa9"); // "été"
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("message") == 3; })) << recorder.kinds();

    std::vector<Recorder::Event> messages;
    for (const auto& e : recorder.events) {
        if (e.kind == "message") {
            messages.push_back(e);
        }
    }
    EXPECT_EQ(messages[0].bytes, "hello");
    EXPECT_FALSE(messages[0].binary);
    EXPECT_TRUE(messages[0].zeroAfterText);
    // The length 4 is needed: built from the literal alone, the string would stop at its leading
    // zero and be empty.
    EXPECT_EQ(messages[1].bytes, std::string("\0\1\2\xfa", 4));
    EXPECT_TRUE(messages[1].binary);
    EXPECT_EQ(messages[2].bytes, "\xc3\xa9t\xc3\xa9");
    EXPECT_TRUE(messages[2].zeroAfterText);

    std::string report = httpGet(peer->port(), "/report");
    EXPECT_EQ(reportLines(report, "open"), std::vector<std::string>{"open 1 /echo chat, superchat"});
    // Three sends, three whole frames: text, binary, text.
    EXPECT_EQ(
        reportLines(report, "frame"),
        (std::vector<std::string>{"frame 1 1 5 1 68656c6c6f", "frame 1 2 4 1 000102fa", "frame 1 1 5 1 c3a974c3a9"}))
        << report;

    // No tick follows before the check, because close() calls onClose itself, on this thread,
    // before it returns.
    ws->close();
    EXPECT_EQ(recorder.kinds(), "open message message message close");
    EXPECT_EQ(ws->getReadyState(), WebSocket::kStateClosed);
}

TEST_F(WebSocketTest, TheDefaultProtocolIsOfferedWithoutAList) {
    auto peer = startPeer();
    Recorder& recorder = newRecorder();
    open("ws://127.0.0.1:" + std::to_string(peer->port()) + "/echo", recorder);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1; })) << recorder.kinds();
    // The peer's report shows what really went over the wire: a null list is not the same as
    // offering no protocol at all.
    EXPECT_EQ(reportLines(httpGet(peer->port(), "/report"), "open"),
              std::vector<std::string>{"open 1 /echo default-protocol"});
}

TEST_F(WebSocketTest, FragmentedAndLargeMessagesArriveWhole) {
    auto peer = startPeer();
    struct Case {
        const char* path;
        std::vector<std::pair<std::string, bool>> expected;
    };
    std::string big;
    // The pattern repeats every 251 bytes, which fits no power-of-two buffer size, so a piece that
    // is lost, doubled or swapped shows up. Byte 4096, for instance, is 80, where a pattern of 256
    // would be back at 0.
    for (int i = 0; i < (1 << 20); ++i) {
        big.push_back(static_cast<char>(i % 251));
    }
    const Case cases[] = {
        {"/fragments", {{"abcdef", false}, {std::string("\1\2\3", 3), true}}},
        {"/big", {{big, true}, {std::string(1 << 20, 'x'), false}}},
    };
    for (const Case& c : cases) {
        Recorder& recorder = newRecorder();
        open("ws://127.0.0.1:" + std::to_string(peer->port()) + c.path, recorder);
        // Waits for two or more, not exactly two, so that several arriving together could not slip
        // past the condition. The exact number is checked after the extra ticks below.
        ASSERT_TRUE(pumpUntil([&] { return recorder.count("message") >= 2; }, 20))
            << c.path << ": " << recorder.kinds();
        pumpFor(0.1);
        EXPECT_EQ(recorder.kinds(), "open message message") << c.path;
        // Counts messages only, since the open event has no counterpart in the expected list.
        size_t i = 0;
        for (const auto& e : recorder.events) {
            if (e.kind != "message") {
                continue;
            }
            EXPECT_EQ(e.bytes.size(), c.expected[i].first.size()) << c.path << " message " << i;
            // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of a
            // mebibyte each; the size check above already tells the most common difference.
            EXPECT_TRUE(e.bytes == c.expected[i].first) << c.path << " message " << i;
            EXPECT_EQ(e.binary, c.expected[i].second) << c.path << " message " << i;
            if (!e.binary) {
                EXPECT_TRUE(e.zeroAfterText) << c.path << " message " << i;
            }
            ++i;
        }
        // The last socket in the vector is the one this pass opened. The earlier ones stay there,
        // closed, until TearDown.
        sockets.back()->close();
    }
}

TEST_F(WebSocketTest, OneEventAFrameInTheOrderReceived) {
    auto peer = startPeer();
    Recorder& recorder = newRecorder();
    open("ws://127.0.0.1:" + std::to_string(peer->port()) + "/burst", recorder);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("message") == 3; })) << recorder.kinds();
    std::vector<int> frames;
    std::string texts;
    for (const auto& e : recorder.events) {
        // The open event is included, so there are four frame numbers and three comparisons. Its
        // bytes are empty, which is why the joined texts are still "123".
        frames.push_back(e.frame);
        texts += e.bytes;
    }
    EXPECT_EQ(texts, "123");
    for (size_t i = 1; i < frames.size(); ++i) {
        // Strictly greater: frames 7, 8, 9 pass, while 7, 7 would mean that one tick delivered two
        // events. Gaps are allowed, since a message may arrive late.
        EXPECT_GT(frames[i], frames[i - 1]) << "two events in frame " << frames[i];
    }
}

TEST_F(WebSocketTest, ASendWhileTheHandshakeIsHeldIsLost) {
    auto peer = startPeer();
    Recorder& recorder = newRecorder();
    WebSocket* ws = open("ws://127.0.0.1:" + std::to_string(peer->port()) + "/hold", recorder);
    // Asks the peer once per tick until it has logged the request. From then on the TCP connection
    // is up and only the peer's held answer keeps the socket from opening.
    ASSERT_TRUE(pumpUntil([&] { return !reportLines(httpGet(peer->port(), "/report"), "open").empty(); }));
    EXPECT_EQ(ws->getReadyState(), WebSocket::kStateConnecting);
    ws->send("lost");
    // Ticks go by while the handshake is still held, so the early send is dealt with before the
    // peer lets the connection open.
    pumpFor(0.2);
    EXPECT_EQ(httpGet(peer->port(), "/release"), "released");
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1; })) << recorder.kinds();
    ws->send("kept");
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("message") == 1; })) << recorder.kinds();
    EXPECT_EQ(recorder.last("message")->bytes, "kept");
    // The hex 6b657074 spells "kept". As it is the only frame line, "lost" was neither sent late
    // nor merged into the later message.
    EXPECT_EQ(reportLines(httpGet(peer->port(), "/report"), "frame"),
              std::vector<std::string>{"frame 1 1 4 1 6b657074"});
}

TEST_F(WebSocketTest, ARefusedPortGivesAnErrorThenACloseAFrameLater) {
    // A port on which nothing listens, so that the loopback refuses the connection at once and no
    // time-out is involved.
    const std::string port = std::to_string(engine::test::closedLoopbackPort());
    // A refused connection, and one the library cannot even begin (no host).
    for (const std::string& url : {"ws://127.0.0.1:" + port + "/", "ws://:" + port + "/"}) {
        Recorder& recorder = newRecorder();
        WebSocket* ws = open(url, recorder);
        ASSERT_TRUE(pumpUntil([&] { return recorder.count("close") == 1; })) << url << ": " << recorder.kinds();
        // The ticks after the close would bring out a second error or close, which the exact
        // comparison below then catches.
        pumpFor(0.1);
        EXPECT_EQ(recorder.kinds(), "error close") << url;
        EXPECT_EQ(recorder.events[0].error, WebSocket::kErrorConnectionFailure) << url;
        // The error and the close come in different ticks, so a delegate sees onError return and
        // at least one frame pass before onClose.
        EXPECT_GT(recorder.events[1].frame, recorder.events[0].frame) << url;
        EXPECT_EQ(ws->getReadyState(), WebSocket::kStateClosed) << url;
    }
}

TEST_F(WebSocketTest, AConnectionNotOpenAtTheDeadlineFailsWithAnErrorThenAClose) {
    // Set before any socket is opened, so that the connections below get one second and not the
    // default.
    Settings::shared().set("websocket.open_timeout_seconds", "1");
    auto peer = startPeer();
    // Accepts (the kernel's backlog) and never reads nor answers.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    // The address was zeroed, so the port asked for is 0 and the kernel picks a free one.
    // getsockname below writes the chosen port back into addr, from which the URL is built.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    const std::string base = "ws://127.0.0.1:" + std::to_string(peer->port());
    for (const std::string& url :
         {"ws://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/", base + "/silent", base + "/trickle"}) {
        Recorder& recorder = newRecorder();
        // Taken before the socket is opened, so the measured time includes the whole deadline and
        // cannot fall below one second if the deadline is kept.
        const auto start = std::chrono::steady_clock::now();
        WebSocket* ws = open(url, recorder);
        ASSERT_TRUE(pumpUntil([&] { return recorder.count("error") == 1; })) << url << ": " << recorder.kinds();
        // Measured at the error, before waiting for the close, which comes at least a frame later
        // and would blur the figure.
        const std::chrono::duration<double> failedAfter = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(pumpUntil([&] { return recorder.count("close") == 1; })) << url << ": " << recorder.kinds();
        pumpFor(0.1);
        EXPECT_EQ(recorder.kinds(), "error close") << url;
        EXPECT_GE(failedAfter.count(), 1.0) << url;
        EXPECT_LT(failedAfter.count(), 3.0) << url; // at the deadline, not at the default's
        EXPECT_EQ(ws->getReadyState(), WebSocket::kStateClosed) << url;
    }
    close(listener);
    // The trickling server wrote a line every 0.1 s until the client went.
    const std::vector<std::string> trickled = reportLines(waitForReport(peer->port(), "trickled"), "trickled");
    ASSERT_EQ(trickled.size(), 1u);
    // The number after the last space is the count of lines written. At one line every 0.1 s a
    // one-second deadline allows about ten, and five leaves room for a slow machine. It shows that
    // bytes kept arriving and did not extend the deadline.
    EXPECT_GE(std::atoi(trickled[0].substr(trickled[0].rfind(' ')).c_str()), 5) << trickled[0];

    // An answer that comes after half the deadline opens the connection.
    Settings::shared().set("websocket.open_timeout_seconds", "2");
    Recorder& recorder = newRecorder();
    const auto start = std::chrono::steady_clock::now();
    WebSocket* ws = open(base + "/hold", recorder);
    // The condition turns true after one second, half of the new deadline, so the ticks run and
    // the result needs no check. No event may have come by then.
    pumpUntil([&] { return std::chrono::steady_clock::now() - start >= std::chrono::seconds(1); });
    EXPECT_EQ(recorder.kinds(), "");
    EXPECT_EQ(httpGet(peer->port(), "/release"), "released");
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1; })) << recorder.kinds();
    // Runs to 2.5 s after the start, past the two-second deadline: once the connection is open,
    // the deadline must no longer end it.
    pumpUntil([&] { return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(2500); });
    EXPECT_EQ(recorder.kinds(), "open");
    EXPECT_EQ(ws->getReadyState(), WebSocket::kStateOpen);
    ws->close();
}

TEST_F(WebSocketTest, PeerCloseGivesOneCloseAndTheThreadEnds) {
    auto peer = startPeer();
    // A thread started and joined first: a sanitizer's runtime starts a
    // helper thread of its own, for good, at a process's first thread.
    std::thread([] {}).join();
    // The baseline is taken before the socket exists, so the thread serving the connection counts
    // as an extra one.
    const size_t threadsBefore = entries("/proc/self/task");
    Recorder& recorder = newRecorder();
    WebSocket* ws = open("ws://127.0.0.1:" + std::to_string(peer->port()) + "/close", recorder);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("close") == 1; })) << recorder.kinds();
    // Compared with <= and not ==, because a thread unrelated to the socket may end in the
    // meantime and lower the count.
    EXPECT_TRUE(pumpUntil([&] { return entries("/proc/self/task") <= threadsBefore; }, 5))
        << "the service thread did not end";
    pumpFor(0.1);
    EXPECT_EQ(recorder.kinds(), "open close");
    EXPECT_EQ(ws->getReadyState(), WebSocket::kStateClosed);
    ws->close(); // closed already: nothing more
    EXPECT_EQ(recorder.kinds(), "open close");
    // The peer's Close was answered with one: the peer saw a normal closure.
    const std::string report = waitForReport(peer->port(), "closed 1");
    // The prefix "close" picks both kinds of line, so this also checks their order: first the
    // Close frame the peer received, then the end of the connection with the same code.
    EXPECT_EQ(reportLines(report, "close"), (std::vector<std::string>{"close 1 1000", "closed 1 1000"})) << report;
}

TEST_F(WebSocketTest, ThePeersPingIsAnsweredAndItsCloseCodeEchoed) {
    auto peer = startPeer();
    // The peer sends "pong" once our pong carried its ping's payload.
    Recorder& pinged = newRecorder();
    open("ws://127.0.0.1:" + std::to_string(peer->port()) + "/ping", pinged);
    ASSERT_TRUE(pumpUntil([&] { return pinged.count("message") == 1; })) << pinged.kinds();
    EXPECT_EQ(pinged.last("message")->bytes, "pong");
    sockets.back()->close();
    // A close with a code of the peer's own comes back with that code.
    Recorder& closed = newRecorder();
    open("ws://127.0.0.1:" + std::to_string(peer->port()) + "/close-4000", closed);
    ASSERT_TRUE(pumpUntil([&] { return closed.count("close") == 1; })) << closed.kinds();
    EXPECT_EQ(closed.kinds(), "open close");
    const std::string report = waitForReport(peer->port(), "closed 2");
    // This is the peer's second connection, hence the 2. The space after "close" keeps the "closed
    // 2" line out of the result.
    EXPECT_EQ(reportLines(report, "close 2"), std::vector<std::string>{"close 2 4000"}) << report;
    EXPECT_EQ(reportLines(report, "closed 2"), std::vector<std::string>{"closed 2 4000"}) << report;
}

TEST_F(WebSocketTest, CloseWhileOpenCallsOnCloseBeforeItReturnsAndDropsTheRest) {
    auto peer = startPeer();
    Recorder& recorder = newRecorder();
    WebSocket* ws = open("ws://127.0.0.1:" + std::to_string(peer->port()) + "/burst", recorder);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1; })) << recorder.kinds();
    // The three messages reach the socket's queue before any is delivered.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // No tick has run since the wait, so the messages are still undelivered here. close() has to
    // discard them rather than hand them over before onClose.
    ws->close();
    EXPECT_EQ(recorder.kinds(), "open close");
    ws->close();
    // Messages that were merely delayed and not dropped would come out during these ticks.
    pumpFor(0.2);
    EXPECT_EQ(recorder.kinds(), "open close");
}

TEST_F(WebSocketTest, CloseSendsWhatIsQueuedThenACloseFrameThePeerAnswers) {
    auto peer = startPeer();
    Recorder& recorder = newRecorder();
    WebSocket* ws = open("ws://127.0.0.1:" + std::to_string(peer->port()) + "/echo", recorder);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1; })) << recorder.kinds();
    ws->send("last");
    // Follows the send without a tick in between, so the message is still on its way out. It has
    // to leave before the Close frame, after which a WebSocket endpoint may send no more data.
    ws->close();
    EXPECT_EQ(recorder.kinds(), "open close");
    EXPECT_EQ(ws->getReadyState(), WebSocket::kStateClosed);
    sockets.clear(); // the socket goes at once; its connection ends the handshake
    const std::string report = waitForReport(peer->port(), "closed 1");
    EXPECT_EQ(reportLines(report, "frame"), std::vector<std::string>{"frame 1 1 4 1 6c617374"}) << report;
    EXPECT_EQ(reportLines(report, "close"), (std::vector<std::string>{"close 1 1000", "closed 1 1000"})) << report;
}

TEST_F(WebSocketTest, TheCloseOutlivesTheSocketAndEndsAtTheTimeOut) {
    auto peer = startPeer();
    std::thread([] {}).join();
    const size_t threadsBefore = entries("/proc/self/task");
    // One small message, or more than the loopback's buffers hold, which
    // makes the close wait for the peer.
    std::vector<unsigned char> mebibyte(1 << 20);
    // A fixed start value makes the data the same in every run.
    uint32_t seed = 1;
    for (unsigned char& b : mebibyte) {
        seed = seed * 1664525u + 1013904223u; // no compression makes it smaller
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        // The first step gives 1 * 1664525 + 1013904223 = 1015568748, whose top byte is 60; the
        // unsigned arithmetic wraps at 32 bits.
        b = static_cast<unsigned char>(seed >> 24);
    }
    struct Case {
        const char* timeout;
        int messages;         // of 1 MiB; 0: one of 4 bytes
        bool peerReadsInTime; // reads again before the time-out
        const char* closed;   // the code the peer reports
        // One if the client's Close frame got through, none if the time-out dropped it with the
        // unsent data. In the second case the peer reports 1006, the code WebSocket reserves for
        // an end without a Close frame.
        size_t closeFrames;
    } cases[] = {// The deaf peer's time-out must outlast the checks made while the
                 // close waits (a loaded machine took over 0.2 s for them).
                 {"60", 0, true, "1000", 1},
                 {"2", 16, false, "1006", 0}};
    int id = 0;
    for (const Case& c : cases) {
        // The peer numbers its connections in the order they come. Each pass opens one, so the
        // counter here gives the same number and picks this pass's lines from a report that keeps
        // growing.
        const std::string conn = std::to_string(++id);
        // Set before the socket is opened. The 60 seconds leave ample time for the peer to start
        // reading again, while the 2 seconds are meant to run out.
        Settings::shared().set("websocket.close_timeout_seconds", c.timeout);
        Recorder& recorder = newRecorder();
        WebSocket* ws = open("ws://127.0.0.1:" + std::to_string(peer->port()) + "/deaf", recorder);
        ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1; })) << recorder.kinds();
        if (c.messages == 0) {
            ws->send("last");
        }
        for (int i = 0; i < c.messages; ++i) {
            ws->send(mebibyte.data(), static_cast<unsigned>(mebibyte.size()));
        }
        ws->close();
        EXPECT_EQ(recorder.kinds(), "open close") << c.timeout;
        // Destroys the socket while its connection may still be waiting for the peer, so the
        // connection must not need the WebSocket object from here on.
        sockets.clear();
        // The peer has read nothing yet; a close that cannot get its
        // messages out waits on the connection's own thread.
        pumpFor(0.1);
        EXPECT_TRUE(reportLines(httpGet(peer->port(), "/report"), "frame " + conn).empty()) << c.timeout;
        if (c.messages > 0) {
            // 16 MiB cannot have left while the peer does not read, so the connection's thread has
            // to be still there although its socket is gone.
            EXPECT_GT(entries("/proc/self/task"), threadsBefore) << c.timeout;
        }
        if (c.peerReadsInTime) {
            // Has to come before finishClosingConnections(), which blocks this thread: asked
            // afterwards, the peer would stay deaf until the 60 seconds were over.
            EXPECT_EQ(httpGet(peer->port(), "/hear"), "hearing");
        }
        // Returns once every closing connection has ended: everything sent,
        // or dropped at the time-out.
        WebSocket::finishClosingConnections();
        EXPECT_TRUE(pumpUntil([&] { return entries("/proc/self/task") <= threadsBefore; }, 5)) << c.timeout;
        if (!c.peerReadsInTime) {
            EXPECT_EQ(httpGet(peer->port(), "/hear"), "hearing"); // it finds what came, then the end
        }
        const std::string report = waitForReport(peer->port(), "closed " + conn);
        EXPECT_EQ(reportLines(report, "closed " + conn), std::vector<std::string>{"closed " + conn + " " + c.closed})
            << report;
        // "close 1" does not match "closed 1 1000", so only received Close frames are counted
        // here.
        EXPECT_EQ(reportLines(report, "close " + conn).size(), c.closeFrames) << report;
        if (c.peerReadsInTime) {
            EXPECT_EQ(reportLines(report, "frame " + conn),
                      std::vector<std::string>{"frame " + conn + " 1 4 1 6c617374"})
                << report;
        }
    }
}

TEST_F(WebSocketTest, AMaskedFrameFromThePeerFailsTheConnection) {
    // With and without the compression extension agreed, whatever the key
    // (0 leaves the payload as it was): a server never masks a frame.
    auto compressing = startPeer();
    auto plain = startPeer({"--no-compression"});
    struct Case {
        PythonPeer* peer;
        const char* path;
        const char* extensions; // what the peer reports it agreed to
    } cases[] = {
        {plain.get(), "/masked", "-"},
        {plain.get(), "/masked-zero", "-"},
        {compressing.get(), "/masked", "permessage-deflate"},
        {compressing.get(), "/masked-zero", "permessage-deflate"},
    };
    for (const Case& c : cases) {
        const std::string where = std::string(c.path) + (c.peer == plain.get() ? " (no extension)" : " (compression)");
        // The same peer serves two cases. Clearing its report leaves one "extensions" line per
        // pass, which the size check below relies on.
        httpGet(c.peer->port(), "/reset");
        Recorder& recorder = newRecorder();
        WebSocket* ws = open("ws://127.0.0.1:" + std::to_string(c.peer->port()) + c.path, recorder);
        // The second condition ends the wait early if masked frames were delivered as messages;
        // the comparison below then fails with the list of what came.
        ASSERT_TRUE(pumpUntil([&] { return recorder.count("close") == 1 || recorder.count("message") > 3; }))
            << where << ": " << recorder.kinds();
        pumpFor(0.1);
        // The handshake itself succeeds, so an open comes first. No message may stand between it
        // and the error.
        EXPECT_EQ(recorder.kinds(), "open error close") << where;
        EXPECT_EQ(ws->getReadyState(), WebSocket::kStateClosed) << where;
        const std::vector<std::string> agreed = reportLines(httpGet(c.peer->port(), "/report"), "extensions");
        ASSERT_EQ(agreed.size(), 1u) << where;
        // Takes the last word of the line, making sure that the case ran with the extension it is
        // meant to cover.
        EXPECT_EQ(agreed[0].substr(agreed[0].rfind(' ') + 1), c.extensions) << where;
    }
}

TEST_F(WebSocketTest, MessagesEndingWithAFinalDeflateBlockArriveInOrder) {
    // The peer ends every compressed message with a final block, keeping its
    // context (each message refers back to those before) or not.
    auto keeping = startPeer();
    auto dropping = startPeer({"--no-context-takeover"});
    // The same text in every message gives the compressor something to refer back to. If the
    // receiver lost its context after a final block, later messages would come out wrong.
    const std::string sentence = "a sentence that every message repeats, so that it refers back to the one before";
    struct Case {
        PythonPeer* peer;
        const char* path;
        const char* context; // as the peer reports it
    } cases[] = {
        {keeping.get(), "/final", "kept"},
        {keeping.get(), "/final-padded", "kept"},
        {dropping.get(), "/final", "dropped"},
        {dropping.get(), "/final-padded", "dropped"},
    };
    for (const Case& c : cases) {
        const std::string where = std::string(c.path) + ", context " + c.context;
        httpGet(c.peer->port(), "/reset");
        Recorder& recorder = newRecorder();
        WebSocket* ws = open("ws://127.0.0.1:" + std::to_string(c.peer->port()) + c.path, recorder);
        // Also ends on a close, so a connection that fails halfway is reported at once with its
        // events and does not use up the ten seconds.
        ASSERT_TRUE(pumpUntil([&] { return recorder.count("message") == 100 || recorder.count("close") > 0; }))
            << where << ": " << recorder.kinds();
        pumpFor(0.1); // nothing follows the hundred
        EXPECT_EQ(recorder.count("message"), 100) << where << ": " << recorder.kinds();
        EXPECT_EQ(recorder.count("error") + recorder.count("close"), 0) << where << ": " << recorder.kinds();
        int i = 0;
        for (const auto& e : recorder.events) {
            if (e.kind == "message") {
                // Each message starts with its number, counted from 0, so a lost, repeated or
                // swapped one breaks the comparison at its place.
                EXPECT_EQ(e.bytes, std::to_string(i) + " " + sentence) << where;
                ++i;
            }
        }
        const std::vector<std::string> final = reportLines(httpGet(c.peer->port(), "/report"), "final");
        ASSERT_EQ(final.size(), 1u) << where;
        // The spaces on both sides match the context as a whole word, which confirms that the peer
        // really kept or dropped it in this pass.
        EXPECT_NE(final[0].find(std::string(" ") + c.context + " "), std::string::npos) << where << ": " << final[0];
        ws->close();
    }
}

TEST_F(WebSocketTest, SocketsOpenAtOnceAndClosedLeaveNothingBehind) {
    auto peer = startPeer();
    const std::string url = "ws://127.0.0.1:" + std::to_string(peer->port()) + "/echo";
    constexpr int kSockets = 16;
    std::vector<Recorder*> opened;
    for (int i = 0; i < kSockets; ++i) {
        opened.push_back(&newRecorder());
        open(url, *opened.back());
    }
    // All sixteen have to be open before the first is closed, so that the connections really exist
    // side by side.
    ASSERT_TRUE(pumpUntil(
        [&] { return std::all_of(opened.begin(), opened.end(), [](Recorder* r) { return r->count("open") == 1; }); }));
    for (auto& ws : sockets) {
        ws->close();
    }
    sockets.clear();
    // Has to come before the leak check: a connection still closing on its own thread has memory
    // in use, and the check should look at the state after the last one ended.
    WebSocket::finishClosingConnections();
    // The sockets close in any order: the last to open may not be the last
    // the peer sees closed.
    const std::string report = waitForReport(peer->port(), "closed ", kSockets);
    std::vector<std::string> closed = reportLines(report, "closed");
    EXPECT_EQ(closed.size(), static_cast<size_t>(kSockets)) << report;
    for (const std::string& line : closed) {
        // The substring starts at the last space, hence the leading space in the expected text.
        // Each line has to end in 1000, a normal closure.
        EXPECT_EQ(line.substr(line.rfind(' ')), " 1000") << report;
    }
    EXPECT_FALSE(leaksFound()) << "the sockets' connections leaked (the report is above)";
}

TEST_F(WebSocketTest, TlsPeersAreCheckedAgainstTheConfiguredCertificates) {
    // The process id in the name keeps test runs going on at the same time from overwriting each
    // other's certificates.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("velmo-ws-tls-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string d = dir.string();
    // A test CA, and two certificates it signs: one for 127.0.0.1, one for another name.
    {
        // The stream lives only in this block. Its end flushes and closes the script, which has to
        // happen before bash reads it below.
        std::ofstream script(d + "/make.sh");
        script << "set -e\n"
                  "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=velmo-test-ca"
                  " -keyout ca.key -out ca.pem 2>/dev/null\n"
                  "make() {\n"
                  "  openssl req -newkey rsa:2048 -nodes -subj /CN=$2 -keyout $1.key -out $1.csr 2>/dev/null\n"
                  "  printf 'subjectAltName=%s\\n' \"$3\" > $1.ext\n"
                  "  openssl x509 -req -in $1.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
                  " -extfile $1.ext -out $1.pem 2>/dev/null\n"
                  "}\n"
                  "make good 127.0.0.1 DNS:127.0.0.1,IP:127.0.0.1\n"
                  "make other other.invalid DNS:other.invalid\n";
    }
    // The script writes relative names, so the shell first changes into the directory. With "set
    // -e" a failing openssl command ends the script, so the exit status tells whether all the
    // files were made.
    ASSERT_EQ(std::system(("cd '" + d + "' && bash make.sh").c_str()), 0) << "openssl could not make the certificates";

    auto good = startPeer({"--tls", d + "/good.pem", d + "/good.key"});
    auto other = startPeer({"--tls", d + "/other.pem", d + "/other.key"});
    struct Case {
        const char* ca; // "" for the system bundle
        PythonPeer* peer;
        const char* expected;
    } cases[] = {
        {"", good.get(), "error close"},            // the test CA is not in the system bundle
        {"ca.pem", good.get(), "open message"},     // trusted, and named for the host
        {"ca.pem", other.get(), "error close"},     // trusted, but for another host name
        {"missing.pem", good.get(), "error close"}, // no certificates to check against: no context
    };
    for (const Case& c : cases) {
        if (*c.ca) {
            Settings::shared().set("websocket.ca_file", d + "/" + c.ca);
        } else {
            // Removes the CA file setting, so that the system bundle is used and not a file named
            // by an earlier pass.
            Settings::shared().reset();
        }
        Recorder& recorder = newRecorder();
        WebSocket* ws = open("wss://127.0.0.1:" + std::to_string(c.peer->port()) + "/echo", recorder);
        // Waits for whichever outcome comes, as the cases differ. A failure is recognised by its
        // close, which follows the error.
        ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") + recorder.count("close") > 0; }, 20));
        if (recorder.count("open")) {
            ws->send("secret");
            ASSERT_TRUE(pumpUntil([&] { return recorder.count("message") == 1; }));
            EXPECT_EQ(recorder.last("message")->bytes, "secret");
        } else {
            ASSERT_TRUE(pumpUntil([&] { return recorder.count("close") == 1; }));
        }
        // Compared before the close() below, which would add a "close" to the successful case.
        EXPECT_EQ(recorder.kinds(), c.expected) << "CA " << (*c.ca ? c.ca : "system") << ", port " << c.peer->port();
        ws->close();
    }
    std::filesystem::remove_all(dir);
}

TEST_F(WebSocketTest, AMessageOverTheLimitFailsTheConnection) {
    // The peer's first message on "/big" has 1048576 bytes, about ten times this limit, so it is
    // refused and never reaches onMessage.
    Settings::shared().set("websocket.max_message_bytes", "100000");
    auto peer = startPeer();
    Recorder& recorder = newRecorder();
    WebSocket* ws = open("ws://127.0.0.1:" + std::to_string(peer->port()) + "/big", recorder);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("close") == 1; }, 20)) << recorder.kinds();
    pumpFor(0.1);
    EXPECT_EQ(recorder.kinds(), "open error close");
    EXPECT_EQ(ws->getReadyState(), WebSocket::kStateClosed);
}

TEST_F(WebSocketTest, OpenCloseCyclesLeaveNoThreadOrDescriptorBehind) {
    auto peer = startPeer();
    const std::string url = "ws://127.0.0.1:" + std::to_string(peer->port()) + "/echo";
    // One cycle first: the library's process-wide state is made once.
    {
        // Declared before the socket, so it is destroyed after it and the socket's delegate exists
        // for the socket's whole life.
        Recorder recorder(counter);
        WebSocket ws;
        ws.init(recorder, url);
        ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1; }));
        ws.close();
    }
    // Without this the baseline could include the thread and the descriptor of the first
    // connection, still closing, and the final counts would come out lower.
    WebSocket::finishClosingConnections();
    const size_t threads = entries("/proc/self/task");
    const size_t descriptors = entries("/proc/self/fd");
    for (int i = 0; i < 200; ++i) {
        Recorder recorder(counter);
        auto ws = std::make_unique<WebSocket>();
        ws->init(recorder, url);
        // The even half of the 200 cycles opens and closes properly; the odd half does not wait
        // for the handshake.
        if (i % 2 == 0) {
            ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1; })) << "cycle " << i;
            ws->close();
            ASSERT_EQ(recorder.kinds(), "open close") << "cycle " << i;
        }
        // Destroys the socket while its recorder still exists. On odd cycles neither an open nor a
        // close was waited for, so the destructor alone has to give up the connection attempt.
        ws.reset(); // odd cycles: destroyed while connecting
    }
    WebSocket::finishClosingConnections();
    EXPECT_EQ(entries("/proc/self/task"), threads);
    // Exact equality works because both counts include the one descriptor that entries() itself
    // has open. One leaked per cycle would make the figure 200 too high.
    EXPECT_EQ(entries("/proc/self/fd"), descriptors);
}

} // namespace
