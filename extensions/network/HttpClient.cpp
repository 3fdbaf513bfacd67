#include "network/HttpClient.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "network/NetworkRegistration.h"
#include "platform/linux/CurlLibrary.h"
#include "support/Settings.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace engine::extension {

namespace {

CCHttpClient* s_pHttpClient = nullptr;

size_t writeData(void* ptr, size_t size, size_t nmemb, void* stream) {
    auto* recv = static_cast<std::vector<char>*>(stream);
    size_t sizes = size * nmemb;
    recv->insert(recv->end(), static_cast<char*>(ptr), static_cast<char*>(ptr) + sizes);
    return sizes;
}

size_t writeHeaderData(void* ptr, size_t size, size_t nmemb, void* stream) {
    return writeData(ptr, size, nmemb, stream);
}

// The most body bytes (after gzip decoding) an answer may bring.
const IntSetting kMaxBodyBytes("http.max_body_bytes", 32ll * 1024 * 1024, 1, INT32_MAX);
const IntSetting kConnectTimeout("http.connect_timeout_seconds", 30, 1, 86400);
const IntSetting kReadTimeout("http.read_timeout_seconds", 60, 1, 86400);

// The body and its limit: a longer body (gzip answers included, as libcurl
// hands over decoded bytes) fails the transfer.
struct BodySink {
    std::vector<char>* body;
    size_t limit;
};

size_t writeBody(void* ptr, size_t size, size_t nmemb, void* stream) {
    auto* sink = static_cast<BodySink*>(stream);
    const size_t bytes = size * nmemb;
    if (bytes > sink->limit - std::min(sink->limit, sink->body->size())) {
        return 0;
    }
    return writeData(ptr, size, nmemb, sink->body);
}

// A header line must be one line: a CR or LF would let the sender add
// headers or a whole second request.
bool isSingleLine(const std::string& line) { return line.find_first_of("\r\n") == std::string::npos; }

// One easy handle and its header list, released together.
class CURLRaii {
public:
    CURLRaii() : m_curl(curl_easy_init()) {}
    ~CURLRaii() {
        if (m_curl) {
            curl_easy_cleanup(m_curl);
        }
        if (m_headers) {
            curl_slist_free_all(m_headers);
        }
    }
    CURLRaii(const CURLRaii&) = delete;
    CURLRaii& operator=(const CURLRaii&) = delete;

    template <typename T> bool setOption(CURLoption option, T data) {
        return curl_easy_setopt(m_curl, option, data) == CURLE_OK;
    }

