// The quick HTTP request against a loopback peer: delegate calls, results,
// form fields and header lines sent, time limits, cancelling and the
// object's own lifetime.
#include "EngineTest.h"
#include "FramePump.h"
#include "PythonPeer.h"
#include "RecordingScriptEngine.h"

#include "CCDirector.h"
#include "network/CCQuickHTTPRequest.h"
#include "support/Settings.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

class Delegate : public CCQuickHTTPRequestDelegate {
public:
    std::vector<std::string> calls;
    std::string body;
    std::string bodyBytes;
    std::vector<std::string> headers;
    int code = 0;
    std::string error;
    bool cancelInCallback = false;

    void requestFinished(CCQuickHTTPRequest* r) override { record("finished", r); }
    void requestFailed(CCQuickHTTPRequest* r) override { record("failed", r); }

private:
    void record(const char* what, CCQuickHTTPRequest* r) {
        calls.push_back(what);
        body = r->getResponseString();
        void* data = r->getResponseData();
        bodyBytes.assign(static_cast<char*>(data), static_cast<size_t>(r->getResponseDataLength()));
        std::free(data);
        code = r->getResponseStatusCode();
        headers = r->getResponseHeaders();
        error = r->getErrorMessage();
        if (cancelInCallback) {
            r->cancel();
        }
    }
};

class QuickHTTPRequestTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_GT(peer.port(), 0);
        engine = RecordingScriptEngine::install(); // sees every object go
        CCDirector::sharedDirector();              // its pool is the one the frame empties
    }
    void TearDown() override {
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        Settings::shared().reset();
        EngineTest::TearDown();
    }

    // Starts a request, pumps until the delegate was called and the object
    // has gone, and reports whether it went.
    bool runToEnd(CCQuickHTTPRequest* r, Delegate& d, size_t calls = 1) {
        const CCObject* address = r;
        engine->removedObjects.erase(address);     // an earlier object may have had this address
        CCPoolManager::sharedPoolManager()->pop(); // only the worker's hold is left
        bool ended = pumpUntil([&] { return d.calls.size() >= calls && engine->removedObjects[address] == 1; }, 25);
        if (!ended) {
            ADD_FAILURE() << "calls " << d.calls.size() << ", removed " << engine->removedObjects[address] << " count "
                          << r->retainCount() << " state " << r->getState();
        }
        return ended;
    }

    PythonPeer peer{"http_server.py"};
    RecordingScriptEngine* engine = nullptr;
};

TEST_F(QuickHTTPRequestTest, CompletedTransfersFinishWhateverTheStatus) {
    struct Row {
        const char* path;
        int code;
        std::string body;
        std::string bytes;
    };
    for (const Row& row : std::vector<Row>{{"/ok", 200, "abc", "abc"},
                                           {"/status/404", 404, "status 404", "status 404"},
                                           {"/nul", 200, "ab", std::string("ab\0cd", 5)}}) {
        Delegate d;
        CCQuickHTTPRequest* r = CCQuickNetwork::createHTTPRequest(&d, peer.url(row.path).c_str(), 0);
        ASSERT_TRUE(runToEnd(r, d)) << row.path;
        EXPECT_EQ(d.calls, std::vector<std::string>{"finished"}) << row.path;
        EXPECT_EQ(d.code, row.code);
        EXPECT_EQ(d.body, row.body);
        EXPECT_EQ(d.bodyBytes, row.bytes);
        EXPECT_EQ(d.error, "");
    }
}

TEST_F(QuickHTTPRequestTest, FormFieldsMakeAnEscapedPostBody) {
    Delegate d;
    CCQuickHTTPRequest* r = CCQuickHTTPRequest::createWithUrl(&d, peer.url("/echo").c_str(), 0);
    r->addPOSTValue("b", "x y");
    r->addPOSTValue("a", "1");
    r->start();
    ASSERT_TRUE(runToEnd(r, d));
    EXPECT_EQ(d.body, "POST a=1&b=x%20y&");
}

// A caller's header lines go out with the request as they are given.
TEST_F(QuickHTTPRequestTest, HeaderLinesAreSentAsGiven) {
    Delegate d;
    CCQuickHTTPRequest* r = CCQuickHTTPRequest::createWithUrl(&d, peer.url("/echo").c_str(), 0);
    r->addRequestHeader("X-Test: given line");
    r->start();
    ASSERT_TRUE(runToEnd(r, d));
    EXPECT_NE(std::find(d.headers.begin(), d.headers.end(), "X-Echo-Test: given line\r\n"), d.headers.end())
        << "the peer did not see the header";
}

TEST_F(QuickHTTPRequestTest, LargeBodiesArriveWhole) {
    Delegate d;
    CCQuickHTTPRequest* r = CCQuickNetwork::createHTTPRequest(&d, peer.url("/bytes?n=200000").c_str(), 0);
    ASSERT_TRUE(runToEnd(r, d));
    ASSERT_EQ(d.bodyBytes.size(), 200000u);
    for (size_t i = 0; i < d.bodyBytes.size(); i += 997) {
        ASSERT_EQ(static_cast<unsigned char>(d.bodyBytes[i]), i % 256);
    }
}

