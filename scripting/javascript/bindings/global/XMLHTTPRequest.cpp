// The native side of XMLHttpRequest: header bookkeeping and the delivery of
// answers to the script's callback (its script surface is generated from
// tables/global/XMLHttpRequest.tbl).
#include "XMLHTTPRequest.h"

#include "ScriptingCore.h"

#include "cocoa/CCArray.h"

#include <js/TracingAPI.h>

using namespace engine;
using namespace engine::extension;

engine::CCArray* MinXmlHttpRequest::requestPool() {
    // Objects whose getRequest is in flight; each is released after its answer.
    static engine::CCArray* s_httpRequestPool = nullptr;
    if (!s_httpRequestPool) {
        s_httpRequestPool = engine::CCArray::create();
        s_httpRequestPool->retain();
    }
    return s_httpRequestPool;
}

MinXmlHttpRequest::MinXmlHttpRequest() : m_httpRequest(new CCHttpRequest()) {}

MinXmlHttpRequest::~MinXmlHttpRequest() {
    m_onreadystateCallback = nullptr;
    CC_SAFE_RELEASE(m_httpRequest);
}

void MinXmlHttpRequest::trace(JSTracer* trc) { JS::TraceEdge(trc, &m_onreadystateCallback, "onreadystateCallback"); }

void MinXmlHttpRequest::setRequestHeaderValue(const std::string& name, const std::string& value) {
    auto it = m_requestHeaders.find(name);
    m_requestHeaders[name] = it == m_requestHeaders.end() ? value : it->second + "," + value;
}

void MinXmlHttpRequest::gotHeader(const std::string& raw) {
    std::string line = raw;
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        if (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        m_responseHeaders[line.substr(0, colon)] = value;
        return;
    }
    // A status line: the two tokens after the one naming the protocol.
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (pos < line.size()) {
        size_t start = line.find_first_not_of(' ', pos);
        if (start == std::string::npos) {
            break;
        }
        size_t end = line.find(' ', start);
        tokens.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        pos = end == std::string::npos ? line.size() : end;
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].find("HTTP") == std::string::npos) {
            continue;
        }
        if (i + 1 >= tokens.size()) {
            m_statusText.clear();
        } else if (i + 2 >= tokens.size()) {
            m_statusText = tokens[i + 1] + " ";
        } else {
            m_statusText = tokens[i + 1] + " " + tokens[i + 2];
        }
        i += 2;
    }
}

void MinXmlHttpRequest::callReadyStateCallback() {
    if (!m_onreadystateCallback || !jsb_get_native_proxy(static_cast<CCObject*>(this))) {
        return;
    }
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getGlobalContext();
    JS::RootedValue callback(cx, JS::ObjectValue(*m_onreadystateCallback));
    JS::RootedValue none(cx);
    core->executeJSFunctionWithThisObj(none, callback);
}

void MinXmlHttpRequest::handle_requestResponse(CCHttpClient*, CCHttpResponse* response) {
    // Every answer ends the request: readyState 4 with the real status, or
    // status 0 when no answer came, so a script never waits forever.
    std::vector<char>* header = response->getResponseHeader();
    size_t start = 0;
    for (size_t i = 0; i < header->size(); ++i) {
        if ((*header)[i] == '\n') {
            gotHeader(std::string(header->data() + start, i - start));
            start = i + 1;
        }
    }
    if (start < header->size()) {
        gotHeader(std::string(header->data() + start, header->size() - start));
    }
    int code = response->getResponseCode();
    m_readyState = 4;
    m_status = code > 0 ? code : 0;
    std::vector<char>* body = response->getResponseData();
    m_data.assign(body->begin(), body->end());
    callReadyStateCallback();
}

void MinXmlHttpRequest::requestFinished(CCQuickHTTPRequest* request) {
    request->cancel();
    m_status = request->getResponseStatusCode();
    m_quickResponseText = request->getResponseString();
    retain(); // the pool's release below must not end this call
    requestPool()->removeObject(this);
    if (m_appId == ScriptingCore::getInstance()->getCurrentAppId()) {
        callReadyStateCallback();
    }
    release();
}

void MinXmlHttpRequest::requestFailed(CCQuickHTTPRequest* request) {
    request->cancel();
    m_status = 0;
    // No answer: nothing of an earlier one, nor a partial body, is shown.
    m_quickResponseText.clear();
    m_data.clear();
    retain();
    requestPool()->removeObject(this);
    if (m_appId == ScriptingCore::getInstance()->getCurrentAppId()) {
        callReadyStateCallback();
    }
    release();
}
