// The bound on combining marks before shaping: a run of more than 30
// non-starters gets a grapheme joiner before each 31st, counted in the
// characters' compatibility decompositions, and no character is lost; text
// of ordinary marks and text already bounded come back as they were; a
// layout of one letter and 100 marks keeps every mark, with the joiners
// after the 30th, 60th and 90th.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "EngineTest.h"
#include "platform/linux/TextRenderer.h"
#include "platform/linux/TextShaper.h"

using namespace engine;

namespace {

constexpr char32_t kAcute = 0x0301;

std::u32string repeated(char32_t c, size_t n) { return std::u32string(n, c); }

// Where the joiners stand in a text.
std::vector<size_t> joiners(const std::u32string& text) {
    std::vector<size_t> at;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == text::kGraphemeJoiner) {
            at.push_back(k);
        }
    }
    return at;
}

std::u32string withoutJoiners(std::u32string text) {
    text.erase(std::remove(text.begin(), text.end(), text::kGraphemeJoiner), text.end());
    return text;
}

TEST(TextShaperTest, RunsOfMarksAreCutAfterThirtyNonStarters) {
    struct Case {
        const char* what;
        std::u32string text;
        std::vector<size_t> joiners; // positions in the bounded text
    };
    const Case cases[] = {
        {"thirty marks", U"e" + repeated(kAcute, 30), {}},
        {"thirty-one marks", U"e" + repeated(kAcute, 31), {31}},
        {"a hundred marks", U"e" + repeated(kAcute, 100), {31, 62, 93}},
        // U+00E9 decomposes into e and an acute: its acute counts.
        {"after a composed letter", U"\u00e9" + repeated(kAcute, 30), {30}},
        // U+0344 decomposes into two non-starters, which cannot both join.
        {"a mark of two", U"e" + repeated(kAcute, 29) + U"\u0344", {30}},
        {"a mark of two alone", U"e" + repeated(kAcute, 28) + U"\u0344", {}},
        // A starter ends the run, and so does a joiner the text holds.
        {"letters between", U"e" + repeated(kAcute, 20) + U"a" + repeated(kAcute, 20), {}},
        {"the text's own joiner", U"e" + repeated(kAcute, 30) + U"\u034f" + repeated(kAcute, 30), {31}},
        {"marks and no letter", repeated(kAcute, 61), {30, 61}},
        {"Vietnamese, decomposed", U"Vie\u0323\u0302t Nam, Nguye\u0302\u0303n", {}},
        {"Devanagari", U"\u0915\u094d\u0937\u093f \u0936\u094d\u0930\u0940\u092e\u093e\u0928\u094d", {}},
        {"stacked Thai", U"\u0e17\u0e35\u0e48\u0e19\u0e35\u0e48 \u0e1b\u0e31\u0e49\u0e19", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u32string bounded = text::boundMarks(c.text);
        EXPECT_EQ(joiners(bounded), c.joiners);
        // Only joiners are added, and every character stays.
        EXPECT_EQ(bounded.size(), c.text.size() + c.joiners.size() - joiners(c.text).size());
        EXPECT_TRUE(withoutJoiners(bounded) == withoutJoiners(c.text));
        EXPECT_TRUE(text::boundMarks(bounded) == bounded) << "bounded text is left as it is";
    }
}

class TextShaperLayoutTest : public test::EngineTest {};

TEST_F(TextShaperLayoutTest, AHundredMarksOnALetterKeepEveryMark) {
    text::Font* font = text::findFont("DejaVu Sans", 16);
    ASSERT_NE(font, nullptr);
    std::string utf8 = "e";
    for (int i = 0; i < 100; ++i) {
        utf8 += "\xCC\x81";
    }
    const text::Layout layout = text::layoutText(font, utf8, 200, 0);
    ASSERT_EQ(layout.lines.size(), 1u) << "one letter, one line";
    const std::u32string& line = layout.lines[0].text;
    EXPECT_EQ(joiners(line), (std::vector<size_t>{31, 62, 93}));
    EXPECT_EQ(std::count(line.begin(), line.end(), kAcute), 100);
    EXPECT_EQ(line.size(), 104u);
    EXPECT_EQ(layout.width, text::layoutText(font, "e", 200, 0).width) << "the marks add no width";
    EXPECT_GE(layout.lines[0].glyphs.size(), 100u) << "every mark is drawn";
}

} // namespace
