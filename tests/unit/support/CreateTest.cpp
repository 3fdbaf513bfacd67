// The create helper: an initialised object is handed out autoreleased; one
// whose init fails or throws is given back at once, and the exception goes on.
#include "EngineTest.h"

#include "support/Checks.h"
#include "support/Create.h"

#include <stdexcept>

using namespace engine;
using namespace engine::test;

namespace {

// Counts the destructions of Made objects. The fixture clears it before each test and the table
// clears it again for each row, so a count of 1 always speaks of the one object just created.
int g_destroyed = 0;

class Made : public CCObject {
public:
    ~Made() override { ++g_destroyed; }
    bool init(int outcome) {
        initialised = true;
        if (outcome < 0) {
            // CCAssert throws ScriptError here only because the calling test holds a
            // ScriptCallScope; without one it would stop the process.
            CCAssert(false, "refused inside a script call");
        }
        return outcome > 0;
    }
    bool initialised = false;
};

class CreateTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_destroyed = 0;
    }
};

TEST_F(CreateTest, InitDecidesWhetherTheObjectIsHandedOut) {
    struct Case {
        const char* name;
        int outcome; // > 0 init succeeds, 0 it fails, < 0 it throws
        bool handedOut;
    };
    const Case cases[] = {{"succeeds", 1, true}, {"fails", 0, false}, {"throws", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_destroyed = 0;
        Made* made = nullptr;
        bool threw = false;
        {
            // The scope closes before the checks below, so they run outside the script call.
            ScriptCallScope scope;
            try {
                // The lambda returns init's bool, and that answer decides whether the object is
                // handed out. On a throw the assignment never happens, so made stays null.
                made = createInitialised<Made>([&](Made* m) { return m->init(c.outcome); });
            } catch (const ScriptError& e) {
                threw = true;
                EXPECT_STREQ(e.what(), "refused inside a script call");
            }
        }
        EXPECT_EQ(threw, c.outcome < 0);
        if (c.handedOut) {
            ASSERT_NE(made, nullptr);
            EXPECT_TRUE(made->initialised);
            EXPECT_EQ(made->retainCount(), 1u);
            EXPECT_EQ(made->autoreleaseCount(), 1u) << "the pool holds the creation reference";
            EXPECT_EQ(g_destroyed, 0);
        } else {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(g_destroyed, 1) << "the half-made object is given back at once";
        }
    }
}

TEST_F(CreateTest, AnInitWithoutAnAnswerKeepsTheObject) {
    // This lambda returns nothing: init(0) yields false, but the answer is dropped, so the helper
    // has no failure to act on.
    Made* made = createInitialised<Made>([](Made* m) { m->init(0); });
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->initialised);
    EXPECT_EQ(made->autoreleaseCount(), 1u);
    EXPECT_EQ(g_destroyed, 0);
}

} // namespace
