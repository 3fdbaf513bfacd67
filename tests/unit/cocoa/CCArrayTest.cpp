// Arrays, sets and the plain stores: ownership, order and growth.
#include "EngineTest.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCSet.h"

#include <algorithm>
#include <functional>

using namespace engine;
using namespace engine::test;

namespace {

// Measures ownership by retain counts: an object made with new starts at one, and each container
// holding it adds one per place it fills. The plain C-style stores come first, then CCArray and
// CCSet, and last the calls that CCArray must reject. Objects made with new are released by the
// tests themselves, while those from create belong to the current autorelease pool, which such
// tests pop at the end; their pointers are dead after that.
class ContainerTest : public EngineTest {};

// A copyable object with a value, to see deep copies.
class Value : public CCObject {
public:
    explicit Value(int v) : value(v) {}
    // The caller receives the new object with its single reference and has to pass it on or
    // release it.
    CCObject* copyWithZone(CCZone*) override { return new Value(value); }
    int value;
};

TEST_F(ContainerTest, StoresGrowByDoubling) {
    // _ccArray grows before a write, _ccCArray right after the write that
    // fills its last slot.
    _ccArray* objects = ccArrayNew(0);
    _ccCArray* values = ccCArrayNew(0);
    // A request for 0 slots yields 1, since doubling zero would never grow.
    EXPECT_EQ(objects->max, 1u);
    EXPECT_EQ(values->max, 1u);
    // These live on the stack, so the stores must give back exactly the references they took; one
    // release too many would try to delete them.
    CCObject a, b, c;
    std::vector<unsigned> objectMax, valueMax;
    for (CCObject* o : {&a, &b, &c}) {
        ccArrayAppendObjectWithResize(objects, o);
        ccCArrayAppendValue(values, o);
        objectMax.push_back(objects->max);
        valueMax.push_back(values->max);
    }
    // The first object fits the single slot; the second finds 1 of 1 used and doubles to 2; the
    // third finds 2 of 2 used and doubles to 4.
    EXPECT_EQ(objectMax, (std::vector<unsigned>{1, 2, 4}));
    // The first write fills 1 of 1 and doubles to 2, the second fills 2 of 2 and doubles to 4, and
    // the third leaves 3 of 4 used.
    EXPECT_EQ(valueMax, (std::vector<unsigned>{2, 4, 4}));
    // One reference is the variable's own and one is _ccArray's. _ccCArray keeps the bare pointer
    // without retaining it, or this would be 3.
    EXPECT_EQ(a.retainCount(), 2u);
    EXPECT_EQ(ccArrayGetIndexOfObject(objects, &b), 1u);
    EXPECT_EQ(ccCArrayGetIndexOfValue(values, &c), 2u);
    CCObject absent;
    EXPECT_EQ(ccArrayGetIndexOfObject(objects, &absent), 4294967295u);
    ccCArrayRemoveValue(values, &a);
    EXPECT_EQ(values->num, 2u);
    // Removal closes the gap: a, b, c becomes b, c. The insertion at 0 below shifts both up again,
    // which puts c back at index 2.
    EXPECT_EQ(values->items[0], &b);
    ccCArrayInsertValueAtIndex(values, &a, 0);
    EXPECT_EQ(values->items[0], &a);
    EXPECT_EQ(values->items[2], &c);
    ccCArrayFree(values);
    ccArrayFree(objects);
    // ccArrayFree also clears the pointer it is given.
    EXPECT_EQ(objects, nullptr);
    EXPECT_EQ(a.retainCount(), 1u);
}

TEST_F(ContainerTest, ArrayRetainsAndReleasesOnRemovalReplacementAndDestruction) {
    auto* array = new CCArray();
    auto* a = new CCObject();
    auto* b = new CCObject();
    auto* c = new CCObject();
    array->addObject(a);
    array->addObject(b);
    array->addObject(a); // twice: retained twice
    EXPECT_EQ(a->retainCount(), 3u);
    // The array goes from a, b, a to b, a, and a's count from 3 to 2.
    array->removeObject(a); // first occurrence only
    EXPECT_EQ(array->count(), 2u);
    EXPECT_EQ(array->objectAtIndex(0), b);
    EXPECT_EQ(a->retainCount(), 2u);

    array->replaceObjectAtIndex(0, c);
    EXPECT_EQ(b->retainCount(), 1u);
    EXPECT_EQ(c->retainCount(), 2u);
    array->replaceObjectAtIndex(0, c); // by itself: count unchanged, never freed
    EXPECT_EQ(c->retainCount(), 2u);

    // Passing false skips the array's release, so its reference to a now belongs to the test. The
    // count stays at 2 until the extra release below.
    array->removeObjectAtIndex(1, false); // given to the caller
    EXPECT_EQ(a->retainCount(), 2u);
    a->release();

    array->release();
    EXPECT_EQ(c->retainCount(), 1u);
    a->release();
    b->release();
    c->release();
}

TEST_F(ContainerTest, InsertAndRemoveKeepOrder) {
    auto* array = CCArray::create();
    std::vector<CCObject*> objects;
    for (int i = 0; i < 4; ++i) {
        objects.push_back(CCArray::create()); // any autoreleased object
    }
    array->addObject(objects[1]);
    // The order grows from 1 to 1, 2 and then, with the insertion at the front, to 0, 1, 2.
    array->insertObject(objects[2], 1); // at the count: appends
    array->insertObject(objects[0], 0); // shifts everything up
    EXPECT_EQ(array->indexOfObject(objects[0]), 0u);
    EXPECT_EQ(array->indexOfObject(objects[2]), 2u);
    array->removeObjectAtIndex(0);
    EXPECT_EQ(array->objectAtIndex(0), objects[1]);
    EXPECT_EQ(array->objectAtIndex(1), objects[2]);
    EXPECT_EQ(array->lastObject(), objects[2]);
    EXPECT_FALSE(array->containsObject(objects[3]));
    EXPECT_EQ(array->indexOfObject(objects[3]), CC_INVALID_INDEX);
    array->removeLastObject();
    EXPECT_EQ(array->count(), 1u);
    CCPoolManager::sharedPoolManager()->pop();
}

// A member that looks at its array while being released.
class Observer : public CCObject {
public:
    Observer(CCArray* array, std::vector<unsigned>* seen) : m_array(array), m_seen(seen) {}
    // Records the count the array shows at the moment this member is destroyed.
    ~Observer() override { m_seen->push_back(m_array->count()); }

private:
    // Not retained: the array already owns its observers, and a reference back would keep both
    // alive.
    CCArray* m_array;
    std::vector<unsigned>* m_seen;
};

TEST_F(ContainerTest, RemoveAllReleasesLastFirstWithTheCountAlreadyLowered) {
    auto* array = new CCArray();
    std::vector<unsigned> seen;
    for (int i = 0; i < 3; ++i) {
        auto* o = new Observer(array, &seen);
        array->addObject(o);
        // Leaves the array as the only owner, so removal destroys the object at once and its
        // destructor runs inside removeAllObjects.
        o->release();
    }
    unsigned capacity = array->capacity();
    array->removeAllObjects();
    // Of three members, the first to go sees 2 left. Were the count lowered after the release,
    // this would read 3, 2, 1.
    EXPECT_EQ(seen, (std::vector<unsigned>{2, 1, 0}));
    // Emptying the array keeps its storage for reuse.
    EXPECT_EQ(array->capacity(), capacity);
    array->release();
}

TEST_F(ContainerTest, CreateWithListAndNullFirstObject) {
    EXPECT_EQ(CCArray::create(static_cast<CCObject*>(nullptr), nullptr), nullptr);
    // Must come before the test creates anything else: it shows that the failed create left no
    // array behind in the pool.
    EXPECT_EQ(CCPoolManager::sharedPoolManager()->getCurReleasePool()->entryCount(), 0u);
    auto* a = CCArray::create();
    auto* b = CCArray::create();
    // The closing null ends the argument list; without it the call would read past its arguments.
    CCArray* list = CCArray::create(a, b, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2u);
    EXPECT_EQ(list->objectAtIndex(0), a);
    EXPECT_EQ(list->objectAtIndex(1), b);
    CCPoolManager::sharedPoolManager()->pop();
}

TEST_F(ContainerTest, DeepCopyMakesDistinctEqualMembers) {
    auto* array = CCArray::create();
    for (int v : {3, 5}) {
        auto* value = new Value(v);
        array->addObject(value);
        value->release();
    }
    CCArray* copied = CCArray::createWithArray(array);
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->count(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
        auto* original = static_cast<Value*>(array->objectAtIndex(i));
        auto* copy = static_cast<Value*>(copied->objectAtIndex(i));
        EXPECT_NE(original, copy);
        EXPECT_EQ(original->value, copy->value);
        EXPECT_EQ(copy->retainCount(), 1u); // the copy's only owner is the array
    }
    CCPoolManager::sharedPoolManager()->pop();
}

TEST_F(ContainerTest, SetHoldsEachMemberOnceInAddressOrder) {
    auto* set = new CCSet();
    std::vector<CCObject*> objects;
    for (int i = 0; i < 5; ++i) {
        objects.push_back(new CCObject());
        set->addObject(objects.back());
    }
    set->addObject(objects[0]);
    set->addObject(nullptr);
    EXPECT_EQ(set->count(), 5);
    // The test's reference and the set's: adding the same object again did not retain it twice.
    EXPECT_EQ(objects[0]->retainCount(), 2u);

    std::vector<CCObject*> iterated(set->begin(), set->end());
    std::vector<CCObject*> sorted = objects;
    // std::less orders unrelated pointers reliably, which the plain < operator does not promise.
    std::sort(sorted.begin(), sorted.end(), std::less<CCObject*>());
    EXPECT_EQ(iterated, sorted);
    EXPECT_EQ(set->anyObject(), sorted.front());

    CCObject outsider;
    set->removeObject(&outsider);
    // Removing a non-member must not release it; this object is on the stack with a count of 1.
    EXPECT_EQ(outsider.retainCount(), 1u);

    CCSet* copied = set->mutableCopy();
    EXPECT_EQ(copied->count(), 5);
    // The copy shares the members and retains them: the test, the set and the copy make 3.
    EXPECT_EQ(objects[1]->retainCount(), 3u);
    copied->release();
    EXPECT_EQ(objects[1]->retainCount(), 2u);

    set->removeObject(objects[1]);
    EXPECT_EQ(objects[1]->retainCount(), 1u);
    set->removeAllObjects();
    EXPECT_EQ(set->count(), 0);
    EXPECT_EQ(set->anyObject(), nullptr);
    for (CCObject* o : objects) {
        EXPECT_EQ(o->retainCount(), 1u);
        o->release();
    }
    set->release();
}

TEST_F(ContainerTest, ArrayPreconditionsRaiseInsideAScriptCall) {
    auto* array = CCArray::create();
    struct Case {
        const char* message;
        std::function<void()> call;
    };
    // A rejected call leaves the array empty, so the cases do not affect one another and index 3
    // is out of bounds against a count of 0.
    std::vector<Case> cases = {
        {"index out of range in objectAtIndex()", [&] { array->objectAtIndex(0); }},
        {"no objects added", [&] { array->removeLastObject(); }},
        {"Invalid parameter!", [&] { array->addObject(nullptr); }},
        {"Invalid index. Out of bounds", [&] { array->insertObject(array, 3); }},
        {"CCArray should not be inherited.",
         [&] {
             CCZone zone;
             array->copyWithZone(&zone);
         }},
    };
    for (const Case& c : cases) {
        // The scope and the try block sit inside the capture, so the error is caught before it
        // could leave captureStdout and the printed text still comes back.
        std::string out = captureStdout([&] {
            ScriptCallScope scope;
            try {
                c.call();
                ADD_FAILURE() << "no error for " << c.message;
            } catch (const ScriptError& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
        });
        // The same message must show up twice: exactly as the error's text, and in the output
        // behind its prefix.
        EXPECT_NE(out.find(std::string("Assert failed: ") + c.message), std::string::npos) << out;
    }
    EXPECT_EQ(array->count(), 0u);
    CCPoolManager::sharedPoolManager()->pop();
}

} // namespace
