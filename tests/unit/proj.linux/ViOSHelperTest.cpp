// The platform helper's operations through the command dispatch: the
// channel's login with its two replies and the account server's answer, the
// login session's rules, payments and their alerts, the finishing commands,
// device data, notifications on the frame clock, and the headless web page.
#include "PlatformServicesSupport.h"

#include "DeviceAddress.h"
#include "FakeChannel.h"
#include "MoviePlayer.h"
#include "ServiceQueue.h"
#include "ViOSHelper.h"

#include <algorithm>
#include <filesystem>

namespace {

using servicestest::PlatformServicesTest;
using servicestest::sameJson;

// A token as channels make them, with the characters a query would split.
const std::string kToken = "T0K&EN=a b+c%";

// Gives each test a fake channel with a known login, and helpers that run a command and wait for
// the account server.
class ViOSHelperTest : public PlatformServicesTest {
protected:
    // The base is set up first, so that these two settings stand on top of what it prepares. The
    // member id has a space in it, so it too must be encoded on its way to the server.
    void SetUp() override {
        PlatformServicesTest::SetUp();
        engine::Settings::shared().set("channel.fake.token", kToken);
        engine::Settings::shared().set("channel.fake.member_id", "m 1");
    }
    // Commands wait in a queue until a frame runs them, so one frame follows; without it a test
    // would look for replies too early.
    void command(const std::string& json) {
        VNativeUtils::command(json);
        frames(1);
    }
    // Frames until the account server has seen count requests and the HTTP
    // client has handed every answer over.
    bool serverSaw(size_t count) {
        // Each request adds two entries to the list, the second being the decoded fields the tests
        // read at index 1; three requests therefore mean six entries. The HTTP client is waited
        // for only after the server has seen them all.
        return framesUntil([&] { return serverRequests().size() >= 2 * count; }) && httpSettled();
    }
};

// One command gets two replies. Both repeat its members; the first carries data "0", and the
// second has the server's whole answer in its place.
TEST_F(ViOSHelperTest, ShowSdkRepliesAtOnceAndAgainWithTheAccountServersAnswer) {
    accountServer();
    answerWith("{\"statusValue\":0,\"session\":\"S9\",\"extra\":[1]}");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    command("{\"func\":\"showSdk\",\"serverUid\":\"7\",\"tag\":\"a\"}");
    std::vector<std::string> got = replies();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(sameJson(got[0], "{\"func\":\"showSdk\",\"serverUid\":\"7\",\"tag\":\"a\",\"data\":\"0\"}")) << got[0];

    // Checked with an ASSERT because the second entry of the request list is read below and would
    // not exist otherwise.
    ASSERT_TRUE(serverSaw(1));
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    const std::vector<std::string> seen = serverRequests();
    // The token and the member id arrive exactly as set, so their special characters were encoded
    // for the request. The server id is the command's serverUid.
    EXPECT_TRUE(sameJson(seen[1], "{\"key\":[\"" + kToken + "\"],\"user\":[\"m 1\"],\"serverId\":[\"7\"]}")) << seen[1];
    got = replies();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(sameJson(got[1], "{\"func\":\"showSdk\",\"serverUid\":\"7\",\"tag\":\"a\","
                                 "\"data\":{\"statusValue\":0,\"session\":\"S9\",\"extra\":[1]}}"))
        << got[1];
    EXPECT_EQ(VNativeUtils::getSession(), "S9");
    // Searches for the part of the token before its first special character, which reads the same
    // plain or URL-encoded, so both forms would be found.
    EXPECT_EQ(out.find("T0K"), std::string::npos) << out;
    EXPECT_EQ(records().find("T0K"), std::string::npos);
    EXPECT_NE(records().find("{\"service\":\"channel\",\"call\":\"showLogin\"}"), std::string::npos);
}

// Called directly, the login has no command to repeat, so its reply holds data alone, and the
// server id falls back to 0. The server's answer still sets the session.
TEST_F(ViOSHelperTest, DirectShowSdkRepliesOnlyDataAndItsLoginAnswerReachesNoScript) {
    accountServer();
    answerWith("{\"statusValue\":0,\"session\":\"S4\"}");
    // A pending command from before is dropped.
    command("{\"func\":\"wxSendLink\",\"url\":\"http://x\"}");
    // The reply is there when the call returns: no frame runs before it is read.
    EXPECT_EQ(VNativeUtils::showSdk(), 1);
    std::vector<std::string> got = replies();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(sameJson(got[0], "{\"data\":\"0\"}")) << got[0];
    ASSERT_TRUE(serverSaw(1));
    EXPECT_TRUE(
        sameJson(serverRequests()[1], "{\"key\":[\"" + kToken + "\"],\"user\":[\"m 1\"],\"serverId\":[\"0\"]}"));
    // Gives a late second reply a few frames to appear before the count is checked again.
    frames(3);
    EXPECT_EQ(replies().size(), 1u);
    EXPECT_EQ(VNativeUtils::getSession(), "S4");
}

// Asking for a session while there is none has a side effect: the empty text is returned, but the
// login screen is opened and a reply sent as well.
TEST_F(ViOSHelperTest, GetSessionWithoutOneOpensTheLoginScreen) {
    EXPECT_EQ(VNativeUtils::getSession(), "");
    EXPECT_NE(records().find("\"call\":\"showLogin\""), std::string::npos);
    ASSERT_EQ(replies().size(), 1u);
    EXPECT_TRUE(sameJson(replies()[0], "{\"data\":\"0\"}"));
}

TEST_F(ViOSHelperTest, LoginSessionAnswers) {
    // What each answer leaves behind when the session was S1 before it, and whether the pending
    // command gets a reply.
    struct Row {
        const char* answer; // null: the connection is refused
        const char* session;
        bool replies;
    };
    // A status of 0, the text "0" or no status at all takes over the session, which becomes empty
    // when the answer has none or it is no text. Any other status keeps S1 but still replies. An
    // answer that is no JSON object changes nothing and gets no reply.
    const Row rows[] = {
        {"{\"statusValue\": 1, \"session\": \"S2\"}", "S1", true},
        {"{\"statusValue\": \"0\", \"session\": \"S3\"}", "S3", true},
        {"{\"statusValue\": 0}", "", true},
        {"{}", "", true},
        {"{\"statusValue\": 0, \"session\": 5}", "", true},
        {"{\"statusValue\": [0], \"session\": \"S5\"}", "S1", true},
        {"<html>", "S1", false},
        {"[]", "S1", false},
        {"0", "S1", false},
        {"", "S1", false},
        {nullptr, "S1", false},
    };
    accountServer();
    const std::string serverBase = engine::Settings::shared().getString("account.base_url");
    const std::string closedBase =
        "http://127.0.0.1:" + std::to_string(engine::test::closedLoopbackPort()) + "/TarvinixSDK";
    const std::string request =
        "{\"func\":\"sendLoginRequest\",\"key\":\"" + kToken + "\",\"user\":\"u\",\"serverId\":3}";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    size_t sent = 0;
    // Problems are gathered here and checked once at the end, so one bad row does not hide the
    // rest and no check fails while the output is being captured.
    std::string failures;
    for (const Row& row : rows) {
        const std::string name = row.answer ? row.answer : "(refused)";
        // Set again for each row, because the refused row points the setting at a closed port.
        engine::Settings::shared().set("account.base_url", serverBase);
        answerWith("{\"statusValue\":0,\"session\":\"S1\"}");
        command(request);
        if (!serverSaw(++sent) || ViOSHelper::shared()->getSession() != "S1") {
            failures += name + ": no S1 to start from\n";
            continue;
        }
        // This becomes the command that the next answers reply to. The one left from the row
        // before may just have been answered by the S1 login, so the replies are cleared
        // afterwards.
        command("{\"func\":\"wxSendLink\",\"title\":\"pending\"}");
        clearReplies();
        if (row.answer) {
            answerWith(row.answer);
            command(request);
            if (!serverSaw(++sent)) {
                failures += name + ": no request\n";
            }
        } else {
            engine::Settings::shared().set("account.base_url", closedBase);
            command(request);
            // A refused request does not reach the server, so there is no count to wait for, only
            // the HTTP client's own end.
            httpSettled();
        }
        frames(2);
        // Asks the helper itself: VNativeUtils::getSession would open the login screen in the rows
        // that expect an empty session.
        if (ViOSHelper::shared()->getSession() != row.session) {
            failures += name + ": session " + ViOSHelper::shared()->getSession() + "\n";
        }
        const std::vector<std::string> got = replies();
        if (row.replies) {
            // The reply repeats the pending wxSendLink and not the sendLoginRequest, so a login
            // request must not take the pending command's place.
            const std::string expected =
                std::string("{\"func\":\"wxSendLink\",\"title\":\"pending\",\"data\":") + row.answer + "}";
            if (got.size() != 1 || !sameJson(got[0], expected)) {
                failures += name + ": replies " + std::to_string(got.size()) + (got.empty() ? "" : " " + got[0]) + "\n";
            }
        } else if (!got.empty()) {
            failures += name + ": replied " + got[0] + "\n";
        }
        // The pending command stays for the next answer.
        if (!ViOSHelper::shared()->hasPendingCommand()) {
            failures += name + ": pending command gone\n";
        }
    }
    // Both captures end before the first check, so that a failure's message is printed and not
    // swallowed.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failures, "");
    EXPECT_NE(err.find("request failed...\nerror: "), std::string::npos) << err;
    EXPECT_EQ((out + err).find("T0K"), std::string::npos) << out << err;
    EXPECT_EQ((out + err).find("login.php"), std::string::npos) << out << err;
    EXPECT_EQ(records().find("T0K"), std::string::npos);
}

TEST_F(ViOSHelperTest, PaymentsAskTheChannelForAmountProductAndExtra) {
    struct Row {
        const char* command;
        double amount;
        const char* product;
        const char* extra;
    };
    // Without an info text the product is ten times the whole part of the money: 6 gives 60, and
    // 6.5 gives 60 too, not 65. Type 2 takes its name from info. The extra joins payUser,
    // targetUserId and serverUid, with 0 for each one missing. Numbers may come as texts.
    const Row rows[] = {
        {"{\"func\":\"showPay\",\"money\":6,\"type\":1,\"payUser\":\"p\",\"targetUserId\":\"t\",\"serverUid\":\"s\"}",
         6.0, "60元宝", "p_t_s"},
        {"{\"func\":\"showPay\",\"money\":\"30\",\"type\":2,\"info\":\"月卡\",\"payUser\":12,\"targetUserId\":3,"
         "\"serverUid\":4}",
         30.0, "月卡", "12_3_4"},
        {"{\"func\":\"showPay\",\"money\":6.5,\"type\":\"1\"}", 6.5, "60元宝", "0_0_0"},
        {"{\"func\":\"showPay\"}", 0.0, "0元宝", "0_0_0"},
    };
    int count = 0;
    for (const Row& row : rows) {
        command(row.command);
        const FakeChannel::Payment& payment = FakeChannel::shared().lastPayment();
        // The expected count rises by one per row, so a command that paid twice or not at all
        // fails here.
        EXPECT_EQ(FakeChannel::shared().paymentCount(), ++count) << row.command;
        EXPECT_DOUBLE_EQ(payment.amount, row.amount) << row.command;
        EXPECT_EQ(payment.product, row.product) << row.command;
        EXPECT_EQ(payment.extra, row.extra) << row.command;
    }
    EXPECT_TRUE(replies().empty());
}

TEST_F(ViOSHelperTest, PaymentResultsBecomeTheRecordedAlerts) {
    // Any code but 0 and 1 is represented by 7: the alert is still shown, with an empty message.
    const std::pair<int, const char*> rows[] = {{0, "支付完成"}, {1, "支付未完成"}, {7, ""}};
    for (const auto& [code, message] : rows) {
        // Removes the record of the row before, so that its alert is not taken for this one's.
        std::remove(platform_services::recordPath().c_str());
        engine::Settings::shared().set("channel.fake.pay_result", std::to_string(code));
        engine::Settings::shared().set("channel.fake.delay_seconds", "0.5");
        command("{\"func\":\"showPay\",\"money\":1}");
        EXPECT_EQ(records().find("\"alert\""), std::string::npos) << code;
        // Ten frames of 50 ms make up the 0.5 s delay; the single frame run by the command was too
        // short for the alert.
        frames(10, 50000);
        const std::string alert =
            std::string("{\"service\":\"alert\",\"call\":\"show\",\"title\":\"提示信息\",\"message\":\"") + message +
            "\",\"cancel\":\"确定\"}\n";
        EXPECT_NE(records().find(alert), std::string::npos) << code << "\n" << records();
    }
}

// A finishing command answers the pending command and uses it up, so the second of two in a row
// finds nothing. That gives four replies for the four commands with an n.
TEST_F(ViOSHelperTest, FinishingCommandsReplyOnceToThePendingCommand) {
    // Nothing pending: nothing replies.
    command("{\"func\":\"onPayFinished\"}");
    command("{\"func\":\"onWxFinished\",\"code\":3}");
    ViOSHelper::shared()->shareFinished(2);
    EXPECT_TRUE(replies().empty());

    command("{\"func\":\"showPay\",\"money\":6,\"n\":1}");
    // The reply is built from the pending showPay, so members of the finishing command, such as
    // this one, do not appear in it.
    command("{\"func\":\"onPayFinished\",\"ignored\":true}");
    command("{\"func\":\"onPayFinished\"}");
    command("{\"func\":\"wxSendLink\",\"n\":2}");
    ViOSHelper::shared()->shareFinished(-2);
    command("{\"func\":\"wxSendLink\",\"n\":3}");
    command("{\"func\":\"onWxFinished\",\"code\":5}");
    command("{\"func\":\"wxSendLink\",\"n\":4}");
    // Without a code the reply carries 0, as the fourth reply shows.
    command("{\"func\":\"onWxFinished\"}");
    command("{\"func\":\"onWxFinished\"}");
    const std::vector<std::string> got = replies();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(sameJson(got[0], "{\"func\":\"showPay\",\"money\":6,\"n\":1,\"data\":\"1\"}")) << got[0];
    EXPECT_TRUE(sameJson(got[1], "{\"func\":\"wxSendLink\",\"n\":2,\"data\":\"1\",\"code\":-2}")) << got[1];
    EXPECT_TRUE(sameJson(got[2], "{\"func\":\"wxSendLink\",\"n\":3,\"data\":\"1\",\"code\":5}")) << got[2];
    EXPECT_TRUE(sameJson(got[3], "{\"func\":\"wxSendLink\",\"n\":4,\"data\":\"1\",\"code\":0}")) << got[3];
    // The link commands above name no title, address or scene, and each missing member is recorded
    // as the text "0".
    EXPECT_NE(records().find("{\"service\":\"share\",\"call\":\"sendLink\",\"title\":\"0\",\"description\":\"0\","
                             "\"thumbImage\":\"0\",\"url\":\"0\",\"scene\":\"0\"}"),
              std::string::npos);
}

// The advertising identifier: none below 6.0, the all-zero UUID from 6.0 on
// (a desktop has no identifier; a UUID text identifies no one).
// Replies go to the sink installed, and to nothing while none is: the
// scripts see no reply and the helper goes on.
TEST_F(ViOSHelperTest, RepliesGoToTheInstalledSinkOnly) {
    std::vector<std::string> sunk;
    // Takes the place of the sink that feeds the scripts, which is why replies() stays empty
    // below.
    ViOSHelper::setReplySink([&](const std::string& text) { sunk.push_back(text); });
    command("{\"func\":\"getAdInfo\",\"n\":1}");
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_NE(sunk[0].find("\"func\":\"getAdInfo\",\"n\":1,\"data\":{"), std::string::npos) << sunk[0];
    EXPECT_TRUE(replies().empty());

    ViOSHelper::setReplySink(nullptr);
    command("{\"func\":\"getAdInfo\",\"n\":2}");
    EXPECT_EQ(sunk.size(), 1u);
    EXPECT_TRUE(replies().empty());

    // Connects the scripts again. Just one reply follows, with n 3: the one made while no sink was
    // installed is lost, not kept for later.
    VNativeUtils::connectReplies();
    command("{\"func\":\"getAdInfo\",\"n\":3}");
    const std::vector<std::string> got = replies();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("\"n\":3"), std::string::npos) << got[0];
}

