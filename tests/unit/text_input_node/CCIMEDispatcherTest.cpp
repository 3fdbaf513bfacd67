// The text-input dispatcher: registration order, attach and detach consent,
// who receives text and keyboard notices, and a touch beside the attached
// receiver letting it go.
#include "EngineTest.h"

#include "text_input_node/CCIMEDelegate.h"
#include "text_input_node/CCIMEDispatcher.h"

#include <functional>
#include <memory>

using namespace engine;
using namespace engine::test;

namespace {

// Writes what it is told into a log shared by the receivers of a test, each line prefixed with the
// receiver's name, so one vector shows the order of calls across several of them. It keeps a bare
// pointer to that log, which therefore has to outlive it.
class Receiver : public CCIMEDelegate {
public:
    Receiver(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}

    // Read afresh whenever consent is asked, so a test can attach first and refuse later. Asking
    // leaves no trace in the log, which is why a refused change shows up as an empty list of
    // calls.
    bool canAttach = true;
    bool canDetach = true;
    // Where it lies, for touches: nowhere when empty.
    CCRect place;
    // Runs inside the walk over the receivers, after this one has logged its own line, so a test
    // can create or destroy receivers in the middle of it.
    std::function<void()> onNotice;

protected:
    bool canAttachWithIME() override { return canAttach; }
    bool canDetachWithIME() override { return canDetach; }
    void didAttachWithIME() override { add("didAttach"); }
    void didDetachWithIME() override { add("didDetach"); }
    // Takes exactly len bytes, so "hello" with length 3 is logged as "insert hel".
    void insertText(const char* text, int len) override { add("insert " + std::string(text, len)); }
    void deleteBackward() override { add("delete"); }
    bool containsTouchLocation(const CCPoint& location) override { return place.containsPoint(location); }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) override {
        add("willShow " + std::to_string(static_cast<int>(info.end.size.height)));
        if (onNotice) {
            onNotice();
        }
    }
    void keyboardDidHide(CCIMEKeyboardNotificationInfo&) override { add("didHide"); }

private:
    void add(const std::string& what) { m_log->push_back(m_name + " " + what); }
    std::vector<std::string>* m_log;
    std::string m_name;
};

CCIMEDispatcher* ime() { return CCIMEDispatcher::sharedDispatcher(); }

class IMEDispatcherTest : public EngineTest {
protected:
    // A member of the fixture, so it is destroyed after the receivers that the test bodies hold as
    // locals.
    std::vector<std::string> log;
};

struct Consent {
    bool aCanDetach;
    bool bCanAttach;
    bool result;
    std::vector<std::string> calls;
};

TEST_F(IMEDispatcherTest, AttachingWhileAnotherIsAttachedNeedsBothConsents) {
    const std::vector<Consent> table = {
        {true, true, true, {"A didDetach", "B didAttach"}},
        {false, true, false, {}},
        {true, false, false, {}},
        {false, false, false, {}},
    };
    // Both receivers are made anew for each row and die at its end. A row can therefore leave A or
    // B attached and the next still starts with none, which the destruction test below relies on
    // as well.
    for (const Consent& row : table) {
        SCOPED_TRACE(std::to_string(row.aCanDetach) + std::to_string(row.bCanAttach));
        Receiver a(&log, "A");
        Receiver b(&log, "B");
        // A attaches before the row's refusals are set, and the log is cleared so that its
        // "didAttach" does not count among the row's calls.
        ASSERT_TRUE(a.attachWithIME());
        log.clear();
        a.canDetach = row.aCanDetach;
        b.canAttach = row.bCanAttach;
        EXPECT_EQ(b.attachWithIME(), row.result);
        EXPECT_EQ(log, row.calls);
        // Whoever is attached gets the text.
        log.clear();
        ime()->dispatchInsertText("x", 1);
        EXPECT_EQ(log, (std::vector<std::string>{std::string(row.result ? "B" : "A") + " insert x"}));
        log.clear();
    }
}

TEST_F(IMEDispatcherTest, AttachDetachAndTextRules) {
    Receiver a(&log, "A");
    // Nothing attached: text and backspaces are dropped.
    ime()->dispatchInsertText("abc", 3);
    ime()->dispatchDeleteBackward();
    EXPECT_TRUE(log.empty());

    a.canAttach = false;
    EXPECT_FALSE(a.attachWithIME());
    a.canAttach = true;
    EXPECT_TRUE(a.attachWithIME());
    // Attaching the attached one again detaches and attaches it.
    EXPECT_TRUE(a.attachWithIME());
    ime()->dispatchInsertText("hello", 3);
    ime()->dispatchInsertText("ignored", 0);
    ime()->dispatchInsertText(nullptr, 4);
    ime()->dispatchDeleteBackward();
    // The first attach gives one line and the repeated one two, "hello" is cut to three bytes, and
    // the zero length and the null text add nothing before the backspace.
    EXPECT_EQ(log, (std::vector<std::string>{"A didAttach", "A didDetach", "A didAttach", "A insert hel", "A delete"}));

    log.clear();
    Receiver b(&log, "B");
    EXPECT_FALSE(b.detachWithIME()); // not the attached one
    a.canDetach = false;
    EXPECT_FALSE(a.detachWithIME());
    a.canDetach = true;
    EXPECT_TRUE(a.detachWithIME());
    EXPECT_FALSE(ime()->attachDelegateWithIME(nullptr));
    // One line for five calls: B's detach, A's refused detach and the null attach all return false
    // without telling any receiver.
    EXPECT_EQ(log, (std::vector<std::string>{"A didDetach"}));
}

