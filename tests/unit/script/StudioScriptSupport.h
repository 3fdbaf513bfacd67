// The fixture of the studio widgets' binding tests: the script host over a
// running director and a GL context, the engine's bindings registered, and
// the script that makes the widgets a test file works on run first.
#pragma once

#include "ScriptTestSupport.h"

#include "DirectorTest.h"
#include "GLTestContext.h"

namespace engine::test {

class StudioScriptFixture : public DirectorFixture<ScriptHostTest> {
protected:
    explicit StudioScriptFixture(const char* widgets) : m_widgets(widgets) {}
    void SetUp() override {
        ASSERT_NE(requireGLContext(), nullptr);
        DirectorFixture<ScriptHostTest>::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        registerEngine();
        run(m_widgets);
    }
    void check(const char* expression) { EXPECT_TRUE(evalBool(expression)) << expression; }

private:
    const char* m_widgets;
};

} // namespace engine::test
