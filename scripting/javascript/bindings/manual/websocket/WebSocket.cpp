// Bodies of the script class WebSocket and the delegate that turns the
// native socket's events into calls of the script object's onopen,
// onmessage, onerror and onclose.
//
// A socket made by a script is paired with its script object, which the
// pairing keeps alive, from the constructor until its close has been
// delivered; then the pair is broken and the native socket destroyed, inside
// that delivery. A host reset closes and destroys the sockets of the global
// that goes, delivering nothing.
#include "jsb_websocket.h"

#include "ScriptingCore.h"
#include "js_manual_conversions.h"
#include "jsb_host_state.h"

#include <js/Array.h>
#include <js/ArrayBuffer.h>
#include <js/PropertyAndElement.h>
#include <js/ValueArray.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using engine::extension::WebSocket;

namespace {

class JSB_WebSocketDelegate : public WebSocket::Delegate {
public:
    void onOpen(WebSocket* ws) override { deliver(ws, "open", nullptr); }
    void onMessage(WebSocket* ws, const WebSocket::Data& data) override { deliver(ws, "message", &data); }
    void onError(WebSocket* ws, const WebSocket::ErrorCode&) override { deliver(ws, "error", nullptr); }
    void onClose(WebSocket* ws) override;

private:
    static void deliver(WebSocket* ws, const char* type, const WebSocket::Data* data);
};

// The sockets scripts made and their delegates, until their close; the
// host's clean-up closes what is left.
struct ScriptSockets final : jsb::HostState {
    std::map<WebSocket*, std::unique_ptr<JSB_WebSocketDelegate>> sockets;
};

std::map<WebSocket*, std::unique_ptr<JSB_WebSocketDelegate>>& liveSockets() {
    return jsb::hostState<ScriptSockets>().sockets;
}

// Leaves the registry, breaks the pair, and destroys the socket, then its
// delegate (which outlives it).
void destroySocket(WebSocket* ws) {
    auto it = liveSockets().find(ws);
    if (it == liveSockets().end()) {
        return;
    }
    std::unique_ptr<JSB_WebSocketDelegate> delegate = std::move(it->second);
    liveSockets().erase(it);
    if (js_proxy* proxy = jsb_get_native_proxy(ws)) {
        jsb_remove_proxy(proxy, proxy);
    }
    delete ws; // an open one closes: its onClose finds no pair and delivers nothing
}

// The host's clean-up: the sockets of the global that goes.
void closeScriptSockets() {
    while (!liveSockets().empty()) {
        destroySocket(liveSockets().begin()->first);
    }
}

void JSB_WebSocketDelegate::deliver(WebSocket* ws, const char* type, const WebSocket::Data* data) {
    js_proxy* proxy = jsb_get_native_proxy(ws);
    if (!proxy) {
        return;
    }
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getGlobalContext();
    if (!cx) {
        return;
    }
    JS::RootedObject owner(cx, proxy->obj);
    JS::RootedObject event(cx, JS_NewPlainObject(cx));
    if (!owner || !event) {
        ScriptingCore::reportPendingException(cx);
        return;
    }
    JSString* typeText = JS_NewStringCopyZ(cx, type);
    JS::RootedValue value(cx, typeText ? JS::StringValue(typeText) : JS::UndefinedValue());
    bool made = typeText && JS_SetProperty(cx, event, "type", value);
    if (made && data) {
        if (data->isBinary) {
            // A copy in a new array buffer, never a view of the native bytes.
            JS::RootedObject buffer(cx, JS::NewArrayBuffer(cx, static_cast<size_t>(data->len)));
            made = buffer != nullptr;
            if (made && data->len > 0) {
                JS::AutoCheckCannotGC nogc;
                bool shared = false;
                std::memcpy(JS::GetArrayBufferData(buffer, &shared, nogc), data->bytes, static_cast<size_t>(data->len));
            }
            value = buffer ? JS::ObjectValue(*buffer) : JS::NullValue();
        } else {
            // UTF-8 up to its terminating zero; null for an empty text.
            value = c_string_to_jsval(cx, data->bytes);
        }
        made = made && JS_SetProperty(cx, event, "data", value);
    }
    if (!made) {
        ScriptingCore::reportPendingException(cx);
        return;
    }
    std::string name = std::string("on") + type;
    JS::RootedValue ownerValue(cx, JS::ObjectValue(*owner));
    JS::RootedValueArray<1> argv(cx);
    argv[0].setObject(*event);
    // The call may destroy the socket (a close() inside the handler).
    core->executeFunctionWithOwner(ownerValue, name.c_str(), argv);
}

void JSB_WebSocketDelegate::onClose(WebSocket* ws) {
    deliver(ws, "close", nullptr);
    destroySocket(ws);
}

} // namespace

