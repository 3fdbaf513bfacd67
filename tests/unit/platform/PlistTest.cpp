// Property lists: a fixture of every value kind written by an independent
// producer, write-back equality, the kinds that are dropped, the one bound of
// nesting for both forms and the writer, and the dictionary/string creators
// that read files.
#include "BoundedMemory.h"
#include "FileUtilsTestTree.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "platform/PlistIO.h"

using namespace engine;
using namespace engine::test;

namespace {

const std::string kFixtures = std::string(VELMO_TEST_FIXTURES) + "/platform/plist/";

// Structural equality of plist trees (dictionaries compared by key, not order).
bool sameTree(CCObject* a, CCObject* b) {
    if (auto* sa = dynamic_cast<CCString*>(a)) {
        auto* sb = dynamic_cast<CCString*>(b);
        return sb && sa->m_sString == sb->m_sString;
    }
    if (auto* aa = dynamic_cast<CCArray*>(a)) {
        auto* ab = dynamic_cast<CCArray*>(b);
        if (!ab || aa->count() != ab->count()) {
            return false;
        }
        for (unsigned i = 0; i < aa->count(); ++i) {
            if (!sameTree(aa->objectAtIndex(i), ab->objectAtIndex(i))) {
                return false;
            }
        }
        return true;
    }
    if (auto* da = dynamic_cast<CCDictionary*>(a)) {
        auto* db = dynamic_cast<CCDictionary*>(b);
        if (!db || da->count() != db->count()) {
            return false;
        }
        CCDictElement* e = nullptr;
        CCDICT_FOREACH(da, e) {
            if (!sameTree(e->getObject(), db->objectForKey(e->getStrKey()))) {
                return false;
            }
        }
        return true;
    }
    return false;
}

class PlistTest : public FileTreeTest {
protected:
    CCDictionary* load(const std::string& path) { return fu->createCCDictionaryWithContentsOfFile(path); }
    static std::string str(CCDictionary* d, const char* key) {
        auto* s = dynamic_cast<CCString*>(d->objectForKey(key));
        return s ? s->m_sString : "<absent>";
    }
};

TEST_F(PlistTest, EveryValueKindReadsAsStringsAndContainers) {
    CCDictionary* d = load(kFixtures + "all_kinds.plist");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->retainCount(), 1u);
    EXPECT_EQ(str(d, "integer"), "5");
    EXPECT_EQ(str(d, "negative"), "-42");
    EXPECT_EQ(str(d, "real"), "2.5");
    EXPECT_DOUBLE_EQ(d->valueForKey("tiny")->doubleValue(), 1e-7);
    EXPECT_EQ(str(d, "yes"), "1");
    EXPECT_EQ(str(d, "no"), "0");
    EXPECT_EQ(d->objectForKey("when"), nullptr);
    EXPECT_EQ(d->objectForKey("blob"), nullptr);
    EXPECT_EQ(str(d, "text"), "caf\xc3\xa9 <&> \xe4\xb8\xad\xe6\x96\x87");
    EXPECT_EQ(str(d, "spaces"), "  two  spaces  ");
    EXPECT_EQ(str(d, "empty"), "");
    EXPECT_EQ(d->count(), 11u);

