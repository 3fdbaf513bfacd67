// The shell's HTTP loader (see HttpLoader.h).
#include "HttpLoader.h"

#include "ShellRegistration.h"

#include "GzipFunctions.h"
#include "md5.h"

#include "js_manual_conversions.h"
#include "jsb_call.h"
#include "network/HttpClient.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"
#include "platform/CCCommon.h"
#include "support/Settings.h"

#include <jsapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using engine::extension::CCHttpClient;
using engine::extension::CCHttpRequest;
using engine::extension::CCHttpResponse;

HttpLoader* HttpLoader::pInstance = nullptr;

// The pointer is tested and set without a lock, which holds only while every caller is on the main
// thread. Once the destructor has cleared it, the next call makes a new loader.
HttpLoader* HttpLoader::instance() {
    if (!pInstance) {
        pInstance = new HttpLoader();
    }
    return pInstance;
}

HttpLoader::~HttpLoader() {
    // The shared client goes down with whichever loader is destroyed, while pInstance is cleared
    // only when it names this object, so instance() does not hand out a pointer to a dead loader.
    CCHttpClient::destroyInstance();
    if (pInstance == this) {
        pInstance = nullptr;
    }
}

namespace {

const engine::TextSetting kUploadHost(HttpLoader::kUploadHostSetting, "");
const engine::SecretSetting kUploadSuffix(HttpLoader::kUploadSuffixSetting);

// Builds and queues one request for get(), post() and postC(); they differ only in the body and in
// the completion that later receives the response.
void send(HttpLoader* loader, const char* url, const char* tag, const char* body,
          void (HttpLoader::*completion)(CCHttpClient*, CCHttpResponse*)) {
    auto* request = new CCHttpRequest();
    request->setUrl(url);
    // A null body, not an empty one, selects GET: "" still makes a POST, with zero bytes of data.
    request->setRequestType(body ? CCHttpRequest::kHttpPost : CCHttpRequest::kHttpGet);
    if (body) {
        request->setRequestData(body, static_cast<unsigned int>(std::strlen(body)));
    }
    request->setTag(tag);
    // The cast fits an HttpLoader member to the client's general callback type. Calling through it
    // is valid only because the target passed beside it is an HttpLoader.
    request->setResponseCallback(loader, static_cast<engine::extension::SEL_HttpResponse>(completion));
    CCHttpClient::getInstance()->send(request);
    // Gives up the reference that came with new. From here the request lives by the client's hold
    // on it, so it must not be used after this line.
    request->release();
}

// The transfer completed: the client counts only a 200 as succeeded, while an
// answer of any status is data to the scripts.
bool transferred(CCHttpResponse* response) { return response->isSucceed() || response->getResponseCode() > 0; }

// Copies by range, so zero bytes survive here; a caller that passes c_str() on still cuts the text
// at the first one.
std::string bodyText(CCHttpResponse* response) {
    std::vector<char>* data = response->getResponseData();
    return std::string(data->begin(), data->end());
}

} // namespace

void HttpLoader::get(const char* url, const char* tag) {
    send(this, url, tag, nullptr, &HttpLoader::onHttpRequestCompleted);
}

void HttpLoader::post(const char* url, const char* tag, const char* body) {
    // Null becomes "" because send() would take a null body for a GET.
    send(this, url, tag, body ? body : "", &HttpLoader::onHttpRequestCompleted);
}

void HttpLoader::postC(const char* url, const char* tag, const char* body) {
    send(this, url, tag, body ? body : "", &HttpLoader::onDataCompleted);
}

// On failure neither output is touched, so the caller must test the result before using them.
bool HttpLoader::uploadParts(const std::string& code, const std::string& host, const std::string& suffix,
                             std::string* url, std::string* body) {
    const size_t n = code.size();
    // The floor of 128 leaves room for the stream's fixed header and trailer when code is short:
    // 10 bytes of code get 128, 100 get 200.
    std::vector<unsigned char> compressed(std::max<size_t>(128, 2 * n));
    // Goes in as the buffer's capacity and is afterwards read as the number of bytes written.
    size_t length = compressed.size();
    if (gzcompress(reinterpret_cast<const unsigned char*>(code.data()), n, compressed.data(), &length) != 0) {
        return false;
    }
    // Every started group of 3 bytes becomes 4 characters, and one byte is spare: a length of 20
    // gives 7 groups, so 28 + 1 = 29.
    std::string base64(4 * ((length + 2) / 3) + 1, '\0');
    // The text must have its final size before the URL is built, since that size in decimal,
    // followed by suffix, is what the MD5 signature covers.
    base64.resize(static_cast<size_t>(base64_encode(base64.data(), compressed.data(), length)));
    *url = "http://" + host + "/tv/patch.php?c=" + md5(std::to_string(base64.size()) + suffix);
    *body = "d=" + base64;
    return true;
}

