// The keypad registry: handlers hold their delegates; removal takes the first.
#include "EngineTest.h"

#include "cocoa/CCArray.h"
#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"

using namespace engine;
using namespace engine::test;

namespace {

class Keys : public CCObject, public CCKeypadDelegate {};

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

TEST_F(KeypadDispatcherTest, ANullDelegateForTheHandlerRaisesInsideAScriptCall) {
    ScriptCallScope scope;
    EXPECT_THROW(CCKeypadHandler::handlerWithDelegate(nullptr), ScriptError);
}

} // namespace
