// Dictionaries: insertion order, replacement, key kinds, long keys and deep
// copies.
#include "EngineTest.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"

#include <functional>
#include <memory>

using namespace engine;
using namespace engine::test;

namespace {

class DictionaryTest : public EngineTest {};

// Collects the keys in walk order, which the tests below compare with insertion order. It reads
// each key as a string, so it fits string-keyed dictionaries, or empty ones, where the loop body
// never runs. A null dictionary gives an empty list as well.
std::vector<std::string> keysOf(CCDictionary* dict) {
    std::vector<std::string> keys;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(dict, element) { keys.push_back(element->getStrKey()); }
    return keys;
}

TEST_F(DictionaryTest, FreshDictionaryAnswersEveryLookupQuietly) {
    CCDictionary* dict = CCDictionary::create();
    EXPECT_EQ(dict->count(), 0u);
    EXPECT_EQ(dict->objectForKey("a"), nullptr);
    EXPECT_EQ(dict->objectForKey(7), nullptr);
    dict->removeObjectForKey("a");
    dict->removeObjectForKey(7);
    // The lookups and removals above used both key kinds and still left the kind unset, so the
    // first store remains free to choose it.
    EXPECT_EQ(dict->m_eDictType, kCCDictUnset);
    // With no entries the answer is null, not an empty array. A filled dictionary without a match
    // gives an empty array instead, so callers have to handle both.
    EXPECT_EQ(dict->allKeysForObject(dict), nullptr);
    EXPECT_EQ(keysOf(dict), std::vector<std::string>{});
    CCDictionary* none = nullptr;
    EXPECT_EQ(keysOf(none), std::vector<std::string>{});
}

// The steps run on one dictionary, and each row expects the state the row before it left, so rows
// can't be reordered or dropped alone. Replacing a value moves its key to the end: from b, a, c,
// setting b again gives a, c, b.
TEST_F(DictionaryTest, InsertionOrderAndReplacementTable) {
    struct Step {
        const char* op; // "set" or "remove"
        const char* key;
        const char* value;
        // Keys expected after the step, oldest store first; its size doubles as the expected
        // count.
        std::vector<std::string> order;
    };
    const Step steps[] = {
        {"set", "b", "1", {"b"}},
        {"set", "a", "2", {"b", "a"}},
        {"set", "c", "3", {"b", "a", "c"}},
        {"set", "b", "4", {"a", "c", "b"}},
        {"remove", "c", nullptr, {"a", "b"}},
        {"remove", "absent", nullptr, {"a", "b"}},
        {"set", "c", "5", {"a", "b", "c"}},
    };
    CCDictionary* dict = CCDictionary::create();
    for (const Step& s : steps) {
        // Wrapping op in a std::string makes this compare text; two char pointers would compare
        // addresses.
        if (std::string(s.op) == "set") {
            dict->setObject(CCString::create(s.value), s.key);
            EXPECT_STREQ(dict->valueForKey(s.key)->getCString(), s.value);
        } else {
            dict->removeObjectForKey(s.key);
            // Holds for the row that removes "absent" too: removing a missing key is a quiet no-op
            // that leaves order and count alone.
            EXPECT_EQ(dict->objectForKey(s.key), nullptr);
        }
        EXPECT_EQ(keysOf(dict), s.order) << s.op << " " << s.key;
        EXPECT_EQ(dict->count(), s.order.size());
    }
}

TEST_F(DictionaryTest, StoringTheSameObjectAgainChangesNothing) {
    auto* dict = new CCDictionary();
    auto* x = new CCString("x");
    dict->setObject(x, "k");
    // A second entry is needed so that a move of "k" to the end would show up in the key order.
    dict->setObject(CCString::create("other"), "later");
    dict->setObject(x, "k");
    // One reference from new plus one from the dictionary. Had the second store of x retained it
    // again, the count would be 3; had it been treated as a replacement, "k" would now follow
    // "later".
    EXPECT_EQ(x->retainCount(), 2u);
    EXPECT_EQ(keysOf(dict), (std::vector<std::string>{"k", "later"}));

    // Replacing releases x once and moves k to the end.
    dict->setObject(CCString::create("y"), "k");
    EXPECT_EQ(x->retainCount(), 1u);
    EXPECT_EQ(keysOf(dict), (std::vector<std::string>{"later", "k"}));
    // Gives back the test's own reference, the last one left on x. The dictionary came from new
    // and was never autoreleased, so it needs its own release too.
    x->release();
    dict->release();
}

TEST_F(DictionaryTest, ReplacedValueStaysAliveUntilTheNewOneIsStored) {
    std::vector<std::string> destroyed;
    auto* dict = new CCDictionary();
    // The count goes from 1 at new to 2 with the store, and the release on the next line brings it
    // back to 1. From then on, replacing the value destroys it.
    dict->setObject(new Tracked(&destroyed, "old"), "k");
    dict->objectForKey("k")->release(); // the dictionary holds the only reference
    auto* replacement = new Tracked(&destroyed, "new");
    dict->setObject(replacement, "k");
    replacement->release();
    // "new" is missing from the list because the dictionary's reference keeps it alive after the
    // test has released its own.
    EXPECT_EQ(destroyed, std::vector<std::string>{"old"});
    EXPECT_EQ(dict->objectForKey("k"), replacement);
    // Destroying the dictionary releases the values it still holds, which adds "new" to the list.
    dict->release();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"old", "new"}));
}