void HttpLoader::uploadCode(const char* code) {
    const std::string host = kUploadHost.value();
    const auto suffix = kUploadSuffix.value();
    if (host.empty() || !suffix) {
        engine::CCLog("HttpLoader: the upload host or its signing suffix is not set; nothing uploaded");
        return;
    }
    std::string url;
    std::string body;
    // Only bytes the compressor wrote are sent: an empty or failed stream
    // is not uploaded.
    if (!uploadParts(code ? code : "", host, *suffix, &url, &body)) {
        engine::CCLog("HttpLoader: the code did not compress; nothing uploaded");
        return;
    }
    const std::string rule(50, '=');
    // The 2 taken off is the "d=" prefix, so the printed length is the number signed in the URL: a
    // body of 30 prints 28.
    std::printf("%s\nPost data Len: %ld\nURL: %s\n%s\n", rule.c_str(), static_cast<long>(body.size() - 2), url.c_str(),
                rule.c_str());
    std::fflush(stdout);
    postC(url.c_str(), "uploadCode", body.c_str());
}

void HttpLoader::onHttpRequestCompleted(CCHttpClient*, CCHttpResponse* response) {
    if (!response) {
        return;
    }
    // The tag tells the scripts which of their requests this answers; a response without a request
    // gets "".
    const char* tag = response->getHttpRequest() ? response->getHttpRequest()->getTag() : "";
    // A 404 with a page therefore reaches onHttpData. Only a response that did not succeed and has
    // no positive status falls through to onHttpError.
    if (transferred(response)) {
        const std::string body = bodyText(response);
        executeGlobalFunctionName2("onHttpData", tag, body.c_str());
        return;
    }
    engine::CCLog("response failed");
    engine::CCLog("error buffer: %s", response->getErrorBuffer());
    executeGlobalFunctionName2("onHttpError", tag, response->getErrorBuffer());
}

void HttpLoader::onDataCompleted(CCHttpClient*, CCHttpResponse* response) {
    if (!response) {
        return;
    }
    // The fallback is "" and not null because tag[0] is read next.
    const char* tag = response->getHttpRequest() ? response->getHttpRequest()->getTag() : "";
    if (tag[0]) {
        engine::CCLog("%s completed", tag);
    }
    engine::CCLog("response code: %d", response->getResponseCode());
    if (!transferred(response)) {
        engine::CCLog("response failed");
        engine::CCLog("error buffer: %s", response->getErrorBuffer());
    }
}

void HttpLoader::executeGlobalFunctionName2(const char* name, const char* first, const char* second) {
    JSContext* cx = jsb::hostContext();
    // Without a script context or a global object there is nobody to tell, and the answer is
    // dropped without a log line.
    if (!cx || !jsb::hostGlobal()) {
        return;
    }
    JS::RootedObject global(cx, jsb::hostGlobal());
    // The realm is entered before any value is made, so the strings and the call belong to the
    // scripts' global. The rooted array keeps the first string alive if making the second one
    // starts a garbage collection.
    JSAutoRealm realm(cx, global);
    JS::RootedValueArray<2> args(cx);
    args[0].set(charptr_to_jsval(cx, first));
    args[1].set(charptr_to_jsval(cx, second));
    JS::RootedValue owner(cx, JS::ObjectValue(*global));
    JS::RootedValue ignored(cx);
    if (!jsb::callFunctionOf(cx, owner, name, args, &ignored)) {
        engine::CCLog("HttpLoader: the scripts define no %s", name);
    }
}

// The two settings are private to this file, so they are declared here. They have static storage,
// so the addresses handed over stay valid while the program runs.
void declareCodeUploadSettings() {
    engine::declareSettings({&kUploadHost});
    engine::declareSettings({&kUploadSuffix});
}
