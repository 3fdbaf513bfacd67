// UTF-8/UTF-16/UTF-32 conversion and the UTF-16 helpers: well-formedness
// tables, byte-order marks, and round trips over every kind of code point.
#include "support/ccUTF8.h"
#include "support/ConvertUTF/ConvertUTF.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Units = std::vector<unsigned short>;

// nullopt-like: an empty "want" with ok false means null expected.
struct Utf8Case {
    const char* what;
    std::string bytes;
    // When false, the conversion must return null and leave the length untouched; units is then
    // not looked at.
    bool ok;
    // The expected units without the closing zero, which the test appends itself.
    Units units;
};

TEST(TextEncodings, Utf8ToUtf16Table) {
    const Utf8Case cases[] = {
        {"empty", "", true, {}},
        {"ascii", "Ab~", true, {'A', 'b', '~'}},
        {"two bytes", "\xC3\xA9", true, {0xE9}},
        {"smallest two-byte", "\xC2\x80", true, {0x80}},
        {"CJK", "\xE4\xB8\xAD", true, {0x4E2D}},
        {"after E0 at least A0", "\xE0\xA0\x80", true, {0x0800}},
        {"last before surrogates", "\xED\x9F\xBF", true, {0xD7FF}},
        {"U+FFFF", "\xEF\xBF\xBF", true, {0xFFFF}},
        {"emoji to a surrogate pair", "\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
        {"mixed",
         "a\xE4\xB8\xAD"
         "b",
         true,
         {'a', 0x4E2D, 'b'}},
        {"overlong zero", "\xC0\x80", false, {}},
        {"overlong C1", "\xC1\xBF", false, {}},
        {"overlong three-byte", "\xE0\x9F\xBF", false, {}},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", false, {}},
        {"encoded surrogate", "\xED\xA0\x80", false, {}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, {}},
        {"lead F5", "\xF5\x80\x80\x80", false, {}},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, {}},
        {"six-byte form", "\xFC\x84\x80\x80\x80\x80", false, {}},
        {"lone continuation", "a\x80", false, {}},
        {"bad continuation", "\xE4\x41\xAD", false, {}},
        {"truncated at the end", "ok\xE4\xB8", false, {}},
        {"truncated four-byte", "\xF0\x9F\x98", false, {}},
        {"byte FF", "\xFF", false, {}},
    };
    for (const Utf8Case& c : cases) {
        // No conversion can report a negative length, so a surviving -42 proves that a failed call
        // did not write to it.
        int length = -42;
        // The returned array belongs to the caller, and the unique_ptr releases it with delete[]
        // on each way out of the loop body.
        std::unique_ptr<unsigned short[]> got(cc_utf8_to_utf16(c.bytes.c_str(), &length));
        if (!c.ok) {
            EXPECT_EQ(got, nullptr) << c.what;
            EXPECT_EQ(length, -42) << c.what;
            continue;
        }
        ASSERT_NE(got, nullptr) << c.what;
        EXPECT_EQ(length, static_cast<int>(c.units.size())) << c.what;
        // One unit past the reported length is compared as well, so the closing zero is checked
        // along with the text.
        EXPECT_EQ(Units(got.get(), got.get() + c.units.size() + 1), [&] {
            Units u = c.units;
            u.push_back(0);
            return u;
        }()) << c.what;
    }
    EXPECT_EQ(cc_utf8_to_utf16(nullptr), nullptr);
    // The length argument may be left out.
    std::unique_ptr<unsigned short[]> noCount(cc_utf8_to_utf16("x"));
    EXPECT_EQ(noCount[0], 'x');
}