TEST_F(DictionaryTest, KeyKindIsFixedByTheFirstStoreForever) {
    struct Case {
        const char* what;
        std::function<void(CCDictionary*)> call;
        const char* message;
    };
    // Calls with unusable arguments on a string-keyed dictionary. Unlike a key of the other kind,
    // which is merely logged, these are refused with an error.
    const Case onStringDict[] = {
        {"empty key", [](CCDictionary* d) { d->setObject(CCString::create("v"), ""); }, "Invalid Argument!"},
        {"null object", [](CCDictionary* d) { d->setObject(nullptr, "k"); }, "Invalid Argument!"},
        {"empty key removal", [](CCDictionary* d) { d->removeObjectForKey(""); }, "Invalid Argument!"},
    };
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("v"), "k");
    // Emptying drops the entries but not the key kind: the dictionary still counts as string-keyed
    // with nothing in it.
    dict->removeAllObjects();
    EXPECT_EQ(dict->count(), 0u);
    EXPECT_EQ(dict->m_eDictType, kCCDictStr);

    // Within this scope a failed check arrives as a ScriptError that the test can catch. It has to
    // stay open for the loop and for the EXPECT_THROW further down.
    ScriptCallScope fromScript;
    for (const Case& c : onStringDict) {
        try {
            c.call(dict);
            // Reached when the call returns normally, which would mean that the bad argument went
            // through.
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const ScriptError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
    CCDictionary* ints = CCDictionary::create();
    ints->setObject(CCString::create("v"), 3);
    // Asking an element for the wrong kind of key raises an error instead of converting the number
    // to text. The element itself stays intact, as the next two checks show.
    EXPECT_THROW(ints->m_pFirstElement->getStrKey(), ScriptError);
    EXPECT_EQ(ints->m_pFirstElement->getIntKey(), 3);
    EXPECT_EQ(ints->count(), 1u);
}

// A key of the other kind is no programming error (a script's string-keyed
// table reaches code that looks up by state): one log line each, nothing
// found, stored or removed, and no stop, in a script call or out of one.
TEST_F(DictionaryTest, KeyOfTheOtherKindLogsAndFindsOrStoresNothing) {
    CCDictionary* strings = CCDictionary::create();
    strings->setObject(CCString::create("v"), "k");
    CCDictionary* ints = CCDictionary::create();
    ints->setObject(CCString::create("v"), 3);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // Lookup, store and removal word their messages differently ("does not use", "doesn't use",
    // "as its key"), so a match also tells which operation logged it.
    const Case cases[] = {
        {"integer lookup", [&] { EXPECT_EQ(strings->objectForKey(1), nullptr); },
         "this dictionary does not use integer as key."},
        {"integer store", [&] { strings->setObject(CCString::create("w"), 1); },
         "this dictionary doesn't use integer as key."},
        {"integer removal", [&] { strings->removeObjectForKey(1); }, "this dictionary doesn't use integer as its key"},
        {"string lookup", [&] { EXPECT_EQ(ints->objectForKey("k"), nullptr); },
         "this dictionary does not use string as key."},
        {"string store", [&] { ints->setObject(CCString::create("w"), "k"); },
         "this dictionary doesn't use string as key."},
        {"string removal", [&] { ints->removeObjectForKey("k"); }, "this dictionary doesn't use string as its key"},
    };
    // The same six calls run first outside a script call and then inside one, and both passes must
    // behave alike. Since nothing may be stored or removed, the second pass can reuse the
    // dictionaries.
    for (bool inScript : {false, true}) {
        // Held by pointer so that the scope opens in the second pass alone, yet lasts until the
        // end of that pass and not just to the end of the if block.
        std::unique_ptr<ScriptCallScope> scope;
        if (inScript) {
            scope = std::make_unique<ScriptCallScope>();
        }
        for (const Case& c : cases) {
            std::string out = captureStdout([&] { EXPECT_NO_THROW(c.call()) << c.what; });
            // Searches for the message instead of comparing the whole output, so other text around
            // it does no harm.
            EXPECT_NE(out.find(std::string("Assert failed: ") + c.message), std::string::npos) << c.what << ": " << out;
        }
        // A count of 1 shows that the refused stores added nothing; the lookups below show that
        // the refused removals took nothing.
        EXPECT_EQ(strings->count(), 1u);
        EXPECT_EQ(ints->count(), 1u);
        EXPECT_NE(strings->objectForKey("k"), nullptr);
        EXPECT_NE(ints->objectForKey(3), nullptr);
    }
}

TEST_F(DictionaryTest, IntegerKeysKeepOrderAndNegativeValues) {
    CCDictionary* dict = CCDictionary::create();
    // Covers zero, a negative key and both ends of the 32-bit range. The smallest value is written
    // as a subtraction because 2147483648 does not fit an int, so a minus sign in front of it
    // would apply to a wider type.
    const int keys[] = {5, -1, 0, 2147483647, -2147483647 - 1};
    for (int k : keys) {
        dict->setObject(CCInteger::create(k), k);
    }
    std::vector<int> seen;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(dict, element) {
        seen.push_back(element->getIntKey());
        // Each value carries its own key, so an entry paired with the wrong value would fail here
        // even when the order is right.
        EXPECT_EQ(static_cast<CCInteger*>(element->getObject())->getValue(), element->getIntKey());
    }
    EXPECT_EQ(seen, std::vector<int>(std::begin(keys), std::end(keys)));
    // Zero is an ordinary key, not a mark for "no key": removing it takes one entry out of five
    // and leaves its neighbour -1 in place.
    dict->removeObjectForKey(0);
    EXPECT_EQ(dict->objectForKey(0), nullptr);
    EXPECT_NE(dict->objectForKey(-1), nullptr);
    EXPECT_EQ(dict->count(), 4u);
}

TEST_F(DictionaryTest, UnsafeStoresAppendWithoutLookingUp) {
    CCDictionary* dict = CCDictionary::create();
    // As a first store this fixes the key kind, just as setObject does.
    dict->setObjectUnSafe(CCString::create("1"), "a");
    EXPECT_EQ(dict->m_eDictType, kCCDictStr);
    dict->setObjectUnSafe(CCString::create("2"), "b");
    EXPECT_STREQ(dict->valueForKey("a")->getCString(), "1");
    EXPECT_EQ(keysOf(dict), (std::vector<std::string>{"a", "b"}));

    // A broken guarantee (the key was there) must not corrupt the dictionary:
    // the newer element answers lookups, both go when walked away.
    dict->setObjectUnSafe(CCString::create("3"), "a");
    // The elements are now a, b, a. The store did not look for the key, so the old "a" is still
    // listed and counted.
    EXPECT_EQ(dict->count(), 3u);
    EXPECT_STREQ(dict->valueForKey("a")->getCString(), "3");
    // The first element is the older "a" holding "1". Removing it by element must not take away
    // the newer one, which goes on answering lookups until it is removed by key.
    dict->removeObjectForElememt(dict->m_pFirstElement);
    EXPECT_STREQ(dict->valueForKey("a")->getCString(), "3");
    dict->removeObjectForKey("a");
    EXPECT_EQ(keysOf(dict), std::vector<std::string>{"b"});

    CCDictionary* ints = CCDictionary::create();
    ints->setObjectUnSafe(CCString::create("x"), 9);
    EXPECT_EQ(ints->m_eDictType, kCCDictInt);
    EXPECT_NE(ints->objectForKey(9), nullptr);
}

TEST_F(DictionaryTest, LongKeysAreStoredWhole) {
    // The keys are built around a length of 256: one has exactly that many characters, and two
    // have 356 and differ in their first 100 alone. Cutting keys to their last 256 characters
    // would make longA and longB the same key.
    const std::string exact(256, 'k');
    const std::string longA = std::string(100, 'a') + std::string(256, 'z');
    const std::string longB = std::string(100, 'b') + std::string(256, 'z');
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("exact"), exact);
    dict->setObject(CCString::create("A"), longA);
    dict->setObject(CCString::create("B"), longB); // same last 256 bytes as longA
    // Replaces the value of longA, so the count stays at 3 and longA moves behind longB in the
    // order.
    dict->setObject(CCString::create("A2"), longA);
    EXPECT_EQ(dict->count(), 3u);
    EXPECT_STREQ(dict->valueForKey(exact)->getCString(), "exact");
    EXPECT_STREQ(dict->valueForKey(longA)->getCString(), "A2");
    EXPECT_STREQ(dict->valueForKey(longB)->getCString(), "B");
    // The tail shared by longA and longB was never stored as a key, so it must find nothing.
    EXPECT_EQ(dict->objectForKey(std::string(256, 'z')), nullptr);
    EXPECT_EQ(keysOf(dict), (std::vector<std::string>{exact, longB, longA}));
    dict->removeObjectForKey(longA);
    EXPECT_EQ(dict->count(), 2u);
}

