// The root view controller's channel results.
#include "QDRootViewController.h"

#include "ServiceRecord.h"
#include "platform/CCCommon.h"

QDRootViewController* QDRootViewController::currentInstance() {
    static QDRootViewController controller;
    return &controller;
}

void QDRootViewController::showQDLogin() { FakeChannel::shared().showLogin(); }

void QDRootViewController::dealQXPlatformLoginResultNotify(const ChannelMember& member) {
    rapidjson::Document request(rapidjson::kObjectType);
    auto& allocator = request.GetAllocator();
    request.AddMember("key", rapidjson::Value(member.sessionToken.c_str(), allocator), allocator);
    request.AddMember("user", rapidjson::Value(member.memberId.c_str(), allocator), allocator);
    request.AddMember("serverId", rapidjson::Value(m_serverId), allocator);
    if (m_sendLoginRequest) {
        m_sendLoginRequest(&request);
    }
}

void QDRootViewController::dealQXPlatformPaymentResultNotify(int code) {
    const char* message = code == 0 ? "支付完成" : code == 1 ? "支付未完成" : "";
    // The alert shows over the scene when a window is there (headless: its
    // log line); the record stays either way. It never blocks.
    engine::CCMessageBox(message, "提示信息", "确定");
    platform_services::record("alert", "show", {{"title", "提示信息"}, {"message", message}, {"cancel", "确定"}});
}
