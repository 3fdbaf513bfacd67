#include "XMLHTTPRequest.h"

#include "ScriptingCore.h"
#include "js_manual_conversions.h"
#include "jsb_entry.h"

#include "cocoa/CCArray.h"

#include <js/Array.h>
#include <js/ArrayBuffer.h>
#include <js/CallArgs.h>
#include <js/Conversions.h>
#include <js/JSON.h>
#include <js/PropertySpec.h>
#include <js/String.h>
#include <jsapi.h>

#include <cstring>

using namespace engine;
using namespace engine::extension;

namespace {

const JSClassOps kClassOps = {};
const JSClass kXhrClass = {"XMLHttpRequest", JSB_CLASS_FLAGS, &kClassOps, nullptr, nullptr, nullptr};

// Objects whose getRequest is in flight; each is released after its answer.
CCArray* s_httpRequestPool = nullptr;

CCArray* requestPool() {
    if (!s_httpRequestPool) {
        s_httpRequestPool = CCArray::create();
        s_httpRequestPool->retain();
    }
    return s_httpRequestPool;
}

// The native behind a script object of this class, or null.
MinXmlHttpRequest* nativeOf(JSContext* cx, JS::HandleObject obj) {
    if (!obj || JS::GetClass(obj) != &kXhrClass) {
        return nullptr;
    }
    return static_cast<MinXmlHttpRequest*>(static_cast<CCObject*>(jsb_get_native(obj)));
}

MinXmlHttpRequest* thisNative(JSContext* cx, const JS::CallArgs& args) {
    JS::RootedObject self(cx);
    if (!args.computeThis(cx, &self)) {
        return nullptr;
    }
    return nativeOf(cx, self);
}

bool raiseFormatted(JSContext* cx, const char* format, const char* name) {
    char message[256];
    std::snprintf(message, sizeof(message), format, name);
    return jsb_raise(cx, message);
}

// Any value as UTF-8 text, as String(v) gives it.
bool toUtf8(JSContext* cx, JS::HandleValue v, std::string* out) {
    JS::RootedString s(cx, JS::ToString(cx, v));
    if (!s) {
        return false;
    }
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, s);
    if (!chars) {
        return false;
    }
    *out = chars.get();
    return true;
}

bool makeString(JSContext* cx, const std::string& text, JS::MutableHandleValue out) {
    JSString* s = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(text.data(), text.size()));
    if (!s) {
        return jsb_raise(cx, "Error trying to create JSString from data");
    }
    out.setString(s);
    return true;
}

// A header line is one line: a CR or LF would add headers of the script's own.
bool isHeaderText(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

#define XHR_GETTER(name, prop)                                                                                         \
    bool name(JSContext* cx, unsigned argc, JS::Value* vp) {                                                           \
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);                                                              \
        MinXmlHttpRequest* xhr = thisNative(cx, args);                                                                 \
        if (!xhr) {                                                                                                    \
            return raiseFormatted(cx, "Invalid getter call for property %s", prop);                                    \
        }
#define XHR_SETTER(name, prop)                                                                                         \
    bool name(JSContext* cx, unsigned argc, JS::Value* vp) {                                                           \
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);                                                              \
        MinXmlHttpRequest* xhr = thisNative(cx, args);                                                                 \
        if (!xhr) {                                                                                                    \
            return raiseFormatted(cx, "Invalid setter call for property %s", prop);                                    \
        }                                                                                                              \
        args.rval().setUndefined();                                                                                    \
        JS::HandleValue value = args.get(0);
#define XHR_FUNCTION(name, fn)                                                                                         \
    bool name(JSContext* cx, unsigned argc, JS::Value* vp) {                                                           \
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);                                                              \
        MinXmlHttpRequest* xhr = thisNative(cx, args);                                                                 \
        if (!xhr) {                                                                                                    \
            return raiseFormatted(cx, "Invalid object call for function %s", fn);                                      \
        }                                                                                                              \
        args.rval().setUndefined();

XHR_GETTER(getOnReadyStateChange, "onreadystatechange")
JS::RootedObject callback(cx, xhr->m_onreadystateCallback);
if (!callback) {
    args.rval().setNull();
    return true;
}
JS::RootedValue one(cx, std_string_to_jsval(cx, "1"));
JS_SetProperty(cx, callback, "readyState", one);
args.rval().setObject(*callback);
return true;
}

XHR_SETTER(setOnReadyStateChange, "onreadystatechange")
if (value.isObject()) {
    xhr->m_onreadystateCallback = &value.toObject();
}
return true;
}

XHR_GETTER(getResponseType, "responseType")
args.rval().setString(JS_GetEmptyString(cx));
return true;
}