    auto* frames = dynamic_cast<CCDictionary*>(d->objectForKey("frames"));
    ASSERT_NE(frames, nullptr);
    auto* b = dynamic_cast<CCDictionary*>(frames->objectForKey("b.png"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(str(b, "frame"), "{{16,0},{8,8}}");
    EXPECT_TRUE(b->valueForKey("rotated")->boolValue());

    auto* list = dynamic_cast<CCArray*>(d->objectForKey("list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 4u);
    EXPECT_EQ(static_cast<CCString*>(list->objectAtIndex(1))->m_sString, "1");
    auto* inner = dynamic_cast<CCArray*>(list->objectAtIndex(2));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(static_cast<CCString*>(inner->objectAtIndex(0))->m_sString, "2.25");
    auto* deep = dynamic_cast<CCDictionary*>(inner->objectAtIndex(1));
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(str(deep, "deep"), "yes");
    EXPECT_EQ(dynamic_cast<CCDictionary*>(list->objectAtIndex(3))->count(), 0u);
    d->release();
}

TEST_F(PlistTest, FixturesWriteBackEqual) {
    for (const char* name : {"all_kinds.plist", "lookup_v1.plist", "lookup_nofilenames.plist"}) {
        SCOPED_TRACE(name);
        CCDictionary* original = load(kFixtures + name);
        ASSERT_NE(original, nullptr);
        std::string out = fu->getWritablePath() + name;
        ASSERT_TRUE(fu->writeToFile(original, out));
        CCDictionary* back = load(out);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(sameTree(original, back));
        // A second generation is byte-identical to the first.
        std::string first = read(out);
        ASSERT_TRUE(fu->writeToFile(back, out));
        EXPECT_EQ(read(out), first);
        original->release();
        back->release();
    }
}

TEST_F(PlistTest, WritingSkipsKindsItCannotWrite) {
    CCDictionary* d = CCDictionary::create();
    d->setObject(CCString::create("hello"), "s");
    d->setObject(CCInteger::create(7), "i");
    CCArray* pair = CCArray::create(CCString::create("a"), CCString::create("b"), CCInteger::create(3), nullptr);
    d->setObject(pair, "arr");
    d->setObject(CCString::create("bad \xff utf8"), "broken");
    CCDictionary* nested = CCDictionary::create();
    nested->setObject(CCString::create("x"), "k");
    d->setObject(nested, "nested");
    std::string out = fu->getWritablePath() + "mixed.plist";
    ASSERT_TRUE(fu->writeToFile(d, out));
    CCDictionary* back = load(out);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->objectForKey("i"), nullptr);
    EXPECT_EQ(back->objectForKey("broken"), nullptr);
    EXPECT_EQ(str(back, "s"), "hello");
    auto* arr = dynamic_cast<CCArray*>(back->objectForKey("arr"));
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->count(), 2u);
    d->removeObjectForKey("i");
    d->removeObjectForKey("broken");
    pair->removeLastObject();
    EXPECT_TRUE(sameTree(d, back));
    back->release();

    // A null dictionary writes an empty one; an impossible write is reported.
    ASSERT_TRUE(fu->writeToFile(nullptr, out));
    CCDictionary* empty = load(out);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0u);
    empty->release();
    EXPECT_FALSE(fu->writeToFile(d, root + "/missing/dir/x.plist"));
    EXPECT_FALSE(fu->writeToFile(d, bundle));
}

TEST_F(PlistTest, TopLevelKindsAndUnreadableFiles) {
    EXPECT_EQ(load(kFixtures + "top_array.plist"), nullptr);
    CCArray* array = fu->createCCArrayWithContentsOfFile(kFixtures + "top_array.plist");
    ASSERT_EQ(array->count(), 3u);
    EXPECT_EQ(static_cast<CCString*>(array->objectAtIndex(1))->m_sString, "2");
    array->release();
    for (const std::string& path : {kFixtures + "all_kinds.plist", root + "/missing.plist", bundle}) {
        CCArray* none = fu->createCCArrayWithContentsOfFile(path);
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->count(), 0u);
        EXPECT_EQ(none->retainCount(), 1u);
        none->release();
    }
    write(bundle + "broken.plist", "<plist><dict><key>a</key><string>x</dict>");
    std::string deepText = "<plist>";
    for (int i = 0; i < 2000; ++i) {
        deepText += "<array>";
    }
    for (int i = 0; i < 2000; ++i) {
        deepText += "</array>";
    }
    write(bundle + "deep.plist", deepText + "</plist>");
    write(bundle + "emptykey.plist",
          "<plist><dict><key></key><string>x</string><key>b</key><string>y</string></dict></plist>");
    EXPECT_EQ(load("broken.plist"), nullptr);
    EXPECT_EQ(load("missing.plist"), nullptr);
    CCArray* deep = fu->createCCArrayWithContentsOfFile("deep.plist");
    EXPECT_NE(deep, nullptr);
    deep->release();
    CCDictionary* emptyKey = load("emptykey.plist");
    ASSERT_NE(emptyKey, nullptr);
    EXPECT_EQ(emptyKey->count(), 1u);
    EXPECT_EQ(str(emptyKey, "b"), "y");
    emptyKey->release();
}

