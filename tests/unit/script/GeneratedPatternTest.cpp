// Every dispatch kind, conversion and constructor kind of the generated
// pattern, driven from script on the probe classes (tests/fixtures/bindgen):
// byte, short, text, string and colour conversions; optional trailing
// arguments and same-count overloads; the plain and the always-raising
// dialects; results of a registered subclass, of an unregistered one and of
// a class not built yet; dummy and empty constructors; classes outside
// CCObject, told apart from engine objects by their native class chain.
#include "ScriptTestSupport.h"

#include "ProbeClasses.h"
#include "jsb_probe.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace engine::test {
namespace {

class GeneratedPatternTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        JS::RootedObject global(cx, core->getGlobalObject());
        register_all_probe(cx, global);
        ASSERT_FALSE(JS_IsExceptionPending(cx));
        JS::RootedValue v(cx);
        ASSERT_TRUE(eval("var p = new probe.Probe(); var q = probe.Probe.create(3);", &v));
    }
};

struct ValueCase {
    const char* statement;
    const char* expected; // the result as text
};

TEST_F(GeneratedPatternTest, NarrowConversionsKeepTheLowBits) {
    const ValueCase cases[] = {
        {"p.setByte(256), p.getByte()", "0"},
        {"p.setByte(300), p.getByte()", "44"},
        {"p.setByte(-1), p.getByte()", "255"},
        {"p.setByte('7.9'), p.getByte()", "7"},
        {"p.setShort(65537), p.getShort()", "1"},
        {"p.setShort(-1), p.getShort()", "-1"},
        {"p.setShort(40000), p.getShort()", "-25536"},
        {"p.setColor({r: 256, g: -1, b: 300}), JSON.stringify(p.getColor())", "{\"r\":0,\"g\":255,\"b\":44}"},
        {"p.setColor({r: 5}), JSON.stringify(p.getColor())", "{\"r\":5,\"g\":0,\"b\":0}"},
        {"p.setDouble(0.1), p.getDouble() === 0.1", "true"},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(evalString((std::string("String((") + c.statement + "))").c_str()), c.expected) << c.statement;
    }
    EXPECT_EQ(outcome("p.setByte('x')"), "Error processing arguments");
    EXPECT_EQ(outcome("p.setColor(5)"), "Error processing arguments");
}

TEST_F(GeneratedPatternTest, TextConversionsTakeStringsAndNumbersOnly) {
    EXPECT_EQ(evalString("p.setText('héllo'); p.getText()"), "héllo");
    EXPECT_EQ(evalString("p.setText(12); p.getText()"), "12");
    EXPECT_EQ(evalString("p.setName(1.5); p.getName()"), "1.5");
    for (const char* bad : {"true", "null", "undefined", "{}", "[]"}) {
        EXPECT_EQ(outcome(std::string("p.setText(") + bad + ")"), "Error processing arguments") << bad;
        EXPECT_EQ(outcome(std::string("p.setName(") + bad + ")"), "Error processing arguments") << bad;
    }
    // An empty text comes back as null, not "".
    EXPECT_TRUE(evalBool("p.setText(''); p.getText() === null && p.getName() === null"));
}

TEST_F(GeneratedPatternTest, NumberResultsKeepTheirValue) {
    EXPECT_TRUE(evalBool("p.big() === 3000000000"));
    EXPECT_TRUE(evalBool("Number.isNaN(p.nan())"));
    // The NaN payload from the native is made canonical.
    JS::RootedValue v(cx);
    ASSERT_TRUE(eval("p.nan()", &v));
    ASSERT_TRUE(v.isDouble());
    double d = v.toDouble();
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    EXPECT_EQ(bits, 0x7FF8000000000000ull);
}