TEST_F(ViOSHelperTest, GetAdInfoRepliesTheDeviceData) {
    // The version is compared as a number: as texts, "10.3" would sort before "6.0" and lose its
    // identifier. It is reported with six decimals, so "5.1" becomes "5.100000".
    const struct {
        const char* version;
        const char* ios;
        const char* ifa;
    } cases[] = {
        {"5.1", "5.100000", ""},
        {"5.99", "5.990000", ""},
        {"6.0", "6.000000", "00000000-0000-0000-0000-000000000000"},
        {"10.3", "10.300000", "00000000-0000-0000-0000-000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        engine::Settings::shared().set("device.system_version", c.version);
        command("{\"func\":\"getAdInfo\",\"n\":1}");
        const std::vector<std::string> got = replies();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(sameJson(got[0], "{\"func\":\"getAdInfo\",\"n\":1,\"data\":{\"mac\":\"" +
                                         platform_services::macAddress() + "\",\"ios\":\"" + c.ios + "\",\"ifa\":\"" +
                                         c.ifa + "\"}}"))
            << got[0];
        // Each row expects exactly one reply, so the last one is dropped before the next version.
        clearReplies();
    }
}

TEST_F(ViOSHelperTest, NotificationsFireAfterTheirDelayAndClearCancelsThem) {
    auto fired = [&](const char* msg) {
        return records().find(std::string("{\"service\":\"notification\",\"call\":\"fire\",\"msg\":\"") + msg) !=
               std::string::npos;
    };
    command("{\"func\":\"addNotification\",\"msg\":\"a\",\"delay\":2}");
    command("{\"func\":\"addNotification\",\"msg\":\"b\",\"delay\":\"5\"}");
    command("{\"func\":\"addNotification\",\"msg\":\"c\",\"delay\":6}");
    frames(36, 50000); // 1.9 s of frame clock since the first
    EXPECT_FALSE(fired("a"));
    // Four more frames add 0.2 s, which takes the clock from 1.9 s past the first delay of 2 s but
    // not near the second of 5 s.
    frames(4, 50000);
    EXPECT_TRUE(fired("a"));
    EXPECT_FALSE(fired("b"));
    command("{\"func\":\"clearNotification\"}");
    EXPECT_NE(records().find("{\"service\":\"notification\",\"call\":\"clear\",\"badge\":\"0\"}"), std::string::npos);
    // Another 6 s, which would bring both remaining notifications due had they not been cancelled.
    frames(120, 50000);
    EXPECT_FALSE(fired("b"));
    EXPECT_FALSE(fired("c"));
    EXPECT_TRUE(replies().empty());
}

// Pages without a window (the tests' director has no view): only http and
// https pages are recorded, each with the headless line; nothing loads the
// web view module.
TEST_F(ViOSHelperTest, OnlyHttpAndHttpsPagesAreRecordedAndHeadlessLoadsNoWebView) {
    // The scheme is matched without regard to case, and the rest of the address is recorded as it
    // came, with its spaces and backquotes.
    const std::vector<std::string> shown = {
        "http://a.example/x?y=1&z=2",
        "HTTPS://d.example/`touch x` x",
    };
    // The scheme must stand at the very start and match whole: a leading space or httpx is
    // refused.
    const std::vector<std::string> refused = {
        "file:///etc/passwd", "javascript:alert(1)", "$(touch x)",  "ftp://e.example/", "",
        " http://f.example/", "httpx://g.example/",  "about:blank",
    };
    // The refused pages come first, while no page is shown, so that webPageShown can be checked to
    // stay false.
    for (const std::string& url : refused) {
        testing::internal::CaptureStderr();
        VNativeUtils::showWebView(url);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "web view: only http and https pages open: " + url + "\n")
            << url;
        EXPECT_FALSE(ViOSHelper::shared()->webPageShown()) << url;
    }
    for (const std::string& url : shown) {
        testing::internal::CaptureStderr();
        VNativeUtils::showWebView(url);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "web view: no window to show the page over (headless): it is only recorded\n")
            << url;
        EXPECT_TRUE(ViOSHelper::shared()->webPageShown()) << url;
    }
    std::string expected;
    for (const std::string& url : refused) {
        expected += "{\"service\":\"webview\",\"call\":\"refuse\",\"url\":\"" + url + "\"}\n";
    }
    expected += "{\"service\":\"webview\",\"call\":\"show\",\"url\":\"http://a.example/x?y=1&z=2\"}\n"
                "{\"service\":\"webview\",\"call\":\"show\",\"url\":\"HTTPS://d.example/`touch x` x\"}\n";
    // The expected lines are searched for as one block, so they must follow each other in the
    // order of the two loops with nothing in between.
    EXPECT_NE(records().find(expected), std::string::npos) << records();
    // On Linux this file lists the libraries mapped into the process, including those loaded at
    // run time.
    EXPECT_EQ(shelltest::readFile("/proc/self/maps").find("libwebkit2gtk"), std::string::npos);
    EXPECT_EQ(shelltest::readFile("/proc/self/maps").find("libvelmo_webview"), std::string::npos);
}