TEST_F(PlistTest, BinaryFormReadsAsTheXmlForm) {
    for (const char* name : {"all_kinds", "wide"}) {
        SCOPED_TRACE(name);
        CCDictionary* xml = load(kFixtures + name + ".plist");
        CCDictionary* binary = load(kFixtures + name + ".bplist");
        ASSERT_NE(xml, nullptr);
        ASSERT_NE(binary, nullptr);
        EXPECT_TRUE(sameTree(xml, binary));
        xml->release();
        binary->release();
    }
    CCDictionary* wide = load(kFixtures + "wide.bplist");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(str(wide, "big"), "4611686018427387904");
    EXPECT_EQ(str(wide, "neg"), "-1099511627776");
    EXPECT_EQ(str(wide, "utf16"), "\xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80");
    wide->release();
    CCArray* array = fu->createCCArrayWithContentsOfFile(kFixtures + "top_array.bplist");
    EXPECT_EQ(array->count(), 3u);
    array->release();
    EXPECT_EQ(load(kFixtures + "top_array.bplist"), nullptr);
}

TEST_F(PlistTest, DamagedBinaryFormIsRefusedWithinItsBytes) {
    std::string whole = read(kFixtures + "all_kinds.bplist");
    // Every truncation and every single-byte change: no over-read, no stop.
    for (size_t n = 0; n < whole.size(); ++n) {
        write(bundle + "cut.bplist", whole.substr(0, n));
        CCDictionary* d = load("cut.bplist");
        CC_SAFE_RELEASE(d);
        std::string changed = whole;
        changed[n] = static_cast<char>(changed[n] ^ 0xA5);
        write(bundle + "changed.bplist", changed);
        d = load("changed.bplist");
        CC_SAFE_RELEASE(d);
    }
    // An array that contains itself, with a trailer of one-byte sizes:
    // nesting and the number of objects visited are bounded.
    std::string cyclic = "bplist00";
    cyclic += std::string("\xA2\x00\x00", 3); // object 0 at offset 8: array of refs 0, 0
    size_t table = cyclic.size();
    cyclic += "\x08";
    std::string trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = 1;                        // one object
    trailer[31] = static_cast<char>(table); // offset table position
    write(bundle + "cyclic.bplist", cyclic + trailer);
    CCArray* a = nullptr;
    const std::string log = captureStdout([&] { a = fu->createCCArrayWithContentsOfFile("cyclic.bplist"); });
    ASSERT_NE(a, nullptr);
    // A cycle nests without end: the whole file is refused, with its line.
    EXPECT_EQ(a->count(), 0u);
    EXPECT_NE(log.find(bundle + "cyclic.bplist: the property list nests"), std::string::npos) << log;
    a->release();
}

// A binary list built by hand: objects in order, references of refSize bytes.
std::string bigEndian(uint64_t v, int bytes) {
    std::string out(static_cast<size_t>(bytes), '\0');
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) {
        out[static_cast<size_t>(i)] = static_cast<char>(v & 0xFF);
    }
    return out;
}
std::string binaryList(const std::vector<std::string>& objects, int refSize, uint64_t top) {
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& o : objects) {
        offsets.push_back(out.size());
        out += o;
    }
    const uint64_t table = out.size();
    const int offsetSize = table < 256 ? 1 : table < 65536 ? 2 : 4;
    for (uint64_t o : offsets) {
        out += bigEndian(o, offsetSize);
    }
    out += std::string(6, '\0') + static_cast<char>(offsetSize) + static_cast<char>(refSize);
    return out + bigEndian(objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
}
std::string arrayObject(const std::vector<uint64_t>& refs, int refSize) {
    std::string out = refs.size() < 15 ? std::string(1, static_cast<char>(0xA0 | refs.size()))
                                       : std::string("\xAF\x11", 2) + bigEndian(refs.size(), 2);
    for (uint64_t r : refs) {
        out += bigEndian(r, refSize);
    }
    return out;
}

