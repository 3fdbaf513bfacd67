// The single entry wrapper: failed engine checks, ScriptError and any other
// C++ exception inside a native become catchable script errors, and a nested
// call from script through native back into script keeps its own scope.
#include "ScriptTestSupport.h"

#include "jsb_entry.h"

#include "support/Checks.h"

#include <stdexcept>

namespace engine::test {
namespace {

// Natives that fail or nest in different ways are bound as globals through JSB_NATIVE and then
// called from scripts. SetUp binds them once the host fixture has run, caught wraps a call in a
// script try/catch and returns the message text, and the tests compare that text. The scope flag
// and the pending exception are the state shared between calls, so the tests also check that both
// are clear afterwards.
bool failsAnAssert(JSContext* cx, unsigned argc, JS::Value* vp) {
    // The scripts pass no arguments, so argc is 0 and the check fails before a result is set; if
    // it did not stop the native, caught would return 'no error'.
    CCAssert(argc == 42, "argument count must be 42");
    JS::CallArgsFromVp(argc, vp).rval().setInt32(1);
    return true;
}

bool throwsScriptError(JSContext*, unsigned, JS::Value*) { throw ScriptError("refused by the binding"); }

bool throwsStd(JSContext*, unsigned, JS::Value*) { throw std::out_of_range("index 3 out of range"); }

// An int carries no message text, so the test expects the fixed text "native error" for it.
bool throwsInt(JSContext*, unsigned, JS::Value*) { throw 7; }

bool reportsActiveScope(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setBoolean(ScriptCallScope::active());
    return true;
}

// The script must pass a function as the first argument.
bool callsBack(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedValue result(cx);
    // Script called from inside a native; its own natives fail on their own.
    if (!JS_CallFunctionValue(cx, nullptr, args[0], JS::HandleValueArray::empty(), &result)) {
        // Returning false without touching the exception lets the inner failure travel on, so the
        // outer catch sees its original message.
        return false;
    }
    args.rval().set(result);
    return true;
}

bool raisesCheck(JSContext* cx, unsigned, JS::Value*) {
    return jsb_raise_check(cx, "file.cpp", 12, "raisesCheck", "Error processing arguments");
}

void registerNatives(JSContext* cx, JS::HandleObject global) {
    JS_DefineFunction(cx, global, "failsAnAssert", JSB_NATIVE(failsAnAssert), 0, 0);
    JS_DefineFunction(cx, global, "throwsScriptError", JSB_NATIVE(throwsScriptError), 0, 0);
    JS_DefineFunction(cx, global, "throwsStd", JSB_NATIVE(throwsStd), 0, 0);
    JS_DefineFunction(cx, global, "throwsInt", JSB_NATIVE(throwsInt), 0, 0);
    JS_DefineFunction(cx, global, "reportsActiveScope", JSB_NATIVE(reportsActiveScope), 0, 0);
    JS_DefineFunction(cx, global, "callsBack", JSB_NATIVE(callsBack), 1, 0);
    JS_DefineFunction(cx, global, "raisesCheck", JSB_NATIVE(raisesCheck), 0, 0);
}

class EntryWrapperTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        JS::RootedObject global(cx, core->getGlobalObject());
        registerNatives(cx, global);
    }
    // The value of the script is m: 'no error' if the call returned, 'not an Error' if something
    // else was thrown. The call is pasted in as one statement.
    std::string caught(const char* call) {
        std::string text = std::string("var m = 'no error'; try { ") + call +
                           "; } catch (e) { m = e instanceof Error ? "
                           "e.message : 'not an Error'; } m";
        return evalString(text.c_str());
    }
};

TEST_F(EntryWrapperTest, FailuresInsideNativesBecomeScriptErrors) {
    struct Case {
        const char* call;
        const char* message;
    };
    const Case cases[] = {
        {"failsAnAssert()", "argument count must be 42"},
        {"throwsScriptError()", "refused by the binding"},
        {"throwsStd()", "index 3 out of range"},
        {"throwsInt()", "native error"},
        {"callsBack(function () { throwsScriptError(); })", "refused by the binding"},
        {"callsBack(function () { return callsBack(function () { failsAnAssert(); }); })", "argument count must be 42"},
    };
    for (const Case& c : cases) {
        std::string out;
        out = captureStdout([&] { EXPECT_EQ(caught(c.call), c.message) << c.call; });
        // An exception left pending here would leak into the next case.
        EXPECT_FALSE(JS_IsExceptionPending(cx)) << c.call;
    }
    EXPECT_FALSE(ScriptCallScope::active()) << "every scope closed again";
    // The same query gives true inside a wrapped native, so the false above is not just a
    // constant.
    EXPECT_TRUE(evalBool("reportsActiveScope()"));
    EXPECT_EQ(evalNumber("callsBack(function () { return 5; })"), 5);
}

TEST_F(EntryWrapperTest, BindingErrorFormLogsThenRaises) {
    std::string out = captureStdout([&] { EXPECT_EQ(caught("raisesCheck()"), "Error processing arguments"); });
    EXPECT_NE(out.find("jsb: ERROR: File file.cpp: Line: 12, Function: raisesCheck"), std::string::npos) << out;
    EXPECT_NE(out.find("Error processing arguments"), std::string::npos) << out;
}

} // namespace
} // namespace engine::test