TEST_F(IMEDispatcherTest, DestroyingTheAttachedReceiverCallsNothing) {
    auto a = std::make_unique<Receiver>(&log, "A");
    Receiver b(&log, "B");
    ASSERT_TRUE(a->attachWithIME());
    log.clear();
    // Destroyed while still attached. The text sent afterwards must find no receiver, not the
    // freed one.
    a.reset();
    EXPECT_TRUE(log.empty());
    ime()->dispatchInsertText("z", 1);
    EXPECT_TRUE(log.empty());
    // With none attached, b attaches without any detach call.
    EXPECT_TRUE(b.attachWithIME());
    EXPECT_EQ(log, (std::vector<std::string>{"B didAttach"}));
}

TEST_F(IMEDispatcherTest, NoticesReachEveryReceiverNewestFirstAndSurviveChangesDuringTheWalk) {
    Receiver a(&log, "A");
    auto b = std::make_unique<Receiver>(&log, "B");
    Receiver c(&log, "C");
    std::unique_ptr<Receiver> late;
    // C, told first, destroys B and makes a new receiver: B is skipped and
    // the new one is not told in this walk.
    bool first = true;
    // Construction registers a receiver, so the order is A, B, C and the walk starts at C. The
    // flag keeps the second walk from replacing Late again.
    c.onNotice = [&] {
        if (first) {
            b.reset();
            late = std::make_unique<Receiver>(&log, "Late");
            first = false;
        }
    };
    CCIMEKeyboardNotificationInfo info;
    info.end = CCRect(0, 0, 320, 216);
    info.duration = 0.25f;
    ime()->dispatchKeyboardWillShow(info);
    EXPECT_EQ(log, (std::vector<std::string>{"C willShow 216", "A willShow 216"}));
    log.clear();
    ime()->dispatchKeyboardWillShow(info);
    ime()->dispatchKeyboardDidHide(info);
    // Late was registered last and so now comes first, while B is gone for good.
    EXPECT_EQ(log, (std::vector<std::string>{"Late willShow 216", "C willShow 216", "A willShow 216", "Late didHide",
                                             "C didHide", "A didHide"}));
}

TEST_F(IMEDispatcherTest, ATouchBesideTheAttachedReceiverAsksItToDetach) {
    struct Case {
        const char* name;
        CCRect place;
        bool canDetach;
        CCPoint at;
        bool went;
        std::vector<std::string> calls;
    } cases[] = {
        {"a receiver with no place", CCRect(), true, CCPoint(5, 5), true, {"A didDetach"}},
        {"beside it", CCRect(0, 0, 10, 10), true, CCPoint(11, 5), true, {"A didDetach"}},
        {"on it", CCRect(0, 0, 10, 10), true, CCPoint(5, 5), false, {}},
        {"beside one that refuses", CCRect(0, 0, 10, 10), false, CCPoint(11, 5), false, {}},
    };
    // The points lie inside or clearly outside: with a 10 by 10 place at the origin, x 11 is one
    // past the right edge and (5, 5) is in the middle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Receiver a(&log, "A");
        a.place = c.place;
        a.canDetach = c.canDetach;
        ASSERT_TRUE(a.attachWithIME());
        log.clear();
        EXPECT_EQ(ime()->detachForTouchAt(c.at), c.went);
        EXPECT_EQ(log, c.calls);
        ime()->dispatchInsertText("x", 1);
        // For "on it" the expected size is 0 + 1, the inserted text alone; for "beside it" it is 1
        // + 0, the detach line alone.
        EXPECT_EQ(log.size(), c.calls.size() + (c.went ? 0 : 1)) << "text reaches it only while it stays";
        // Undoes the refusal of the last row so that A really lets go, leaving nothing attached
        // for the check after the loop. Where A has already gone, the call just returns false.
        a.canDetach = true;
        a.detachWithIME();
    }
    // Nothing attached: nothing to let go.
    EXPECT_FALSE(ime()->detachForTouchAt(CCPoint(1, 1)));
}

} // namespace