TEST(TextEncodings, Utf16ToUtf8Table) {
    struct Case {
        const char* what;
        Units units;
        bool ok;
        std::string bytes;
    };
    // In the swapped rows 0xFFFE is the mark read in the other byte order, so each later unit has
    // its bytes exchanged: 0x3DD8 becomes 0xD83D and 0x00DE becomes 0xDE00, the pair for U+1F600.
    const Case cases[] = {
        {"empty", {}, true, ""},
        {"ascii", {'h', 'i'}, true, "hi"},
        {"two and three bytes", {0xE9, 0x4E2D}, true, "\xC3\xA9\xE4\xB8\xAD"},
        {"surrogate pair", {0xD83D, 0xDE00}, true, "\xF0\x9F\x98\x80"},
        {"byte-order mark dropped", {0xFEFF, 0x0041}, true, "A"},
        {"swapped with mark", {0xFFFE, 0x4100}, true, "A"},
        {"swapped pair", {0xFFFE, 0x3DD8, 0x00DE}, true, "\xF0\x9F\x98\x80"},
        {"only a mark", {0xFEFF}, true, ""},
        {"mark later is kept", {0x41, 0xFEFF}, true, "A\xEF\xBB\xBF"},
        {"lone high surrogate at the end", {0xD83D}, false, ""},
        {"high surrogate then a letter", {0xD83D, 0x41}, false, ""},
        {"lone low surrogate", {0x41, 0xDE00}, false, ""},
        {"reversed pair", {0xDE00, 0xD83D}, false, ""},
    };
    for (const Case& c : cases) {
        // The function takes no input length and finds the end by a zero unit, so even the empty
        // row must hold one.
        Units terminated = c.units;
        terminated.push_back(0);
        int length = -42;
        std::unique_ptr<char[]> got(cc_utf16_to_utf8(terminated.data(), &length));
        if (!c.ok) {
            EXPECT_EQ(got, nullptr) << c.what;
            EXPECT_EQ(length, -42) << c.what;
            continue;
        }
        ASSERT_NE(got, nullptr) << c.what;
        EXPECT_EQ(length, static_cast<int>(c.bytes.size())) << c.what;
        EXPECT_EQ(std::string(got.get()), c.bytes) << c.what;
    }
    EXPECT_EQ(cc_utf16_to_utf8(nullptr), nullptr);
}

