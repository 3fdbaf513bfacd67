// The HTTP client against a loopback peer: the response fields per case, one
// delivery a frame in completion order, pausing, and destruction mid-transfer.
#include "EngineTest.h"
#include "FramePump.h"
#include "PythonPeer.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "network/HttpClient.h"
#include "support/Settings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

// Collects the responses delivered to it, with the frame they came in.
class Receiver : public CCObject {
public:
    struct Delivery {
        bool succeeded;
        int code;
        std::string body;
        std::string header;
        std::string error;
        std::string tag;
        int frame;
    };
    std::vector<Delivery> deliveries;
    int frame = 0;

    void onResponse(CCHttpClient*, CCHttpResponse* response) {
        auto* data = response->getResponseData();
        auto* header = response->getResponseHeader();
        deliveries.push_back({response->isSucceed(), response->getResponseCode(),
                              std::string(data->begin(), data->end()), std::string(header->begin(), header->end()),
                              response->getErrorBuffer(), response->getHttpRequest()->getTag(), frame});
    }
};

class HttpClientTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_GT(peer.port(), 0) << "the loopback peer did not start";
        receiver = new Receiver();
    }
    void TearDown() override {
        CCHttpClient::destroyInstance();
        receiver->release();
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        EngineTest::TearDown();
    }

    CCHttpRequest* request(CCHttpRequest::HttpRequestType type, const std::string& url, const char* tag = "") {
        auto* r = new CCHttpRequest();
        r->setRequestType(type);
        r->setUrl(url.c_str());
        r->setTag(tag);
        r->setResponseCallback(receiver, httpresponse_selector(Receiver::onResponse));
        r->autorelease();
        return r;
    }

    void sendAndWait(CCHttpRequest* r, size_t count = 1) {
        CCHttpClient::getInstance()->send(r);
        ASSERT_TRUE(pumpUntil([&] { return receiver->deliveries.size() >= count; }, 20));
    }

    PythonPeer peer{"http_server.py"};
    Receiver* receiver = nullptr;
};

TEST_F(HttpClientTest, ResponseFieldsPerCase) {
    struct Row {
        const char* name;
        CCHttpRequest::HttpRequestType type;
        std::string url;
        std::string data;
        std::vector<std::string> headers;
        bool succeeded;
        int code;
        std::string body;
    };
    std::string closed = "http://127.0.0.1:" + std::to_string(engine::test::closedLoopbackPort()) + "/ok";
    std::vector<Row> rows = {
        {"get 200", CCHttpRequest::kHttpGet, peer.url("/ok"), "", {}, true, 200, "abc"},
        {"get 404 keeps its body", CCHttpRequest::kHttpGet, peer.url("/status/404"), "", {}, false, 404, "status 404"},
        {"201 is not success", CCHttpRequest::kHttpPost, peer.url("/status/201"), "x", {}, false, 201, "status 201"},
        {"get follows a redirect", CCHttpRequest::kHttpGet, peer.url("/redirect"), "", {}, true, 200, "abc"},
        {"post does not follow", CCHttpRequest::kHttpPost, peer.url("/redirect"), "b", {}, false, 302, "moved"},
        {"post sends its body", CCHttpRequest::kHttpPost, peer.url("/echo"), "a=1", {}, true, 200, "POST a=1"},
        {"put sends its body", CCHttpRequest::kHttpPut, peer.url("/echo"), "xyz", {}, true, 200, "PUT xyz"},
        {"delete sends none", CCHttpRequest::kHttpDelete, peer.url("/echo"), "", {}, true, 200, "DELETE "},
        {"closed port", CCHttpRequest::kHttpGet, closed, "", {}, false, -1, ""},
        {"unset type is not sent", CCHttpRequest::kHttpUnkown, peer.url("/ok"), "", {}, true, -1, ""},
        {"file urls are refused", CCHttpRequest::kHttpGet, "file:///etc/hostname", "", {}, false, -1, ""},
        {"a header line with a line break is refused",
         CCHttpRequest::kHttpGet,
         peer.url("/echo"),
         "",
         {"X-Test: a\r\nX-Injected: b"},
         false,
         -1,
         ""},
    };
    for (const Row& row : rows) {
        CCHttpRequest* r = request(row.type, row.url, row.name);
        if (!row.data.empty()) {
            r->setRequestData(row.data.data(), static_cast<unsigned>(row.data.size()));
        }
        r->setHeaders(row.headers);
        size_t before = receiver->deliveries.size();
        sendAndWait(r, before + 1);
        const Receiver::Delivery& d = receiver->deliveries.back();
        EXPECT_EQ(d.tag, row.name);
        EXPECT_EQ(d.succeeded, row.succeeded) << row.name;
        EXPECT_EQ(d.code, row.code) << row.name;
        EXPECT_EQ(d.body, row.body) << row.name;
        // libcurl's text is there exactly when the transfer itself failed.
        EXPECT_EQ(d.error.empty(), row.code != -1 || row.succeeded) << row.name << ": " << d.error;
        CCPoolManager::sharedPoolManager()->pop();
    }
}

