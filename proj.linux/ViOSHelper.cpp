// The platform helper's operations.
#include "ViOSHelper.h"

#include "CommandJson.h"
#include "DeviceAddress.h"
#include "FakeChannel.h"
#include "MoviePlayer.h"
#include "NotificationService.h"
#include "PlatformRegistration.h"
#include "QDRootViewController.h"
#include "ServiceQueue.h"
#include "ServiceRecord.h"
#include "WebPage.h"
#include "network/HttpClient.h"
#include "platform/CCCommon.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/Numbers.h"
#include "support/Settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

using command_json::memberDouble;
using command_json::memberInt;
using command_json::memberString;
using command_json::memberText;
using engine::Settings;

namespace {

const engine::RealSetting kSystemVersion("device.system_version", 6.0, 0.0, 1000.0);
const engine::TextSetting kAccountBase("account.base_url", "");

using Allocator = rapidjson::Document::AllocatorType;

struct NamedOperation {
    std::string_view name;
    ViOSHelper::Operation operation;
};

// The only names a command reaches: any other method of the class stays out
// of the scripts' hands.
constexpr std::array<NamedOperation, 14> kOperations{{
    {"showPay", &ViOSHelper::showPay},
    {"showSdk", &ViOSHelper::showSdk},
    {"replySdkResponse", &ViOSHelper::replySdkResponse},
    {"sendLoginRequest", &ViOSHelper::sendLoginRequest},
    {"getAdInfo", &ViOSHelper::getAdInfo},
    {"addNotification", &ViOSHelper::addNotification},
    {"clearNotification", &ViOSHelper::clearNotification},
    {"wxSendLink", &ViOSHelper::wxSendLink},
    {"onPayFinished", &ViOSHelper::onPayFinished},
    {"onWxFinished", &ViOSHelper::onWxFinished},
    {"hideWebView", &ViOSHelper::hideWebView},
    {"moviePlayBackDidFinish", &ViOSHelper::moviePlayBackDidFinish},
    {"showCenter", &ViOSHelper::showCenter},
    {"playVideo", &ViOSHelper::playVideo},
}};

// Percent-encoding of everything but the unreserved characters, so that a
// token holding "&", "=" or spaces stays one value of the query.
std::string urlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The account server's base address, "account.base_url" (its host followed
// by "/TarvinixSDK"), over plain HTTP unless the setting names its scheme.
std::string accountBase() {
    std::string base = kAccountBase.value();
    if (!base.empty() && base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0) {
        base = "http://" + base;
    }
    return base;
}

bool isWebAddress(const std::string& url) {
    auto startsWith = [&](const char* scheme) { return strncasecmp(url.c_str(), scheme, std::strlen(scheme)) == 0; };
    return startsWith("http://") || startsWith("https://");
}

// A refused address as the log and the record name it: at most
// kShownAddressBytes bytes (cut at a character's start, "..." marking the
// cut), control characters as "?", so a script's text stays one line.
constexpr size_t kShownAddressBytes = 160;

std::string shownAddress(const std::string& url) {
    size_t end = url.size();
    if (end > kShownAddressBytes) {
        end = kShownAddressBytes;
        while (end > 0 && (static_cast<unsigned char>(url[end]) & 0xC0) == 0x80) {
            --end;
        }
    }
    std::string out = url.substr(0, end);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return end < url.size() ? out + "..." : out;
}

void setMember(rapidjson::Value& object, const char* name, rapidjson::Value value, Allocator& allocator) {
    if (object.HasMember(name)) {
        object[name] = std::move(value);
    } else {
        object.AddMember(rapidjson::Value(name, allocator), std::move(value), allocator);
    }
}

// Receives the login-session answer on the main thread.
class LoginReceiver : public engine::CCObject {
public:
    void onResponse(engine::extension::CCHttpClient*, engine::extension::CCHttpResponse* response) {
        ViOSHelper::shared()->loginAnswered(response->getResponseCode(), *response->getResponseData(),
                                            response->getErrorBuffer());
    }
};

// Set by the shell's facade (VNativeUtils::connectReplies).
ViOSHelper::ReplySink& replySink() {
    static ViOSHelper::ReplySink sink;
    return sink;
}

} // namespace