XHR_SETTER(setResponseType, "responseType")
if (!value.isString()) {
    return jsb_raise(cx, "Invalid response type");
}
std::string type;
if (!toUtf8(cx, value, &type)) {
    return false;
}
if (type == "text") {
    xhr->m_responseType = MinXmlHttpRequest::kText;
} else if (type == "arraybuffer") {
    xhr->m_responseType = MinXmlHttpRequest::kArrayBuffer;
} else if (type == "json") {
    xhr->m_responseType = MinXmlHttpRequest::kJson;
}
return true;
}

XHR_GETTER(getWithCredentials, "withCredentials")
args.rval().setBoolean(xhr->m_withCredentials);
return true;
}

XHR_SETTER(setWithCredentials, "withCredentials")
if (!value.isNull()) {
    xhr->m_withCredentials = JS::ToBoolean(value);
}
return true;
}

XHR_GETTER(getReadyState, "readyState")
args.rval().setInt32(xhr->m_readyState);
return true;
}

XHR_GETTER(getStatus, "status")
args.rval().setInt32(xhr->m_status);
return true;
}

XHR_GETTER(getStatusText, "statusText")
return makeString(cx, xhr->m_statusText, args.rval());
}

// The body up to its first zero byte, as UTF-8 text.
std::string responseText(MinXmlHttpRequest* xhr) {
    if (!xhr->m_quickResponseText.empty()) {
        return xhr->m_quickResponseText;
    }
    size_t end = 0;
    while (end < xhr->m_data.size() && xhr->m_data[end] != 0) {
        ++end;
    }
    return std::string(xhr->m_data.data(), end);
}

XHR_GETTER(getResponseText, "responseText")
return makeString(cx, responseText(xhr), args.rval());
}

XHR_GETTER(getResponseXML, "responseXML")
args.rval().setNull();
return true;
}

XHR_GETTER(getResponse, "response")
if (xhr->m_responseType == MinXmlHttpRequest::kArrayBuffer) {
    JS::RootedObject buffer(cx, JS::NewArrayBuffer(cx, xhr->m_data.size()));
    if (!buffer) {
        return false;
    }
    if (!xhr->m_data.empty()) {
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        std::memcpy(JS::GetArrayBufferData(buffer, &shared, nogc), xhr->m_data.data(), xhr->m_data.size());
    }
    args.rval().setObject(*buffer);
    return true;
}
if (xhr->m_responseType == MinXmlHttpRequest::kJson) {
    std::string text(xhr->m_data.data(), xhr->m_data.size());
    JS::RootedString json(cx, JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(text.data(), text.size())));
    if (json && JS_ParseJSON(cx, json, args.rval())) {
        return true;
    }
    JS_ClearPendingException(cx);
}
return makeString(cx, responseText(xhr), args.rval());
}

XHR_FUNCTION(xhrOpen, "open")
if (argc < 2) {
    return raiseFormatted(cx, "invalid call: %s", "open");
}
std::string method;
std::string url;
if (!toUtf8(cx, args[0], &method) || !toUtf8(cx, args[1], &url)) {
    return false;
}
xhr->m_isAsync = argc > 2 ? JS::ToBoolean(args[2]) : true;
xhr->m_url = url;
xhr->m_method = method;
xhr->m_readyState = 1;
if (url.size() > 5 && url.compare(url.size() - 5, 5, ".json") == 0) {
    xhr->m_responseType = MinXmlHttpRequest::kJson;
}
bool post = method == "post" || method == "POST";
xhr->m_httpRequest->setRequestType(post ? CCHttpRequest::kHttpPost : CCHttpRequest::kHttpGet);
xhr->m_httpRequest->setUrl(url.c_str());
return true;
}

XHR_FUNCTION(xhrSend, "send")
xhr->m_responseHeaders.clear();
std::string body;
if (argc == 1 && !toUtf8(cx, args[0], &body)) {
    return false;
}
if (!body.empty() && (xhr->m_method == "post" || xhr->m_method == "POST")) {
    xhr->m_httpRequest->setRequestData(body.data(), static_cast<unsigned>(body.size()));
}
std::vector<std::string> lines;
for (const auto& [name, value] : xhr->m_requestHeaders) {
    lines.push_back(name + ": " + value);
}
if (!lines.empty()) {
    xhr->m_httpRequest->setHeaders(lines);
}
CCHttpRequest* request = xhr->m_httpRequest;
request->setResponseCallback(xhr, httpresponse_selector(MinXmlHttpRequest::handle_requestResponse));
CCHttpClient::getInstance()->send(request);
xhr->m_httpRequest = nullptr;
request->release();
// A later open/send on the same object gets a fresh record.
xhr->m_httpRequest = new CCHttpRequest();
return true;
}

