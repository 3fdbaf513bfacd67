/*
 * Runs one libcurl transfer on a worker thread and hands its outcome to the main thread through
 * two atomics. The main thread prepares the handle and start() launches the worker, which fills
 * the response fields without a lock and then publishes m_state and m_curlState. The scheduler
 * first calls update(), which reports to the delegate once m_state leaves InProgress, then
 * checkCURLState(), which waits for the worker's end and drops the reference start() took.
 * Response fields may therefore be read on the main thread only after a finished state has been
 * seen.
 */
#include "network/CCQuickHTTPRequest.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "network/NetworkRegistration.h"
#include "platform/linux/CurlLibrary.h"
#include "support/Settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace engine::extension {

namespace {

// The first buffer; it then doubles, so a large answer is copied a bounded
// number of times per byte.
constexpr size_t kBufferStep = 32768;
// The most body bytes (after gzip decoding) an answer may bring.
const IntSetting kQuickMaxBodyBytes("quick_http.max_body_bytes", 32ll * 1024 * 1024, 1, INT32_MAX);
// Milliseconds, unlike the stall limit below: 10000 is ten seconds. libcurl takes 0 to mean its
// own default, not "no wait".
const IntSetting kConnectTimeoutMs("quick_http.connect_timeout_ms", 10000, 1, 3600000);
// 0 would turn the stall check off.
const IntSetting kStallTimeout("quick_http.stall_timeout_seconds", 10, 1, 86400);

CCScheduler* scheduler() { return CCDirector::sharedDirector()->getScheduler(); }

// The requests started and not let go yet (main thread only); never
// destroyed, so the client's end finds it whatever static destruction does.
std::set<CCQuickHTTPRequest*>& started() {
    // The entries are plain pointers. Behind each stands the reference taken by start(), so
    // whoever removes an entry to end a request also releases that reference.
    static auto* requests = new std::set<CCQuickHTTPRequest*>();
    return *requests;
}

} // namespace

CCQuickHTTPRequest* CCQuickHTTPRequest::createWithUrl(CCQuickHTTPRequestDelegate* delegate, const char* url,
                                                      int method) {
    // Global set-up has to precede the first easy handle. libcurl counts repeated calls, so
    // CCHttpClient can make its own under a separate flag.
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_ALL); });
    return createInitialised<CCQuickHTTPRequest>([&](CCQuickHTTPRequest* request) {
        // Not retained: a delegate that goes away before the request has reported must call
        // cancel() first.
        request->m_delegate = delegate;
        request->m_url = url ? url : "";
        request->initWithUrl(url, method);
    });
}

CCQuickHTTPRequest::~CCQuickHTTPRequest() {
    started().erase(this);
    m_state.store(kCCHTTPRequestStateCleared);
    // The worker writes to the response buffer, so it has to end before the buffer is freed.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    std::free(m_responseBuffer);
    m_responseBuffer = nullptr;
    m_responseBufferLength = 0;
    m_dataLength = 0;
    // Still set for a request that was never started; after a run onRequest() has already cleaned
    // the handle up and nulled it.
    if (m_curl) {
        curl_easy_cleanup(m_curl);
        m_curl = nullptr;
    }
}

bool CCQuickHTTPRequest::initWithUrl(const char* url, int method) {
    m_curl = curl_easy_init();
    curl_easy_setopt(m_curl, CURLOPT_URL, url ? url : "");
    curl_easy_setopt(m_curl, CURLOPT_USERAGENT, "libcurl");
    // A stalled or unreachable peer fails; a slow transfer that keeps moving
    // is allowed to finish.
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeoutMs.value()));
    // Together with the next option: an average below 1 byte per second for the whole stall time,
    // 10 seconds by default, ends the transfer.
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kStallTimeout.value()));
    // Without this libcurl may use signals for its time-outs, which does not work with transfers
    // on several threads.
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Copied once here, so the worker compares against a fixed number throughout the transfer.
    m_maxBodyBytes = static_cast<size_t>(kQuickMaxBodyBytes.value());
    // A declared length over the limit fails before any byte is kept.
    curl_easy_setopt(m_curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBodyBytes));
    if (method == kCCHTTPRequestMethodPOST) {
        curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
        curl_easy_setopt(m_curl, CURLOPT_COPYPOSTFIELDS, "");
    }
    return true;
}

