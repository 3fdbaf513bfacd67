// The scripted channel service.
#include "FakeChannel.h"

#include "PlatformRegistration.h"
#include "ServiceQueue.h"
#include "ServiceRecord.h"
#include "support/Numbers.h"
#include "support/Settings.h"

#include <cstdio>

using engine::Settings;

namespace {

const engine::RealSetting kAnswerDelay("channel.fake.delay_seconds", 0.0, 0.0, 3600.0);
// The bounds are those of a 32-bit int, so the cast in pay() loses nothing.
const engine::IntSetting kPayResult("channel.fake.pay_result", 0, INT32_MIN, INT32_MAX);
// The login's answer: its session token and member id.
const engine::SecretSetting kLoginToken("channel.fake.token");
const engine::TextSetting kMemberId("channel.fake.member_id", "");

double answerDelay() { return kAnswerDelay.value(); }

} // namespace

FakeChannel& FakeChannel::shared() {
    static FakeChannel channel;
    return channel;
}

void FakeChannel::configure(const ChannelConfiguration& configuration) {
    // The whole configuration is kept, the real application key included; only the recorded copy
    // masks it.
    m_configuration = configuration;
    platform_services::record("channel", "configure",
                              {{"appId", configuration.appId},
                               {"appKey", configuration.appKey.empty() ? "" : "<secret>"},
                               {"merchantId", configuration.merchantId},
                               {"serverId", configuration.serverId},
                               {"orientation", configuration.orientation},
                               {"urlScheme", configuration.urlScheme}});
}

void FakeChannel::showLogin() {
    platform_services::record("channel", "showLogin");
    // The callback captures nothing. Token, member id and listener are looked up when it runs, so
    // a setListener() call made during the delay decides who hears the result, and null drops it.
    ServiceQueue::shared()->after(answerDelay(), "channel", [] {
        ChannelMember member{kLoginToken.value().value_or(""), kMemberId.value()};
        if (ChannelListener* listener = FakeChannel::shared().m_listener) {
            listener->dealQXPlatformLoginResultNotify(member);
        }
    });
}

void FakeChannel::pay(double amount, const std::string& product, const std::string& extra) {
    // Stored and counted at once, so lastPayment() and paymentCount() already show the request
    // while its result is still pending.
    m_lastPayment = {amount, product, extra};
    ++m_payments;
    char amountText[64];
    {
        // The C locale makes the decimal mark a point: 6 is recorded as "6.00" even where the
        // user's locale would write "6,00". The block ends the scope before anything else runs.
        engine::CLocaleScope cLocale;
        std::snprintf(amountText, sizeof amountText, "%.2f", amount);
    }
    platform_services::record("channel", "pay", {{"amount", amountText}, {"product", product}, {"extra", extra}});
    ServiceQueue::shared()->after(answerDelay(), "channel", [] {
        // The code is read when the answer is due, not when the payment is asked for, so a change
        // of the setting during the delay counts.
        const int code = static_cast<int>(kPayResult.value());
        if (ChannelListener* listener = FakeChannel::shared().m_listener) {
            listener->dealQXPlatformPaymentResultNotify(code);
        }
    });
}

void declareFakeChannelSettings() {
    engine::declareSettings({&kAnswerDelay, &kPayResult});
    engine::declareSettings({&kLoginToken});
    engine::declareSettings({&kMemberId});
}