// Shared references: a file of a few hundred bytes whose arrays each hold
// the next level 14 times (14^5 leaves of a 200-byte string) builds a tree of
// bounded size, not tens of megabytes; a file that shares one value many
// times in earnest (a long array of the same string) still reads whole.
TEST_F(PlistTest, SharedReferencesExpandOnlyInProportionToTheFile) {
    std::vector<std::string> objects = {std::string("\x5F\x10\xC8", 3) + std::string(200, 'a')};
    for (uint64_t level = 1; level <= 5; ++level) {
        objects.push_back(arrayObject(std::vector<uint64_t>(14, level - 1), 1));
    }
    const std::string bomb = binaryList(objects, 1, objects.size() - 1);
    ASSERT_LT(bomb.size(), 400u);
    write(bundle + "bomb.bplist", bomb);
    BoundedRun run = runWithMemoryBudget(4u << 20, [&] {
        CCArray* tree = fu->createCCArrayWithContentsOfFile("bomb.bplist");
        bool read = tree && tree->count() >= 1;
        CC_SAFE_RELEASE(tree);
        return read;
    });
    EXPECT_TRUE(run.finished) << run.how;
    EXPECT_TRUE(run.result);

    const std::string repeated =
        binaryList({std::string("\x51x", 2), arrayObject(std::vector<uint64_t>(20000, 0), 2)}, 2, 1);
    write(bundle + "repeated.bplist", repeated);
    CCArray* many = fu->createCCArrayWithContentsOfFile("repeated.bplist");
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->count(), 20000u);
    auto* last = dynamic_cast<CCString*>(many->objectAtIndex(19999));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_sString, "x");
    many->release();
}

// How the innermost of nested containers ends: holding the string "x",
// empty, or empty and written as one element ("<array/>").
enum class Innermost { Leaf, Empty, SelfClosed };

// n nested containers (dictionaries under the key "k", or arrays) in the XML
// form, under a plist element or bare.
std::string nestedXml(int n, bool dicts, bool plistElement = true, Innermost innermost = Innermost::Leaf) {
    const std::string name = dicts ? "dict" : "array";
    std::string open = dicts ? "<dict><key>k</key>" : "<array>";
    std::string text = "<?xml version=\"1.0\"?>";
    text += plistElement ? "<plist version=\"1.0\">" : "";
    for (int i = 1; i < n; ++i) {
        text += open;
    }
    switch (innermost) {
    case Innermost::Leaf: text += "<" + name + ">" + (dicts ? "<key>leaf</key>" : "") + "<string>x</string>"; break;
    case Innermost::Empty: text += "<" + name + ">"; break;
    case Innermost::SelfClosed: text += "<" + name + "/>"; break;
    }
    text += innermost == Innermost::SelfClosed ? "" : "</" + name + ">";
    for (int i = 1; i < n; ++i) {
        text += "</" + name + ">";
    }
    return text + (plistElement ? "</plist>" : "");
}
// n nested containers in the binary form, the innermost holding "x".
std::string nestedBinary(int n, bool dicts) {
    // 0: "x", 1: "k", 2: the innermost container, then one more a level.
    std::vector<std::string> objects = {"\x51x", "\x51k"};
    for (int i = 0; i < n; ++i) {
        const uint64_t inner = i == 0 ? 0 : objects.size() - 1;
        objects.push_back(dicts ? std::string("\xD1", 1) + bigEndian(1, 2) + bigEndian(inner, 2)
                                : arrayObject({inner}, 2));
    }
    return binaryList(objects, 2, objects.size() - 1);
}
// The nesting of a tree of single containers, and whether its innermost
// holds "x".
int nesting(CCObject* object, bool* leaf) {
    int depth = 0;
    while (object) {
        CCObject* next = nullptr;
        if (auto* dict = dynamic_cast<CCDictionary*>(object)) {
            next = dict->objectForKey("k");
            if (!next) {
                next = dict->objectForKey("leaf");
            }
        } else if (auto* array = dynamic_cast<CCArray*>(object)) {
            next = array->count() ? array->objectAtIndex(0) : nullptr;
        } else {
            auto* s = dynamic_cast<CCString*>(object);
            *leaf = s && s->m_sString == "x";
            return depth;
        }
        ++depth;
        object = next;
    }
    *leaf = false;
    return depth;
}