TEST_F(DictionaryTest, ValueForKeyAllKeysForObjectAndRemovingByKeys) {
    CCDictionary* dict = CCDictionary::create();
    CCInteger* shared = CCInteger::create(9);
    dict->setObject(shared, "x");
    dict->setObject(CCString::create("s"), "other");
    dict->setObject(shared, "y");
    // The value under "x" is a CCInteger, not a string. The result is then an empty string, not
    // null, and it is already autoreleased, so the caller must not release it.
    CCString* fallback = dict->valueForKey("x");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->length(), 0u);
    EXPECT_EQ(fallback->autoreleaseCount(), 1u);
    // A missing key gives an empty string too, so the result alone doesn't tell a missing entry
    // from one of another type, or from a stored empty string.
    EXPECT_EQ(dict->valueForKey("absent")->length(), 0u);

    // The matching keys come in insertion order: x, then y, with "other" left out.
    CCArray* keys = dict->allKeysForObject(shared);
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->count(), 2u);
    EXPECT_STREQ(static_cast<CCString*>(keys->objectAtIndex(0))->getCString(), "x");
    EXPECT_STREQ(static_cast<CCString*>(keys->objectAtIndex(1))->getCString(), "y");
    // The array holds the one reference to each key string, and no pool entry is waiting on it, so
    // the keys go when the array does.
    EXPECT_EQ(keys->objectAtIndex(0)->retainCount(), 1u);
    EXPECT_EQ(keys->objectAtIndex(0)->autoreleaseCount(), 0u);
    EXPECT_EQ(dict->allKeysForObject(dict)->count(), 0u);

    CCDictionary* ints = CCDictionary::create();
    ints->setObject(shared, 4);
    CCArray* intKeys = ints->allKeysForObject(shared);
    ASSERT_EQ(intKeys->count(), 1u);
    // An integer-keyed dictionary hands its keys back as CCInteger objects, so the cast depends on
    // the dictionary's kind.
    EXPECT_EQ(static_cast<CCInteger*>(intKeys->objectAtIndex(0))->getValue(), 4);

    CCArray* removal = CCArray::create();
    removal->addObject(CCString::create("x"));
    removal->addObject(CCString::create("absent"));
    removal->addObject(CCInteger::create(1)); // not a key: skipped
    removal->addObject(CCString::create("other"));
    // Takes out "x" and "other". The absent key and the integer in the list don't stop the walk
    // before it reaches "other".
    dict->removeObjectsForKeys(removal);
    EXPECT_EQ(keysOf(dict), std::vector<std::string>{"y"});
    // A null list and an empty list are both accepted and remove nothing.
    dict->removeObjectsForKeys(nullptr);
    dict->removeObjectsForKeys(CCArray::create());
    EXPECT_EQ(dict->count(), 1u);
}

