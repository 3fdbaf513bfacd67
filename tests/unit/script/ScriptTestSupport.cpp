/*
 * Gives each test a newly started script host and turns script results and errors into test
 * expectations. SetUp must run first: it fills core and cx, which the other fixture methods use
 * until TearDown clears them. Script text goes through eval; run and the typed evaluators check
 * its result, and outcome wraps a statement so that a thrown error comes back as a string for the
 * message checks to compare. WeakHolder works apart from the fixture, with one shared set and one
 * collector callback.
 */
#include "ScriptTestSupport.h"

#include "jsb_cc.h"
#include "jsb_registrations.h"

#include "platform/linux/FileUtilsLinux.h"

#include <js/Conversions.h>
#include <js/String.h>

#include <filesystem>
#include <set>
#include <unistd.h>

namespace engine::test {

namespace {
const JSClass kBoundThingClass = {"BoundThing", JSB_CLASS_FLAGS, nullptr, nullptr, nullptr, nullptr};
}

void BoundThing::registerIn(JSContext* cx, ScriptingCore* core) {
    JS::RootedObject global(cx, core->getGlobalObject());
    JS::RootedObject proto(
        cx, JS_InitClass(cx, global, nullptr, &kBoundThingClass, nullptr, 0, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(proto);
    // Files the class and prototype under the type's id, the same key scriptObject looks up, so
    // registerIn has to run before scriptObject.
    jsb_register_type_class(TypeTest<BoundThing>::s_id(), &kBoundThingClass, proto, nullptr);
}

JSObject* BoundThing::scriptObject(JSContext* cx, BoundThing* thing) {
    js_proxy* p = jsb_create_proxy_of_type(cx, thing, jsb_find_type_class(TypeTest<BoundThing>::s_id()));
    return p ? p->obj.get() : nullptr;
}

namespace {
// The live holders: one callback serves them all, as the engine removes a
// callback by its function alone.
std::set<WeakHolder*>& weakHolders() {
    // Allocated once and never deleted, so a holder destroyed during static teardown still finds
    // the set.
    static auto* holders = new std::set<WeakHolder*>();
    return *holders;
}
} // namespace

WeakHolder::WeakHolder(JSContext* cx, JSObject* obj) : m_cx(cx), m_obj(obj) {
    // The first holder adds the callback and the last one to go removes it, each with its own
    // context, so holders alive together must share one context.
    if (weakHolders().empty()) {
        JS_AddWeakPointerZonesCallback(cx, update, nullptr);
    }
    weakHolders().insert(this);
}

WeakHolder::~WeakHolder() {
    m_obj = nullptr;
    weakHolders().erase(this);
    if (weakHolders().empty()) {
        JS_RemoveWeakPointerZonesCallback(m_cx, update);
    }
}

void WeakHolder::update(JSTracer* trc, void*) {
    for (WeakHolder* holder : weakHolders()) {
        // The read has no barrier, so looking at the object does not keep it alive. The update
        // then stores the new address of a moved object, or null for a dead one, which is what
        // alive() tests.
        if (holder->m_obj.unbarrieredGet()) {
            JS_UpdateWeakPointerAfterGC(trc, &holder->m_obj);
        }
    }
}

void ScriptHostTest::SetUp() {
    EngineTest::SetUp();
    // What the registrations store (localStorage) stays in the test.
    writableDirectory = (std::filesystem::temp_directory_path() / "velmo-script-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in this buffer and needs them at the very end,
    // so the slash is appended only afterwards.
    ASSERT_NE(mkdtemp(writableDirectory.data()), nullptr);
    writableDirectory += "/";
    FileUtilsLinux::setWritableDirectory(writableDirectory);
    core = ScriptingCore::getInstance();
    // The manager owns the host from here on; TearDown removes it there and must not delete core
    // itself.
    CCScriptEngineManager::sharedManager()->setScriptEngine(core);
    core->start();
    cx = core->getGlobalContext();
    ASSERT_NE(cx, nullptr);
    ASSERT_NE(core->getGlobalObject(), nullptr);
}

void ScriptHostTest::TearDown() {
    // The manager deletes the host, which breaks every pairing and destroys
    // the context; the next test starts from nothing.
    CCScriptEngineManager::sharedManager()->removeScriptEngine();
    core = nullptr;
    cx = nullptr;
    // With an error code, remove_all reports a failure here instead of throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(writableDirectory, ignored);
    EngineTest::TearDown();
}

bool ScriptHostTest::eval(const char* text, JS::MutableHandleValue result) {
    return core->evalString(text, result, "test.js");
}

// The value is that of the last expression in text: "a = 1; a + 1" yields 2. A failure is
// recorded, 0 is returned and the test goes on.
double ScriptHostTest::evalNumber(const char* text) {
    JS::RootedValue v(cx);
    EXPECT_TRUE(eval(text, &v)) << text;
    EXPECT_TRUE(v.isNumber()) << text;
    return v.isNumber() ? v.toNumber() : 0;
}

std::string ScriptHostTest::evalString(const char* text) {
    JS::RootedValue v(cx);
    EXPECT_TRUE(eval(text, &v)) << text;
    if (!v.isString()) {
        ADD_FAILURE() << text << " is not a string";
        return std::string();
    }
    // Encoding can allocate and so collect; the root keeps the string valid meanwhile.
    JS::RootedString s(cx, v.toString());
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, s);
    return chars ? std::string(chars.get()) : std::string();
}

bool ScriptHostTest::evalBool(const char* text) {
    JS::RootedValue v(cx);
    EXPECT_TRUE(eval(text, &v)) << text;
    EXPECT_TRUE(v.isBoolean()) << text;
    // Only a real boolean counts: 1 or a non-empty string fails the test and gives false.
    return v.isBoolean() && v.toBoolean();
}

void ScriptHostTest::moveEverything() { core->garbageCollect(true); }

void ScriptHostTest::expectNewObjectsAnswerThenDie(std::initializer_list<std::pair<const char*, const char*>> made,
                                                   const std::function<void()>& step) {
    run("var made = {};");
    for (const auto& [name, getter] : made) {
        run(std::string("made.") + name + " = new ccs." + name + "();");
        // The getter text is appended as it stands and must evaluate to true, as "isVisible()"
        // would on a visible object.
        EXPECT_TRUE(evalBool((std::string("made.") + name + "." + getter).c_str())) << name;
    }
    step();
    moveEverything();
    for (const auto& [name, getter] : made) {
        std::string message;
        // The script objects are still held by made, so the getter is called on a live wrapper
        // whose native is gone.
        captureStdout([&] { message = outcome(std::string("made.") + name + "." + getter); });
        EXPECT_EQ(message, "Invalid Native Object") << name;
    }
}

void ScriptHostTest::registerEngine() {
    // The client's registration list, on the global the host already made.
    JS::RootedObject global(cx, core->getGlobalObject());
    for (const jsb::Registration& r : jsb::registrationList()) {
        if (r.fn) {
            r.fn(cx, global);
            // Checked after each row, so the failure names the registration that left the
            // exception.
            ASSERT_FALSE(JS_IsExceptionPending(cx)) << r.name;
        }
    }
}

void ScriptHostTest::registerGeneratedClassesOnly() {
    JS::RootedObject global(cx, core->getGlobalObject());
    register_all_engine(cx, global);
    ASSERT_FALSE(JS_IsExceptionPending(cx));
}

void ScriptHostTest::run(const std::string& text) {
    JS::RootedValue v(cx);
    ASSERT_TRUE(eval(text.c_str(), &v)) << text;
}

// The statement runs inside a function, so a var in it stays local to that call. A thrown value
// without a message is turned into a string itself: throw 'x' gives "x" and throw null gives
// "null". A syntax error is not caught by the wrapper and fails the test in evalString.
std::string ScriptHostTest::outcome(const std::string& statement) {
    std::string text = "(function () { try { " + statement +
                       "; return 'ok'; } catch (e) { return String(e && e.message !== undefined ? "
                       "e.message : e); } })()";
    return evalString(text.c_str());
}

void ScriptHostTest::expectMessage(const MessageCase& c) {
    std::string message;
    std::string log = captureStdout([&] { message = outcome(c.statement); });
    EXPECT_EQ(message, c.message) << c.statement;
    if (c.loggedFunction) {
        std::string where = std::string("Function: ") + c.loggedFunction;
        EXPECT_NE(log.find("jsb: ERROR: File "), std::string::npos) << c.statement << "\n" << log;
        EXPECT_NE(log.find(where), std::string::npos) << c.statement << "\n" << log;
        EXPECT_LT(log.find(where), log.find(c.message, log.find(where))) << c.statement << "\n" << log;
    } else {
        EXPECT_EQ(log.find("jsb: ERROR"), std::string::npos) << c.statement << "\n" << log;
    }
    EXPECT_FALSE(JS_IsExceptionPending(cx));
}

} // namespace engine::test