bool CCQuickHTTPRequest::start() {
    // Both states are set before the thread exists; set later, they could overwrite the worker's
    // final values and the polling would never end.
    m_curlState.store(1);
    m_state.store(kCCHTTPRequestStateInProgress);
    // The worker uses a bare this pointer. This reference keeps the object alive until
    // checkCURLState() or cancelAll() has joined the thread.
    retain();
    curl_easy_setopt(m_curl, CURLOPT_HTTP_CONTENT_DECODING, 1L);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, writeDataCURL);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, writeHeaderCURL);
    curl_easy_setopt(m_curl, CURLOPT_WRITEHEADER, this);
    // Progress calls are off by default in libcurl, and cancel() reaches a running transfer
    // through them alone.
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, progressCURL);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, "");
    // One start per object: the run uses up the curl handle, and assigning over a joinable
    // std::thread terminates the program.
    m_thread = std::thread(&CCQuickHTTPRequest::onRequest, this);
    started().insert(this);
    scheduler()->scheduleUpdateForTarget(this, 0, false);
    return true;
}

void CCQuickHTTPRequest::cancelAll() {
    std::set<CCQuickHTTPRequest*> requests;
    // Swapped out because release() may destroy a request, whose destructor erases from started();
    // the loops walk a set that this cannot change.
    requests.swap(started());
    // All cancelled first: the transfers abort together, each at its next
    // progress call (about a second while a peer stalls).
    for (CCQuickHTTPRequest* request : requests) {
        request->cancel();
    }
    for (CCQuickHTTPRequest* request : requests) {
        // Unscheduled before the release, so that checkCURLState() cannot run later and release a
        // second time.
        scheduler()->unscheduleAllForTarget(request);
        if (request->m_thread.joinable()) {
            request->m_thread.join();
        }
        request->release();
    }
}

void CCQuickHTTPRequest::cancel() {
    m_delegate = nullptr;
    int expected = kCCHTTPRequestStateIdle;
    if (!m_state.compare_exchange_strong(expected, kCCHTTPRequestStateCancelled)) {
        // The failed exchange has overwritten expected with the current state, so it is set
        // afresh. If the worker finishes in between, this exchange fails too and the finished
        // state stays.
        expected = kCCHTTPRequestStateInProgress;
        m_state.compare_exchange_strong(expected, kCCHTTPRequestStateCancelled);
    }
}

std::string CCQuickHTTPRequest::getResponseString() const {
    // Relies on the zero byte that onWriteData() keeps after the last body byte.
    return m_responseBuffer ? std::string(m_responseBuffer) : std::string();
}

void* CCQuickHTTPRequest::getResponseData() const {
    // An empty body still gets one byte, so null means that memory ran out.
    void* copy = std::malloc(m_dataLength > 0 ? m_dataLength : 1);
    if (copy && m_dataLength > 0) {
        std::memcpy(copy, m_responseBuffer, m_dataLength);
    }
    return copy;
}

void CCQuickHTTPRequest::update(float dt) {
    (void)dt;
    int state = getState();
    if (state == kCCHTTPRequestStateInProgress) {
        return;
    }
    // Polling moves on before the delegate is called, so a request reports at most once. The
    // second stage is needed because a cancelled request leaves InProgress while its worker may
    // still be inside libcurl.
    scheduler()->unscheduleAllForTarget(this);
    scheduler()->scheduleSelector(schedule_selector(CCQuickHTTPRequest::checkCURLState), this, 0, false);
    if (!m_delegate) {
        return; // a cancelled request, or one made without a delegate, ends unreported
    }
    // Completed speaks of the transfer, not of the HTTP status: a 404 answer also arrives through
    // requestFinished, so the delegate has to look at the status code.
    if (state == kCCHTTPRequestStateCompleted) {
        m_delegate->requestFinished(this);
    } else {
        m_delegate->requestFailed(this);
    }
}

void CCQuickHTTPRequest::checkCURLState(float dt) {
    (void)dt;
    if (m_curlState.load(std::memory_order_acquire) == 1) {
        return;
    }
    scheduler()->unscheduleAllForTarget(this);
    // The worker has published its last write; joining returns at once.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    started().erase(this);
    // Must stay last: this may be the final reference, and the object is then gone.
    release();
}

