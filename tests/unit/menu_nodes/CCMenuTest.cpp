// Menus: touch traces through the real dispatcher against the tracking state
// table, swallowing, removal while tracked, callbacks that remove their item
// or menu, and the layouts.
#include <gtest/gtest.h>

#include "RecordingScriptEngine.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCSet.h"
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/CCEGLView.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"
#include "unit/textures/TextureTestSupport.h"

#include <functional>
#include <map>

using namespace engine;
using namespace engine::test;

namespace {

// An item that logs its events as "<name>.<event>".
class LoggingItem : public CCMenuItem {
public:
    // The item sets itself up and is already autoreleased when new returns, so callers must not
    // release it; a menu it is added to keeps it alive. The 10 by 10 size gives the spans the
    // touch tests count on: centred at -15, an item covers x from -20 to -10.
    LoggingItem(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {
        initWithTarget(nullptr, nullptr);
        setContentSize(CCSize(10, 10));
        autorelease();
    }
    void selected() override {
        m_log->push_back(m_name + ".selected");
        CCMenuItem::selected();
    }
    void unselected() override {
        m_log->push_back(m_name + ".unselected");
        CCMenuItem::unselected();
    }
    void activate() override {
        // Logged ahead of the base call, so the entry is there even if the callback removes the
        // item.
        m_log->push_back(m_name + ".activate");
        CCMenuItem::activate();
        // Reads a member after the base call, whose callback may have taken the item out of its
        // menu. Whoever calls activate must therefore hold the item until it returns.
        if (onActivate) {
            onActivate();
        }
    }
    // Empty unless a test sets it; it runs last, after the target's callback and the script event.
    std::function<void()> onActivate;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

// A delegate below the menu that logs the touches it is offered.
class Below : public CCObject, public CCTouchDelegate {
public:
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        ++began;
        // Claims whatever it is offered, so the count is the number of touches the menu let
        // through.
        return true;
    }
    int began = 0;
};

class MenuTest : public DirectorRenderTest {
protected:
    void SetUp() override {
        DirectorRenderTest::SetUp();
        captureStdout([&] { director->setOpenGLView(view); });
        director->setProjection(kCCDirectorProjection2D);
        win = director->getWinSize();
        dispatcher = director->getTouchDispatcher();
        dispatcher->setDispatchEvents(true);
    }
    void TearDown() override {
        // A menu that was never entered, or has exited already, is skipped, so the exit does not
        // run twice. A test that frees the menu must set the pointer to null.
        if (menu && menu->isRunning()) {
            menu->onExit();
        }
        CCDirectorCaller::destroy();
        DirectorRenderTest::TearDown();
    }

    // A running menu with items A at (-15, 0) and B at (15, 0), menu space.
    void makeMenu() {
        // The fixture's item pointers own nothing; they hold only as long as the menu or the
        // autorelease pool keeps the items.
        a = new LoggingItem(&log, "A");
        b = new LoggingItem(&log, "B");
        a->setPosition(CCPoint(-15, 0));
        b->setPosition(CCPoint(15, 0));
        // The argument list is variadic and ends at the null pointer.
        menu = CCMenu::create(a, b, nullptr);
        // Entered without a scene; this registers the menu with the dispatcher and makes it
        // running.
        menu->onEnter();
    }
    // A screen point at menu-space (x, y): the menu sits at the window centre
    // and the screen's y runs down.
    void touch(int id, float x, float y, int phase) {
        // A finger keeps one touch object through all its phases, as tracking goes by that object.
        // A new id starts as null in the map and is filled here. The map does not retain, so a
        // test must not drain the pool after its first touch and then touch again with the same
        // id.
        CCTouch*& t = touches[id];
        if (t == nullptr) {
            t = new CCTouch();
            t->autorelease();
        }
        t->setTouchInfo(id, win.width / 2 + x, win.height - (win.height / 2 + y));
        CCSet* set = CCSet::create();
        set->addObject(t);
        // Phases are 0 began, 1 moved, 2 ended, and anything else, 3 in the tests, cancelled.
        switch (phase) {
        case 0: dispatcher->touchesBegan(set, nullptr); break;
        case 1: dispatcher->touchesMoved(set, nullptr); break;
        case 2: dispatcher->touchesEnded(set, nullptr); break;
        default: dispatcher->touchesCancelled(set, nullptr); break;
        }
    }