// One bound for both forms: every XML list the XML parser holds reads
// whole, the deepest a bare top array over 98 more, the innermost written
// empty (a chain of dictionaries one less: a key stands beside the
// dictionary it holds), and a binary list of that nesting too; one level
// more, the parser's own limit and far beyond are refused whole, each with
// one line naming the file, whichever form and top it has.
TEST_F(PlistTest, NestingPastTheBoundIsRefusedWholeInBothFormsWithALine) {
    EXPECT_EQ(plist::kMaxDepth, 99);
    const std::string path = bundle + "deep.plist";
    const std::string refused = "Engine: Input refused: " + path + ": ";
    const std::string containers =
        "the property list nests arrays and dictionaries more than 99 deep; it is not read\n";
    const std::string elements =
        "the property list nests its XML elements more than 98 deep (the plist element and values count); it is not "
        "read\n";
    struct Case {
        bool binary;
        bool plistElement;
        Innermost innermost;
        int n;
        const std::string* refusal; // null: read whole
    };
    const Case cases[] = {
        {false, true, Innermost::Leaf, 96, nullptr},        {false, true, Innermost::Leaf, 97, &elements},
        {false, true, Innermost::Empty, 97, nullptr},       {false, true, Innermost::Empty, 98, &elements},
        {false, true, Innermost::SelfClosed, 98, nullptr},  {false, false, Innermost::Leaf, 97, nullptr},
        {false, false, Innermost::SelfClosed, 99, nullptr}, {false, false, Innermost::SelfClosed, 100, &elements},
        {false, true, Innermost::Leaf, 2000, &elements},    {true, false, Innermost::Leaf, 99, nullptr},
        {true, false, Innermost::Leaf, 100, &containers},   {true, false, Innermost::Leaf, 2000, &containers},
    };
    for (bool dicts : {true, false}) {
        for (const Case& c : cases) {
            // A dictionary's key beside the innermost one, written empty,
            // takes the level the array's innermost had to itself.
            const int n = c.n - (dicts && c.innermost == Innermost::SelfClosed && c.refusal == nullptr ? 1 : 0);
            SCOPED_TRACE(std::string(c.binary         ? "binary "
                                     : c.plistElement ? "XML "
                                                      : "bare XML ") +
                         (dicts ? "dictionaries " : "arrays ") + std::to_string(n) + " innermost " +
                         std::to_string(static_cast<int>(c.innermost)));
            write(path, c.binary ? nestedBinary(n, dicts) : nestedXml(n, dicts, c.plistElement, c.innermost));
            CCObject* top = nullptr;
            const std::string log = captureStdout([&] {
                top = dicts ? static_cast<CCObject*>(load("deep.plist"))
                            : static_cast<CCObject*>(fu->createCCArrayWithContentsOfFile("deep.plist"));
            });
            bool leaf = false;
            if (c.refusal == nullptr) {
                EXPECT_EQ(log, "");
                ASSERT_NE(top, nullptr);
                EXPECT_EQ(nesting(top, &leaf), n);
                EXPECT_EQ(leaf, c.innermost == Innermost::Leaf);
            } else {
                EXPECT_EQ(log, refused + *c.refusal);
                // The array reader gives an empty array for any file it does not read.
                if (dicts) {
                    EXPECT_EQ(top, nullptr);
                } else {
                    ASSERT_NE(top, nullptr);
                    EXPECT_EQ(static_cast<CCArray*>(top)->count(), 0u);
                }
            }
            CC_SAFE_RELEASE(top);
        }
    }
}

