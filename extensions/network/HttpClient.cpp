#include "network/HttpClient.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "network/NetworkRegistration.h"
#include "platform/CCCommon.h"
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

    // The transfer, and its outcome; *result is libcurl's code.
    bool perform(long* responseCode, CURLcode* result) {
        *result = curl_easy_perform(m_curl);
        if (*result != CURLE_OK) {
            return false;
        }
        return curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, responseCode) == CURLE_OK;
    }

    template <typename T> T info(CURLINFO what, T otherwise) {
        T value = otherwise;
        return curl_easy_getinfo(m_curl, what, &value) == CURLE_OK ? value : otherwise;
    }

private:
    static int abortingProgress(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<const std::atomic<bool>*>(abort)->load() ? 1 : 0;
    }

    CURL* m_curl;
    curl_slist* m_headers = nullptr;
};

// The host of a URL as libcurl reads it: after the scheme and any user
// name, without the port.
std::string hostOf(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        authority.erase(0, at + 1);
    }
    if (!authority.empty() && authority[0] == '[') {
        return authority.substr(0, authority.find(']') + 1); // an IPv6 address keeps its brackets
    }
    return authority.substr(0, authority.find(':'));
}

// The two failures a requester cannot tell apart from a dead server by the
// response alone get a line: a certificate the system does not trust (the
// refusal stays), and an answer the bound on the whole transfer cut while it
// still came.
void logFailure(CURLRaii& curl, CURLcode result, const char* errorBuffer, long connectTimeout, long readTimeout) {
    if (result == CURLE_PEER_FAILED_VERIFICATION) {
        const char* url = curl.info<char*>(CURLINFO_EFFECTIVE_URL, nullptr);
        CCLog("HTTP client: the certificate of %s is not trusted: %s", hostOf(url ? url : "").c_str(),
              *errorBuffer ? errorBuffer : curl_easy_strerror(result));
        return;
    }
    // A time-out is the connect bound's when that bound is the shorter and
    // came first: both are whole seconds, so a second or more before the
    // bound on the whole transfer.
    const curl_off_t took = curl.info<curl_off_t>(CURLINFO_TOTAL_TIME_T, 0);
    if (result == CURLE_OPERATION_TIMEDOUT &&
        (readTimeout <= connectTimeout || took * 2 >= (2 * readTimeout - 1) * 1000000)) {
        const char* url = curl.info<char*>(CURLINFO_EFFECTIVE_URL, nullptr);
        CCLog("HTTP client: %s was cut after %lld bytes by the bound of %ld s on the whole transfer (the %s "
              "setting)",
              url ? url : "", static_cast<long long>(curl.info<curl_off_t>(CURLINFO_SIZE_DOWNLOAD_T, 0)), readTimeout,
              kReadTimeout.key());
    }
}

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
    CURLcode result = CURLE_OK;
    if (curl.perform(responseCode, &result)) {
        return true;
    }
    logFailure(curl, result, errorBuffer, connectTimeout, readTimeout);
    return false;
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