TEST_F(DictionaryTest, RemovingWhileWalkingAndFromADestructor) {
    CCDictionary* dict = CCDictionary::create();
    for (const char* k : {"a", "b", "c", "d"}) {
        dict->setObject(CCString::create(k), k);
    }
    CCDictElement* element = nullptr;
    // Removes the element the walk currently stands on, for a, b and d: the first entry, two in a
    // row, and the last. The walk must still reach c and end properly.
    CCDICT_FOREACH(dict, element) {
        if (std::string(element->getStrKey()) != "c") {
            dict->removeObjectForElememt(element);
        }
    }
    EXPECT_EQ(keysOf(dict), std::vector<std::string>{"c"});
    dict->removeObjectForElememt(nullptr);

    // A value whose destructor removes another entry while everything goes.
    class Remover : public CCObject {
    public:
        Remover(CCDictionary* d, std::string k) : dict(d), key(std::move(k)) {}
        // Calls back into the dictionary while that dictionary is releasing this value. The
        // pointer is not retained, so the dictionary has to outlive the value.
        ~Remover() override { dict->removeObjectForKey(key); }
        CCDictionary* dict;
        std::string key;
    };
    auto* owner = new CCDictionary();
    auto* first = new Remover(owner, "second");
    owner->setObject(first, "first");
    // Leaves the dictionary with the last reference, so the destructor runs inside
    // removeAllObjects and not here.
    first->release();
    owner->setObject(CCString::create("2"), "second");
    owner->setObject(CCString::create("3"), "third");
    // Releasing "first" runs its destructor, which asks for the removal of "second" in the middle
    // of the clearing. Both paths aim at that entry, and the dictionary must still end up with no
    // elements.
    owner->removeAllObjects();
    EXPECT_EQ(owner->count(), 0u);
    EXPECT_EQ(owner->m_pFirstElement, nullptr);
    owner->release();
}

