// QDRootViewController: the root view controller's duties that outlast the
// window: the server number the channel's login goes with, the login screen,
// and turning the channel's results into actions: a finished login becomes
// the helper's login-session request, a finished payment an alert. On Linux
// the window stands from the launch on, so the controller has appeared by
// the time anything asks for it.
#pragma once

#include <string>

// The channel's member record of a finished login.
struct ChannelMember {
    std::string sessionToken;
    std::string memberId;
};

class QDRootViewController {
public:
    // The controller on screen.
    static QDRootViewController* currentInstance();

    int serverId() const { return m_serverId; }
    void setServerId(int serverId) { m_serverId = serverId; }

    // Opens the channel's login screen.
    void showQDLogin();
    // {"key": token, "user": member id, "serverId": the server number} to
    // the helper's sendLoginRequest.
    void dealQXPlatformLoginResultNotify(const ChannelMember& member);
    // The alert "提示信息" with "支付完成" (code 0), "支付未完成" (code 1) or no
    // message, and the button "确定".
    void dealQXPlatformPaymentResultNotify(int code);

private:
    QDRootViewController() = default;

    int m_serverId = 0;
};
