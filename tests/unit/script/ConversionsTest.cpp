// Value conversions: tables of script values into engine values and back,
// with the narrowing, NaN, text, record, collection, dictionary, font and
// C-library rules.
#include "ScriptTestSupport.h"

#include "js_manual_conversions.h"
#include "jsb_c_proxy.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"

#include <js/experimental/TypedData.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace engine::test {
namespace {

// Runs the conversion functions in both directions and compares their results with fixed tables.
// Script to engine: a test evaluates script text with value(), passes the result to a jsval_to_
// function and examines the native output. Engine to script: the converted value goes to check(),
// which publishes it as a global and lets a script expression judge it. The later tests turn to
// the tables behind the conversions, the handle registry and the C proxies, where the order of
// registering, releasing and collecting decides what a lookup may find. A conversion that leaves
// an exception pending has it cleared in the test before the next step.
class ConversionsTest : public ScriptHostTest {
protected:
    // The local root ends with the call, so the caller has to put the returned value into a root
    // of its own before anything else can allocate. A script that fails marks the test as failed
    // but does not stop it.
    JS::Value value(const char* text) {
        JS::RootedValue v(cx);
        EXPECT_TRUE(eval(text, &v)) << text;
        return v;
    }
    // Stores v as the global "r" and evaluates check against it.
    bool check(JS::HandleValue v, const char* check) {
        // Each call overwrites the same global, and the last value stays reachable through it. A
        // test that waits for an object to be collected must therefore keep that object away from
        // this helper.
        JS::RootedObject global(cx, core->getGlobalObject());
        EXPECT_TRUE(JS_SetProperty(cx, global, "r", v));
        return evalBool(check);
    }
};

TEST_F(ConversionsTest, IntegerNarrowingClampsAndRefusesNaN) {
    // One expected result for each width, since the widths treat out-of-range numbers differently.
    // The three numbers of a refused row are not compared with anything.
    struct Case {
        const char* script;
        bool ok;
        int32_t i32;
        uint32_t u32;
        uint16_t u16;
    };
    // The 32-bit forms drop the fraction and clamp: 1e10 gives 2147483647 signed and 4294967295
    // unsigned, and -5 gives 0 unsigned. The 16-bit form keeps the low 16 bits of the clamped
    // signed value instead: 65537 gives 1, -3.9 becomes -3 and then 65533, and 1e10 becomes
    // 2147483647 and then 65535.
    const Case cases[] = {
        {"3.9", true, 3, 3, 3},           {"-3.9", true, -3, 0, 65533}, {"1e10", true, 2147483647, 4294967295u, 65535},
        {"-1e10", true, INT32_MIN, 0, 0}, {"'12'", true, 12, 12, 12},   {"65537", true, 65537, 65537, 1},
        {"-5", true, -5, 0, 65531},       {"true", true, 1, 1, 1},      {"null", true, 0, 0, 0},
        {"undefined", false, 0, 0, 0},    {"'abc'", false, 0, 0, 0},    {"NaN", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        JS::RootedValue v(cx, value(c.script));
        // 77 is a result no row expects, so an output still holding it after a refusal shows that
        // nothing was written.
        int32_t i32 = 77;
        uint32_t u32 = 77;
        uint16_t u16 = 77;
        EXPECT_EQ(jsval_to_int32(cx, v, &i32), c.ok) << c.script;
        EXPECT_EQ(jsval_to_uint32(cx, v, &u32), c.ok) << c.script;
        EXPECT_EQ(jsval_to_uint16(cx, v, &u16), c.ok) << c.script;
        // The C-library names do exactly the same.
        int asInt = 77;
        int32_t jsbI32 = 77;
        uint32_t jsbU32 = 77;
        uint16_t jsbU16 = 77;
        EXPECT_EQ(jsval_to_int(cx, v, &asInt), c.ok) << c.script;
        EXPECT_EQ(JSB_jsval_to_int32(cx, v, &jsbI32), c.ok) << c.script;
        EXPECT_EQ(JSB_jsval_to_uint32(cx, v, &jsbU32), c.ok) << c.script;
        EXPECT_EQ(JSB_jsval_to_uint16(cx, v, &jsbU16), c.ok) << c.script;
        // Compared for refused rows as well, so the two families have to agree on what they leave
        // in the output, not only on the return value.
        EXPECT_EQ(asInt, i32);
        EXPECT_EQ(jsbI32, i32);
        EXPECT_EQ(jsbU32, u32);
        EXPECT_EQ(jsbU16, u16);
        if (c.ok) {
            EXPECT_EQ(i32, c.i32) << c.script;
            EXPECT_EQ(u32, c.u32) << c.script;
            EXPECT_EQ(u16, c.u16) << c.script;
        } else {
            EXPECT_EQ(i32, 77) << "a failed conversion wrote its result: " << c.script;
        }
        EXPECT_FALSE(JS_IsExceptionPending(cx)) << c.script;
    }
    // The C-library forms.
    unsigned int u = 0;
    // jsval_to_uint gives what a clamp to the signed range followed by a cast would give: -1 turns
    // into 4294967295, and 3000000000 stops at 2147483647. It is not interchangeable with
    // JSB_jsval_to_uint32, which keeps 3000000000 below.
    JS::RootedValue minusOne(cx, JS::Int32Value(-1));
    ASSERT_TRUE(jsval_to_uint(cx, minusOne, &u));
    EXPECT_EQ(u, 4294967295u);
    JS::RootedValue big(cx, JS::DoubleValue(3000000000.0));
    ASSERT_TRUE(jsval_to_uint(cx, big, &u));
    EXPECT_EQ(u, 2147483647u);
    uint32_t u32 = 0;
    ASSERT_TRUE(JSB_jsval_to_uint32(cx, big, &u32));
    EXPECT_EQ(u32, 3000000000u);
    EXPECT_EQ(int32_to_jsval(cx, -7), JS::Int32Value(-7));
    EXPECT_EQ(int_to_jsval(cx, INT32_MIN), JS::Int32Value(INT32_MIN));
    // Numbers that fit a signed 32-bit integer take the integer tag. 2147483648 is the first that
    // does not fit, so it has to travel as a double or it would turn negative.
    EXPECT_TRUE(uint32_to_jsval(cx, 5).isInt32());
    EXPECT_TRUE(uint32_to_jsval(cx, 2147483648u).isDouble());
    EXPECT_TRUE(uint32_to_jsval(cx, 3000000000u).isDouble());
    EXPECT_EQ(uint_to_jsval(cx, 3000000000u).toDouble(), 3000000000.0);
}

TEST_F(ConversionsTest, NaNResultsAreCanonical) {
    // SpiderMonkey packs type tags into the bit patterns of NaNs, so a NaN with arbitrary payload
    // bits could be taken for another kind of value. The conversion has to replace it with the one
    // canonical pattern.
    const double odd = std::nan("0x12345");
    JS::Value v = double_to_jsval(cx, odd);
    ASSERT_TRUE(v.isDouble());
    EXPECT_TRUE(std::isnan(v.toDouble()));
    JS::Value canonical = JS::CanonicalizedDoubleValue(std::nan(""));
    // Compared as raw bits because a NaN never equals itself as a number.
    EXPECT_EQ(v.asRawBits(), canonical.asRawBits());
    // A record's fields need the same treatment, here starting from a float NaN that is widened to
    // double.
    JS::RootedValue point(cx, ccpoint_to_jsval(cx, CCPoint(std::nanf("0x77"), 1)));
    EXPECT_TRUE(check(point, "isNaN(r.x) && r.y === 1"));
}

TEST_F(ConversionsTest, TextIsUtf8BothWaysAndEmptyIsNull) {
    // Covers one-, two-, three- and four-byte sequences. The script length is 11: five for the
    // first word, two spaces, two for the Japanese characters and two for the emoji, which becomes
    // a surrogate pair.
    const std::string text = "h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"; // héllo 日本 😀
    JS::RootedValue v(cx, std_string_to_jsval(cx, text));
    ASSERT_TRUE(v.isString());
    EXPECT_TRUE(check(v, "r === 'h\\u00e9llo \\u65e5\\u672c \\ud83d\\ude00' && r.length === 11"));
    std::string back;
    ASSERT_TRUE(jsval_to_std_string(cx, v, &back));
    EXPECT_EQ(back, text);

    // Empty text and a null pointer both reach script as null, so an empty string does not survive
    // a round trip as a string.
    EXPECT_TRUE(std_string_to_jsval(cx, "").isNull());
    EXPECT_TRUE(c_string_to_jsval(cx, nullptr).isNull());
    EXPECT_TRUE(c_string_to_jsval(cx, "").isNull());
    JS::RootedValue one(cx, std_string_to_jsval(cx, "\xC3\xA9"));
    EXPECT_TRUE(check(one, "r.length === 1"));

    struct Case {
        const char* script;
        bool ok;
        const char* text;
    };
    // Only strings and numbers give text here; booleans, null and objects are refused, not turned
    // into words such as 'true'. Negative zero prints as '0', following the script language's own
    // number formatting.
    const Case cases[] = {{"1.5", true, "1.5"}, {"'x'", true, "x"},  {"true", false, ""},
                          {"null", false, ""},  {"({})", false, ""}, {"-0", true, "0"}};
    for (const Case& c : cases) {
        JS::RootedValue in(cx, value(c.script));
        std::string out;
        EXPECT_EQ(jsval_to_std_string(cx, in, &out), c.ok) << c.script;
        if (c.ok) {
            EXPECT_EQ(out, c.text) << c.script;
        }
    }

    // One script character per byte, not decoded.
    JS::RootedValue bytes(cx, charptr_to_jsval(cx, "\xC3\xA9"));
    EXPECT_TRUE(check(bytes, "r.length === 2 && r.charCodeAt(0) === 0xC3"));
    JS::RootedValue empty(cx, charptr_to_jsval(cx, ""));
    EXPECT_TRUE(check(empty, "r === ''"));
    // And back into UTF-8 for the frame.
    const char* c = nullptr;
    // The text belongs to the frame, so the test reads it at once and frees nothing.
    JS::RootedValue accented(cx, value("'\\u00e9t\\u00e9'"));
    ASSERT_TRUE(jsval_to_charptr(cx, accented, &c));
    EXPECT_STREQ(c, "\xC3\xA9t\xC3\xA9");
}

TEST_F(ConversionsTest, RecordsFromScript) {
    CCPoint p(9, 9);
    // Fields go through the script's number conversion, so the string '2' is accepted as 2.
    JS::RootedValue v(cx, value("({x: 1.5, y: '2'})"));
    ASSERT_TRUE(jsval_to_ccpoint(cx, v, &p));
    EXPECT_EQ(p.x, 1.5f);
    EXPECT_EQ(p.y, 2.0f);
    // A missing field is no failure: it reads as undefined, becomes NaN, and the conversion still
    // reports success. Callers that need both coordinates have to test for NaN themselves.
    v = value("({x: 1})");
    ASSERT_TRUE(jsval_to_ccpoint(cx, v, &p));
    EXPECT_TRUE(std::isnan(p.y));
    // The conversion above left 1 and NaN here. Setting 9 again lets the refusals below show that
    // they write nothing.
    p = CCPoint(9, 9);
    for (const char* bad : {"null", "undefined", "3", "'s'", "true"}) {
        v = value(bad);
        EXPECT_FALSE(jsval_to_ccpoint(cx, v, &p)) << bad;
        EXPECT_EQ(p.x, 9.0f) << bad;
    }
    // A failing read leaves the output untouched.
    v = value("({x: 1, get y() { throw new Error('no'); }})");
    // x is read successfully before y throws, yet p.x stays 9, so the fields must all be read
    // before the output is touched. The script error is also swallowed and does not reach the
    // caller as a pending exception.
    EXPECT_FALSE(jsval_to_ccpoint(cx, v, &p));
    EXPECT_EQ(p.x, 9.0f);
    EXPECT_FALSE(JS_IsExceptionPending(cx));

    CCRect r;
    v = value("({x: 1, y: 2, width: 3, height: 4})");
    ASSERT_TRUE(jsval_to_ccrect(cx, v, &r));
    EXPECT_TRUE(r.equals(CCRect(1, 2, 3, 4)));
    CCSize s;
    v = value("({width: 5, height: 6})");
    ASSERT_TRUE(jsval_to_ccsize(cx, v, &s));
    EXPECT_EQ(s.width, 5.0f);
    EXPECT_EQ(s.height, 6.0f);

    ccColor3B c3;
    // Colour bytes drop the fraction and then wrap modulo 256, they do not clamp: 256 gives 0, -1
    // gives 255 and 3.7 gives 3.
    v = value("({r: 256, g: -1, b: 3.7})");
    ASSERT_TRUE(jsval_to_cccolor3b(cx, v, &c3));
    EXPECT_EQ(c3.r, 0);
    EXPECT_EQ(c3.g, 255);
    EXPECT_EQ(c3.b, 3);
    ccColor4B c4;
    v = value("({r: 1, g: 2, b: 3})");
    ASSERT_TRUE(jsval_to_cccolor4b(cx, v, &c4));
    EXPECT_EQ(c4.a, 0) << "a missing byte is NaN, which gives 0";
    ccColor4F c4f;
    v = value("({r: 0.5, g: 1, b: 0, a: 0.25})");
    ASSERT_TRUE(jsval_to_cccolor4f(cx, v, &c4f));
    EXPECT_EQ(c4f.a, 0.25f);

    CCAffineTransform t;
    v = value("({a: 1, b: 2, c: 3, d: 4, tx: 5, ty: 6})");
    ASSERT_TRUE(jsval_to_ccaffinetransform(cx, v, &t));
    EXPECT_EQ(t.ty, 6.0f);
    v = value("7"); // boxed: every property reads undefined
    ASSERT_TRUE(jsval_to_ccaffinetransform(cx, v, &t));
    EXPECT_TRUE(std::isnan(t.a));
    // null cannot be boxed into an object as 7 was, so this is refused, and again nothing is left
    // pending.
    v = value("null");
    EXPECT_FALSE(jsval_to_ccaffinetransform(cx, v, &t));
    EXPECT_FALSE(JS_IsExceptionPending(cx));
}

TEST_F(ConversionsTest, RecordsToScriptInOrderEnumerableAndPermanent) {
    struct Case {
        JS::Value value;
        const char* keys;
    };
    // Six different numbers for six fields; the test below looks at key names, order and property
    // attributes, not at these values.
    CCAffineTransform t{1, 2, 3, 4, 5, 6};
    const Case cases[] = {
        {ccpoint_to_jsval(cx, CCPoint(1, 2)), "x,y"},
        {ccsize_to_jsval(cx, CCSize(1, 2)), "width,height"},
        {ccrect_to_jsval(cx, CCRect(1, 2, 3, 4)), "x,y,width,height"},
        {cccolor3b_to_jsval(cx, ccc3(1, 2, 3)), "r,g,b"},
        {cccolor4b_to_jsval(cx, ccc4(1, 2, 3, 4)), "r,g,b,a"},
        {cccolor4f_to_jsval(cx, ccc4f(0.5f, 1, 0, 1)), "r,g,b,a"},
        {ccaffinetransform_to_jsval(cx, t), "a,b,c,d,tx,ty"},
        {ccacceleration_to_jsval(cx, 1, 2, 3, 4), "x,y,z,timestamp"},
    };
    for (const Case& c : cases) {
        JS::RootedValue v(cx, c.value);
        ASSERT_TRUE(v.isObject()) << c.keys;
        // Joining Object.keys compares names and order at once, because keys that are not array
        // indices are listed in the order they were added. The descriptor check then requires
        // fields that script can change but not delete or redefine.
        std::string test = std::string("Object.keys(r).join() === '") + c.keys +
                           "' && Object.keys(r).every(function (k) { var d = Object.getOwnPropertyDescriptor(r, k);"
                           " return d.enumerable && !d.configurable && d.writable && typeof r[k] === 'number'; })";
        EXPECT_TRUE(check(v, test.c_str())) << c.keys;
    }
    JS::RootedValue color(cx, cccolor3b_to_jsval(cx, ccc3(255, 0, 7)));
    EXPECT_TRUE(check(color, "r.r === 255 && r.b === 7"));
    // 1.5 is exact in both float and double, so the strict comparison in script is not upset by
    // the widening.
    JS::RootedValue rect(cx, ccrect_to_jsval(cx, CCRect(1.5f, 2, 3, 4)));
    EXPECT_TRUE(check(rect, "r.x === 1.5 && r.height === 4"));
}

TEST_F(ConversionsTest, ArraysFromScript) {
    BoundThing::registerIn(cx, core);
    auto* node = BoundThing::make();
    JS::RootedObject nodeObj(cx, BoundThing::scriptObject(cx, node));
    JS::RootedObject global(cx, core->getGlobalObject());
    JS::RootedValue nodeValue(cx, JS::ObjectValue(*nodeObj));
    ASSERT_TRUE(JS_SetProperty(cx, global, "node", nodeValue));

    // Nine elements go in and six come out. Skipped elements leave no gap, so later ones move
    // down: node is at index 4 in the script array and at index 3 in the result.
    JS::RootedValue v(cx, value("['s', 5, true, null, node, undefined, [1], {k: 'v'}, {}]"));
    CCArray* array = nullptr;
    ASSERT_TRUE(jsval_to_ccarray(cx, v, &array));
    ASSERT_EQ(array->count(), 6u) << "null, undefined and the empty object are skipped";
    EXPECT_STREQ(dynamic_cast<CCString*>(array->objectAtIndex(0))->getCString(), "s");
    EXPECT_EQ(dynamic_cast<CCDouble*>(array->objectAtIndex(1))->getValue(), 5.0);
    EXPECT_TRUE(dynamic_cast<CCBool*>(array->objectAtIndex(2))->getValue());
    // A bound object converts back to the very native it is paired with, not to a copy.
    EXPECT_EQ(array->objectAtIndex(3), node);
    EXPECT_EQ(dynamic_cast<CCArray*>(array->objectAtIndex(4))->count(), 1u);
    auto* dict = dynamic_cast<CCDictionary*>(array->objectAtIndex(5));
    ASSERT_NE(dict, nullptr);
    EXPECT_STREQ(dynamic_cast<CCString*>(dict->objectForKey("k"))->getCString(), "v");

    for (const char* bad : {"({})", "null", "'abc'", "3"}) {
        v = value(bad);
        EXPECT_FALSE(jsval_to_ccarray(cx, v, &array)) << bad;
    }

    // Separate arguments: numbers become integers.
    JS::RootedValueArray<4> args(cx);
    // This path differs from the array path above: 2.9 becomes a CCInteger holding 2 where an
    // array element becomes a CCDouble, and the boolean is dropped, so four arguments give three
    // objects.
    args[0].setDouble(2.9);
    args[1].set(value("'a'"));
    args[2].setBoolean(true);
    args[3].set(nodeValue);
    CCArray* variadic = nullptr;
    ASSERT_TRUE(jsvals_variadic_to_ccarray(cx, args.begin(), 4, &variadic));
    ASSERT_EQ(variadic->count(), 3u);
    EXPECT_EQ(dynamic_cast<CCInteger*>(variadic->objectAtIndex(0))->getValue(), 2);
    EXPECT_STREQ(dynamic_cast<CCString*>(variadic->objectAtIndex(1))->getCString(), "a");
    EXPECT_EQ(variadic->objectAtIndex(2), node);

    // Points.
    CCPoint* points = nullptr;
    int count = 0;
    v = value("[{x: 1, y: 2}, {x: 3, y: 4}]");
    ASSERT_TRUE(jsval_to_ccarray_of_CCPoint(cx, v, &points, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(points[1].y, 4.0f);
    // The points arrive in a buffer that the caller owns and has to give back with free, not
    // delete.
    std::free(points);
    points = nullptr;
    // One element that is not a point refuses the whole list. The pointer stays null, so there is
    // nothing for the caller to free after a failure.
    v = value("[{x: 1, y: 2}, null]");
    EXPECT_FALSE(jsval_to_ccarray_of_CCPoint(cx, v, &points, &count));
    EXPECT_EQ(points, nullptr);
    node->release();
}

// Whole-number lists (the in-out arrays of the tile shuffles): a list is
// taken whole or not at all, holes and array-likes included, and its length
// alone allocates nothing.
TEST_F(ConversionsTest, WholeNumberListsFromScript) {
    struct Case {
        const char* script;
        bool ok;
        std::vector<uint32_t> values;
    };
    // 4294967295 is the largest entry accepted, and 4294967296 is one too many. Elements must
    // already be whole numbers: '2' is refused here although jsval_to_uint32 would convert it. The
    // row with the huge length holds a single real element, so the holes have to be noticed
    // without reserving room for the stated length.
    const Case cases[] = {
        {"[0, 7, 4294967295]", true, {0, 7, 4294967295u}},
        {"[]", true, {}},
        {"[1, , 3]", false, {}},
        {"[1, '2']", false, {}},
        {"[1.5]", false, {}},
        {"[-1]", false, {}},
        {"[4294967296]", false, {}},
        {"({length: 1, 0: 1})", false, {}},
        {"'12'", false, {}},
        {"(function () { var a = [1]; a.length = 4294967295; return a; })()", false, {}},
        {"(function () { var a = [1, 2]; Object.defineProperty(a, 1, {get: function () { throw new Error('read'); "
         "}}); return a; })()",
         false,
         {}},
    };
    for (const Case& c : cases) {
        JS::RootedValue in(cx, value(c.script));
        // Starting with one element shows both outcomes: success replaces the content, so '[]'
        // leaves an empty vector, and refusal leaves the 99 in place.
        std::vector<uint32_t> out{99};
        EXPECT_EQ(jsval_to_uint32_array(cx, in, &out), c.ok) << c.script;
        EXPECT_EQ(out, c.ok ? c.values : std::vector<uint32_t>{99}) << c.script;
        EXPECT_FALSE(JS_IsExceptionPending(cx)) << c.script;
    }
}

TEST_F(ConversionsTest, DictionariesFromScript) {
    // A pointer that is neither null nor valid, used only to prove that the conversion stores
    // null. It must not be dereferenced.
    CCDictionary* dict = reinterpret_cast<CCDictionary*>(1);
    JS::RootedValue v(cx, value("({})"));
    ASSERT_TRUE(jsval_to_ccdictionary(cx, v, &dict));
    EXPECT_EQ(dict, nullptr);
    dict = reinterpret_cast<CCDictionary*>(1);
    // Undefined and an empty object both succeed with a null dictionary, so a caller has to check
    // the pointer as well as the return value.
    v.setUndefined();
    ASSERT_TRUE(jsval_to_ccdictionary(cx, v, &dict));
    EXPECT_EQ(dict, nullptr);

    // Nine entries go in and five stay: a, s, b, list and inner. The key 0 is an array index in
    // script, which is why it is skipped while the other names are kept.
    v = value("({a: 1, 0: 2, '': 3, s: '\\u00e9', b: false, n: null, list: [1, 'x'], inner: {z: 1}, empty: {}})");
    ASSERT_TRUE(jsval_to_ccdictionary(cx, v, &dict));
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->count(), 5u) << "index keys, the empty key, null and the empty object are skipped";
    EXPECT_EQ(dynamic_cast<CCDouble*>(dict->objectForKey("a"))->getValue(), 1.0);
    EXPECT_STREQ(dynamic_cast<CCString*>(dict->objectForKey("s"))->getCString(), "\xC3\xA9");
    EXPECT_FALSE(dynamic_cast<CCBool*>(dict->objectForKey("b"))->getValue());
    EXPECT_EQ(dynamic_cast<CCArray*>(dict->objectForKey("list"))->count(), 2u);
    EXPECT_NE(dynamic_cast<CCDictionary*>(dict->objectForKey("inner")), nullptr);

    std::string logged;
    v = value("5");
    EXPECT_FALSE(jsval_to_ccdictionary(cx, v, &dict));
    // The reason for the refusal is left as the last log message, and the text is compared
    // exactly.
    EXPECT_STREQ(js_log_last(), "jsval_to_ccdictionary: the jsval is not an object.");
}

TEST_F(ConversionsTest, CollectionsToScript) {
    CCArray* array = CCArray::create();
    array->addObject(CCString::create("t\xC3\xA9"));
    array->addObject(CCInteger::create(7));
    array->addObject(CCDouble::create(1.5));
    array->addObject(CCBool::create(true));
    array->addObject(CCString::create(""));
    CCDictionary* inner = CCDictionary::create();
    inner->setObject(CCInteger::create(1), "one");
    array->addObject(inner);
    JS::RootedValue v(cx, ccarray_to_jsval(cx, array));
    EXPECT_TRUE(check(v, "r.length === 6 && r[0] === 't\\u00e9' && r[1] === 7 && r[2] === 1.5 && r[3] === true"
                         " && r[4] === null && r[5].one === 1"));
    // A null array reaches script as an empty array, so script can take its length without a test
    // for null.
    v = ccarray_to_jsval(cx, nullptr);
    EXPECT_TRUE(check(v, "Array.isArray(r) && r.length === 0"));

    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("v"), "k");
    dict->setObject(array, "list");
    v = ccdictionary_to_jsval(cx, dict);
    EXPECT_TRUE(check(v, "r.k === 'v' && r.list.length === 6"));
    // A CCDictionary holds either text keys or integer keys, not both, hence a second dictionary.
    // One with integer keys gives an object without any properties.
    CCDictionary* byInt = CCDictionary::create();
    byInt->setObject(CCString::create("v"), 3);
    v = ccdictionary_to_jsval(cx, byInt);
    EXPECT_TRUE(check(v, "Object.keys(r).length === 0"));

    // Bound natives become their script objects, made on demand, once.
    BoundThing::registerIn(cx, core);
    auto* node = BoundThing::make();
    CCArray* nodes = CCArray::create();
    nodes->addObject(node);
    nodes->addObject(node);
    // The conversion runs before scriptObject is asked for the pair, so it has to create the
    // script object itself. The node is listed twice to show that the second element finds that
    // object and does not make another.
    v = ccarray_to_jsval(cx, nodes);
    JSObject* paired = BoundThing::scriptObject(cx, node);
    EXPECT_TRUE(check(v, "r[0] === r[1] && typeof r[0] === 'object' && r[0] !== null"));
    JS::RootedObject arrayObj(cx, &v.toObject());
    JS::RootedValue first(cx);
    ASSERT_TRUE(JS_GetElement(cx, arrayObj, 0, &first));
    EXPECT_EQ(&first.toObject(), paired);
    node->release();
}

TEST_F(ConversionsTest, FontDefinitions) {
    ccFontDefinition def;
    // An empty object is a complete definition: each field falls back to its default. The colour
    // sum of 765 is three times 255, so the default fill is white.
    JS::RootedValue v(cx, value("({})"));
    ASSERT_TRUE(jsval_to_ccfontdefinition(cx, v, &def));
    EXPECT_EQ(def.m_fontName, "Arial");
    EXPECT_EQ(def.m_fontSize, 32);
    EXPECT_EQ(def.m_alignment, 0);
    EXPECT_EQ(def.m_vertAlignment, 0);
    EXPECT_EQ(def.m_fontFillColor.r + def.m_fontFillColor.g + def.m_fontFillColor.b, 765);
    EXPECT_FALSE(def.m_shadow.m_shadowEnabled);
    EXPECT_FALSE(def.m_stroke.m_strokeEnabled);

    // Mixes converted and missing fields: size 12.7 becomes 12, red 300 wraps to 300 - 256 = 44,
    // the missing blue becomes 0 and the missing height becomes NaN. The shadow is switched on by
    // the truthy 1 and takes default offset, blur and opacity, while the stroke takes a default
    // blue.
    v = value("({fontName: 'Marker', fontSize: 12.7, fontAlignmentH: 2, fontFillColor: {r: 300, g: 1},"
              " fontDimensions: {width: 10}, shadowEnabled: 1, strokeEnabled: true, strokeSize: 3})");
    ASSERT_TRUE(jsval_to_ccfontdefinition(cx, v, &def));
    EXPECT_EQ(def.m_fontName, "Marker");
    EXPECT_EQ(def.m_fontSize, 12);
    EXPECT_EQ(def.m_alignment, 2);
    EXPECT_EQ(def.m_fontFillColor.r, 44);
    EXPECT_EQ(def.m_fontFillColor.b, 0);
    EXPECT_EQ(def.m_dimensions.width, 10.0f);
    EXPECT_TRUE(std::isnan(def.m_dimensions.height));
    EXPECT_TRUE(def.m_shadow.m_shadowEnabled);
    EXPECT_EQ(def.m_shadow.m_shadowOffset.width, 5.0f);
    EXPECT_EQ(def.m_shadow.m_shadowBlur, 1.0f);
    EXPECT_EQ(def.m_shadow.m_shadowOpacity, 1.0f);
    EXPECT_TRUE(def.m_stroke.m_strokeEnabled);
    EXPECT_EQ(def.m_stroke.m_strokeColor.b, 255);
    EXPECT_EQ(def.m_stroke.m_strokeColor.r + def.m_stroke.m_strokeColor.g, 0);
    EXPECT_EQ(def.m_stroke.m_strokeSize, 3.0f);

    // A nested record that is present but null refuses the whole definition, whereas leaving
    // strokeColor out, as above, selects the default.
    v = value("({strokeEnabled: true, strokeColor: null})");
    EXPECT_FALSE(jsval_to_ccfontdefinition(cx, v, &def));
    EXPECT_FALSE(JS_IsExceptionPending(cx));
    // A font name that is not a string is replaced by the default and is not turned into the text
    // '5'.
    v = value("({fontName: 5})");
    ASSERT_TRUE(jsval_to_ccfontdefinition(cx, v, &def));
    EXPECT_EQ(def.m_fontName, "Arial");

    v.setNull();
    // Unlike the nested null above, a null definition leaves an exception pending, which has to be
    // cleared before more script work is done on this context.
    EXPECT_FALSE(jsval_to_ccfontdefinition(cx, v, &def));
    ASSERT_TRUE(JS_IsExceptionPending(cx));
    JS_ClearPendingException(cx);
}

TEST_F(ConversionsTest, OpaqueHandlesRoundTripAbove32Bits) {
    // A real heap pointer on x86_64 lies above 2^32; so do the ids here.
    auto* block = new int[4];
    // Only carried through the registry as a number and never dereferenced, so it need not point
    // at real memory.
    void* high = reinterpret_cast<void*>(uintptr_t{0x7f1234567890});
    // Starts the ids at 8589934592, so any step that narrowed an id to 32 bits would lose it. A
    // double holds whole numbers exactly up to 2^53, so ids of this size reach script and return
    // unchanged.
    jsb_handle_set_next_id(uint64_t{1} << 33);
    for (void* pointer : {static_cast<void*>(block), high}) {
        JS::RootedValue v(cx, opaque_to_jsval(cx, pointer));
        ASSERT_TRUE(v.isNumber());
        EXPECT_GT(v.toNumber(), 4294967296.0);
        void* back = nullptr;
        ASSERT_TRUE(jsval_to_opaque(cx, v, &back));
        EXPECT_EQ(back, pointer);
        // The same pointer keeps its id.
        JS::Value again = opaque_to_jsval(cx, pointer);
        EXPECT_EQ(again.toNumber(), v.toNumber());
    }
    // Unknown, released or forged numbers give no pointer.
    JS::RootedValue forged(cx, JS::DoubleValue(static_cast<double>(reinterpret_cast<uintptr_t>(block))));
    void* out = block;
    EXPECT_FALSE(jsval_to_opaque(cx, forged, &out));
    // The block is still registered from the loop, so this yields its existing id. After the
    // release that same number must stop resolving.
    JS::RootedValue id(cx, opaque_to_jsval(cx, block));
    jsb_handle_release(block, kJSBHandleOpaque);
    EXPECT_FALSE(jsval_to_opaque(cx, id, &out));
    EXPECT_EQ(jsb_handle_lookup(static_cast<uint64_t>(id.toNumber()), kJSBHandleOpaque), nullptr);
    // Zero stands for the null pointer in both directions. It converts successfully, unlike an
    // unknown id, which is a failure.
    JS::RootedValue zero(cx, JS::Int32Value(0));
    ASSERT_TRUE(jsval_to_opaque(cx, zero, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(opaque_to_jsval(cx, nullptr).toNumber(), 0.0);
    delete[] block;
}

TEST_F(ConversionsTest, HandlesReleasedAndRegisteredAgainGetNewIdsAndTheRightPointers) {
    // A register-release cycle (a collision callback's arbiter) reuses the
    // registry's storage: every id stays the one of its own pointer and
    // kind, a released id never comes back, a kept one keeps working.
    int blocks[3] = {};
    void* kept = &blocks[0];
    // Stays registered through all the rounds, so each release and reuse around it is a chance to
    // disturb its entry.
    const uint64_t keptId = jsb_handle_register(kept, 7);
    std::vector<uint64_t> released;
    for (int round = 0; round < 40; round++) {
        // Two pointers alternate while the kind follows a cycle of three, so the same pairs return
        // every six rounds and have to receive new ids each time.
        void* pointer = &blocks[1 + round % 2];
        const uint32_t kind = round % 3 == 0 ? 7 : 8;
        const uint64_t id = jsb_handle_register(pointer, kind);
        ASSERT_NE(id, keptId);
        EXPECT_EQ(jsb_handle_register(pointer, kind), id) << "the same id while registered";
        EXPECT_EQ(jsb_handle_lookup(id, kind), pointer) << round;
        EXPECT_EQ(jsb_handle_lookup(id, kind == 7 ? 8 : 7), nullptr) << "another kind";
        // The same pointer under the other kind is another entry.
        const uint64_t other = jsb_handle_register(pointer, kind == 7 ? 8 : 7);
        EXPECT_NE(other, id);
        jsb_handle_release(pointer, kind);
        EXPECT_EQ(jsb_handle_lookup(id, kind), nullptr) << round;
        EXPECT_EQ(jsb_handle_lookup(other, kind == 7 ? 8 : 7), pointer) << "the other kind's entry stays";
        jsb_handle_release(pointer, kind == 7 ? 8 : 7);
        EXPECT_EQ(jsb_handle_lookup(other, kind == 7 ? 8 : 7), nullptr);
        released.push_back(id);
        released.push_back(other);
        EXPECT_EQ(jsb_handle_lookup(keptId, 7), kept) << round;
    }
    // Sorting places equal ids side by side, which lets adjacent_find detect any repeat among the
    // 80 ids of the 40 rounds.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(std::adjacent_find(released.begin(), released.end()), released.end()) << "no id given twice";
    for (uint64_t id : released) {
        EXPECT_EQ(jsb_handle_lookup(id, 7), nullptr);
        EXPECT_EQ(jsb_handle_lookup(id, 8), nullptr);
    }
    jsb_handle_release(kept, 7);
    EXPECT_EQ(jsb_handle_lookup(keptId, 7), nullptr);
}

TEST_F(ConversionsTest, HandleRegistryAgreesWithAModelThroughGrowthAndRandomReleases) {
    // Thousands of live entries (the tables grow several times) released in
    // random order among new registrations, under two kinds: at every step a
    // registered pointer gives its id again, and after every thousand steps
    // each id's pointer and the count match a plain map of what should be
    // registered, and no released id finds anything.
    const size_t base = jsb_handle_count();
    // Sized once and never grown, so the element addresses stay valid as keys. The integers
    // themselves are not used.
    std::vector<int> blocks(3000);
    std::map<std::pair<void*, uint32_t>, uint64_t> model;
    // The fixed seed repeats the same sequence on each run, so a failing step number can be
    // reproduced.
    std::mt19937 random(61);
    std::vector<uint64_t> gone;
    for (int step = 0; step < 20000; step++) {
        void* pointer = &blocks[random() % blocks.size()];
        const uint32_t kind = random() % 2;
        const auto key = std::make_pair(pointer, kind);
        auto it = model.find(key);
        // With 3000 pointers and two kinds there are 6000 possible keys. An absent key is
        // registered two times in three and a present one released every second time, which drives
        // the table towards roughly 3400 live entries while it keeps changing.
        if (it == model.end() && random() % 3 != 0) {
            const uint64_t id = jsb_handle_register(pointer, kind);
            ASSERT_NE(id, 0u);
            model[key] = id;
        } else if (it != model.end()) {
            ASSERT_EQ(jsb_handle_register(pointer, kind), it->second) << step;
            if (random() % 2) {
                jsb_handle_release(pointer, kind);
                // The id has to be saved before the erase, which invalidates the iterator.
                gone.push_back(it->second);
                model.erase(it);
            }
        }
        if (step % 1000 == 999) {
            ASSERT_EQ(jsb_handle_count(), base + model.size()) << step;
            for (const auto& [k, id] : model) {
                ASSERT_EQ(jsb_handle_lookup(id, k.second), k.first) << step;
                ASSERT_EQ(jsb_handle_lookup(id, 1 - k.second), nullptr) << step;
            }
            for (uint64_t id : gone) {
                ASSERT_EQ(jsb_handle_lookup(id, 0), nullptr) << step;
                ASSERT_EQ(jsb_handle_lookup(id, 1), nullptr) << step;
            }
        }
    }
    for (const auto& [k, id] : model) {
        jsb_handle_release(k.first, k.second);
    }
    EXPECT_EQ(jsb_handle_count(), base);
    EXPECT_EQ(jsb_handle_lookup(0, kJSBHandleOpaque), nullptr);
}

// Instances of this class have a record with an address of its own, which
// jsb_get_c_proxy_for_jsobject returns. The slot record class further down is the contrast.
const JSClass kCStructClass = {"CStruct", JSB_C_CLASS_FLAGS, nullptr, nullptr, nullptr, nullptr};

TEST_F(ConversionsTest, CStructProxiesAreSingleAndWeak) {
    int handle = 0;
    JS::RootedObject proto(cx, JS_NewPlainObject(cx));
    JS::RootedObject first(cx, c_class_to_jsval(cx, &handle, proto, &kCStructClass, "CStruct"));
    ASSERT_TRUE(first);
    // The same handle must give the same object again, and the table must still hold one entry, or
    // script could see two identities for one struct.
    JS::RootedObject second(cx, c_class_to_jsval(cx, &handle, proto, &kCStructClass, "CStruct"));
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(jsb_c_proxy_table_count(), 1u);
    jsb_c_proxy_s* record = jsb_get_c_proxy_for_jsobject(first);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->flags, 1u);
    void* back = nullptr;
    JS::RootedValue v(cx, JS::ObjectValue(*first));
    ASSERT_TRUE(jsval_to_c_class(cx, v, &back, nullptr));
    EXPECT_EQ(back, &handle);
    jsb_del_jsobject_for_proxy(reinterpret_cast<void*>(0x10)); // no entry: nothing

    // Moves keep the entry pointing at the object.
    moveEverything();
    EXPECT_EQ(jsb_get_jsobject_for_proxy(&handle), first.get());
    // Once nothing holds the object the entry goes (the table is weak).
    jsb_del_c_proxy_for_jsobject(first);
    first = nullptr;
    second = nullptr;
    // This value also roots the object, so clearing the two object roots alone would keep it alive
    // and its entry in the table.
    v.setUndefined();
    moveEverything();
    EXPECT_EQ(jsb_get_jsobject_for_proxy(&handle), nullptr);
    EXPECT_EQ(jsb_c_proxy_table_count(), 0u);

    JS::RootedValue plain(cx, value("({})"));
    EXPECT_FALSE(jsval_to_c_class(cx, plain, &back, nullptr));
    JS_ClearPendingException(cx);
}

// Here the record lives in the object's own slots, so it moves with the object and has to be
// copied out with jsb_read_c_proxy.
const JSClass kSlotRecordClass = {"SlotRecord", JSB_C_SLOT_RECORD_CLASS_FLAGS, nullptr, nullptr, nullptr, nullptr};

TEST_F(ConversionsTest, SlotRecordsTravelWithTheirObject) {
    // No finalizer: the object starts in the nursery, so a collection moves it.
    int handle = 0;
    JS::RootedObject obj(cx, JS_NewObject(cx, &kSlotRecordClass));
    ASSERT_TRUE(obj);
    // Every bit of the flags survives the int32 slot.
    jsb_set_c_proxy_for_jsobject(obj, &handle, 0x80000101u);
    EXPECT_EQ(jsb_get_c_proxy_for_jsobject(obj), nullptr) << "a slot record has no address";
    // Deliberately not rooted: the collector updates obj when it moves the object, while this
    // keeps the old address. It serves only for the comparison and must not be dereferenced.
    const JSObject* young = obj;
    moveEverything();
    ASSERT_NE(obj.get(), young) << "the object must have moved for this to prove anything";
    jsb_c_proxy_s record;
    ASSERT_TRUE(jsb_read_c_proxy(obj, &record));
    EXPECT_EQ(record.handle, &handle);
    EXPECT_EQ(record.flags, 0x80000101u);
    jsb_set_c_proxy_flags(obj, record.flags | 2);
    ASSERT_TRUE(jsb_read_c_proxy(obj, &record));
    EXPECT_EQ(record.flags, 0x80000103u);

    void* back = nullptr;
    // Starts non-null so that the null stored for a slot record can be seen; callers cannot expect
    // a record address for this class.
    jsb_c_proxy_s* address = &record;
    JS::RootedValue v(cx, JS::ObjectValue(*obj));
    ASSERT_TRUE(jsval_to_c_class(cx, v, &back, &address));
    EXPECT_EQ(back, &handle);
    EXPECT_EQ(address, nullptr);

    jsb_del_c_proxy_for_jsobject(obj);
    EXPECT_FALSE(jsb_read_c_proxy(obj, &record));
    jsb_set_c_proxy_flags(obj, 1); // no record: nothing is made
    EXPECT_FALSE(jsb_read_c_proxy(obj, &record));
    EXPECT_FALSE(jsval_to_c_class(cx, v, &back, nullptr));
    JS_ClearPendingException(cx);
}

TEST_F(ConversionsTest, TypedArrayData) {
    JS::RootedValue v(cx, value("new Float32Array(12)"));
    uint32_t count = 0;
    void* data = nullptr;
    ASSERT_TRUE(JSB_get_arraybufferview_dataptr(cx, v, &count, &data));
    // This function counts bytes, 12 floats of 4 bytes giving 48, while the typed one below counts
    // elements and gives 12 for the same array.
    EXPECT_EQ(count, 48u);
    ASSERT_TRUE(JSB_jsval_typedarray_to_dataptr(cx, v, &count, &data, 6));
    EXPECT_EQ(count, 12u);
    EXPECT_NE(data, nullptr);

    v = value("new Int16Array(3)");
    // The requested element type has to match the array's own; a mismatch raises an exception and
    // the data is not reinterpreted.
    EXPECT_FALSE(JSB_jsval_typedarray_to_dataptr(cx, v, &count, &data, 3));
    ASSERT_TRUE(JS_IsExceptionPending(cx));
    EXPECT_EQ(evalString("'x'"), "x"); // a fresh evaluation reports nothing pending
    JS_ClearPendingException(cx);

    // A plain array: converted into a buffer that lives for the frame.
    v = value("[1.5, 2.5, -1]");
    ASSERT_TRUE(JSB_jsval_typedarray_to_dataptr(cx, v, &count, &data, 6));
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(static_cast<float*>(data)[1], 2.5f);
    // Elements of a plain array follow the integer rules when the data is read as int32_t: 1e12
    // clamps to INT32_MAX.
    v = value("[7, 1e12]");
    ASSERT_TRUE(JSB_jsval_typedarray_to_dataptr(cx, v, &count, &data, 4));
    EXPECT_EQ(static_cast<int32_t*>(data)[1], INT32_MAX);
    // A plain array is not converted for each element type: type 1 is refused here, although 6 and
    // 4 worked above.
    v = value("[1]");
    EXPECT_FALSE(JSB_jsval_typedarray_to_dataptr(cx, v, &count, &data, 1));
    JS_ClearPendingException(cx);
    v = value("({})");
    EXPECT_FALSE(JSB_jsval_typedarray_to_dataptr(cx, v, &count, &data, 6));
    JS_ClearPendingException(cx);
    v = value("({})");
    EXPECT_FALSE(JSB_get_arraybufferview_dataptr(cx, v, &count, &data));
    JS_ClearPendingException(cx);
}

TEST_F(ConversionsTest, PhysicsVectors) {
    CGPoint p;
    JS::RootedValue v(cx, value("({x: 1.25, y: -2})"));
    ASSERT_TRUE(jsval_to_CGPoint(cx, v, &p));
    EXPECT_EQ(p.x, 1.25f);
    EXPECT_EQ(p.y, -2.0f);
    // null is refused with an exception that the test clears, where jsval_to_ccpoint refuses it
    // quietly.
    v.setNull();
    EXPECT_FALSE(jsval_to_CGPoint(cx, v, &p));
    JS_ClearPendingException(cx);
    CGPoint q{3, 4};
    JS::RootedValue out(cx, CGPoint_to_jsval(cx, q));
    EXPECT_TRUE(check(out, "r.x === 3 && r.y === 4 && Object.keys(r).join() === 'x,y'"));
}

} // namespace
} // namespace engine::test
