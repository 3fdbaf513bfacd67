// The result of one CCHttpRequest: success flag, status, body, header bytes
// and libcurl's error text.
#pragma once

#include "network/HttpRequest.h"

#include <string>
#include <vector>

namespace engine::extension {

class CCHttpResponse : public CCObject {
public:
    explicit CCHttpResponse(CCHttpRequest* request) : m_pHttpRequest(request) { CC_SAFE_RETAIN(request); }
    ~CCHttpResponse() override { CC_SAFE_RELEASE(m_pHttpRequest); }

    CCHttpRequest* getHttpRequest() const { return m_pHttpRequest; }
    // True only for a completed transfer with status 200.
    bool isSucceed() const { return m_bSucceed; }
    std::vector<char>* getResponseData() { return &m_vResponseData; }
    std::vector<char>* getResponseHeader() { return &m_vResponseHeader; }
    // The status of the last response received, or -1 when none was.
    int getResponseCode() const { return m_nResponseCode; }
    const char* getErrorBuffer() const { return m_sErrorBuffer.c_str(); }

    void setSucceed(bool value) { m_bSucceed = value; }
    void setResponseCode(int value) { m_nResponseCode = value; }
    void setErrorBuffer(const char* value) { m_sErrorBuffer = value ? value : ""; }

private:
    CCHttpRequest* m_pHttpRequest;
    bool m_bSucceed = false;
    std::vector<char> m_vResponseData;
    std::vector<char> m_vResponseHeader;
    int m_nResponseCode = -1;
    std::string m_sErrorBuffer;
};

} // namespace engine::extension
