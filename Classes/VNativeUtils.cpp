// The native utilities: most forward to the platform layer (VelmoIOSUtil);
// the record of what the platform services are asked lives here.
#include "VNativeUtils.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <js/CallArgs.h>
#include <jsapi.h>

#include "VelmoIOSUtil.h"
#include "jsb_call.h"
#include "platform/CCFileUtils.h"
#include "support/Settings.h"

using engine::Settings;
using engine::VelmoIOSUtil;

namespace platform_services {

std::string jsonQuote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string recordPath() {
    return engine::CCFileUtils::sharedFileUtils()->getWritablePath() + "platform-services.jsonl";
}

void record(const std::string& service, const std::string& call,
            std::initializer_list<std::pair<const char*, std::string>> fields) {
    std::string line = "{\"service\":" + jsonQuote(service) + ",\"call\":" + jsonQuote(call);
    for (const auto& [name, value] : fields) {
        line += "," + jsonQuote(name) + ":" + jsonQuote(value);
    }
    line += "}\n";
    std::ofstream out(recordPath(), std::ios::app | std::ios::binary);
    out << line;
}

} // namespace platform_services

std::string VNativeUtils::getDocumentPath() { return VelmoIOSUtil::getDocumentPath(); }

std::string VNativeUtils::getPackageVersion() { return VelmoIOSUtil::getPackageVersion(); }

std::string VNativeUtils::mac() {
    const std::string wanted = Settings::shared().getString("device.mac_interface", "");
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        std::fputs("Error: getifaddrs error/n", stdout);
        return "";
    }
    std::string result;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || (it->ifa_flags & IFF_LOOPBACK)) {
            continue;
        }
        if (!wanted.empty() && wanted != it->ifa_name) {
            continue;
        }
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        if (ll->sll_halen < 6) {
            continue;
        }
        char text[18];
        std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", ll->sll_addr[0], ll->sll_addr[1],
                      ll->sll_addr[2], ll->sll_addr[3], ll->sll_addr[4], ll->sll_addr[5]);
        result = text;
        break;
    }
    freeifaddrs(list);
    return result;
}

void VNativeUtils::showWebView(const std::string& url) { VelmoIOSUtil::showWebView(url); }

void VNativeUtils::playMovie(const std::string& file) { VelmoIOSUtil::playMovie(file); }

std::string VNativeUtils::getSession() { return VelmoIOSUtil::getSession(); }

int VNativeUtils::showSdk() { return VelmoIOSUtil::showSdk(); }

int VNativeUtils::command(const std::string& json) {
    VelmoIOSUtil::command(json);
    return 0;
}

void VNativeUtils::response(const std::string& text) {
    JSContext* cx = jsb::hostContext();
    if (!cx || !jsb::hostGlobal()) {
        return;
    }
    JS::RootedObject global(cx, jsb::hostGlobal());
    JSAutoRealm realm(cx, global);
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
    if (path.empty() || path[0] != '/') {
        return;
    }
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
