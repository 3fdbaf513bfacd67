// Reference counts, object ids, autorelease pools and the script engine's
// notification on destruction; autorelease off the main thread stops the
// process.
#include "EngineTest.h"
#include "RecordingScriptEngine.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"

#include <thread>

using namespace engine;
using namespace engine::test;

namespace {

class ObjectModelTest : public EngineTest {};

TEST_F(ObjectModelTest, NewObjectHasCountOneAndTheNextId) {
    CCObject a;
    CCObject b;
    // Ids are handed out consecutively, so no other object may be created between a and b.
    EXPECT_EQ(b.m_uID, a.m_uID + 1);
    EXPECT_EQ(a.retainCount(), 1u);
    EXPECT_EQ(a.autoreleaseCount(), 0u);
    EXPECT_EQ(a.m_nLuaID, 0);
    EXPECT_TRUE(a.isEqual(&a));
    EXPECT_FALSE(a.isEqual(&b));
}

// One row: how often the object is retained before being autoreleased n times
// in one frame, and what the frame's end leaves.
struct PoolCase {
    const char* name;
    // Comes on top of the one reference that new gives.
    int extraRetains;
    int autoreleases;
    bool survives;
    // Equals 1 + extraRetains - autoreleases; three extra retains and two autoreleases leave 4 - 2
    // = 2. It is 0 in the rows where the object dies.
    unsigned int countAfter;
};

class PoolTable : public EngineTest, public ::testing::WithParamInterface<PoolCase> {};

TEST_P(PoolTable, FrameEndReleasesOncePerEntry) {
    const PoolCase& c = GetParam();
    std::vector<std::string> log;
    auto* object = new Tracked(&log, "x");
    for (int i = 0; i < c.extraRetains; ++i) {
        object->retain();
    }
    for (int i = 0; i < c.autoreleases; ++i) {
        object->autorelease();
    }
    CCAutoreleasePool* pool = CCPoolManager::sharedPoolManager()->getCurReleasePool();
    // Autoreleasing the same object twice makes two entries, and each will cost one reference at
    // the end of the frame.
    EXPECT_EQ(pool->entryCount(), static_cast<unsigned>(c.autoreleases));
    EXPECT_EQ(object->autoreleaseCount(), static_cast<unsigned>(c.autoreleases));
    // Autorelease merely promises a release: the count doesn't drop until the pool is popped.
    EXPECT_EQ(object->retainCount(), static_cast<unsigned>(1 + c.extraRetains));

    CCPoolManager::sharedPoolManager()->pop();

    // Stops the test on a mismatch, because the code below would otherwise use an object that may
    // already be destroyed.
    ASSERT_EQ(log.empty(), c.survives) << c.name;
    if (c.survives) {
        EXPECT_EQ(object->retainCount(), c.countAfter);
        EXPECT_EQ(object->autoreleaseCount(), 0u);
        // Gives back what the pool left, so the object is destroyed while the log it points to
        // still exists.
        for (unsigned int i = 0; i < c.countAfter; ++i) {
            object->release();
        }
    }
    // The pointer is still valid after the pop because this is the bottom pool, which is emptied
    // but kept.
    EXPECT_EQ(pool->entryCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PoolTable,
                         ::testing::Values(PoolCase{"created and autoreleased", 0, 1, false, 0},
                                           PoolCase{"retained once, autoreleased twice", 1, 2, false, 0},
                                           PoolCase{"retained three times, autoreleased twice", 3, 2, true, 2},
                                           PoolCase{"retained twice, autoreleased twice", 2, 2, true, 1},
                                           PoolCase{"retained once, autoreleased once", 1, 1, true, 1}),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST_F(ObjectModelTest, ClearReleasesLastAddedFirst) {
    std::vector<std::string> log;
    for (const char* name : {"a", "b", "c"}) {
        (new Tracked(&log, name))->autorelease();
    }
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(ObjectModelTest, AutoreleaseWithoutPoolCreatesTheBottomPool) {
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    // Relies on the fixture starting each test with no pool at all; the autorelease below has to
    // create one by itself.
    EXPECT_EQ(manager->poolCount(), 0u);
    (new CCObject())->autorelease();
    EXPECT_EQ(manager->poolCount(), 1u);
    EXPECT_EQ(manager->getCurReleasePool()->entryCount(), 1u);
}

TEST_F(ObjectModelTest, PopKeepsTheBottomPoolAndRemovesUpperOnes) {
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    manager->pop(); // no pool: nothing
    EXPECT_EQ(manager->poolCount(), 0u);

    manager->push();
    CCAutoreleasePool* bottom = manager->getCurReleasePool();
    manager->push();
    EXPECT_EQ(manager->poolCount(), 2u);
    EXPECT_NE(manager->getCurReleasePool(), bottom);

    std::vector<std::string> log;
    (new Tracked(&log, "upper"))->autorelease();
    // Popping an upper pool releases its entries and removes the pool, which makes the one beneath
    // it current again.
    manager->pop();
    EXPECT_EQ(log, std::vector<std::string>{"upper"});
    EXPECT_EQ(manager->poolCount(), 1u);
    EXPECT_EQ(manager->getCurReleasePool(), bottom);

    // The last pool stays: popping it again changes neither the pool count nor which pool is
    // current.
    manager->pop();
    EXPECT_EQ(manager->poolCount(), 1u);
    EXPECT_EQ(manager->getCurReleasePool(), bottom);
}

TEST_F(ObjectModelTest, OverReleasedPooledObjectLeavesEveryPool) {
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    manager->push();
    std::vector<std::string> log;
    auto* lower = new Tracked(&log, "lower");
    // Both objects reach a count of 2 with one pool entry each, so two releases by the owners
    // destroy them while the pools still list them.
    lower->retain();
    lower->autorelease(); // listed in the bottom pool
    manager->push();
    auto* upper = new Tracked(&log, "upper");
    upper->retain();
    upper->autorelease();

    // The owners let go of references the pools still count on.
    lower->release();
    // The object dies here although its entry sits in the bottom pool and another pool is current,
    // so the entry must be withdrawn from whichever pool holds it.
    lower->release();
    upper->release();
    upper->release();
    EXPECT_EQ(log, (std::vector<std::string>{"lower", "upper"}));

    // Neither pool touches the freed objects (ASan would see it).
    manager->pop();
    manager->pop();
    EXPECT_EQ(manager->getCurReleasePool()->entryCount(), 0u);
}

TEST_F(ObjectModelTest, DestructionTellsAJavascriptEngineExactlyOnce) {
    RecordingScriptEngine* engine = RecordingScriptEngine::install();
    auto* plain = new CCObject();
    auto* pooled = new CCObject();
    pooled->autorelease();
    // The addresses are saved as lookup keys for after the objects are gone; they must not be
    // dereferenced by then.
    const CCObject* plainAddress = plain;
    const CCObject* pooledAddress = pooled;
    plain->release();
    // One object dies by a direct release and the other through the pool, and each path must
    // notify the engine once.
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(engine->removedObjects[plainAddress], 1);
    EXPECT_EQ(engine->removedObjects[pooledAddress], 1);
}

TEST_F(ObjectModelTest, DestructionCallsNothingWithoutAJavascriptEngine) {
    { CCObject nobodyListening; }
    RecordingScriptEngine* other = RecordingScriptEngine::install(kScriptTypeLua);
    { CCObject otherType; }
    EXPECT_TRUE(other->removedObjects.empty());

    // A script reference id makes the call whatever the engine's type.
    {
        CCObject referenced;
        referenced.m_nLuaID = 5;
    }
    // Exactly one entry: the object with the reference id was reported, and the earlier one
    // without an id was not.
    EXPECT_EQ(other->removedObjects.size(), 1u);
}

TEST_F(ObjectModelTest, CopyOfAnUncopyableObjectIsNull) {
    CCObject object;
    std::string out = captureStdout([&] {
        ScriptCallScope scope; // as when a script asks for the copy
        CCObject* copied = nullptr;
        // The error leaves copy() before the assignment happens, so the pointer keeps its initial
        // null. The message is logged as well as thrown, hence the captured output.
        EXPECT_THROW(copied = object.copy(), ScriptError);
        EXPECT_EQ(copied, nullptr);
    });
    EXPECT_NE(out.find("Assert failed: not implement"), std::string::npos);
}

TEST_F(ObjectModelTest, AutoreleaseOnAWorkerThreadStopsTheProcess) {
    // In this style the death test re-runs the test program for its child process instead of
    // continuing from a bare fork, which suits a statement that starts threads. The process that
    // stops is the child, so the checks at the end still run in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CCPoolManager::sharedPoolManager(); // made here, on the main thread
    // The pools take no lock; a worker's object would enter them unguarded.
    EXPECT_DEATH(
        {
            std::thread worker([] { (new CCObject())->autorelease(); });
            worker.join();
        },
        "onOwnThread");
    // The main thread itself goes on autoreleasing.
    CCObject* object = new CCObject();
    object->autorelease();
    // The single reference now belongs to the pool, so the test must not release the object
    // itself.
    EXPECT_EQ(object->retainCount(), 1u);
    EXPECT_TRUE(CCPoolManager::sharedPoolManager()->getCurReleasePool()->contains(object));
}

} // namespace