    CCSize win;
    CCTouchDispatcher* dispatcher = nullptr;
    std::map<int, CCTouch*> touches;
    std::vector<std::string> log;
    LoggingItem* a = nullptr;
    LoggingItem* b = nullptr;
    CCMenu* menu = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(MenuTest, EmptyMenuFillsTheWindowAtItsCentreAndClaimsNothing) {
    menu = CCMenu::create();
    EXPECT_EQ(menu->getContentSize().width, win.width);
    EXPECT_EQ(menu->getPosition().x, win.width / 2);
    EXPECT_EQ(menu->getPosition().y, win.height / 2);
    menu->onEnter();
    // The menu is the only targeted delegate registered, so its handler is at index 0. Lower
    // priorities are asked first: at -128 the menu comes before delegates at 0.
    auto* handler = static_cast<CCTouchHandler*>(dispatcher->getTargetedHandlers()->objectAtIndex(0));
    EXPECT_EQ(handler->getPriority(), -128);
    touch(1, 0, 0, 0);
    EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
}

TEST_F(MenuTest, TracesFollowTheStateTable) {
    makeMenu();
    // There is no y in a step: all traces run along the items' middle line, y = 0.
    struct Step {
        int id;
        float x;
        int phase;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Log expected;
    } cases[] = {
        {"slide from A to B",
         {{1, -15, 0}, {1, 0, 1}, {1, 15, 1}, {1, 15, 2}},
         {"A.selected", "A.unselected", "B.selected", "B.unselected", "B.activate"}},
        {"slide off everything", {{1, -15, 0}, {1, 0, 1}, {1, 0, 2}}, {"A.selected", "A.unselected"}},
        {"slide off and back",
         {{1, -15, 0}, {1, 0, 1}, {1, -14, 1}, {1, -14, 2}},
         {"A.selected", "A.unselected", "A.selected", "A.unselected", "A.activate"}},
        {"second finger ignored",
         {{1, -15, 0}, {2, 15, 0}, {2, 15, 2}, {1, -15, 2}},
         {"A.selected", "A.unselected", "A.activate"}},
        {"cancelled", {{1, 15, 0}, {1, 15, 3}}, {"B.selected", "B.unselected"}},
        {"begins on nothing", {{1, 0, 0}, {1, 15, 1}, {1, 15, 2}}, {}},
        // The item's edges count: A spans -20 to -10.
        {"edge", {{1, -20, 0}, {1, -20, 2}}, {"A.selected", "A.unselected", "A.activate"}},
    };
    // All cases share one menu, so each has to leave it waiting, or the next would start in the
    // middle of a touch. In the first, x = 0 lies in the gap between A (-20 to -10) and B (10 to
    // 20): A is unselected there, B selected at 15, and on release B is unselected before it is
    // activated. The one that begins on nothing stays silent because a touch that was not claimed
    // is not followed.
    for (const Case& c : cases) {
        log.clear();
        for (const Step& s : c.steps) {
            touch(s.id, s.x, 0, s.phase);
        }
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_EQ(menu->getState(), kCCMenuStateWaiting) << c.name;
    }
}

TEST_F(MenuTest, ClaimedTouchesAreSwallowedOthersGoBelow) {
    makeMenu();
    auto* below = new Below();
    // Priority 0 puts it after the menu, so it sees only what the menu leaves.
    dispatcher->addTargetedDelegate(below, 0, true);
    touch(1, -15, 0, 0);
    EXPECT_EQ(below->began, 0);
    touch(1, -15, 0, 2);
    // The items reach from y = -5 to 5, so y = 20 misses both.
    touch(2, 0, 20, 0);
    EXPECT_EQ(below->began, 1) << "a touch on no item goes on";
    touch(2, 0, 20, 2);
    // Taken off the dispatcher before the test drops its own reference, so no handler is left
    // pointing at it.
    dispatcher->removeDelegate(below);
    below->release();
}

TEST_F(MenuTest, DisabledInvisibleAndHiddenAncestorsAreNotTouched) {
    makeMenu();
    a->setEnabled(false);
    // With A disabled the menu does not claim the touch, so no end is needed for it; the same goes
    // for the touches on B while something hides it.
    touch(1, -15, 0, 0);
    b->setVisible(false);
    touch(2, 15, 0, 0);
    EXPECT_TRUE(log.empty());
    b->setVisible(true);

    CCNode* parent = CCNode::create();
    CCNode* grand = CCNode::create();
    grand->addChild(parent);
    // The menu has been running since makeMenu and the two new nodes are not entered, so attaching
    // it triggers no second entry. Both sit at the origin, so B stays at the same screen point.
    parent->addChild(menu);
    // Hidden two levels up: checking the menu and its direct parent alone would miss it.
    grand->setVisible(false);
    touch(3, 15, 0, 0);
    EXPECT_TRUE(log.empty());
    grand->setVisible(true);
    touch(3, 15, 0, 0);
    EXPECT_EQ(log, Log{"B.selected"});
    touch(3, 15, 0, 2);
    // The menu is detached again before the test ends; it is still running, so the tear-down exits
    // it.
    parent->removeChild(menu, false);
}

TEST_F(MenuTest, RemovingTheTrackedItemActivatesNothing) {
    makeMenu();
    touch(1, -15, 0, 0);
    menu->removeChild(a, true);
    // The menu forgets a removed child at once; otherwise the end of the touch would reach an item
    // that may be gone.
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    // The touch is still claimed by the menu, so its end arrives and must bring the state back to
    // waiting without any item to activate.
    touch(1, -15, 0, 2);
    EXPECT_EQ(log, Log{"A.selected"});
    EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
}

TEST_F(MenuTest, ExitWhileTrackedUnselects) {
    makeMenu();
    touch(1, 15, 0, 0);
    menu->onExit();
    EXPECT_EQ(log, (Log{"B.selected", "B.unselected"}));
    EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
    // Exit takes the menu off the dispatcher, so the rest of this touch does not reach it; that is
    // why the item has to be unselected now.
    EXPECT_EQ(dispatcher->findHandler(menu), nullptr);
    menu->onEnter();
}

TEST_F(MenuTest, ActivationThatRemovesItsItemOrMenuIsSafe) {
    // Scripted items: the activation goes on to the script event after the
    // target's callback has removed the item.
    RecordingScriptEngine* engine = RecordingScriptEngine::install();
    struct Remover : CCObject {
        void tapped(CCObject* sender) { static_cast<CCNode*>(sender)->removeFromParentAndCleanup(true); }
    } remover;
    makeMenu();
    // Paired with the release inside B's callback below.
    menu->retain(); // as a scene would hold it
    a->setTarget(&remover, menu_selector(Remover::tapped));
    // Only the menu holds its items now.
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();
    touch(1, -15, 0, 0);
    touch(1, -15, 0, 2);
    EXPECT_EQ(menu->getChildrenCount(), 1u);
    // The event still went out after the target had removed the item, so the item lived through
    // the whole activation.
    EXPECT_EQ(engine->callsStartingWith("menuItem").size(), 1u);

    // Runs at the end of B's activation, inside the menu's own handling of the touch, so the menu
    // has to stay alive until that handling returns. Setting the pointer to null keeps the
    // tear-down away from it.
    b->onActivate = [&] {
        menu->onExit();
        menu->release(); // the last holder lets go inside the callback
        menu = nullptr;
    };
    touch(2, 15, 0, 0);
    touch(2, 15, 0, 2);
    // The exit inside the callback still finds the touch tracked.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "B.activate");
    // B is unselected twice in all: once before its activation, and once more by the exit inside
    // the callback.
    EXPECT_EQ(log.back(), "B.unselected");
}

TEST_F(MenuTest, ActivationCallsTheTargetThenTheScript) {
    RecordingScriptEngine* engine = RecordingScriptEngine::install();
    struct ActivationTarget : CCObject {
        void tapped(CCObject* sender) { senders.push_back(sender); }
        std::vector<CCObject*> senders;
    } target;
    CCMenuItem* scripted = CCMenuItem::create(&target, menu_selector(ActivationTarget::tapped));
    scripted->activate();
    EXPECT_EQ(target.senders, std::vector<CCObject*>{scripted});
    // One call and no more, carrying the item itself.
    EXPECT_EQ(engine->callsStartingWith("menuItem"), Log{"menuItem " + ptr(scripted)});
    scripted->setEnabled(false);
    scripted->activate();
    EXPECT_EQ(target.senders.size(), 1u);
    // The number is only a handler id; taking the handler off must pass the same id to the engine,
    // once.
    scripted->registerScriptTapHandler(12);
    scripted->unregisterScriptTapHandler();
    EXPECT_EQ(engine->callsStartingWith("removeHandler"), Log{"removeHandler 12"});
}

TEST_F(MenuTest, ItemsMadeBeforeAnEngineSendNoScriptEvent) {
    // Whether an item is scripted is settled when it is made, so an engine installed afterwards
    // changes nothing for it.
    CCMenuItem* native = CCMenuItem::create();
    RecordingScriptEngine* engine = RecordingScriptEngine::install();
    native->activate();
    EXPECT_TRUE(engine->callsStartingWith("menuItem").empty());
}

TEST_F(MenuTest, Layouts) {
    Log unused;
    auto item = [&](float w, float h) {
        auto* i = new LoggingItem(&unused, "x");
        i->setContentSize(CCSize(w, h));
        return i;
    };
    CCMenu* column = CCMenu::create(item(10, 20), item(10, 30), item(10, 40), nullptr);
    // Padding is 5: the total is 20 + 30 + 40 + 2 * 5 = 100, so the top is at 50. The centres are
    // 50 - 10 = 40, then 25 - 15 = 10, then -10 - 20 = -30.
    column->alignItemsVertically();
    const float ys[] = {40, 10, -30};
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<CCNode*>(column->getChildren()->objectAtIndex(i))->getPosition().y, ys[i]);
    }
    CCMenu* row = CCMenu::create(item(20, 5), item(30, 5), nullptr);
    // The total is 20 + 30 + 10 = 60, so the left edge is at -30: the centres are -30 + 10 = -20
    // and 0 + 15 = 15.
    row->alignItemsHorizontallyWithPadding(10);
    EXPECT_EQ(static_cast<CCNode*>(row->getChildren()->objectAtIndex(0))->getPosition().x, -20);
    EXPECT_EQ(static_cast<CCNode*>(row->getChildren()->objectAtIndex(1))->getPosition().x, 15);

