// QDRootViewController: the root view controller's duties that outlast the
// window: the server number the channel's login goes with, the login screen,
// and turning the channel's results into actions: a finished login becomes
// the helper's login-session request, a finished payment an alert. On Linux
// the window stands from the launch on, so the controller has appeared by
// the time anything asks for it. The helper, above it, installs it as the
// channel's listener and itself as where login requests go.
#pragma once

#include "FakeChannel.h"

#include <rapidjson/document.h>

#include <functional>

class QDRootViewController : public ChannelListener {
public:
    // The controller on screen.
    static QDRootViewController* currentInstance();

    int serverId() const { return m_serverId; }
    void setServerId(int serverId) { m_serverId = serverId; }

    // Opens the channel's login screen.
    void showQDLogin();
    // Where a finished login's request goes (the helper's sendLoginRequest).
    using LoginRequestSink = std::function<void(const rapidjson::Value* request)>;
    void setLoginRequestSink(LoginRequestSink sink) { m_sendLoginRequest = std::move(sink); }
    // {"key": token, "user": member id, "serverId": the server number} to
    // the login request's sink.
    void dealQXPlatformLoginResultNotify(const ChannelMember& member) override;
    // The alert "提示信息" with "支付完成" (code 0), "支付未完成" (code 1) or no
    // message, and the button "确定".
    void dealQXPlatformPaymentResultNotify(int code) override;

private:
    QDRootViewController() = default;

    int m_serverId = 0;
    LoginRequestSink m_sendLoginRequest;
};
