// Strings, boxed values and the geometry text parsers; number text read and
// written the same way under a comma-decimal locale.
#include "EngineTest.h"

#include "cocoa/CCBool.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCNS.h"
#include "cocoa/CCPrettyPrinter.h"
#include "cocoa/CCString.h"
#include "support/Numbers.h"

#include <clocale>
#include <cstdio>

using namespace engine;
using namespace engine::test;

namespace {

class StringTest : public EngineTest {};

TEST_F(StringTest, NumberAndBooleanConversionsTable) {
    struct Case {
        const char* text;
        int i;
        float f;
        double d;
        bool b;
    };
    // Numbers are read from the front of the text and stop at the first character that does not
    // fit: "1.5e2" is 1 as an int but 150 as a float, and "0x10" is 0 as an int but 16 as a float.
    // Ints clamp at both ends of their range; the lowest is written -2147483647 - 1 because
    // 2147483648 does not fit an int literal. The boolean ignores the number: exactly "", "0" and
    // "false" are false, so "00" and "False" are true.
    const Case cases[] = {
        {"", 0, 0, 0, false},
        {"0", 0, 0, 0, false},
        {"false", 0, 0, 0, false},
        {"1", 1, 1, 1, true},
        {"true", 0, 0, 0, true},
        {"False", 0, 0, 0, true},
        {"no", 0, 0, 0, true},
        {" 0", 0, 0, 0, true},
        {"00", 0, 0, 0, true},
        {"0.0", 0, 0, 0, true},
        {"12abc", 12, 12, 12, true},
        {"abc", 0, 0, 0, true},
        {" -7", -7, -7, -7, true},
        {"1.5e2", 1, 150, 150, true},
        {"+3.25", 3, 3.25f, 3.25, true},
        {"0x10", 0, 16, 16, true},
        {"99999999999", 2147483647, 99999999999.f, 99999999999.0, true},
        {"-99999999999", -2147483647 - 1, -99999999999.f, -99999999999.0, true},
    };
    for (const Case& c : cases) {
        CCString s(c.text);
        EXPECT_EQ(s.intValue(), c.i) << '"' << c.text << '"';
        EXPECT_EQ(s.floatValue(), c.f) << '"' << c.text << '"';
        EXPECT_EQ(s.doubleValue(), c.d) << '"' << c.text << '"';
        EXPECT_EQ(s.boolValue(), c.b) << '"' << c.text << '"';
    }
}

TEST_F(StringTest, CreatorsCopyAndCompare) {
    // The zero byte in the middle ends the string: four bytes go in, but the text is "ab" and the
    // length 2.
    const unsigned char bytes[] = {'a', 'b', 0, 'c'};
    CCString* s = CCString::createWithData(bytes, 4);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->getCString(), "ab");
    EXPECT_EQ(s->length(), 2u);
    EXPECT_EQ(s->autoreleaseCount(), 1u);
    // No bytes and no data differ: a length of 0 gives an empty string, while a null pointer gives
    // no object.
    EXPECT_STREQ(CCString::createWithData(bytes, 0)->getCString(), "");
    EXPECT_EQ(CCString::createWithData(nullptr, 4), nullptr);
    // The data need not be terminated: only length bytes are read.
    const unsigned char unterminated[] = {'x', 'y', 'z'};
    EXPECT_STREQ(CCString::createWithData(unterminated, 3)->getCString(), "xyz");

    EXPECT_STREQ(CCString::createWithFormat("%d-%s", 7, "x")->getCString(), "7-x");
    // Formatted text is cut, not refused, when it is too long: 200,000 characters come back as the
    // first 102,399.
    std::string huge(200000, 'q');
    CCString* cut = CCString::createWithFormat("%s", huge.c_str());
    EXPECT_EQ(cut->length(), 102399u);
    EXPECT_EQ(cut->m_sString, huge.substr(0, 102399));

    CCString* a = CCString::create("text");
    CCString b("text");
    CCString c(std::string("other"));
    // An integer object is never equal to a string, and neither is null; only another string with
    // the same text is.
    CCInteger number(5);
    EXPECT_TRUE(a->isEqual(&b));
    EXPECT_FALSE(a->isEqual(&c));
    EXPECT_FALSE(a->isEqual(&number));
    EXPECT_FALSE(a->isEqual(nullptr));
    EXPECT_EQ(a->compare("text"), 0);
    EXPECT_LT(a->compare("zzz"), 0);
    EXPECT_GT(a->compare("a"), 0);

    // The copy is a separate object with a retain count of 1 and no pending autorelease, so the
    // caller owns it and has to release it.
    CCObject* copied = a->copy();
    EXPECT_NE(copied, a);
    EXPECT_TRUE(a->isEqual(copied));
    EXPECT_EQ(copied->retainCount(), 1u);
    EXPECT_EQ(copied->autoreleaseCount(), 0u);
    copied->release();

    {
        // With this scope alive a refused call surfaces as a ScriptError, which is what the test
        // catches. The inner block ends the scope right after the check.
        ScriptCallScope fromScript;
        CCZone zone;
        EXPECT_THROW(a->copyWithZone(&zone), ScriptError);
    }
}

TEST_F(StringTest, BoxedValuesHoldTheirValueAndAreNotCopyable) {
    EXPECT_TRUE(CCBool::create(true)->getValue());
    EXPECT_EQ(CCInteger::create(-3)->getValue(), -3);
    EXPECT_EQ(CCFloat::create(1.5f)->getValue(), 1.5f);
    // The comparison is exact. 0.1 has no exact binary form, so a detour through float would
    // change the value and fail here.
    EXPECT_EQ(CCDouble::create(0.1)->getValue(), 0.1);
    CCInteger* one = CCInteger::create(1);
    CCInteger other(1);
    // Boxed integers compare by identity: two objects that both hold 1 are unequal, and an object
    // equals itself.
    EXPECT_FALSE(one->isEqual(&other));
    EXPECT_TRUE(one->isEqual(one));
    ScriptCallScope fromScript;
    EXPECT_THROW(one->copy(), ScriptError);
}