void ViOSHelper::setReplySink(ReplySink sink) { replySink() = std::move(sink); }

ViOSHelper::ViOSHelper() {
    QDRootViewController* controller = QDRootViewController::currentInstance();
    FakeChannel::shared().setListener(controller);
    controller->setLoginRequestSink(
        [](const rapidjson::Value* request) { ViOSHelper::shared()->sendLoginRequest(request); });
}

ViOSHelper* ViOSHelper::shared() {
    static ViOSHelper* helper = new ViOSHelper();
    return helper;
}

ViOSHelper::Operation ViOSHelper::operationNamed(std::string_view func) {
    for (const NamedOperation& entry : kOperations) {
        if (entry.name == func) {
            return entry.operation;
        }
    }
    return nullptr;
}

void ViOSHelper::setPending(const rapidjson::Value* command) {
    if (!command) {
        m_pending.SetObject();
        m_hasPending = false;
        return;
    }
    m_pending.CopyFrom(*command, m_pending.GetAllocator());
    m_hasPending = true;
}

void ViOSHelper::reply(const rapidjson::Value* base, rapidjson::Value data, const int* code) {
    rapidjson::Document out;
    if (base && base->IsObject()) {
        out.CopyFrom(*base, out.GetAllocator());
    } else {
        out.SetObject();
    }
    auto& allocator = out.GetAllocator();
    // data belongs to another allocator: copy it into the reply's.
    rapidjson::Value copied(data, allocator);
    setMember(out, "data", std::move(copied), allocator);
    if (code) {
        setMember(out, "code", rapidjson::Value(*code), allocator);
    }
    if (!replySink()) {
        engine::CCPlatformLog("helper: no reply sink is installed; the reply to the scripts is dropped");
        return;
    }
    replySink()(command_json::write(out));
}

