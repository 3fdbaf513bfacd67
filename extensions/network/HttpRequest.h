// One request for the HTTP client: method, URL, body, headers and the
// callback that receives its response on the main thread.
#pragma once

#include "cocoa/CCObject.h"

#include <string>
#include <vector>

namespace engine::extension {

class CCHttpClient;
class CCHttpResponse;

using SEL_HttpResponse = void (CCObject::*)(CCHttpClient* client, CCHttpResponse* response);
// The cast turns a method of a CCObject subclass into a CCObject member pointer, so a method with
// another signature fails to compile. The class itself is not checked at run time: the target
// passed with the selector must be an object of the class that declares the method.
#define httpresponse_selector(_SELECTOR) static_cast<::engine::extension::SEL_HttpResponse>(&_SELECTOR)

class CCHttpRequest : public CCObject {
public:
    enum HttpRequestType { kHttpGet = 0, kHttpPost = 1, kHttpPut = 2, kHttpDelete = 3, kHttpUnkown = 4 };

    CCHttpRequest() = default;
    ~CCHttpRequest() override { CC_SAFE_RELEASE(m_pTarget); }

    void setRequestType(HttpRequestType type) { m_eRequestType = type; }
    HttpRequestType getRequestType() const { return m_eRequestType; }

    // Null is stored as an empty string, so getUrl() never returns null; its pointer holds only
    // until the next setUrl().
    void setUrl(const char* url) { m_sUrl = url ? url : ""; }
    const char* getUrl() const { return m_sUrl.c_str(); }

    // Copies length bytes, zeros included, so the caller may free buffer afterwards. No terminator
    // is added: read the body with getRequestDataSize(), not as a C string.
    void setRequestData(const char* buffer, unsigned int length) { m_vRequestData.assign(buffer, buffer + length); }
    char* getRequestData() { return m_vRequestData.data(); }
    int getRequestDataSize() const { return static_cast<int>(m_vRequestData.size()); }

    void setTag(const char* tag) { m_sTag = tag ? tag : ""; }
    const char* getTag() const { return m_sTag.c_str(); }

    // Kept as a bare pointer, neither retained nor freed here; the caller manages its lifetime.
    void setUserData(void* data) { m_pUserData = data; }
    void* getUserData() const { return m_pUserData; }

    // Retains the target until the request is destroyed.
    void setResponseCallback(CCObject* target, SEL_HttpResponse selector) {
        // Retained before the old target is released: setting the same target again, when this
        // request holds its last reference, would otherwise destroy it.
        CC_SAFE_RETAIN(target);
        CC_SAFE_RELEASE(m_pTarget);
        m_pTarget = target;
        m_pSelector = selector;
    }
    CCObject* getTarget() const { return m_pTarget; }
    SEL_HttpResponse getSelector() const { return m_pSelector; }

    // Each a complete header line: "Name: value".
    void setHeaders(std::vector<std::string> headers) { m_headers = std::move(headers); }
    const std::vector<std::string>& getHeaders() const { return m_headers; }

private:
    // Stays at this value until setRequestType() is called; there is no default to GET.
    HttpRequestType m_eRequestType = kHttpUnkown;
    std::string m_sUrl;
    std::vector<char> m_vRequestData;
    std::string m_sTag;
    CCObject* m_pTarget = nullptr;
    SEL_HttpResponse m_pSelector = nullptr;
    void* m_pUserData = nullptr;
    std::vector<std::string> m_headers;
};

} // namespace engine::extension
