// XMLHttpRequest for scripts: a small subset of the browser object over the
// HTTP client (open/send) and the quick HTTP request (getRequest).
//
// Every answer to send() reaches readyState 4 with its real status (a 404
// included), and a transfer that failed reaches it with status 0, so a script
// never waits forever; getRequest reports the real status too.
#pragma once

#include "js_proxy.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCObject.h"
#include "network/CCQuickHTTPRequest.h"
#include "network/HttpClient.h"

#include <map>
#include <string>
#include <vector>

class MinXmlHttpRequest : public engine::CCObject,
                          public engine::extension::CCQuickHTTPRequestDelegate,
                          public JSBTraced {
public:
    enum ResponseType { kText = 0, kArrayBuffer = 1, kJson = 4 };

    MinXmlHttpRequest();
    ~MinXmlHttpRequest() override;

    // The registration callback: defines the global class XMLHttpRequest
    // (generated from its table).
    static void _js_register(JSContext* cx, JS::HandleObject global);
    // The objects whose getRequest is in flight, each held until its answer.
    static engine::CCArray* requestPool();

    void trace(JSTracer* trc) override;
    // An answer that comes after the scripts went calls nothing.
    void dropScriptValues() override { m_onreadystateCallback = nullptr; }

    void handle_requestResponse(engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);
    void requestFinished(engine::extension::CCQuickHTTPRequest* request) override;
    void requestFailed(engine::extension::CCQuickHTTPRequest* request) override;

    // Script-facing state, read by the accessors.
    bool m_isQuickRequest = false;
    std::string m_quickResponseText;
    int m_appId = -1;
    std::string m_url;
    std::string m_method;
    std::vector<char> m_data;
    int m_readyState = 0;
    int m_status = 0;
    std::string m_statusText;
    int m_responseType = kText;
    bool m_isAsync = false;
    bool m_withCredentials = true;
    engine::extension::CCHttpRequest* m_httpRequest;
    std::map<std::string, std::string> m_responseHeaders;
    std::map<std::string, std::string> m_requestHeaders;
    JS::Heap<JSObject*> m_onreadystateCallback;

    void setRequestHeaderValue(const std::string& name, const std::string& value);
    void gotHeader(const std::string& line);
    void callReadyStateCallback();
};
