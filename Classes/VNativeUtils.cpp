// The native utilities: most forward to the platform layer (VelmoIOSUtil);
// the reply path to the scripts lives here and is installed there.
#include "VNativeUtils.h"

#include <cstdio>
#include <filesystem>
#include <js/CallArgs.h>
#include <jsapi.h>

#include "VelmoIOSUtil.h"
#include "jsb_call.h"

using engine::VelmoIOSUtil;

std::string VNativeUtils::getDocumentPath() { return VelmoIOSUtil::getDocumentPath(); }

std::string VNativeUtils::getPackageVersion() { return VelmoIOSUtil::getPackageVersion(); }

std::string VNativeUtils::mac() { return VelmoIOSUtil::mac(); }

void VNativeUtils::showWebView(const std::string& url) { VelmoIOSUtil::showWebView(url); }

void VNativeUtils::playMovie(const std::string& file) { VelmoIOSUtil::playMovie(file); }

std::string VNativeUtils::getSession() { return VelmoIOSUtil::getSession(); }

int VNativeUtils::showSdk() { return VelmoIOSUtil::showSdk(); }

// The result is 0 whatever the command does, so callers cannot learn from it whether the operation
// worked.
int VNativeUtils::command(const std::string& json) {
    VelmoIOSUtil::command(json);
    return 0;
}

void VNativeUtils::connectReplies() { VelmoIOSUtil::setReplySink(&VNativeUtils::response); }

void VNativeUtils::response(const std::string& text) {
    JSContext* cx = jsb::hostContext();
    // A reply that arrives while there is no script context or global object is dropped without a
    // log line.
    if (!cx || !jsb::hostGlobal()) {
        return;
    }
    // The global is rooted because the allocations below may trigger garbage collection, and its
    // realm is entered before the string is created so that the string and the call belong to it.
    JS::RootedObject global(cx, jsb::hostGlobal());
    JSAutoRealm realm(cx, global);
    // Copied by length and decoded as UTF-8, so a zero byte inside the text does not cut it short.
    // A null result means the engine failed to make the string, and the callback is then not
    // called.
    JS::RootedString s(cx, JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(text.data(), text.size())));
    if (!s) {
        jsb::reportPendingException(cx);
        return;
    }
    JS::RootedValue owner(cx, JS::ObjectValue(*global));
    JS::RootedValueArray<1> args(cx);
    args[0].setString(s);
    JS::RootedValue ignored(cx);
    if (!jsb::callFunctionOf(cx, owner, "VCppCallUtilCallback", args, &ignored)) {
        std::fputs("VNativeUtils::response: the scripts define no VCppCallUtilCallback\n", stderr);
    }
}

void VNativeUtils::removeFolder(const std::string& path) {
    // A relative path would resolve against the working directory, so only paths starting with "/"
    // are accepted.
    if (path.empty() || path[0] != '/') {
        return;
    }
    // The error_code overloads report failures here instead of throwing. A missing path is not a
    // directory, so it ends at the next test, as does a plain file; the caller is not told of
    // failures.
    std::error_code ec;
    // symlink_status: a link to a directory is not a directory to descend.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
        return;
    }
    // remove_all unlinks symbolic links inside the tree instead of following them.
    std::filesystem::remove_all(path, ec);
}

void VStats::startSession(const std::string& appKey) { VelmoIOSUtil::startSession(appKey); }
void VStats::logEvent(const std::string& name) { VelmoIOSUtil::logEvent(name); }
void VStats::logTimedEventBegin(const std::string& name) { VelmoIOSUtil::logTimedEventBegin(name); }
void VStats::logTimedEventEnd(const std::string& name) { VelmoIOSUtil::logTimedEventEnd(name); }
void VStats::logError(const std::string& name, const std::string& message) { VelmoIOSUtil::logError(name, message); }
