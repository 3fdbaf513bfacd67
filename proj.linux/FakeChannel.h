// FakeChannel: the distribution channel's account and payment service on
// Linux. Its answers are scripted from settings: the login hands back
// "channel.fake.token" (a secret, never recorded) and
// "channel.fake.member_id"; a payment ends with the code
// "channel.fake.pay_result" (default 0); both arrive
// "channel.fake.delay_seconds" (default 0) later on the frame clock, as the
// channel's notifications to its listener (the root view controller, which
// the helper installs). Every request is recorded (service "channel"). The
// application configures it at its launch; the configuration's application
// key is a secret, recorded only as set or not.
#pragma once

#include <string>

// The channel's member record of a finished login.
struct ChannelMember {
    std::string sessionToken;
    std::string memberId;
};

// What the application gives the channel at its launch.
struct ChannelConfiguration {
    std::string appId;
    // A secret: never recorded or logged.
    std::string appKey;
    std::string merchantId;
    std::string serverId;
    std::string orientation;
    std::string urlScheme;
};

// What hears the channel's results.
class ChannelListener {
public:
    virtual void dealQXPlatformLoginResultNotify(const ChannelMember& member) = 0;
    virtual void dealQXPlatformPaymentResultNotify(int code) = 0;

protected:
    ~ChannelListener() = default;
};

class FakeChannel {
public:
    static FakeChannel& shared();

    // The listener of the results that arrive from now on (null: none, the
    // results are dropped).
    void setListener(ChannelListener* listener) { m_listener = listener; }

    // Takes the application's configuration (recorded as "configure", the
    // key as "<secret>" when set, else empty).
    void configure(const ChannelConfiguration& configuration);
    const ChannelConfiguration& configuration() const { return m_configuration; }

    // Opens the login screen; the login result follows.
    void showLogin();
    // Asks to pay amount (in the currency's main unit) for the product; the
    // payment result follows.
    void pay(double amount, const std::string& product, const std::string& extra);

    struct Payment {
        double amount = 0;
        std::string product;
        std::string extra;
    };
    // The last payment asked for, and how many were.
    const Payment& lastPayment() const { return m_lastPayment; }
    int paymentCount() const { return m_payments; }

private:
    FakeChannel() = default;

    ChannelListener* m_listener = nullptr;
    ChannelConfiguration m_configuration;
    Payment m_lastPayment;
    int m_payments = 0;
};