// Runs on the worker. It reads the POST fields and headers without a lock, so they have to be
// complete before start().
void CCQuickHTTPRequest::onRequest() {
    std::string body;
    // Any field makes this a POST, whatever method was asked for. Fields a=1 and b=2 give
    // "a=1&b=2&", in key order and with a trailing "&".
    if (!m_postFields.empty()) {
        curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
        for (const auto& [name, value] : m_postFields) {
            char* escapedName = curl_easy_escape(m_curl, name.c_str(), 0);
            char* escapedValue = curl_easy_escape(m_curl, value.c_str(), 0);
            body += escapedName ? escapedName : "";
            body += "=";
            body += escapedValue ? escapedValue : "";
            body += "&";
            curl_free(escapedName);
            curl_free(escapedValue);
        }
        curl_easy_setopt(m_curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    curl_slist* headers = nullptr;
    for (const std::string& line : m_headers) {
        headers = curl_slist_append(headers, line.c_str());
    }
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers);

    CURLcode code = curl_easy_perform(m_curl);
    long responseCode = 0;
    // Has to be read before the cleanup below destroys the handle. It stays 0 when no status line
    // arrived, and a transfer that broke off later can carry 200 and still be Failed.
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &responseCode);
    m_responseCode = static_cast<int>(responseCode);
    curl_easy_cleanup(m_curl);
    m_curl = nullptr;
    // libcurl does not copy the header list, so it is freed after the transfer and the handle are
    // done with it.
    curl_slist_free_all(headers);

    m_errorCode = code;
    m_errorMessage = code == CURLE_OK ? "" : curl_easy_strerror(code);
    if (code != CURLE_OK) {
        // A failed request has no body: what arrived before the failure is
        // not the answer.
        std::free(m_responseBuffer);
        m_responseBuffer = nullptr;
        m_responseBufferLength = 0;
        m_dataLength = 0;
    }

    // The last act: both states published together, after every result.
    int finalState = code == CURLE_OK ? kCCHTTPRequestStateCompleted : kCCHTTPRequestStateFailed;
    // An aborted transfer turns from Cancelled to Failed here; cancel() has already cleared the
    // delegate, so nothing is reported.
    m_state.store(finalState, std::memory_order_release);
    m_curlState.store(2, std::memory_order_release);
}

size_t CCQuickHTTPRequest::onWriteData(void* buffer, size_t bytes) {
    // m_dataLength never passes the limit, so the subtraction cannot wrap, whereas adding the two
    // sizes might.
    if (bytes > m_maxBodyBytes - m_dataLength) {
        return 0; // past the limit (gzip answers included): the request fails
    }
    // One byte more than the data, for the closing zero.
    const size_t needed = m_dataLength + bytes + 1;
    if (needed > m_responseBufferLength) {
        size_t capacity = std::max(kBufferStep, m_responseBufferLength * 2);
        while (capacity < needed) {
            capacity *= 2;
        }
        // With a limit of 50000, a first block of 40000 needs 40001: 32768 doubles to 65536 and is
        // cut to 50001, the most a body and its zero can take.
        capacity = std::min(capacity, std::max(needed, m_maxBodyBytes + 1));
        auto* grown = static_cast<char*>(std::realloc(m_responseBuffer, capacity));
        // The old block survives a failed realloc and is still in m_responseBuffer; onRequest()
        // frees it with the failure.
        if (!grown) {
            return 0; // libcurl aborts the transfer: the request fails
        }
        m_responseBuffer = grown;
        m_responseBufferLength = capacity;
    }
    std::memcpy(m_responseBuffer + m_dataLength, buffer, bytes);
    m_dataLength += bytes;
    m_responseBuffer[m_dataLength] = 0;
    return bytes;
}

size_t CCQuickHTTPRequest::onWriteHeader(void* buffer, size_t bytes) {
    // libcurl passes one complete header line per call, so each entry keeps its line break, and
    // the status line is among them.
    m_responseHeaders.emplace_back(static_cast<char*>(buffer), bytes);
    return bytes;
}

// A nonzero answer makes libcurl abort the transfer.
int CCQuickHTTPRequest::onProgress() { return getState() == kCCHTTPRequestStateCancelled ? 1 : 0; }

// libcurl takes plain functions, so these three static ones turn userdata, the pointer set in
// start(), back into the object. They run on the worker.
size_t CCQuickHTTPRequest::writeDataCURL(void* buffer, size_t size, size_t count, void* userdata) {
    return static_cast<CCQuickHTTPRequest*>(userdata)->onWriteData(buffer, size * count);
}

size_t CCQuickHTTPRequest::writeHeaderCURL(void* buffer, size_t size, size_t count, void* userdata) {
    return static_cast<CCQuickHTTPRequest*>(userdata)->onWriteHeader(buffer, size * count);
}

int CCQuickHTTPRequest::progressCURL(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CCQuickHTTPRequest*>(userdata)->onProgress();
}

CCQuickHTTPRequest* CCQuickNetwork::createHTTPRequest(CCQuickHTTPRequestDelegate* delegate, const char* url,
                                                      int method) {
    CCQuickHTTPRequest* request = CCQuickHTTPRequest::createWithUrl(delegate, url, method);
    // start() takes its own reference, so the caller may ignore the returned pointer and wait for
    // the delegate.
    request->start();
    return request;
}

void declareQuickHttpSettings() { declareSettings({&kQuickMaxBodyBytes, &kConnectTimeoutMs, &kStallTimeout}); }

} // namespace engine::extension