XHR_FUNCTION(xhrSetRequestHeader, "setRequestHeader")
// Failing with no exception pending would end the whole script run in
// this engine: the failures raise catchable errors instead.
if (argc < 2) {
    return raiseFormatted(cx, "invalid call: %s", "setRequestHeader");
}
std::string name;
std::string value;
if (!toUtf8(cx, args[0], &name) || !toUtf8(cx, args[1], &value)) {
    return false;
}
// A name with a colon or either part with a line break would change the
// request itself: refused, like a call with too few arguments.
if (name.empty() || name.find(':') != std::string::npos || !isHeaderText(name) || !isHeaderText(value)) {
    return jsb_raise(cx, "Invalid request header");
}
xhr->setRequestHeaderValue(name, value);
return true;
}

XHR_FUNCTION(xhrGetAllResponseHeaders, "getAllResponseHeaders")
std::string text;
for (const auto& [name, value] : xhr->m_responseHeaders) {
    text += name + ": " + value + "\n";
}
return makeString(cx, text, args.rval());
}

XHR_FUNCTION(xhrGetResponseHeader, "getResponseHeader")
std::string name;
if (!args.get(0).isString() || !toUtf8(cx, args[0], &name)) {
    return raiseFormatted(cx, "invalid call: %s", "getResponseHeader");
}
auto it = xhr->m_responseHeaders.find(name);
if (it == xhr->m_responseHeaders.end()) {
    args.rval().setNull();
    return true;
}
return makeString(cx, it->second, args.rval());
}

XHR_FUNCTION(xhrGetRequest, "getRequest")
if (argc != 1) {
    return raiseFormatted(cx, "invalid call: %s", "getRequest");
}
std::string url;
if (!toUtf8(cx, args[0], &url)) {
    return false;
}
xhr->m_isQuickRequest = true;
xhr->m_url = url;
requestPool()->addObject(xhr); // the hold until the answer arrives
xhr->m_appId = ScriptingCore::getInstance()->getCurrentAppId();
CCQuickNetwork::createHTTPRequest(xhr, url.c_str(), 0);
return true;
}

XHR_FUNCTION(xhrNothing, "abort")
return true;
}

bool xhrConstructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedObject obj(cx, JS_NewObjectForConstructor(cx, &kXhrClass, args));
    if (!obj) {
        return false;
    }
    auto* xhr = new MinXmlHttpRequest();
    xhr->autorelease();
    jsb_new_proxy(static_cast<CCObject*>(xhr), obj);
    args.rval().setObject(*obj);
    return true;
}

constexpr unsigned kProp = JSPROP_ENUMERATE | JSPROP_PERMANENT;

const JSPropertySpec kProperties[] = {
    JS_PSGS("onreadystatechange", JSB_NATIVE(getOnReadyStateChange), JSB_NATIVE(setOnReadyStateChange), kProp),
    JS_PSGS("responseType", JSB_NATIVE(getResponseType), JSB_NATIVE(setResponseType), kProp),
    JS_PSGS("withCredentials", JSB_NATIVE(getWithCredentials), JSB_NATIVE(setWithCredentials), kProp),
    JS_PSG("readyState", JSB_NATIVE(getReadyState), kProp),
    JS_PSG("status", JSB_NATIVE(getStatus), kProp),
    JS_PSG("statusText", JSB_NATIVE(getStatusText), kProp),
    JS_PSG("responseText", JSB_NATIVE(getResponseText), kProp),
    JS_PSG("responseXML", JSB_NATIVE(getResponseXML), kProp),
    JS_PSG("response", JSB_NATIVE(getResponse), kProp),
    JS_PS_END};

const JSFunctionSpec kFunctions[] = {JS_FN("getRequest", JSB_NATIVE(xhrGetRequest), 0, kProp),
                                     JS_FN("open", JSB_NATIVE(xhrOpen), 0, kProp),
                                     JS_FN("abort", JSB_NATIVE(xhrNothing), 0, kProp),
                                     JS_FN("send", JSB_NATIVE(xhrSend), 0, kProp),
                                     JS_FN("setRequestHeader", JSB_NATIVE(xhrSetRequestHeader), 0, kProp),
                                     JS_FN("getAllResponseHeaders", JSB_NATIVE(xhrGetAllResponseHeaders), 0, kProp),
                                     JS_FN("getResponseHeader", JSB_NATIVE(xhrGetResponseHeader), 0, kProp),
                                     JS_FN("overrideMimeType", JSB_NATIVE(xhrNothing), 0, kProp),
                                     JS_FS_END};

} // namespace

MinXmlHttpRequest::MinXmlHttpRequest() : m_httpRequest(new CCHttpRequest()) {}

MinXmlHttpRequest::~MinXmlHttpRequest() {
    m_onreadystateCallback = nullptr;
    CC_SAFE_RELEASE(m_httpRequest);
}

void MinXmlHttpRequest::_js_register(JSContext* cx, JS::HandleObject global) {
    JS_InitClass(cx, global, nullptr, &kXhrClass, xhrConstructor, 0, kProperties, kFunctions, nullptr, nullptr);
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
