// FakeChannel: the distribution channel's account and payment service on
// Linux. Its answers are scripted from settings: the login hands back
// "channel.fake.token" (a secret, never recorded) and
// "channel.fake.member_id"; a payment ends with the code
// "channel.fake.pay_result" (default 0); both arrive
// "channel.fake.delay_seconds" (default 0) later on the frame clock, as the
// channel's notifications, which the root view controller handles. Every
// request is recorded (service "channel").
#pragma once

#include <string>

class FakeChannel {
public:
    static FakeChannel& shared();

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

    Payment m_lastPayment;
    int m_payments = 0;
};
