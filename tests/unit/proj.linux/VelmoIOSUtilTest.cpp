// The command dispatch: what is no command does nothing, and commands run
// after the script that issued them has returned, in the order issued.
#include "PlatformServicesSupport.h"

#include "ServiceQueue.h"
#include "VelmoIOSUtil.h"

namespace {

using servicestest::PlatformServicesTest;
using servicestest::sameJson;

class CommandDispatchTest : public PlatformServicesTest {};

TEST_F(CommandDispatchTest, WhatIsNoCommandOfTheTableDoesNothing) {
    const std::string deepArrays(100000, '[');
    std::string deepObject = "{\"func\":\"replySdkResponse\",\"x\":";
    for (int i = 0; i < 100; ++i) {
        deepObject += "[";
    }
    deepObject += std::string(100, ']') + "}";
    const std::vector<std::string> texts = {
        "",
        "not json",
        "[]",
        "\"replySdkResponse\"",
        "{}",
        "{\"func\":1}",
        "{\"func\":null}",
        "{\"func\":[\"replySdkResponse\"]}",
        "{\"func\":\"dealloc\"}",
        "{\"func\":\"init\"}",
        "{\"func\":\"shared\"}",
        "{\"func\":\"showWebView\"}",
        "{\"func\":\"replySdkResponse:\"}",
        "{\"func\":\"ReplySdkResponse\"}",
        "{\"func\":\"replySdkResponse\"} trailing",
        "{\"func\":\"replySdkResponse\",\"bad\":\"\xff\"}",
        deepArrays,
        deepArrays + std::string(100000, ']'),
        deepObject,
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(VNativeUtils::command(text), 0) << text.substr(0, 60);
        EXPECT_EQ(ServiceQueue::shared()->waitingCount(), 0u) << text.substr(0, 60);
    }
    frames(3);
    EXPECT_TRUE(replies().empty());
    EXPECT_EQ(records().find("\"call\":\"command\""), std::string::npos);

    // The same path answers a command of the table.
    EXPECT_EQ(VNativeUtils::command("{\"func\":\"replySdkResponse\",\"x\":[[1]]}"), 0);
    frames(1);
    ASSERT_EQ(replies().size(), 1u);
    EXPECT_TRUE(sameJson(replies()[0], "{\"func\":\"replySdkResponse\",\"x\":[[1]],\"data\":\"0\"}")) << replies()[0];
}

TEST_F(CommandDispatchTest, CommandsOfOneScriptCallReplyAfterItReturnsInOrder) {
    EXPECT_EQ(evalText("nativeCommand('{\"func\":\"replySdkResponse\",\"n\":1}');"
                       "nativeCommand('{\"func\":\"getAdInfo\",\"n\":2}');"
                       "nativeCommand('{\"func\":\"replySdkResponse\",\"n\":3}');"
                       "replies.length"),
              "0");
    EXPECT_TRUE(replies().empty());
    frames(1);
    const std::vector<std::string> got = replies();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(evalText("replies.map(function (r) { return JSON.parse(r).n; }).join()"), "1,2,3");
    EXPECT_NE(got[1].find("\"ifa\""), std::string::npos) << got[1];
}

TEST_F(CommandDispatchTest, ACommandIssuedInsideTheReplyCallbackRunsLater) {
    run("var issued = false;"
        "var seenWhenIssued = -1;"
        "function onReply(text) {"
        "  if (issued) return;"
        "  issued = true;"
        "  nativeCommand('{\"func\":\"replySdkResponse\",\"n\":2}');"
        "  seenWhenIssued = replies.length;"
        "}");
    VNativeUtils::command("{\"func\":\"replySdkResponse\",\"n\":1}");
    frames(1);
    EXPECT_EQ(evalText("seenWhenIssued"), "1");
    EXPECT_EQ(replies().size(), 1u);
    frames(1);
    EXPECT_EQ(evalText("replies.map(function (r) { return JSON.parse(r).n; }).join()"), "1,2");
}

TEST_F(CommandDispatchTest, AReplyKeepsEveryMemberAndReplacesData) {
    VNativeUtils::command(
        "{\"func\":\"replySdkResponse\",\"data\":\"old\",\"s\":\"\\u4e16\\\"\",\"o\":{\"a\":[1,2.5]}}");
    frames(1);
    ASSERT_EQ(replies().size(), 1u);
    EXPECT_TRUE(sameJson(replies()[0],
                         "{\"func\":\"replySdkResponse\",\"data\":\"0\",\"s\":\"\\u4e16\\\"\",\"o\":{\"a\":[1,2.5]}}"))
        << replies()[0];
}

// A script's text with an unpaired surrogate: JSON.stringify escapes it, and
// the command arrives with U+FFFD in its place, high half or low alike; a
// pair and an escaped backslash before "ud800" stay as they are.
TEST_F(CommandDispatchTest, UnpairedSurrogatesArriveAsReplacementCharacters) {
    struct Row {
        const char* script;  // the text member, as a script literal
        const char* arrived; // what the reply's member holds, as a script literal
    } const rows[] = {
        {"'hi \\ud800x'", "'hi \\ufffdx'"},
        {"'hi \\udc00x'", "'hi \\ufffdx'"},
        {"'\\ud800'", "'\\ufffd'"},
        {"'\\ud800\\ud800\\udc00'", "'\\ufffd\\ud800\\udc00'"},
        {"'\\udc00\\ud800'", "'\\ufffd\\ufffd'"},
        {"'\\ud83d\\ude00 pair'", "'\\ud83d\\ude00 pair'"},
        {"'\\\\ud800 no escape'", "'\\\\ud800 no escape'"},
    };
    for (const Row& row : rows) {
        const std::string before = std::to_string(replies().size());
        run(std::string("nativeCommand(JSON.stringify({func: 'replySdkResponse', t: ") + row.script + "}));");
        frames(1);
        EXPECT_EQ(evalText("replies.length - " + before), "1") << row.script;
        EXPECT_EQ(evalText(std::string("JSON.parse(replies[replies.length - 1]).t === ") + row.arrived), "true")
            << row.script << " arrived as " << (replies().empty() ? "nothing" : replies().back());
    }
}

// A command that cannot be read at all is dropped with one line naming its
// size, never its text.
TEST_F(CommandDispatchTest, ACommandThatCannotBeReadIsDroppedWithOneLine) {
    for (const std::string text : {"{\"func\":\"replySdkResponse\",\"t\":\"SECRET", "not json", "[1]"}) {
        const std::string logged = engine::test::captureStdout([&] { VNativeUtils::command(text); });
        const std::string line = "util.command: a command of " + std::to_string(text.size()) +
                                 " bytes is no JSON object that can be read; it is dropped\n";
        EXPECT_EQ(logged, "Engine: " + line) << text;
    }
    frames(1);
    EXPECT_TRUE(replies().empty());
}

} // namespace