bool js_engine_extension_WebSocket_constructor(JSContext* cx, JS::CallArgs& args) {
    std::string url;
    if (!jsval_to_std_string(cx, args[0], &url)) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    std::vector<std::string> protocols;
    bool hasList = false;
    if (args.length() == 2) {
        hasList = true;
        JS::HandleValue second = args[1];
        if (second.isString()) {
            std::string name;
            if (!jsval_to_std_string(cx, second, &name)) {
                return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
            }
            protocols.push_back(name);
        } else if (second.isObject()) {
            bool isArray = false;
            if (!JS::IsArrayObject(cx, second, &isArray)) {
                return false;
            }
            if (!isArray) {
                return jsb::fail(cx, __FILE__, __LINE__, __func__, "Object must be an array");
            }
            if (!jsval_to_vector(cx, second, &protocols, jsval_to_std_string)) {
                return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
            }
        }
        // Any other value: an empty list, which offers the default protocol.
    }

    js_type_class* type = jsb_find_type_class(TypeTest<WebSocket>::s_id());
    if (!type) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kInvalidNative);
    }
    JS::RootedObject proto(cx, type->proto);
    JS::RootedObject obj(cx, JS_NewObjectWithGivenProto(cx, type->jsclass, proto));
    if (!obj) {
        return false;
    }
    JS::RootedValue protocolValue(cx, c_string_to_jsval(cx, ""));
    const unsigned fixed = JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT;
    if (!JS_DefineProperty(cx, obj, "URL", args[0], fixed) ||
        !JS_DefineProperty(cx, obj, "protocol", protocolValue, fixed)) {
        return false;
    }

    ScriptingCore::getInstance()->addCleanupCallback(closeScriptSockets);
    auto* ws = new WebSocket();
    auto delegate = std::make_unique<JSB_WebSocketDelegate>();
    JSB_WebSocketDelegate* delegateRef = delegate.get();
    liveSockets()[ws] = std::move(delegate);
    // Paired (and so kept alive) before the first event can arrive.
    jsb_new_proxy(ws, obj);
    ws->init(*delegateRef, url, hasList ? &protocols : nullptr);
    args.rval().setObject(*obj);
    return true;
}

bool js_engine_extension_WebSocket_send(JSContext* cx, JS::CallArgs& args, WebSocket* self) {
    JS::HandleValue data = args[0];
    if (data.isString()) {
        std::string text;
        if (!jsval_to_std_string(cx, data, &text)) {
            return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
        }
        self->send(text);
        return true;
    }
    if (data.isObject()) {
        JSObject* obj = &data.toObject();
        std::vector<unsigned char> bytes;
        bool binary = false;
        {
            JS::AutoCheckCannotGC nogc;
            size_t length = 0;
            bool shared = false;
            uint8_t* start = nullptr;
            if (JS::IsArrayBufferObject(obj)) {
                JS::GetArrayBufferLengthAndData(obj, &length, &shared, &start);
                binary = true;
            } else if (JS_IsArrayBufferViewObject(obj)) {
                // Exactly the bytes the view covers.
                js::GetArrayBufferViewLengthAndData(obj, &length, &shared, &start);
                binary = true;
            }
            if (binary && length > 0 && start) {
                bytes.assign(start, start + length);
            }
        }
        if (!bytes.empty()) {
            self->send(bytes.data(), static_cast<unsigned int>(bytes.size()));
            return true;
        }
    }
    return jsb_raise(cx, "data type to be sent is unsupported.");
}

bool js_engine_extension_WebSocket_close(JSContext* cx, JS::CallArgs& args, WebSocket* self) {
    // An open socket's onclose runs inside this call, which destroys it.
    self->close();
    return true;
}

bool js_engine_extension_WebSocket_get_readyState(JSContext* cx, JS::CallArgs& args, WebSocket* self) {
    args.rval().setInt32(self->getReadyState());
    return true;
}