// The body limit: a declared length over it and an undeclared one are failed
// transfers (code -1, no body); answers of exactly the limit arrive whole.
// This client asks for no content coding, so a gzip answer arrives as sent
// and the limit counts its bytes as they are.
TEST_F(HttpClientTest, BodiesPastTheLimitFailWithNoBody) {
    Settings::shared().set("http.max_body_bytes", "100000");
    struct Row {
        const char* path;
        bool succeeded;
        size_t size;
    };
    for (const Row& row : std::vector<Row>{{"/bytes?n=100001", false, 0},
                                           {"/bytes?n=300000&chunked=1", false, 0},
                                           {"/bytes?n=100000&chunked=1", true, 100000},
                                           {"/bytes?n=100000", true, 100000}}) {
        SCOPED_TRACE(row.path);
        size_t before = receiver->deliveries.size();
        sendAndWait(request(CCHttpRequest::kHttpGet, peer.url(row.path)), before + 1);
        const Receiver::Delivery& d = receiver->deliveries.back();
        EXPECT_EQ(d.succeeded, row.succeeded);
        EXPECT_EQ(d.code, row.succeeded ? 200 : -1);
        EXPECT_EQ(d.body.size(), row.size);
        CCPoolManager::sharedPoolManager()->pop();
    }
    Settings::shared().reset();
}

TEST_F(HttpClientTest, HeadersGoOutAndComeBack) {
    CCHttpRequest* r = request(CCHttpRequest::kHttpGet, peer.url("/echo"));
    r->setHeaders({"X-Test: hello"});
    sendAndWait(r);
    const Receiver::Delivery& d = receiver->deliveries.back();
    EXPECT_TRUE(d.succeeded);
    EXPECT_EQ(d.header.rfind("HTTP/1.", 0), 0u) << d.header;
    EXPECT_NE(d.header.find("X-Echo-Test: hello\r\n"), std::string::npos) << d.header;
}