TEST(TextEncodings, CoreStatusesAndCursors) {
    // Lenient mode encodes a lone surrogate on its own and goes on.
    const UTF16 lone[] = {0xD800, 0x41};
    // The converters take the addresses of both cursors and move them, so src and dst are set
    // again before a call that must start afresh.
    const UTF16* src = lone;
    UTF8 out[16];
    UTF8* dst = out;
    EXPECT_EQ(ConvertUTF16toUTF8(&src, lone + 2, &dst, out + 16, conversionLenient), conversionSucceeded);
    // The literal is split because a hex escape takes every hex digit that follows; joined, the A
    // would be read as part of \x80.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), dst - out), "\xED\xA0\x80"
                                                                    "A");

    // Strict mode stops at the surrogate, cursors at the character.
    src = lone;
    dst = out;
    // 0x41 is no low surrogate, so the 0xD800 before it is malformed rather than merely cut short.
    EXPECT_EQ(ConvertUTF16toUTF8(&src, lone + 2, &dst, out + 16, conversionStrict), sourceMalformed);
    EXPECT_EQ(src, lone);
    EXPECT_EQ(dst, out);

    // A pair split by the end of the source is incomplete in both modes.
    src = lone;
    EXPECT_EQ(ConvertUTF16toUTF8(&src, lone + 1, &dst, out + 16, conversionLenient), sourceIncomplete);

    // No room for the next character: the target keeps what fitted.
    const UTF16 text[] = {0x41, 0x4E2D};
    src = text;
    dst = out;
    // The letter takes one of the three bytes and 0x4E2D needs three, so two free bytes are too
    // few and nothing of it is written.
    EXPECT_EQ(ConvertUTF16toUTF8(&src, text + 2, &dst, out + 3, conversionStrict), targetExhausted);
    EXPECT_EQ(src, text + 1);
    EXPECT_EQ(dst, out + 1);

    const UTF8 emoji[] = {'a', 0xF0, 0x9F, 0x98, 0x80};
    const UTF8* in = emoji;
    UTF16 units[2];
    UTF16* u = units;
    // After the letter one unit is free, but the emoji needs a surrogate pair; no half of it is
    // written and the source cursor stays on its lead byte.
    EXPECT_EQ(ConvertUTF8toUTF16(&in, emoji + 5, &u, units + 2, conversionStrict), targetExhausted);
    EXPECT_EQ(in, emoji + 1);
    EXPECT_EQ(u, units + 1);

    UTF32 points[2];
    UTF32* p = points;
    in = emoji;
    // The same two slots are enough here, as UTF-32 spends one unit on each code point.
    EXPECT_EQ(ConvertUTF8toUTF32(&in, emoji + 5, &p, points + 2, conversionStrict), conversionSucceeded);
    EXPECT_EQ(points[0], 'a');
    EXPECT_EQ(points[1], 0x1F600u);

    in = emoji;
    EXPECT_TRUE(isLegalUTF8String(&in, emoji + 5));
    EXPECT_EQ(in, emoji + 5);
    const UTF8 broken[] = {'a', 'b', 0xED, 0xA0, 0x80};
    in = broken;
    EXPECT_FALSE(isLegalUTF8String(&in, broken + 5));
    // On failure the cursor rests on the first byte of the bad sequence, here the 0xED at index 2.
    EXPECT_EQ(in, broken + 2);
    EXPECT_FALSE(isLegalUTF8(emoji + 1, 3)); // a four-byte lead taken as three
    // No legal sequence is five bytes long, whatever its first byte.
    EXPECT_FALSE(isLegalUTF8(emoji, 5));
    EXPECT_TRUE(isLegalUTF8(emoji + 1, 4));
    EXPECT_EQ(llvm::SwapByteOrder_16(0x1234), 0x3412);

    // Width 1 copies valid text and points at the first bad sequence.
    std::string valid = "x\xC3\xA9";
    char narrow[8];
    char* cursor = narrow;
    const UTF8* error = nullptr;
    EXPECT_TRUE(llvm::ConvertUTF8toWide(1, valid, cursor, error));
    // The cursor ends just past the three bytes copied: one for x and two for U+00E9.
    EXPECT_EQ(cursor, narrow + 3);
    std::string invalid = "xy\xC0\x80";
    cursor = narrow;
    EXPECT_FALSE(llvm::ConvertUTF8toWide(1, invalid, cursor, error));
    // The error pointer points into the source text itself, at the 0xC0 after the two good
    // letters.
    EXPECT_EQ(error, reinterpret_cast<const UTF8*>(invalid.data()) + 2);
    UTF32 wide[8];
    // The cursor is a char pointer at any width, so the two code points move it on by eight bytes.
    // The buffer is declared as UTF32 to be aligned for such units.
    cursor = reinterpret_cast<char*>(wide);
    EXPECT_TRUE(llvm::ConvertUTF8toWide(4, valid, cursor, error));
    EXPECT_EQ(cursor, reinterpret_cast<char*>(wide + 2));
    EXPECT_EQ(wide[1], 0xE9u);
}

