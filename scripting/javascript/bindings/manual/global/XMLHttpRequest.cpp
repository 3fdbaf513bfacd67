// Bodies of XMLHttpRequest's accessors and functions: the request state of
// the native MinXmlHttpRequest as scripts see it, open/send over the HTTP
// client and getRequest over the quick request.
#include "jsb_global.h"

#include "ScriptingCore.h"
#include "js_manual_conversions.h"

#include "cocoa/CCArray.h"

#include <js/Array.h>
#include <js/ArrayBuffer.h>
#include <js/Conversions.h>
#include <js/JSON.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>
#include <jsapi.h>

#include <cstring>
#include <string_view>

using namespace engine;
using namespace engine::extension;

namespace {

// The format must hold exactly one %s, which takes the name. snprintf cuts the message to 255
// characters and its NUL, so a long name cannot run past the array. The result is jsb_raise's, so
// a caller can return it directly.
bool raiseFormatted(JSContext* cx, const char* format, const char* name) {
    char message[256];
    std::snprintf(message, sizeof(message), format, name);
    return jsb_raise(cx, message);
}

// Any value as UTF-8 text, as String(v) gives it.
bool toUtf8(JSContext* cx, JS::HandleValue v, std::string* out) {
    // ToString may run a script's own toString and may throw. On false the exception stays pending
    // and out is untouched, so callers just return false.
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

// Bytes of the answer (its body, status line or headers) as a browser reads
// them: UTF-8, whatever is not becoming U+FFFD.
bool makeString(JSContext* cx, const std::string& text, JS::MutableHandleValue out) {
    JSString* s = utf8_bytes_to_jsstring(cx, text.data(), text.size());
    if (!s) {
        return jsb_raise(cx, "Error trying to create JSString from data");
    }
    out.setString(s);
    return true;
}

// The body's bytes as the standard's UTF-8 decode reads them: a leading
// byte-order mark (a Windows editor's JSON starts with one) is no part of
// the text.
std::string_view withoutBom(std::string_view body) {
    // A body of EF BB BF 7B 7D gives the two bytes 7B 7D; one shorter than three bytes compares
    // unequal and comes back whole. The result points into the caller's bytes and must not outlive
    // them.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    return body.substr(0, kBom.size()) == kBom ? body.substr(kBom.size()) : body;
}

// A header line is one line: a CR or LF would add headers of the script's own.
bool isHeaderText(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

} // namespace

bool js_xhr_getOnReadyStateChange(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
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

bool js_xhr_setOnReadyStateChange(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    JS::HandleValue value = args.get(0);
    // Only an object replaces the callback; null or any other value leaves the earlier one in
    // place and still succeeds.
    if (value.isObject()) {
        xhr->m_onreadystateCallback = &value.toObject();
    }
    return true;
}

bool js_xhr_getResponseType(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    args.rval().setString(JS_GetEmptyString(cx));
    return true;
}

bool js_xhr_setResponseType(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    JS::HandleValue value = args.get(0);
    if (!value.isString()) {
        return jsb_raise(cx, "Invalid response type");
    }
    std::string type;
    if (!toUtf8(cx, value, &type)) {
        return false;
    }
    // A string other than these three raises nothing and keeps the type set before.
    if (type == "text") {
        xhr->m_responseType = MinXmlHttpRequest::kText;
    } else if (type == "arraybuffer") {
        xhr->m_responseType = MinXmlHttpRequest::kArrayBuffer;
    } else if (type == "json") {
        xhr->m_responseType = MinXmlHttpRequest::kJson;
    }
    return true;
}

bool js_xhr_getWithCredentials(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    args.rval().setBoolean(xhr->m_withCredentials);
    return true;
}

bool js_xhr_setWithCredentials(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    JS::HandleValue value = args.get(0);
    // Null keeps the earlier setting, while a missing argument reads as undefined and so turns it
    // off.
    if (!value.isNull()) {
        xhr->m_withCredentials = JS::ToBoolean(value);
    }
    return true;
}

bool js_xhr_getReadyState(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    args.rval().setInt32(xhr->m_readyState);
    return true;
}

bool js_xhr_getStatus(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    args.rval().setInt32(xhr->m_status);
    return true;
}

bool js_xhr_getStatusText(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    return makeString(cx, xhr->m_statusText, args.rval());
}

// The body up to its first zero byte.
static std::string responseText(MinXmlHttpRequest* xhr) {
    // The quick request's text wins whenever it is not empty, and it is not cut at a zero byte as
    // the body below is.
    if (!xhr->m_quickResponseText.empty()) {
        return std::string(withoutBom(xhr->m_quickResponseText));
    }
    size_t end = 0;
    // The size is tested first because the body need not contain a zero byte. Bytes 'o', 'k', 0,
    // 'x' give "ok"; without a zero the whole body is taken.
    while (end < xhr->m_data.size() && xhr->m_data[end] != 0) {
        ++end;
    }
    return std::string(withoutBom(std::string_view(xhr->m_data.data(), end)));
}

bool js_xhr_getResponseText(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    return makeString(cx, responseText(xhr), args.rval());
}

bool js_xhr_getResponseXML(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    args.rval().setNull();
    return true;
}

bool js_xhr_getResponse(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    // Binary answers are the whole of m_data, with zero bytes and any byte-order mark kept, unlike
    // the text forms.
    if (xhr->m_responseType == MinXmlHttpRequest::kArrayBuffer) {
        JS::RootedObject buffer(cx, JS::NewArrayBuffer(cx, xhr->m_data.size()));
        if (!buffer) {
            return false;
        }
        // An empty vector may hand out a null pointer, which memcpy must not get even for zero
        // bytes.
        if (!xhr->m_data.empty()) {
            // The data pointer is good only while no garbage collection can move the buffer, so
            // nothing that allocates may be added to this scope.
            JS::AutoCheckCannotGC nogc;
            bool shared = false;
            std::memcpy(JS::GetArrayBufferData(buffer, &shared, nogc), xhr->m_data.data(), xhr->m_data.size());
        }
        args.rval().setObject(*buffer);
        return true;
    }
    if (xhr->m_responseType == MinXmlHttpRequest::kJson) {
        const std::string_view body = withoutBom(std::string_view(xhr->m_data.data(), xhr->m_data.size()));
        JS::RootedString json(cx, utf8_bytes_to_jsstring(cx, body.data(), body.size()));
        // The parsed value goes straight into the return slot. A body that does not parse, such as
        // oops, falls through and comes back as the string "oops".
        if (json && JS_ParseJSON(cx, json, args.rval())) {
            return true;
        }
        // The failed conversion or parse left an exception pending; it must go before the text is
        // returned as a success.
        JS_ClearPendingException(cx);
    }
    return makeString(cx, responseText(xhr), args.rval());
}

bool js_xhr_open(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    std::string method;
    std::string url;
    // Both conversions come before any change, so a throwing argument leaves the request as it
    // was.
    if (!toUtf8(cx, args[0], &method) || !toUtf8(cx, args[1], &url)) {
        return false;
    }
    // Leaving out the third argument means asynchronous, but an explicit undefined converts to
    // false.
    xhr->m_isAsync = args.length() > 2 ? JS::ToBoolean(args[2]) : true;
    xhr->m_url = url;
    xhr->m_method = method;
    xhr->m_readyState = 1;
    // The ending must follow at least one character: "a.json" switches to JSON, "a.json?v=1" does
    // not. This overrides a type set before open; one set afterwards replaces it.
    if (url.size() > 5 && url.compare(url.size() - 5, 5, ".json") == 0) {
        xhr->m_responseType = MinXmlHttpRequest::kJson;
    }
    // Just these two spellings post; every other method goes out as a GET.
    bool post = method == "post" || method == "POST";
    xhr->m_httpRequest->setRequestType(post ? CCHttpRequest::kHttpPost : CCHttpRequest::kHttpGet);
    xhr->m_httpRequest->setUrl(url.c_str());
    return true;
}

bool js_xhr_send(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    // Headers of an earlier answer must not show through while the new one is awaited.
    xhr->m_responseHeaders.clear();
    std::string body;
    if (args.length() == 1 && !toUtf8(cx, args[0], &body)) {
        return false;
    }
    // A body given to a request that does not post is dropped.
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
    // The callback has to be in place before the client gets the request.
    request->setResponseCallback(xhr, httpresponse_selector(MinXmlHttpRequest::handle_requestResponse));
    CCHttpClient::getInstance()->send(request);
    // The field is cleared before this object's reference is released, so it never points at a
    // request that may be gone. After the release the request lives only by references others hold
    // and must not be touched here.
    xhr->m_httpRequest = nullptr;
    request->release();
    // A later open/send on the same object gets a fresh record.
    xhr->m_httpRequest = new CCHttpRequest();
    return true;
}

bool js_xhr_setRequestHeader(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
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

bool js_xhr_getAllResponseHeaders(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    std::string text;
    // Each header becomes one line ending in a single line feed; with no headers the text is
    // empty.
    for (const auto& [name, value] : xhr->m_responseHeaders) {
        text += name + ": " + value + "\n";
    }
    return makeString(cx, text, args.rval());
}

bool js_xhr_getResponseHeader(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    std::string name;
    // The string test comes first, so args[0] is not read when the call has no argument.
    if (!args.get(0).isString() || !toUtf8(cx, args[0], &name)) {
        return raiseFormatted(cx, "invalid call: %s", "getResponseHeader");
    }
    auto it = xhr->m_responseHeaders.find(name);
    // Null tells a script that the header is absent, as opposed to present with an empty value.
    if (it == xhr->m_responseHeaders.end()) {
        args.rval().setNull();
        return true;
    }
    return makeString(cx, it->second, args.rval());
}

bool js_xhr_getRequest(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) {
    std::string url;
    if (!toUtf8(cx, args[0], &url)) {
        return false;
    }
    xhr->m_isQuickRequest = true;
    xhr->m_url = url;
    MinXmlHttpRequest::requestPool()->addObject(xhr); // the hold until the answer arrives
    // The app id is taken now, since another app may be current when the answer arrives.
    xhr->m_appId = ScriptingCore::getInstance()->getCurrentAppId();
    // This comes last, after the URL, the app id and the pool's hold are set on the request.
    CCQuickNetwork::createHTTPRequest(xhr, url.c_str(), 0);
    return true;
}

bool js_xhr_doNothing(JSContext* cx, JS::CallArgs& args, MinXmlHttpRequest* xhr) { return true; }