    CCMenu* grid = CCMenu::create(item(10, 10), item(10, 10), item(10, 10), nullptr);
    // The array gives the number of items in each row: two, then one. A row of n splits the
    // window's width into n + 1 equal parts, so two items stand at the thirds and one in the
    // middle.
    grid->alignItemsInColumnsWithArray(CCArray::create(CCInteger::create(2), CCInteger::create(1), nullptr));
    auto pos = [&](CCMenu* m, unsigned int i) {
        return static_cast<CCNode*>(m->getChildren()->objectAtIndex(i))->getPosition();
    };
    // Positions are relative to the menu at the window's centre; adding half the width turns them
    // into window coordinates.
    EXPECT_NEAR(pos(grid, 0).x + win.width / 2, win.width / 3, 1e-3);
    EXPECT_NEAR(pos(grid, 1).x + win.width / 2, 2 * win.width / 3, 1e-3);
    EXPECT_NEAR(pos(grid, 2).x + win.width / 2, win.width / 2, 1e-3);
    // height = -5 + 15 + 15 = 25, y starts at 12: rows at 7 and -8.
    EXPECT_EQ(pos(grid, 0).y, 7);
    // From 12, the first row's centre is 12 - 5 = 7; the next row starts 10 + 5 lower at -3, and
    // its centre is -3 - 5 = -8.
    EXPECT_EQ(pos(grid, 2).y, -8);