TEST(TextEncodings, RandomCodePointsRoundTrip) {
    // The fixed seed repeats the same points on each run, so a failing round number can be
    // reproduced.
    std::mt19937 random(20240611);
    // Zero is left out because it would end the terminated strings early.
    std::uniform_int_distribution<UTF32> anyPoint(1, 0x10FFFF);
    for (int round = 0; round < 200; ++round) {
        std::u32string points;
        for (int i = 0; i < 40; ++i) {
            UTF32 cp = anyPoint(random);
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                // Moves the surrogate range down to 0xD000 to 0xD7FF, which holds ordinary code
                // points.
                cp -= 0x800; // no surrogates as code points
            }
            if (round % 2 == 0) {
                cp &= 0x7FF; // plenty of short forms too
                // The mask can leave zero, for example from 0x800, and this turns it into 1.
                cp += cp == 0;
            }
            points.push_back(cp);
        }
        // Encode to UTF-16 by hand, then through both engine conversions.
        Units units;
        for (UTF32 cp : points) {
            if (cp >= 0x10000) {
                // For U+1F600 the offset is 0xF600: its top ten bits, 0x3D, give 0xD83D, and its
                // low ten bits, 0x200, give 0xDE00 below.
                units.push_back(static_cast<unsigned short>(0xD800 + ((cp - 0x10000) >> 10)));
                units.push_back(static_cast<unsigned short>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                units.push_back(static_cast<unsigned short>(cp));
            }
        }
        // A leading mark would be dropped, or would make the rest be read byte-swapped, and the
        // text could not come back unchanged.
        if (units[0] == 0xFEFF || units[0] == 0xFFFE) {
            units[0] = 'x';
        }
        units.push_back(0);
        int bytes = 0;
        std::unique_ptr<char[]> utf8(cc_utf16_to_utf8(units.data(), &bytes));
        ASSERT_NE(utf8, nullptr) << round;
        int count = 0;
        std::unique_ptr<unsigned short[]> back(cc_utf8_to_utf16(utf8.get(), &count));
        ASSERT_NE(back, nullptr) << round;
        // count leaves out the closing zero that units includes. This must hold before the next
        // line reads count + 1 units.
        ASSERT_EQ(count + 1, static_cast<int>(units.size())) << round;
        EXPECT_EQ(Units(back.get(), back.get() + count + 1), units) << round;
    }
}

TEST(TextEncodings, Utf16Helpers) {
    EXPECT_TRUE(isspace_unicode(0x3000));
    EXPECT_TRUE(isspace_unicode(0x00A0));
    EXPECT_TRUE(isspace_unicode('\t'));
    EXPECT_TRUE(isspace_unicode(0x200A));
    EXPECT_FALSE(isspace_unicode(0x180E));
    // The zero-width space, directly after the last space accepted above, does not count as white
    // space.
    EXPECT_FALSE(isspace_unicode(0x200B));
    EXPECT_FALSE(isspace_unicode('a'));

    Units text = {'a', ' ', '\t', 0x3000};
    cc_utf8_trim_ws(&text);
    EXPECT_EQ(text, Units{'a'});
    Units spaces = {' ', ' '};
    cc_utf8_trim_ws(&spaces);
    EXPECT_TRUE(spaces.empty());
    // Trimming a vector that is already empty must be harmless.
    cc_utf8_trim_ws(&spaces);
    Units inner = {' ', 'a', ' ', 'b'};
    cc_utf8_trim_ws(&inner);
    // Only white space at the end is trimmed; the leading and inner spaces stay.
    EXPECT_EQ(inner.size(), 4u);

    // The result is the index of the last unit that differs from the given one, or -1 when there
    // is none, as in an empty vector.
    EXPECT_EQ(cc_utf8_find_last_not_char({'a', 'b', 'b'}, 'b'), 0);
    EXPECT_EQ(cc_utf8_find_last_not_char({'b', 'b'}, 'b'), -1);
    EXPECT_EQ(cc_utf8_find_last_not_char({}, 'b'), -1);

    Units cut = {1, 2, 3, 4};
    // An index equal to the size, or a negative one, changes nothing. Index 1 below drops
    // everything from there on and leaves one unit.
    cc_utf8_trim_from(&cut, 4);
    cc_utf8_trim_from(&cut, -1);
    EXPECT_EQ(cut.size(), 4u);
    cc_utf8_trim_from(&cut, 1);
    EXPECT_EQ(cut, Units{1});

    const unsigned short terminated[] = {'x', 'y', 0, 'z'};
    // Counting stops at the zero, so the z behind it is neither counted nor copied.
    EXPECT_EQ(cc_wcslen(terminated), 2);
    EXPECT_EQ(cc_utf16_vec_from_utf16_str(terminated), (Units{'x', 'y'}));
}

} // namespace