TEST_F(GeneratedPatternTest, OptionalArgumentsPassDefaultsAndNameTheRequiredCount) {
    EXPECT_EQ(evalString("p.configure(1); p.log()"), "1,f,-1");
    EXPECT_EQ(evalString("p.configure(1, 'yes'); p.log()"), "1,t,-1");
    EXPECT_EQ(evalString("p.configure(1, 0, 9); p.log()"), "1,f,9");
    EXPECT_EQ(outcome("p.configure()"), "wrong number of arguments: 0, was expecting 1");
    EXPECT_EQ(outcome("p.configure(1, 2, 3, 4)"), "wrong number of arguments: 4, was expecting 1");
    // A failed conversion is a processing error, and every given argument is
    // converted before the combined result is tested.
    EXPECT_EQ(outcome("p.configure('x', 1, 2)"), "Error processing arguments");
    EXPECT_EQ(outcome("globalThis.seen = 0; p.configure('x', 1, {valueOf: function () { seen++; return 1; }})"),
              "Error processing arguments");
    EXPECT_EQ(evalNumber("seen"), 1);
    // Statics use the plain message for a count outside the range.
    EXPECT_EQ(evalNumber("probe.Probe.createSome().getInt()"), 5);
    EXPECT_EQ(evalNumber("probe.Probe.createSome(6).getInt()"), 6);
    EXPECT_EQ(outcome("probe.Probe.createSome(1, 2)"), "wrong number of arguments");
    EXPECT_EQ(outcome("probe.Probe.createSome('x')"), "Error processing arguments");
}

TEST_F(GeneratedPatternTest, OverloadsWithTheSameCountAreTriedInOrder) {
    EXPECT_EQ(evalString("p.pick('a', 'b'); p.log()"), "text,text:a,b");
    EXPECT_EQ(evalString("p.pick('a'); p.log()"), "text:a");
    // An object fails the text conversion of the first form and is taken by the third.
    EXPECT_EQ(evalString("p.pick('a', q); p.log()"), "text,probe:a,3");
    EXPECT_EQ(outcome("p.pick('a', {})"), "Invalid Native Object");
    EXPECT_EQ(outcome("p.pick('a', null)"), "wrong number of arguments");
    EXPECT_EQ(outcome("p.pick(null)"), "wrong number of arguments");
    EXPECT_EQ(evalNumber("probe.Probe.createPair(2).getInt()"), 2);
    EXPECT_EQ(evalNumber("probe.Probe.createPair(2, 3).getInt()"), 203);
    EXPECT_EQ(outcome("probe.Probe.createPair('x', 3)"), "wrong number of arguments");
}

TEST_F(GeneratedPatternTest, DialectFlagsChangeOnlyTheirRule) {
    // A single signature with the plain count message.
    EXPECT_EQ(outcome("p.setFlag()"), "wrong number of arguments");
    EXPECT_EQ(outcome("p.setInt()"), "wrong number of arguments: 0, was expecting 1");
    // The always-raising dialect replaces an exception a conversion left.
    const char* thrower = "{ valueOf: function () { throw new Error('boom'); } }";
    EXPECT_EQ(outcome(std::string("p.setInt(") + thrower + ")"), "boom");
    EXPECT_EQ(outcome(std::string("p.strict(") + thrower + ")"), "Error processing arguments");
    // Static single signature: plain count message, logged processing errors.
    std::string log =
        captureStdout([&] { EXPECT_EQ(outcome("probe.Probe.create('x')"), "Error processing arguments"); });
    EXPECT_NE(log.find("Function: js_engine_CCProbe_create"), std::string::npos) << log;
    EXPECT_EQ(outcome("probe.Probe.create()"), "wrong number of arguments");
}

TEST_F(GeneratedPatternTest, ParametersAndClassesScriptsCannotSupply) {
    // An out-pointer parameter: counted, then refused, never called.
    EXPECT_EQ(outcome("p.raw(1)"), "Error processing arguments");
    EXPECT_EQ(outcome("p.raw()"), "wrong number of arguments: 0, was expecting 1");
    EXPECT_TRUE(evalBool("p.log() === null"));
    // A class not built yet: objects are refused, non-objects fail.
    EXPECT_EQ(outcome("p.haunt(q)"), "Invalid Native Object");
    EXPECT_EQ(outcome("p.haunt(5)"), "Error processing arguments");
}