    CCMenu* cols = CCMenu::create(item(10, 10), item(10, 10), item(20, 10), nullptr);
    // Here the array counts the items in each column. The first column is 10 wide, from -20 to
    // -10, with its centre at -15; the second starts 5 further on at -5, is 20 wide and has its
    // centre at 5.
    cols->alignItemsInRowsWithArray(CCArray::create(CCInteger::create(2), CCInteger::create(1), nullptr));
    // width = -10 + 20 + 30 = 40: x starts at -20; heights 25 and 10.
    EXPECT_EQ(pos(cols, 0).x, -15);
    EXPECT_EQ(pos(cols, 0).y, 25 - win.height / 2);
    // The second item stands 20 below the first, 25 - 20 = 5, which is its height of 10 and a gap
    // of 10.
    EXPECT_EQ(pos(cols, 1).y, 5 - win.height / 2);
    EXPECT_EQ(pos(cols, 2).x, 5);
    EXPECT_EQ(pos(cols, 2).y, 10 - win.height / 2);
}

TEST_F(MenuTest, OnlyMenuItemsMayBeChildren) {
    menu = CCMenu::create();
    // The statement runs in a child process, so the abort does not end the test run, and the menu
    // in this process stays empty and not running.
    EXPECT_DEATH(menu->addChild(CCNode::create()), "");
}

} // namespace