    // The options every request shares, in a fixed order; the first refused
    // option fails the set-up, except the three whose result is ignored.
    bool init(CCHttpRequest* request, char* errorBuffer, long connectTimeout, long readTimeout, BodySink* body,
              std::vector<char>* header) {
        if (!m_curl) {
            return false;
        }
        if (!setOption(CURLOPT_ERRORBUFFER, errorBuffer)) {
            return false;
        }
        if (!setOption(CURLOPT_TIMEOUT, readTimeout)) {
            return false;
        }
        if (!setOption(CURLOPT_CONNECTTIMEOUT, connectTimeout)) {
            return false;
        }
        setOption(CURLOPT_SSL_VERIFYPEER, 1L);
        setOption(CURLOPT_SSL_VERIFYHOST, 2L);
        setOption(CURLOPT_NOSIGNAL, 1L);
        // Only web addresses: a script's URL must not read local files or
        // reach other services, directly or through a redirect.
        if (!setOption(CURLOPT_PROTOCOLS_STR, "http,https") || !setOption(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") ||
            !setOption(CURLOPT_MAXREDIRS, 10L)) {
            return false;
        }
        const std::vector<std::string>& headers = request->getHeaders();
        if (!headers.empty()) {
            for (const std::string& line : headers) {
                if (!isSingleLine(line)) {
                    std::snprintf(errorBuffer, CURL_ERROR_SIZE, "header line holds a line break");
                    return false;
                }
                m_headers = curl_slist_append(m_headers, line.c_str());
            }
            if (!setOption(CURLOPT_HTTPHEADER, m_headers)) {
                return false;
            }
        }
        // A declared length over the limit fails before any byte is kept.
        setOption(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(body->limit));
        return setOption(CURLOPT_URL, request->getUrl()) && setOption(CURLOPT_WRITEFUNCTION, writeBody) &&
               setOption(CURLOPT_WRITEDATA, body) && setOption(CURLOPT_HEADERFUNCTION, writeHeaderData) &&
               setOption(CURLOPT_WRITEHEADER, header);
    }

    // The transfer aborts once *abort is set (checked about once a second
    // while stalled, at once while data moves).
    bool abortWhen(const std::atomic<bool>* abort) {
        return setOption(CURLOPT_NOPROGRESS, 0L) && setOption(CURLOPT_XFERINFOFUNCTION, abortingProgress) &&
               setOption(CURLOPT_XFERINFODATA, abort);
    }

    bool perform(long* responseCode) {
        if (curl_easy_perform(m_curl) != CURLE_OK) {
            return false;
        }
        return curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, responseCode) == CURLE_OK;
    }

private:
    static int abortingProgress(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<const std::atomic<bool>*>(abort)->load() ? 1 : 0;
    }

    CURL* m_curl;
    curl_slist* m_headers = nullptr;
};

// Runs one transfer; the response code stays -1 when no status arrived.
bool processRequest(CCHttpResponse* response, char* errorBuffer, long connectTimeout, long readTimeout,
                    const std::atomic<bool>* abort, long* responseCode) {
    CCHttpRequest* request = response->getHttpRequest();
    CURLRaii curl;
    BodySink body{response->getResponseData(), static_cast<size_t>(kMaxBodyBytes.value())};
    if (!curl.init(request, errorBuffer, connectTimeout, readTimeout, &body, response->getResponseHeader()) ||
        !curl.abortWhen(abort)) {
        return false;
    }
    switch (request->getRequestType()) {
    case CCHttpRequest::kHttpGet:
        if (!curl.setOption(CURLOPT_FOLLOWLOCATION, 1L)) {
            return false;
        }
        break;
    case CCHttpRequest::kHttpPost:
        if (!curl.setOption(CURLOPT_POST, 1L) || !curl.setOption(CURLOPT_POSTFIELDS, request->getRequestData()) ||
            !curl.setOption(CURLOPT_POSTFIELDSIZE, static_cast<long>(request->getRequestDataSize()))) {
            return false;
        }
        break;
    case CCHttpRequest::kHttpPut:
        if (!curl.setOption(CURLOPT_CUSTOMREQUEST, "PUT") ||
            !curl.setOption(CURLOPT_POSTFIELDS, request->getRequestData()) ||
            !curl.setOption(CURLOPT_POSTFIELDSIZE, static_cast<long>(request->getRequestDataSize()))) {
            return false;
        }
        break;
    case CCHttpRequest::kHttpDelete:
        if (!curl.setOption(CURLOPT_CUSTOMREQUEST, "DELETE") || !curl.setOption(CURLOPT_FOLLOWLOCATION, 1L)) {
            return false;
        }
        break;
    default: return false;
    }
    return curl.perform(responseCode);
}

} // namespace

CCHttpClient* CCHttpClient::getInstance() {
    if (!s_pHttpClient) {
        static std::once_flag curlReady;
        std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_ALL); });
        s_pHttpClient = new CCHttpClient();
    }
    return s_pHttpClient;
}

void CCHttpClient::destroyInstance() {
    if (!s_pHttpClient) {
        return;
    }
    CCHttpClient* client = s_pHttpClient;
    CCDirector::sharedDirector()->getScheduler()->unscheduleSelector(
        schedule_selector(CCHttpClient::dispatchResponseCallbacks), client);
    client->stopWorker();
    client->release();
}