TEST_F(GeneratedPatternTest, ObjectResultsTakeTheMostDerivedRegisteredClass) {
    EXPECT_TRUE(evalBool("var ch = p.makeChild(); ch instanceof probe.ProbeChild && ch.kind() === 'child'"));
    EXPECT_TRUE(evalBool("ch.setInt(4); ch.getInt() === 4"));
    // An unregistered subclass falls back to the declared type.
    EXPECT_TRUE(evalBool("var h = p.makeHidden(); h instanceof probe.Probe && !(h instanceof probe.ProbeChild)"));
    // An unregistered class reporting a registered id through TypeInfo takes
    // that class, even when handed out as a plain CCObject.
    EXPECT_TRUE(evalBool("var r = p.makeReporter(); r instanceof probe.ProbeChild && r.getInt() === 0"));
    // A base-class method refuses an object of an unrelated class.
    EXPECT_EQ(outcome("probe.Probe.prototype.getInt.call(new probe.ProbeDummy())"), "Invalid Native Object");
    EXPECT_EQ(outcome("probe.ProbeChild.prototype.kind.call(h)"), "Invalid Native Object");
    // Receivers that are no objects are computed first (a number is boxed, a
    // missing one is the global): neither has a native.
    for (const char* call : {"probe.Probe.prototype.getInt.call(5)", "probe.Probe.prototype.getInt.call(undefined)",
                             "probe.Probe.prototype.getInt.call('p')"}) {
        EXPECT_EQ(outcome(call), "Invalid Native Object") << call;
    }
    EXPECT_TRUE(evalBool("ch.getInt() === 4")) << "the last class seen is still read after a refusal";
    EXPECT_EQ(outcome("p.pick('a', new probe.ProbeDummy())"), "Invalid Native Object");
}

TEST_F(GeneratedPatternTest, ConstructorKinds) {
    // dummy: any arguments, ignored.
    EXPECT_EQ(evalNumber("new probe.ProbeDummy(1, 2, 3).value()"), 7);
    EXPECT_TRUE(evalBool("var dd = new probe.ProbeDummy(); dd.ctor(); dd.value() === 7"));
    // empty: a catchable error; objects come from the static.
    EXPECT_EQ(outcome("new probe.ProbeEmpty()"), "ProbeEmpty cannot be constructed");
    EXPECT_TRUE(evalBool("typeof probe.ProbeEmpty.prototype.ctor === 'undefined'"));
    EXPECT_EQ(evalNumber("probe.ProbeEmpty.create().value()"), 8);
    // own: no arguments.
    EXPECT_EQ(outcome("new probe.ProbeChild(1)"), "wrong number of arguments: 1, was expecting 0");
    EXPECT_TRUE(evalBool("new probe.ProbeChild() instanceof probe.Probe"));
    // ctor gives a plain object a native of the class whose ctor it reached.
    EXPECT_TRUE(evalBool("var o = Object.create(probe.ProbeChild.prototype); o.ctor(); o.kind() === 'child'"));
    EXPECT_TRUE(evalBool("var o2 = Object.create(probe.ProbeChild.prototype); probe.Probe.prototype.ctor.call(o2);"
                         "o2.getInt() === 0"));
    EXPECT_EQ(outcome("o2.kind()"), "Invalid Native Object");
}

TEST_F(GeneratedPatternTest, ClassesOutsideCCObjectAcceptOnlyTheirOwnNativesAndDerivedOnes) {
    ASSERT_TRUE(evalBool("var svc = probe.ProbeService.getInstance(); var dev = probe.ProbeDeviceService.getInstance();"
                         "svc !== dev && svc === probe.ProbeService.getInstance()"));
    // Inherited rows reach the derived native, virtual calls its override.
    EXPECT_EQ(evalNumber("dev.setLevel(5); dev.level()"), 105);
    EXPECT_EQ(evalNumber("svc.level()"), 1);
    EXPECT_EQ(evalString("dev.name()"), "device");
    const ValueCase cases[] = {
        {"probe.ProbeDeviceService.prototype.name.call(svc)", "Invalid Native Object"},
        {"probe.ProbeService.prototype.level.call(p)", "Invalid Native Object"},
        {"probe.ProbeService.prototype.level.call({})", "Invalid Native Object"},
        {"probe.Probe.prototype.getInt.call(svc)", "Invalid Native Object"},
        {"probe.Probe.prototype.getInt.call(dev)", "Invalid Native Object"},
        // The chain is the natives', not the prototypes a script can change.
        {"Object.setPrototypeOf(svc, probe.ProbeDeviceService.prototype); svc.name()", "Invalid Native Object"},
        {"svc.setLevel.call(svc, 2)", "ok"},
    };
    for (const ValueCase& c : cases) {
        std::string message;
        captureStdout([&] { message = outcome(c.statement); });
        EXPECT_EQ(message, c.expected) << c.statement;
    }
    EXPECT_EQ(probefx::ProbeService::shared()->level(), 2);
    probefx::ProbeService::shared()->setLevel(1);
    probefx::ProbeDeviceService::shared()->setLevel(1);
}

} // namespace
} // namespace engine::test