TEST_F(HttpClientTest, OneDeliveryPerFrameInCompletionOrderThenPause) {
    CCHttpClient* client = CCHttpClient::getInstance();
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    EXPECT_TRUE(scheduler->isTargetPaused(client));
    client->send(nullptr); // starts the worker, nothing else
    EXPECT_EQ(client->outstandingCount(), 0);
    EXPECT_TRUE(scheduler->isTargetPaused(client));

    for (const char* tag : {"first", "second", "third"}) {
        client->send(request(CCHttpRequest::kHttpGet, peer.url("/ok"), tag));
    }
    EXPECT_FALSE(scheduler->isTargetPaused(client));
    // Let all three finish without ticking: nothing is delivered without a frame.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client->responsesWaiting() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(client->responsesWaiting(), 3u);
    EXPECT_TRUE(receiver->deliveries.empty());
    // A timer's first tick after it starts only starts its clock.
    pumpFrames(1);
    ASSERT_TRUE(receiver->deliveries.empty());
    for (int frame = 1; frame <= 3; ++frame) {
        receiver->frame = frame;
        pumpFrames(1);
        ASSERT_EQ(receiver->deliveries.size(), static_cast<size_t>(frame));
        EXPECT_EQ(receiver->deliveries.back().frame, frame);
        EXPECT_EQ(scheduler->isTargetPaused(client), frame == 3);
    }
    std::vector<std::string> tags;
    for (const auto& d : receiver->deliveries) {
        tags.push_back(d.tag);
    }
    // One worker, one transfer at a time: completion order is send order.
    EXPECT_EQ(tags, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(scheduler->isTargetPaused(client));
    EXPECT_EQ(client->outstandingCount(), 0);
}

TEST_F(HttpClientTest, DestroyDuringATransferDeliversNothing) {
    CCHttpClient* client = CCHttpClient::getInstance();
    client->send(request(CCHttpRequest::kHttpGet, peer.url("/slow?chunks=4&delay=0.2"), "slow"));
    client->send(request(CCHttpRequest::kHttpGet, peer.url("/ok"), "queued"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CCHttpClient::destroyInstance(); // joins the worker after the slow transfer
    pumpFrames(5);
    EXPECT_TRUE(receiver->deliveries.empty());
    // A new client works as the first did.
    sendAndWait(request(CCHttpRequest::kHttpGet, peer.url("/ok"), "after"));
    EXPECT_EQ(receiver->deliveries.back().tag, "after");
}

// The client's end destroys the client while a peer stalls half-way through
// an answer: the transfer aborts, so the destroy returns long before the read
// time-out (60 s), and nothing is delivered.
TEST_F(HttpClientTest, DestroyDuringAStalledTransferAbortsIt) {
    CCHttpClient* client = CCHttpClient::getInstance();
    client->send(request(CCHttpRequest::kHttpGet, peer.url("/stall"), "stalled"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    CCHttpClient::destroyInstance();
    // A deadline, not a speed: the peer holds its answer for 60 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
        << "the destroy waited for the stalled peer";
    pumpFrames(5);
    EXPECT_TRUE(receiver->deliveries.empty());
    sendAndWait(request(CCHttpRequest::kHttpGet, peer.url("/ok"), "after"));
    EXPECT_EQ(receiver->deliveries.back().tag, "after");
    EXPECT_TRUE(receiver->deliveries.back().succeeded);
}

TEST_F(HttpClientTest, SelfSignedCertificatesAreRefused) {
    std::string dir = ::testing::TempDir();
    std::string cert = dir + "/velmo-test-cert.pem";
    std::string key = dir + "/velmo-test-key.pem";
    std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                          " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    PythonPeer tls("http_server.py", {"--tls", cert, key});
    ASSERT_GT(tls.port(), 0);
    const std::string log = captureStdout([&] {
        sendAndWait(request(CCHttpRequest::kHttpGet, "https://127.0.0.1:" + std::to_string(tls.port()) + "/ok"));
    });
    const Receiver::Delivery& d = receiver->deliveries.back();
    EXPECT_FALSE(d.succeeded);
    EXPECT_EQ(d.code, -1);
    EXPECT_NE(d.error.find("certificate"), std::string::npos) << d.error;
    // One line names the host and libcurl's reason.
    const std::string line = "HTTP client: the certificate of 127.0.0.1 is not trusted: " + d.error + "\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("HTTP client:"), log.rfind("HTTP client:")) << log;
}

// The read bound is on the whole transfer: an answer that still comes is cut
// at it, with one line naming the URL, the bytes received, the bound and its
// setting; one that ends within the bound, or a refused connection, has none.
TEST_F(HttpClientTest, ATransferCutByTheWholeTransferBoundSaysSo) {
    CCHttpClient* client = CCHttpClient::getInstance();
    client->setTimeoutForRead(1);
    const std::string slow = peer.url("/slow?chunks=40&delay=0.1&size=100");
    std::string log = captureStdout([&] { sendAndWait(request(CCHttpRequest::kHttpGet, slow, "slow")); });
    const Receiver::Delivery& d = receiver->deliveries.back();
    EXPECT_FALSE(d.succeeded);
    EXPECT_EQ(d.code, -1);
    EXPECT_EQ(d.body, "");
    const std::string head = "HTTP client: " + slow + " was cut after ";
    const std::string tail =
        " bytes by the bound of 1 s on the whole transfer (the http.read_timeout_seconds setting)\n";
    const size_t at = log.find(head);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t end = log.find(tail, at);
    ASSERT_NE(end, std::string::npos) << log;
    const long long bytes = std::stoll(log.substr(at + head.size(), end - at - head.size()));
    EXPECT_GT(bytes, 0) << log;
    EXPECT_LT(bytes, 4000) << log;
    EXPECT_EQ(log.find("HTTP client:"), log.rfind("HTTP client:")) << log;

    const std::string closed = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/ok";
    log = captureStdout([&] {
        sendAndWait(request(CCHttpRequest::kHttpGet, peer.url("/slow?chunks=2&delay=0.1&size=100"), "quick"), 2);
        sendAndWait(request(CCHttpRequest::kHttpGet, closed, "closed"), 3);
    });
    EXPECT_TRUE(receiver->deliveries[1].succeeded);
    EXPECT_EQ(receiver->deliveries[2].code, -1);
    EXPECT_EQ(log.find("HTTP client:"), std::string::npos) << log;
}

} // namespace
