// One HTTP request on a thread of its own, reporting to a delegate on the
// main thread, which polls it once a frame. The object keeps itself alive
// until its worker has ended, even when nobody else holds it.
//
// Time limits: connecting, and a transfer that stalls (no byte for the stall
// limit), fail the request; a long transfer that keeps moving does not. The
// body (after gzip decoding) is held to "quick_http.max_body_bytes"; a longer
// one fails the request. A failed request keeps no body.
#pragma once

#include "cocoa/CCObject.h"
#include "platform/linux/CurlLibrary.h"
#include "support/Create.h"

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace engine::extension {

class CCQuickHTTPRequest;

class CCQuickHTTPRequestDelegate {
public:
    virtual ~CCQuickHTTPRequestDelegate() = default;
    virtual void requestFinished(CCQuickHTTPRequest* request) = 0;
    virtual void requestFailed(CCQuickHTTPRequest* request) = 0;
};

class CCQuickHTTPRequest : public CCObject {
public:
    enum { kCCHTTPRequestMethodGET = 0, kCCHTTPRequestMethodPOST = 1 };
    enum {
        kCCHTTPRequestStateIdle = 0,
        kCCHTTPRequestStateCleared = 1,
        kCCHTTPRequestStateInProgress = 2,
        kCCHTTPRequestStateCompleted = 3,
        kCCHTTPRequestStateCancelled = 4,
        kCCHTTPRequestStateFailed = 5,
    };

    // Method 1 is POST, anything else GET.
    static CCQuickHTTPRequest* createWithUrl(CCQuickHTTPRequestDelegate* delegate, const char* url, int method);
    ~CCQuickHTTPRequest() override;

    bool initWithUrl(const char* url, int method);
    // Starts the worker and the per-frame polling; retains the object until
    // the worker has ended.
    bool start();
    // Clears the delegate; an idle or running request becomes cancelled.
    void cancel();
    // The client's end: every started request is cancelled (a transfer
    // aborts at its next progress call), its worker joined and its hold on
    // itself let go; no delegate is called.
    static void cancelAll();

    const char* getUrl() const { return m_url.c_str(); }
    int getState() const { return m_state.load(std::memory_order_acquire); }
    int getResponseStatusCode() const { return m_responseCode; }
    const std::vector<std::string>& getResponseHeaders() const { return m_responseHeaders; }
    // The body up to its first zero byte.
    std::string getResponseString() const;
    // A malloc'd copy of the whole body; the caller frees it.
    void* getResponseData() const;
    int getResponseDataLength() const { return static_cast<int>(m_dataLength); }
    int getErrorCode() const { return m_errorCode; }
    const std::string& getErrorMessage() const { return m_errorMessage; }

    void addPOSTValue(const char* key, const char* value) { m_postFields[key] = value; }
    void addRequestHeader(const char* header) { m_headers.push_back(header); }

    void update(float dt) override;
    void checkCURLState(float dt);

private:
    // Made by createWithUrl alone.
    CCQuickHTTPRequest() = default;
    template <typename T, typename Init> friend T* engine::createInitialised(Init init);

    void onRequest();
    size_t onWriteData(void* buffer, size_t bytes);
    size_t onWriteHeader(void* buffer, size_t bytes);
    int onProgress();

    static size_t writeDataCURL(void* buffer, size_t size, size_t count, void* userdata);
    static size_t writeHeaderCURL(void* buffer, size_t size, size_t count, void* userdata);
    static int progressCURL(void* userdata, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow);

    CURL* m_curl = nullptr;
    CCQuickHTTPRequestDelegate* m_delegate = nullptr;
    std::atomic<int> m_curlState{0}; // 0 not started, 1 busy, 2 finished
    std::atomic<int> m_state{kCCHTTPRequestStateIdle};
    int m_errorCode = 0;
    std::string m_errorMessage;
    std::string m_url;
    std::map<std::string, std::string> m_postFields;
    std::vector<std::string> m_headers;
    int m_responseCode = 0;
    std::vector<std::string> m_responseHeaders;
    char* m_responseBuffer = nullptr;
    size_t m_responseBufferLength = 0;
    size_t m_dataLength = 0;
    size_t m_maxBodyBytes = 0;
    std::thread m_thread;
};

class CCQuickNetwork {
public:
    // createWithUrl followed by start.
    static CCQuickHTTPRequest* createHTTPRequest(CCQuickHTTPRequestDelegate* delegate, const char* url, int method);
};

} // namespace engine::extension
