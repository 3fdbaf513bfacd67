// The channel's payment result on screen: the alert "提示信息" with the
// result's message and its one button "确定", drawn in CJK glyphs of the
// text renderer, beside its record.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "AlertTestSupport.h"
#include "QDRootViewController.h"
#include "ServiceRecord.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/linux/FileUtilsLinux.h"
#include "unit/Classes/ShellTestSupport.h"

using namespace engine;
using namespace engine::test;

namespace {

class PaymentAlertRenderTest : public AlertRenderTest {
protected:
    void SetUp() override {
        AlertRenderTest::SetUp();
        FileUtilsLinux::setWritableDirectory(writable.path());
        CCFileUtils::purgeFileUtils();
    }
    std::string records() const {
        std::ifstream in(platform_services::recordPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    shelltest::TempDir writable;
};

// The width in points of text as the alert's button draws it.
float labelWidth(const char* text) {
    CCLabelTTF* label = CCLabelTTF::create(text, "Helvetica", 17);
    return label ? label->getContentSize().width : 0;
}

TEST_F(PaymentAlertRenderTest, ThePaymentResultShowsItsTitleMessageAndTheConfirmButton) {
    const struct {
        int code;
        const char* message;
    } rows[] = {{0, "支付完成"}, {1, "支付未完成"}, {7, ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        const std::string out = captureStdout(
            [&] { QDRootViewController::currentInstance()->dealQXPlatformPaymentResultNotify(row.code); });
        EXPECT_EQ(out, std::string("Engine: message box: 提示信息: ") + row.message + "\n");
        frameAndRead();
        ASSERT_NE(overlay().shown(), nullptr);
        EXPECT_EQ(overlay().shown()->title, "提示信息");
        EXPECT_EQ(overlay().shown()->message, row.message);
        EXPECT_EQ(overlay().shown()->button, "确定");
        const AlertOverlay::Layout& layout = overlay().layout();
        EXPECT_TRUE(inkIn(layout.title, dark).any());
        EXPECT_EQ(inkIn(layout.message, dark).any(), row.message[0] != '\0') << "an unknown code: the title alone";
        // The button reads "确定": its ink is as wide as those two glyphs
        // are laid out (a missing glyph would leave a gap or a box), not as
        // wide as "OK".
        const Ink button = inkIn(layout.button, buttonBlue);
        ASSERT_TRUE(button.any());
        const float width = static_cast<float>(button.maxX - button.minX + 1);
        EXPECT_NEAR(width, labelWidth("确定"), 5);
        EXPECT_LT(std::abs(width - labelWidth("确定")), std::abs(width - labelWidth("OK")));
        pressReturn();
        EXPECT_FALSE(overlay().isOpen());
        EXPECT_NE(records().find(std::string("{\"service\":\"alert\",\"call\":\"show\",\"title\":\"提示信息\","
                                             "\"message\":\"") +
                                 row.message + "\",\"cancel\":\"确定\"}"),
                  std::string::npos)
            << records();
    }
}

} // namespace