TEST_F(QuickHTTPRequestTest, FailuresReachRequestFailed) {
    Settings::shared().set("quick_http.stall_timeout_seconds", "1");
    struct Row {
        const char* name;
        std::string url;
    };
    for (const Row& row : std::vector<Row>{{"stalled transfer", peer.url("/stall")},
                                           {"refused connection", "http://127.0.0.1:1/ok"},
                                           {"file url", "file:///etc/hostname"}}) {
        Delegate d;
        CCQuickHTTPRequest* r = CCQuickNetwork::createHTTPRequest(&d, row.url.c_str(), 0);
        ASSERT_TRUE(runToEnd(r, d)) << row.name;
        EXPECT_EQ(d.calls, std::vector<std::string>{"failed"}) << row.name;
        EXPECT_FALSE(d.error.empty()) << row.name;
        // The stalled transfer had a byte before it stopped: a failed
        // request shows no body all the same.
        EXPECT_EQ(d.body, "") << row.name;
        EXPECT_EQ(d.bodyBytes, "") << row.name;
    }
}

// The body limit counts what the script would get, after gzip decoding: a
// declared length over it, an undeclared one and a small gzip answer that
// inflates past it fail with no body; answers of exactly the limit arrive.
TEST_F(QuickHTTPRequestTest, BodiesPastTheLimitFailWithNoBody) {
    Settings::shared().set("quick_http.max_body_bytes", "100000");
    struct Row {
        const char* path;
        bool finishes;
        size_t size;
    };
    for (const Row& row : std::vector<Row>{{"/bytes?n=100001", false, 0},
                                           {"/bytes?n=300000&chunked=1", false, 0},
                                           {"/gzip?n=5000000", false, 0},
                                           {"/bytes?n=100000&chunked=1", true, 100000},
                                           {"/gzip?n=100000", true, 100000}}) {
        SCOPED_TRACE(row.path);
        Delegate d;
        CCQuickHTTPRequest* r = CCQuickNetwork::createHTTPRequest(&d, peer.url(row.path).c_str(), 0);
        ASSERT_TRUE(runToEnd(r, d));
        EXPECT_EQ(d.calls, std::vector<std::string>{row.finishes ? "finished" : "failed"});
        EXPECT_EQ(d.bodyBytes.size(), row.size);
        EXPECT_EQ(d.error.empty(), row.finishes);
    }
}

TEST_F(QuickHTTPRequestTest, ASlowTransferThatKeepsMovingPassesTheStallLimit) {
    Settings::shared().set("quick_http.stall_timeout_seconds", "1");
    Delegate d;
    // 2.4 s in all, never more than 0.4 s without a byte.
    CCQuickHTTPRequest* r =
        CCQuickNetwork::createHTTPRequest(&d, peer.url("/slow?chunks=6&delay=0.4&size=10").c_str(), 0);
    ASSERT_TRUE(runToEnd(r, d));
    EXPECT_EQ(d.calls, std::vector<std::string>{"finished"});
    EXPECT_EQ(d.body, std::string(60, 's'));
}

TEST_F(QuickHTTPRequestTest, CancellingCallsNoDelegateAndFreesTheRequest) {
    {
        Delegate d;
        CCQuickHTTPRequest* idle = CCQuickHTTPRequest::createWithUrl(&d, peer.url("/ok").c_str(), 0);
        idle->cancel();
        EXPECT_EQ(idle->getState(), CCQuickHTTPRequest::kCCHTTPRequestStateCancelled);
        const CCObject* address = idle;
        engine->removedObjects.erase(address);
        CCPoolManager::sharedPoolManager()->pop();
        EXPECT_EQ(engine->removedObjects[address], 1);
        EXPECT_TRUE(d.calls.empty());
    }
    {
        Delegate d;
        CCQuickHTTPRequest* running =
            CCQuickNetwork::createHTTPRequest(&d, peer.url("/slow?chunks=50&delay=0.1").c_str(), 0);
        const CCObject* address = running;
        engine->removedObjects.erase(address);
        CCPoolManager::sharedPoolManager()->pop();
        pumpFrames(3);
        running->cancel();
        ASSERT_TRUE(pumpUntil([&] { return engine->removedObjects[address] == 1; }, 10));
        EXPECT_TRUE(d.calls.empty());
    }
    {
        Delegate d;
        d.cancelInCallback = true; // only clears the delegate
        CCQuickHTTPRequest* r = CCQuickNetwork::createHTTPRequest(&d, peer.url("/ok").c_str(), 0);
        ASSERT_TRUE(runToEnd(r, d));
        EXPECT_EQ(d.calls, std::vector<std::string>{"finished"});
    }
}

// The client's end: requests stalled by their peer are cancelled together,
// their workers joined and the objects freed at once, with no frame run and
// no delegate called.
TEST_F(QuickHTTPRequestTest, CancelAllEndsStalledRequestsAtOnce) {
    Delegate d;
    std::vector<const CCObject*> addresses;
    for (int i = 0; i < 3; ++i) {
        addresses.push_back(CCQuickNetwork::createHTTPRequest(&d, peer.url("/stall").c_str(), 0));
        engine->removedObjects.erase(addresses.back());
    }
    CCPoolManager::sharedPoolManager()->pop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CCQuickHTTPRequest::cancelAll();
    for (const CCObject* address : addresses) {
        EXPECT_EQ(engine->removedObjects[address], 1) << "a request outlived cancelAll";
    }
    pumpFrames(3);
    EXPECT_TRUE(d.calls.empty());
}

} // namespace