TEST_F(ViOSHelperTest, HideWebViewClosesOnlyAShownPage) {
    // With no page shown the command leaves no record at all.
    command("{\"func\":\"hideWebView\"}");
    EXPECT_EQ(records().find("\"webview\""), std::string::npos);
    testing::internal::CaptureStderr();
    VNativeUtils::showWebView("http://a.example/");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ViOSHelper::shared()->webPageShown());
    command("{\"func\":\"hideWebView\"}");
    command("{\"func\":\"hideWebView\"}");
    EXPECT_FALSE(ViOSHelper::shared()->webPageShown());
    const std::string all = records();
    const std::string hide = "{\"service\":\"webview\",\"call\":\"hide\"}";
    const size_t first = all.find(hide);
    ASSERT_NE(first, std::string::npos);
    // Two hide commands followed the page, but only the first had something to close, so a second
    // record must not be found.
    EXPECT_EQ(all.find(hide, first + hide.size()), std::string::npos);
}

// The movie's end is reported twice on the error stream, once for the movie and once for the
// command, while the record gets a single end.
TEST_F(ViOSHelperTest, AMovieThatCannotPlayEndsAtOnceSayingWhyWithNothingForTheScripts) {
    testing::internal::CaptureStderr();
    VNativeUtils::playMovie("intro.mp4");
    command("{\"func\":\"moviePlayBackDidFinish\"}");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(records().find("{\"service\":\"movie\",\"call\":\"play\",\"file\":\"intro.mp4\"}\n"
                             "{\"service\":\"movie\",\"call\":\"end\"}\n"),
              std::string::npos);
    EXPECT_EQ(records().find("\"end\"", records().find("\"end\"") + 1), std::string::npos);
    // The reason, the end, and the command's own line (no movie plays then).
    const size_t reason = err.find("movie: intro.mp4: ");
    // Only the start of the line is fixed; the reason after the file name is left open.
    ASSERT_NE(reason, std::string::npos) << err;
    EXPECT_NE(err.find("\nmoviePlayBackDidFinish: called\nmoviePlayBackDidFinish: called\n", reason), std::string::npos)
        << err;
    EXPECT_FALSE(MoviePlayer::shared().playing());
    EXPECT_TRUE(replies().empty());
}

} // namespace