TEST_F(DictionaryTest, DeepCopyKeepsOrderKindAndMakesNewValues) {
    CCDictionary* source = CCDictionary::create();
    source->setObject(CCString::create("1"), "z");
    source->setObject(CCString::create("2"), "a");
    // The nested dictionary uses integer keys while the outer one uses strings, so the copy has to
    // keep a kind for each level.
    CCDictionary* inner = CCDictionary::create();
    inner->setObject(CCString::create("deep"), 1);
    source->setObject(inner, "nested");

    CCDictionary* copied = CCDictionary::createWithDictionary(source);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->autoreleaseCount(), 1u);
    EXPECT_EQ(keysOf(copied), (std::vector<std::string>{"z", "a", "nested"}));
    EXPECT_EQ(copied->m_eDictType, kCCDictStr);
    // Different pointers but equal contents: the value was duplicated, not shared. The count of 1
    // below means that the copied dictionary alone owns it.
    EXPECT_NE(copied->objectForKey("z"), source->objectForKey("z"));
    EXPECT_TRUE(copied->objectForKey("z")->isEqual(source->objectForKey("z")));
    EXPECT_EQ(copied->objectForKey("z")->retainCount(), 1u);
    auto* innerCopy = static_cast<CCDictionary*>(copied->objectForKey("nested"));
    EXPECT_NE(innerCopy, inner);
    EXPECT_EQ(innerCopy->m_eDictType, kCCDictInt);
    EXPECT_STREQ(static_cast<CCString*>(innerCopy->objectForKey(1))->getCString(), "deep");

    // An emptied source keeps its kind; its copy has none yet.
    CCDictionary* emptied = CCDictionary::create();
    emptied->setObject(CCString::create("v"), 2);
    emptied->removeAllObjects();
    // Unlike createWithDictionary, copy() leaves the caller with a reference to give back, hence
    // the release below.
    auto* emptyCopy = static_cast<CCDictionary*>(emptied->copy());
    EXPECT_EQ(emptyCopy->m_eDictType, kCCDictUnset);
    EXPECT_EQ(emptyCopy->count(), 0u);
    emptyCopy->release();

    ScriptCallScope fromScript;
    CCZone zone;
    // Copying into a zone that the caller passes in is refused, which shows up as a ScriptError
    // inside the script scope.
    EXPECT_THROW(source->copyWithZone(&zone), ScriptError);
}

} // namespace

namespace {

// Integer keys hold node addresses, which lie above 2^32 on 64-bit systems:
// keys that differ only above bit 31 stay apart, in order, and survive copies.
TEST_F(DictionaryTest, IntegerKeysAbovePowerOfTwo32StayDistinct) {
    const intptr_t low = 0x1234;
    // The value is 2^40 + 0x1234. Cut to 32 bits it would equal low, the second store would
    // replace the first, and the count would be 1.
    const intptr_t high = (static_cast<intptr_t>(1) << 40) + low;
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("high"), high);
    dict->setObject(CCString::create("low"), low);
    ASSERT_EQ(dict->count(), 2u);
    EXPECT_STREQ(static_cast<CCString*>(dict->objectForKey(high))->getCString(), "high");
    EXPECT_STREQ(static_cast<CCString*>(dict->objectForKey(low))->getCString(), "low");
    // The element must hand back the full-width key as well; a narrower return type would give
    // 0x1234 here.
    EXPECT_EQ(dict->m_pFirstElement->getIntKey(), high);
    CCDictionary* copy = CCDictionary::createWithDictionary(dict);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_pFirstElement->getIntKey(), high);
    dict->removeObjectForKey(high);
    EXPECT_EQ(dict->objectForKey(high), nullptr);
    EXPECT_NE(dict->objectForKey(low), nullptr);
}

} // namespace
