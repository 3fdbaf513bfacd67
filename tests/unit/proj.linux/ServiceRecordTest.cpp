// The platform services' record file: one JSON line per call, texts quoted
// as JSON, and the analytics key used but never written.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ServiceRecord.h"
#include "VNativeUtils.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "unit/Classes/ShellTestSupport.h"

namespace {

TEST(ServiceRecordTest, QuotesEveryControlCharacterAndEscape) {
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\n\r\t", "\"\\n\\r\\t\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {"提示", "\"提示\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform_services::jsonQuote(c.text), c.quoted);
    }
}

TEST(ServiceRecordTest, ServicesRecordJsonLinesWithoutTheKey) {
    shelltest::TempDir tmp;
    // The last check wants getDocumentPath to give back this directory, so it is set before the
    // first service call.
    engine::FileUtilsLinux::setWritableDirectory(tmp.path());
    engine::CCFileUtils::purgeFileUtils();
    VStats::startSession("SECRETKEY0123456789X");
    VStats::logEvent("a \"quoted\"\nevent");
    VStats::logError("e", "m");
    EXPECT_EQ(VNativeUtils::command("{\"func\":\"showCenter\",\"key\":\"SECRETKEY\"}"), 0);
    std::ifstream in(platform_services::recordPath());
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // The text searched for begins both the session's key and the command's key member, so one
    // search covers both.
    EXPECT_EQ(text.find("SECRETKEY"), std::string::npos);
    // The whole file is compared, so an added line, a missing one or another order fails. The
    // event's line break must come out escaped, or its record would spread over two lines.
    EXPECT_EQ(text, "{\"service\":\"analytics\",\"call\":\"startSession\",\"keyed\":\"true\"}\n"
                    "{\"service\":\"analytics\",\"call\":\"logEvent\",\"name\":\"a \\\"quoted\\\"\\nevent\"}\n"
                    "{\"service\":\"analytics\",\"call\":\"logError\",\"name\":\"e\",\"message\":\"m\"}\n"
                    "{\"service\":\"util\",\"call\":\"command\",\"func\":\"showCenter\"}\n");
    EXPECT_EQ(VNativeUtils::getDocumentPath(), tmp.path());
}

} // namespace
