// The keypad registry: handlers hold their delegates; removal takes the
// first; a key reaches every delegate in order, and what the delegates add
// and remove meanwhile takes effect once the last has run.
#include "EngineTest.h"

#include "cocoa/CCArray.h"
#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"

#include <functional>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::test;

namespace {

class Keys : public CCObject, public CCKeypadDelegate {};

// Records each key it gets into a shared log under its name, then runs what
// the test gave it for that key.
class Recorder : public CCObject, public CCKeypadDelegate {
public:
    Recorder(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void keyBackClicked() override {
        m_log->push_back(m_name + " back");
        if (onBack) {
            onBack();
        }
    }
    void keyMenuClicked() override { m_log->push_back(m_name + " menu"); }
    std::function<void()> onBack;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

class KeypadDispatcherTest : public EngineTest {};

TEST_F(KeypadDispatcherTest, HandlersHoldTheirDelegatesAndRemovalTakesTheFirst) {
    auto* dispatcher = new CCKeypadDispatcher();
    auto* keys = new Keys();
    auto* other = new Keys();
    dispatcher->addDelegate(keys);
    dispatcher->addDelegate(other);
    dispatcher->addDelegate(keys); // twice: two handlers, two references
    dispatcher->addDelegate(nullptr);
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(dispatcher->getDelegates()->count(), 3u);
    EXPECT_EQ(keys->retainCount(), 3u);

    dispatcher->removeDelegate(keys);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 2u);
    EXPECT_EQ(static_cast<CCKeypadHandler*>(dispatcher->getDelegates()->objectAtIndex(0))->getDelegate(),
              static_cast<CCKeypadDelegate*>(other));
    EXPECT_EQ(keys->retainCount(), 2u);

    auto* stranger = new Keys();
    dispatcher->removeDelegate(stranger);
    dispatcher->removeDelegate(nullptr);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 2u);

    dispatcher->release();
    EXPECT_EQ(keys->retainCount(), 1u);
    EXPECT_EQ(other->retainCount(), 1u);
    keys->release();
    other->release();
    stranger->release();
}

TEST_F(KeypadDispatcherTest, AKeyReachesEveryDelegateInOrderAndChangesWaitForTheLast) {
    auto* dispatcher = new CCKeypadDispatcher();
    std::vector<std::string> log;
    auto* a = new Recorder("a", &log);
    auto* b = new Recorder("b", &log);
    auto* c = new Recorder("c", &log);
    auto* late = new Recorder("late", &log);
    auto* brief = new Recorder("brief", &log);
    for (Recorder* r : {a, b, c}) {
        dispatcher->addDelegate(r);
    }
    dispatcher->dispatchKey(KeypadKey::Back);
    dispatcher->dispatchKey(KeypadKey::Menu);
    EXPECT_EQ(log, (std::vector<std::string>{"a back", "b back", "c back", "a menu", "b menu", "c menu"}));

    // a removes itself and c, adds late, and adds and removes brief: b alone
    // still gets this key; late gets the next one; brief never.
    a->onBack = [&] {
        dispatcher->removeDelegate(a);
        dispatcher->removeDelegate(c);
        dispatcher->addDelegate(late);
        dispatcher->addDelegate(brief);
        dispatcher->removeDelegate(brief);
        EXPECT_EQ(dispatcher->getDelegates()->count(), 3u) << "changed while the key runs";
    };
    log.clear();
    dispatcher->dispatchKey(KeypadKey::Back);
    EXPECT_EQ(log, (std::vector<std::string>{"a back", "b back"}));
    ASSERT_EQ(dispatcher->getDelegates()->count(), 2u);
    log.clear();
    dispatcher->dispatchKey(KeypadKey::Back);
    EXPECT_EQ(log, (std::vector<std::string>{"b back", "late back"}));
    // The removed ones are let go: only the test's references are left.
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(c->retainCount(), 1u);
    EXPECT_EQ(brief->retainCount(), 1u);
    EXPECT_EQ(late->retainCount(), 2u);

    // Removed and added again during one key: it stays, at the end.
    b->onBack = [&] {
        dispatcher->removeDelegate(b);
        dispatcher->addDelegate(b);
    };
    dispatcher->dispatchKey(KeypadKey::Back);
    log.clear();
    dispatcher->dispatchKey(KeypadKey::Menu);
    EXPECT_EQ(log, (std::vector<std::string>{"late menu", "b menu"}));

    dispatcher->release();
    CCPoolManager::sharedPoolManager()->pop();
    for (Recorder* r : {a, b, c, late, brief}) {
        EXPECT_EQ(r->retainCount(), 1u);
        r->release();
    }
}

TEST_F(KeypadDispatcherTest, ANullDelegateForTheHandlerRaisesInsideAScriptCall) {
    ScriptCallScope scope;
    EXPECT_THROW(CCKeypadHandler::handlerWithDelegate(nullptr), ScriptError);
}

} // namespace