TEST(GeometryText, PointAndSizeParsingTable) {
    struct Case {
        const char* text;
        float x, y;
    };
    // Text around the braces is ignored, but inside them there must be exactly two non-empty
    // parts. One bad part voids both values, so "{3,}" gives 0 for x as well. A second opening
    // brace or a missing closing one also gives zeros.
    const Case cases[] = {
        {"{3,4}", 3, 4},
        {"{3, 4}", 3, 4},
        {"{ -1.5 ,2e1}", -1.5f, 20},
        {"text{1,2}tail", 1, 2},
        {"{a,b}", 0, 0},
        {"{3,4,5}", 0, 0},
        {"{3}", 0, 0},
        {"{,4}", 0, 0},
        {"{3,}", 0, 0},
        {"3,4", 0, 0},
        {"}3,4{", 0, 0},
        {"{}", 0, 0},
        {"", 0, 0},
        {"{{3,4}", 0, 0},
        {"{3,4", 0, 0},
    };
    // Points and sizes share one text form, so each row runs through both parsers with the same
    // expected pair.
    for (const Case& c : cases) {
        CCPoint p = CCPointFromString(c.text);
        EXPECT_EQ(p.x, c.x) << c.text;
        EXPECT_EQ(p.y, c.y) << c.text;
        CCSize s = CCSizeFromString(c.text);
        EXPECT_EQ(s.width, c.x) << c.text;
        EXPECT_EQ(s.height, c.y) << c.text;
    }
    EXPECT_TRUE(CCPointFromString(nullptr).equals(CCPointZero));
    EXPECT_TRUE(CCSizeFromString(nullptr).equals(CCSizeZero));

    strArray parts;
    // A refused form leaves the list empty. An accepted one keeps the blank in " b"; the number
    // reader skips it later.
    EXPECT_FALSE(splitWithForm("{3,4,5}", parts));
    EXPECT_TRUE(parts.empty());
    EXPECT_TRUE(splitWithForm("{a, b}", parts));
    EXPECT_EQ(parts, (strArray{"a", " b"}));

    strArray pieces;
    // Empty pieces are kept, so n separators give n + 1 pieces: the four commas here give five.
    // Text without a separator comes back whole.
    split(",a,,b,", ",", pieces);
    EXPECT_EQ(pieces, (strArray{"", "a", "", "b", ""}));
    pieces.clear();
    split("whole", ",", pieces);
    EXPECT_EQ(pieces, (strArray{"whole"}));
}

TEST(GeometryText, RectangleParsingTable) {
    struct Case {
        const char* text;
        CCRect want;
    };
    // Both pairs, the comma between them and the outer closing brace are required. If any is
    // missing the whole rectangle is zero, even where one pair could be read, as in "{{1,2},{3}}".
    const Case cases[] = {
        {"{{1,2},{3,4}}", CCRect(1, 2, 3, 4)},
        {"{{-1.5, 2}, {30, 0.25}}", CCRect(-1.5f, 2, 30, 0.25f)},
        {"junk{{1,2},{3,4}}junk", CCRect(1, 2, 3, 4)},
        {"{{1,2},{3,4}", CCRectZero},
        {"{{1,2}{3,4}}", CCRectZero},
        {"{{1},{3,4}}", CCRectZero},
        {"{{1,2},{3}}", CCRectZero},
        {"{1,2,3,4}", CCRectZero},
        {"}}}{", CCRectZero},
        {"", CCRectZero},
    };
    for (const Case& c : cases) {
        CCRect r = CCRectFromString(c.text);
        EXPECT_TRUE(r.equals(c.want)) << c.text << " gave " << r.origin.x << "," << r.origin.y << "," << r.size.width
                                      << "," << r.size.height;
    }
    EXPECT_TRUE(CCRectFromString(nullptr).equals(CCRectZero));
}

// Property lists and the configuration dump must read and write "." decimals
// whatever locale the process runs under.
TEST_F(StringTest, NumberTextIgnoresACommaDecimalLocale) {
    // Copied into a string because setlocale returns a pointer to storage that a later setlocale
    // call may overwrite.
    const std::string previous = setlocale(LC_ALL, nullptr);
    // Fatal on failure: without the locale the checks below would pass without testing anything.
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing: run tools/install-deps.sh";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5"); // the locale is really in force

    EXPECT_EQ(ccAtof("1.5"), 1.5);
    // A comma ends the number even though the locale uses it as the decimal mark, so only the 1 is
    // read.
    EXPECT_EQ(ccAtof("1,5"), 1.0);
    EXPECT_EQ(CCString("2.75").floatValue(), 2.75f);
    EXPECT_EQ(CCString("-0.125").doubleValue(), -0.125);
    CCPoint p = CCPointFromString("{1.5,2.25}");
    EXPECT_EQ(p.x, 1.5f);
    EXPECT_EQ(p.y, 2.25f);
    EXPECT_TRUE(CCRectFromString("{{0.5,1.5},{2.5,3.5}}").equals(CCRect(0.5f, 1.5f, 2.5f, 3.5f)));
    EXPECT_STREQ(CCString::createWithFormat("%.2f", 1.5)->getCString(), "1.50");

    CCPrettyPrinter printer;
    CCFloat f(1.5f);
    f.acceptVisitor(printer);
    EXPECT_EQ(printer.getResult(), "1.500000");

    // The caller's locale is restored after a formatted string.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    setlocale(LC_ALL, previous.c_str());
}

} // namespace