int ViOSHelper::showPay(const rapidjson::Value* command) {
    setPending(command);
    const std::string extra = memberText(command, "payUser") + "_" + memberText(command, "targetUserId") + "_" +
                              memberText(command, "serverUid");
    std::string product;
    if (memberInt(command, "type") == 2) {
        product = memberText(command, "info");
    } else {
        const long long tenths = static_cast<long long>(memberInt(command, "money")) * 10;
        product = std::to_string(tenths) + "元宝";
    }
    // The amount goes as a float; beyond a float's range it saturates.
    const double money =
        std::clamp(memberDouble(command, "money"), -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
    FakeChannel::shared().pay(std::isnan(money) ? 0.0f : static_cast<float>(money), product, extra);
    return 1;
}

int ViOSHelper::showSdk(const rapidjson::Value* command) {
    setPending(command);
    QDRootViewController* controller = QDRootViewController::currentInstance();
    controller->setServerId(command ? memberInt(command, "serverUid") : 0);
    rapidjson::Document scratch;
    reply(command, rapidjson::Value("0", scratch.GetAllocator()));
    controller->showQDLogin();
    return 1;
}

int ViOSHelper::replySdkResponse(const rapidjson::Value* command) {
    rapidjson::Document scratch;
    reply(command, rapidjson::Value("0", scratch.GetAllocator()));
    return 0;
}

int ViOSHelper::sendLoginRequest(const rapidjson::Value* command) {
    const std::string base = accountBase();
    if (base.empty()) {
        engine::CCPlatformLog("request failed...");
        engine::CCPlatformLog("error: no account server is configured (account.base_url)");
        return 0;
    }
    // The address carries the channel's token: it is never written anywhere.
    const std::string url = base + "/ios/qd/login.php?key=" + urlEncode(memberText(command, "key")) +
                            "&user=" + urlEncode(memberText(command, "user")) +
                            "&serverId=" + urlEncode(memberText(command, "serverId"));
    auto* request = new engine::extension::CCHttpRequest();
    request->setRequestType(engine::extension::CCHttpRequest::kHttpGet);
    request->setUrl(url.c_str());
    auto* receiver = new LoginReceiver();
    request->setResponseCallback(receiver, httpresponse_selector(LoginReceiver::onResponse));
    receiver->release();
    engine::extension::CCHttpClient::getInstance()->send(request);
    request->release();
    return 0;
}

ViOSHelper::LoginAnswer ViOSHelper::readLoginAnswer(const char* body, size_t size) {
    LoginAnswer answer;
    std::unique_ptr<rapidjson::Document> document = command_json::parseObject(body, size, kMaxNesting);
    if (!document) {
        return answer;
    }
    answer.isObject = true;
    // Read through a const view: rapidjson's mutable member iterators compare
    // ambiguously in C++20.
    const rapidjson::Value& root = *document;
    auto status = root.FindMember("statusValue");
    // Missing, or a number or text whose value reads as 0; an array or an
    // object is no status of 0.
    if (status == root.MemberEnd() || status->value.IsNull()) {
        answer.sessionValid = true;
    } else if (status->value.IsNumber() || status->value.IsString() || status->value.IsBool()) {
        answer.sessionValid = memberInt(document.get(), "statusValue") == 0;
    }
    if (answer.sessionValid) {
        answer.session = memberString(document.get(), "session");
    }
    return answer;
}

void ViOSHelper::loginAnswered(int status, const std::vector<char>& body, const std::string& error) {
    if (status <= 0) {
        engine::CCPlatformLog("request failed...");
        engine::CCPlatformLog("error: %s", error.c_str());
        return;
    }
    const LoginAnswer answer = readLoginAnswer(body.data(), body.size());
    if (!answer.isObject) {
        // Not an answer the scripts could read: the session stays.
        engine::CCPlatformLog("login session: the account server's answer is no JSON object");
        return;
    }
    if (answer.sessionValid) {
        m_session = answer.session;
    }
    if (m_hasPending) {
        std::unique_ptr<rapidjson::Document> document =
            command_json::parseObject(body.data(), body.size(), kMaxNesting);
        reply(&m_pending, std::move(static_cast<rapidjson::Value&>(*document)));
    }
}

int ViOSHelper::getAdInfo(const rapidjson::Value* command) {
    rapidjson::Document info(rapidjson::kObjectType);
    auto& allocator = info.GetAllocator();
    char version[64];
    {
        engine::CLocaleScope cLocale;
        std::snprintf(version, sizeof version, "%f", kSystemVersion.value());
    }
    info.AddMember("mac", rapidjson::Value(platform_services::macAddress().c_str(), allocator), allocator);
    info.AddMember("ios", rapidjson::Value(version, allocator), allocator);
    // A desktop has no advertising identifier: from 6.0 on the answer is the
    // all-zero UUID, which the device's system gives when the user limits ad
    // tracking (a UUID text a server can parse, identifying no one); below
    // 6.0 the device had none and answered an empty text.
    const char* ifa = kSystemVersion.value() >= 6.0 ? "00000000-0000-0000-0000-000000000000" : "";
    info.AddMember("ifa", rapidjson::Value(ifa, allocator), allocator);
    reply(command, std::move(static_cast<rapidjson::Value&>(info)));
    return 0;
}

int ViOSHelper::addNotification(const rapidjson::Value* command) {
    const std::string message = memberText(command, "msg");
    const int delay = memberInt(command, "delay");
    platform_services::record("notification", "add", {{"msg", message}, {"delay", std::to_string(delay)}});
    // The record follows the frame clock, so headless runs repeat; the
    // desktop's notification, the wall clock.
    ServiceQueue::shared()->after(delay, "notification", [message] {
        platform_services::record("notification", "fire", {{"msg", message}, {"badge", "1"}});
    });
    NotificationService::shared().schedule(message, delay);
    return 0;
}

int ViOSHelper::clearNotification(const rapidjson::Value*) {
    ServiceQueue::shared()->cancelAll("notification");
    NotificationService::shared().clear();
    // The launcher's badge goes to 0 with the clear (NotificationService).
    platform_services::record("notification", "clear", {{"badge", "0"}});
    return 0;
}

void ViOSHelper::shutdown() {
    // Normally gone with the director's end already (it clears the overlays).
    MoviePlayer::shared().stop();
    NotificationService::shared().shutdown();
    WebPage::shared().shutdown();
    m_pageShown = false;
}

int ViOSHelper::wxSendLink(const rapidjson::Value* command) {
    setPending(command);
    platform_services::record("share", "sendLink",
                              {{"title", memberText(command, "title")},
                               {"description", memberText(command, "description")},
                               {"thumbImage", memberText(command, "thumbImage")},
                               {"url", memberText(command, "url")},
                               {"scene", std::to_string(memberInt(command, "scene"))}});
    return 0;
}

int ViOSHelper::onPayFinished(const rapidjson::Value*) {
    if (!m_hasPending) {
        return 0;
    }
    rapidjson::Document scratch;
    reply(&m_pending, rapidjson::Value("1", scratch.GetAllocator()));
    setPending(nullptr);
    return 0;
}

int ViOSHelper::onWxFinished(const rapidjson::Value* command) {
    shareFinished(memberInt(command, "code"));
    return 0;
}

void ViOSHelper::shareFinished(int code) {
    if (!m_hasPending) {
        return;
    }
    rapidjson::Document scratch;
    reply(&m_pending, rapidjson::Value("1", scratch.GetAllocator()), &code);
    setPending(nullptr);
}

int ViOSHelper::hideWebView(const rapidjson::Value*) {
    if (m_pageShown) {
        m_pageShown = false;
        platform_services::record("webview", "hide");
        WebPage::shared().hide();
    }
    return 0;
}

int ViOSHelper::moviePlayBackDidFinish(const rapidjson::Value*) {
    engine::CCPlatformLog("moviePlayBackDidFinish: called");
    if (m_moviePlaying) {
        m_moviePlaying = false;
        MoviePlayer::shared().stop();
        platform_services::record("movie", "end");
    }
    return 0;
}

namespace {

// The bundle's file of that name (its extension included), as its real
// path, so the player opens the very file judged here; false with the reason
// for a name that climbs out of the bundle or a link that leads out of it,
// judged on real paths (the bundle's directory may itself be reached through
// a link).
bool bundleMovie(const std::string& file, std::string* path, std::string* why) {
    if (file.empty() || file.front() == '/' || file == ".." || file.rfind("../", 0) == 0 ||
        file.find("/../") != std::string::npos || (file.size() >= 3 && file.compare(file.size() - 3, 3, "/..") == 0)) {
        *why = "is no file of the bundle";
        return false;
    }
    std::string root = engine::FileUtilsLinux::getResourceDirectory();
    if (!root.empty() && root.back() != '/') {
        root += '/';
    }
    char* realRoot = ::realpath(root.empty() ? "." : root.c_str(), nullptr);
    if (!realRoot) {
        *why = std::string("the bundle cannot be read: ") + std::strerror(errno);
        return false;
    }
    std::string inside(realRoot);
    std::free(realRoot);
    if (inside.back() != '/') {
        inside += '/';
    }
    char* real = ::realpath((root + file).c_str(), nullptr);
    if (!real) {
        *why = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    *path = real;
    std::free(real);
    if (path->compare(0, inside.size(), inside) != 0) {
        *why = "is no file of the bundle";
        return false;
    }
    return true;
}

} // namespace

void ViOSHelper::playMovie(const std::string& file) {
    if (m_moviePlaying) {
        // The player that plays is replaced, and ends as any ended movie does.
        moviePlayBackDidFinish(nullptr);
    }
    platform_services::record("movie", "play", {{"file", file}});
    m_moviePlaying = true;
    std::string path;
    std::string why;
    // Nothing is reported to the scripts, however it ends.
    if (!bundleMovie(file, &path, &why) || !MoviePlayer::shared().play(
                                               path, [this] { moviePlayBackDidFinish(nullptr); }, &why)) {
        engine::CCPlatformLog("movie: %s: %s", file.c_str(), why.c_str());
        moviePlayBackDidFinish(nullptr);
    }
}

void ViOSHelper::showWebView(const std::string& url) {
    if (!isWebAddress(url)) {
        const std::string shown = shownAddress(url);
        engine::CCPlatformLog("web view: only http and https pages open: %s", shown.c_str());
        platform_services::record("webview", "refuse", {{"url", shown}});
        return;
    }
    // A newer page replaces the one shown. Headless, the record is the page.
    if (WebPage::shared().show(url, [this] { hideWebView(nullptr); }) == WebPage::Outcome::Failed) {
        return;
    }
    m_pageShown = true;
    platform_services::record("webview", "show", {{"url", url}});
}

void declareHelperSettings() {
    engine::declareSettings({&kSystemVersion});
    engine::declareSettings({&kAccountBase});
}