CCHttpClient::CCHttpClient()
    : m_timeoutForConnect(static_cast<int>(kConnectTimeout.value())),
      m_timeoutForRead(static_cast<int>(kReadTimeout.value())) {
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    scheduler->scheduleSelector(schedule_selector(CCHttpClient::dispatchResponseCallbacks), this, 0, false);
    scheduler->pauseTarget(this);
}

CCHttpClient::~CCHttpClient() {
    stopWorker();
    if (s_pHttpClient == this) {
        s_pHttpClient = nullptr;
    }
}

void CCHttpClient::stopWorker() {
    if (!m_worker.joinable()) {
        return;
    }
    m_requestQueue.close();
    m_abortTransfer.store(true);
    m_worker.join();
    m_abortTransfer.store(false);

    // Back on the main thread: drop the requests that never ran and the
    // responses that were never delivered.
    std::vector<Response> waiting = m_requestQueue.clear();
    m_outstanding -= static_cast<int>(waiting.size());
    waiting.clear();
    m_responseQueue.drain([this](Response&&) { --m_outstanding; });
}

bool CCHttpClient::lazyInitThreadSemphore() {
    if (m_worker.joinable()) {
        return true;
    }
    m_requestQueue.reopen();
    m_worker = std::thread(&CCHttpClient::networkThread, this);
    return true;
}

void CCHttpClient::send(CCHttpRequest* request) {
    if (!lazyInitThreadSemphore() || request == nullptr) {
        return;
    }
    ++m_outstanding;
    m_requestQueue.push(Response(new CCHttpResponse(request)));
    CCDirector::sharedDirector()->getScheduler()->resumeTarget(this);
}

void CCHttpClient::networkThread() {
    while (Response response = m_requestQueue.pop()) {
        const long connectTimeout = m_timeoutForConnect.load();
        const long readTimeout = m_timeoutForRead.load();

        char errorBuffer[CURL_ERROR_SIZE] = {0};
        long responseCode = -1;
        CCHttpRequest::HttpRequestType type = response->getHttpRequest()->getRequestType();
        if (type >= CCHttpRequest::kHttpGet && type <= CCHttpRequest::kHttpDelete) {
            bool ok = processRequest(response.get(), errorBuffer, connectTimeout, readTimeout, &m_abortTransfer,
                                     &responseCode);
            response->setResponseCode(static_cast<int>(responseCode));
            if (ok && responseCode == 200) {
                response->setSucceed(true);
            } else {
                response->setSucceed(false);
                response->setErrorBuffer(errorBuffer);
            }
            if (!ok) {
                // A failed transfer has no body: a partial one is not the answer.
                response->getResponseData()->clear();
            }
        } else {
            // Not a method we send: no transfer, an empty "success".
            response->setResponseCode(-1);
            response->setSucceed(true);
        }

        m_responseQueue.post(std::move(response));
    }
}

size_t CCHttpClient::responsesWaiting() { return m_responseQueue.size(); }

void CCHttpClient::dispatchResponseCallbacks(float delta) {
    (void)delta;
    // At most one answer a frame: a burst of finished transfers is handed
    // over across as many frames.
    m_responseQueue.drain(
        [this](Response&& response) {
            --m_outstanding;
            CCHttpRequest* request = response->getHttpRequest();
            CCObject* target = request->getTarget();
            SEL_HttpResponse selector = request->getSelector();
            if (target && selector) {
                (target->*selector)(this, response.get());
            }
        },
        1);
    if (m_outstanding == 0) {
        CCDirector::sharedDirector()->getScheduler()->pauseTarget(this);
    }
}

void declareHttpClientSettings() { declareSettings({&kMaxBodyBytes, &kConnectTimeout, &kReadTimeout}); }

} // namespace engine::extension
