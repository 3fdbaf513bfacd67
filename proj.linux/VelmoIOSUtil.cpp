// The platform utilities and the command dispatch.
#include "VelmoIOSUtil.h"

#include "CommandJson.h"
#include "DeviceAddress.h"
#include "PlatformRegistration.h"
#include "ServiceQueue.h"
#include "ServiceRecord.h"
#include "ViOSHelper.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/Settings.h"

#include <memory>

using platform_services::record;

namespace {
// The package version the device reports.
const engine::TextSetting kBundleVersion("app.bundle_version", "1.0");
} // namespace

void declareIOSUtilSettings() { engine::declareSettings({&kBundleVersion}); }

namespace engine {

std::string VelmoIOSUtil::getDocumentPath() { return CCFileUtils::sharedFileUtils()->getWritablePath(); }

std::string VelmoIOSUtil::getPackageVersion() { return kBundleVersion.value(); }

std::string VelmoIOSUtil::mac() { return platform_services::macAddress(); }

void VelmoIOSUtil::setReplySink(std::function<void(const std::string&)> sink) {
    ViOSHelper::setReplySink(std::move(sink));
}

void VelmoIOSUtil::showWebView(const std::string& url) { ViOSHelper::shared()->showWebView(url); }

void VelmoIOSUtil::playMovie(const std::string& file) { ViOSHelper::shared()->playMovie(file); }

// The null command clears the helper's pending command and sets the server id to 0. The helper
// also replies at once with data "0", before the login screen opens.
int VelmoIOSUtil::showSdk() { return ViOSHelper::shared()->showSdk(nullptr); }

std::string VelmoIOSUtil::getSession() {
    // The session is read before the login opens, so the call that opens it still returns the
    // empty text; a script has to ask again later.
    std::string session = ViOSHelper::shared()->getSession();
    if (session.empty()) {
        // This runs on each call while the session is empty, and it drops a pending command: a
        // payment or share still waiting to finish then sends no reply.
        ViOSHelper::shared()->showSdk(nullptr);
    }
    return session;
}

int VelmoIOSUtil::command(const std::string& json) {
    // Shared ownership, because the queued lambda outlives this call and the operation gets only a
    // raw pointer into the document. An operation that needs the command afterwards keeps its own
    // copy, as setPending does.
    std::shared_ptr<rapidjson::Document> command =
        command_json::parseObject(json.data(), json.size(), ViOSHelper::kMaxNesting);
    if (!command) {
        // Ignored as always, with a word: its text may carry the channel's
        // token, so only its size is named.
        CCLog("util.command: a command of %zu bytes is no JSON object that can be read; it is dropped", json.size());
        return 0;
    }
    // Read through a const view: rapidjson's mutable member iterators compare
    // ambiguously in C++20.
    const rapidjson::Value& root = *command;
    auto func = root.FindMember("func");
    // The type test guards GetString below, which may be called only on a string value.
    if (func == root.MemberEnd() || !func->value.IsString()) {
        return 0;
    }
    // The explicit length keeps an embedded zero byte in the comparison, so "showPay" followed by
    // one matches no operation. Matching is exact, case included.
    const ViOSHelper::Operation operation =
        ViOSHelper::operationNamed(std::string_view(func->value.GetString(), func->value.GetStringLength()));
    if (!operation) {
        return 0;
    }
    // The name only: a command's members may carry the channel's token.
    record("util", "command", {{"func", func->value.GetString()}});
    // The operation's own result is discarded: showPay returns 1, yet the script gets 0 from here.
    ServiceQueue::shared()->post([operation, command] { (ViOSHelper::shared()->*operation)(command.get()); });
    return 0;
}

void VelmoIOSUtil::startSession(const std::string& appKey) {
    record("analytics", "startSession", {{"keyed", appKey.empty() ? "false" : "true"}});
}

void VelmoIOSUtil::logEvent(const std::string& name) { record("analytics", "logEvent", {{"name", name}}); }

// Begin and end are separate records tied only by the name; no duration is computed and an
// unmatched call is not noticed.
void VelmoIOSUtil::logTimedEventBegin(const std::string& name) {
    record("analytics", "logTimedEventBegin", {{"name", name}});
}

void VelmoIOSUtil::logTimedEventEnd(const std::string& name) {
    record("analytics", "logTimedEventEnd", {{"name", name}});
}

void VelmoIOSUtil::logError(const std::string& name, const std::string& message) {
    record("analytics", "logError", {{"name", name}, {"message", message}});
}

} // namespace engine