// The writer keeps within the bound, so what it writes reads back: the
// containers that would lie deeper are left out, the strings beside them kept.
TEST_F(PlistTest, WritingLeavesOutWhatWouldNestPastTheBound) {
    CCDictionary* top = CCDictionary::create();
    CCDictionary* at = top;
    for (int level = 1; level < plist::kMaxWrittenDepth + 3; ++level) {
        CCDictionary* inner = CCDictionary::create();
        at->setObject(inner, "k");
        at->setObject(CCString::create("x"), "leaf");
        at = inner;
    }
    at->setObject(CCString::create("x"), "leaf");
    const std::string out = fu->getWritablePath() + "deep-written.plist";
    ASSERT_TRUE(fu->writeToFile(top, out));
    CCDictionary* back = nullptr;
    EXPECT_EQ(captureStdout([&] { back = load(out); }), "");
    ASSERT_NE(back, nullptr);
    int depth = 0;
    for (CCDictionary* d = back; d; d = dynamic_cast<CCDictionary*>(d->objectForKey("k"))) {
        ++depth;
        EXPECT_EQ(str(d, "leaf"), "x") << depth;
    }
    EXPECT_EQ(depth, plist::kMaxWrittenDepth);
    back->release();
}

TEST_F(PlistTest, FileReadingCreators) {
    write(bundle + "d.plist", read(kFixtures + "lookup_v1.plist"));
    write(bundle + "t.txt", std::string("ab\0cd", 5));
    CCDictionary* owned = CCDictionary::createWithContentsOfFileThreadSafe("d.plist");
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->retainCount(), 1u);
    EXPECT_EQ(owned->autoreleaseCount(), 0u);
    owned->release();
    CCDictionary* pooled = CCDictionary::createWithContentsOfFile("d.plist");
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(pooled->autoreleaseCount(), 1u);
    EXPECT_EQ(CCDictionary::createWithContentsOfFile("none.plist"), nullptr);

    CCString* text = CCString::createWithContentsOfFile("t.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_sString, "ab");
    captureStdout([] { EXPECT_EQ(CCString::createWithContentsOfFile("none.txt"), nullptr); });
}

TEST_F(PlistTest, FilenameLookupDictionary) {
    for (const char* name : {"lookup_v1.plist", "lookup_v2.plist", "lookup_nofilenames.plist"}) {
        write(bundle + name, read(kFixtures + name));
    }
    write(bundle + "a.png", "a");
    write(bundle + "b.png", "b");
    write(bundle + "c.png", "c");
    fu->loadFilenameLookupDictionaryFromFile("lookup_v1.plist");
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundle + "b.png");
    EXPECT_EQ(fu->fullPathForFilename("c.png"), bundle + "c.png");
    EXPECT_STREQ(fu->fullPathFromRelativeFile("a.png", "/x/y/sheet.plist"), "/x/y/b.png");
    EXPECT_STREQ(fu->fullPathFromRelativeFile("c.png", "sheet.plist"), "c.png");

    // Version 2: logged, the previous dictionary and cache stay.
    std::string log = captureStdout([&] { fu->loadFilenameLookupDictionaryFromFile("lookup_v2.plist"); });
    EXPECT_EQ(log, "Engine: engine: ERROR: Invalid filenameLookup dictionary version: 2. Filename: lookup_v2.plist\n");
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundle + "b.png");
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundle + "b.png");

    // Version 1 (as a string) without "filenames": the lookup goes off.
    fu->loadFilenameLookupDictionaryFromFile("lookup_nofilenames.plist");
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundle + "a.png");
    // A missing or malformed lookup file changes nothing, silently.
    fu->loadFilenameLookupDictionaryFromFile("lookup_v1.plist");
    write(bundle + "bad.plist", "<plist><array/></plist>");
    log = captureStdout([&] {
        fu->loadFilenameLookupDictionaryFromFile("none.plist");
        fu->loadFilenameLookupDictionaryFromFile("bad.plist");
    });
    EXPECT_EQ(log, "");
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundle + "b.png");
}

} // namespace
