// The file format: the writer pinned to known bytes, the primitive reads, the
// smallest document, the header's refusals and the path helpers.
#include "CCBTestSupport.h"

#include "CCBReader/CCBFile.h"
#include "CCBReader/CCBKeyframe.h"
#include "CCBReader/CCBSequence.h"
#include "CCBReader/CCBValue.h"

#include <cstring>

namespace engine::test {
namespace {

using extension::CCBReader;

// Pins the ccbi format from both ends. The writer is held to literal bytes first, because later
// tests use it to build their input and a slip there would make them agree on the wrong format.
// Primitive tests then wrap raw bytes in PrimitiveReader, which gets past the four magic bytes,
// and call the reads in stream order, since each read starts where the last one stopped. The
// remaining tests send whole documents or files through the reader and inspect the tree, the log
// and the animation manager. This constant is the shared baseline, and the refusal test patches it
// by index.
const std::vector<uint8_t> kSmallestDocument = {0x69, 0x62, 0x63, 0x63, 0x0C, 0x00, 0x02, 0x00, 0x06, 0x43, 0x43, 0x4E,
                                                0x6F, 0x64, 0x65, 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};

// A reader positioned at the start of bytes (header not read).
struct PrimitiveReader {
    // Going through the public entry point gives the reader its data without a test-only hook. The
    // input must therefore begin with four bytes that are not the magic, as a real one would start
    // reading a document here.
    explicit PrimitiveReader(std::vector<uint8_t> bytes) {
        reader = new CCBReader();
        data = new extension::CCData(bytes.data(), bytes.size());
        // A document with an unknown magic reads nothing but leaves the data
        // and the position at its start.
        reader->readNodeGraphFromData(data, nullptr, CCSize(1, 1));
    }
    // Gives back the two references taken by new. Keep the struct a local and don't copy it: an
    // implicit copy would share both pointers and release them a second time.
    ~PrimitiveReader() {
        data->release();
        reader->release();
    }
    CCBReader* reader;
    extension::CCData* data;
};

TEST(CCBWriterTest, WritesTheKnownBytes) {
    ccb::Document doc;
    // Index 4 holds the version, uint 5 as 0x0C. Index 6 is the string count, uint 1 as 0x02,
    // followed by a two-byte length of 6 and the letters of CCNode. Index 17 is the root's class
    // name as a cache index, and the last byte, index 22, is its child count. Tests that patch
    // bytes by position depend on this layout.
    EXPECT_EQ(ccb::write(doc), kSmallestDocument);

    // The position property (1, 0.5) with "position" at index 1 of the cache.
    ccb::Writer w;
    // Takes cache index 0, which pushes "position" to index 1. The start mark is set after it so
    // that its byte stays out of the comparison.
    w.str("CCNode");
    const size_t start = w.bytes().size();
    w.uint(0);
    w.str("position");
    w.byte(0);
    ccb::position(1, 0.5f, 0)(w);
    // In order: type 0 as 0x01, cache index 1 as 0x02, the plain byte 0, the floats 1 and 0.5 as
    // bare type bytes 0x01 and 0x03, and the last argument 0 as uint 0x01.
    EXPECT_EQ(std::vector<uint8_t>(w.bytes().begin() + static_cast<long>(start), w.bytes().end()),
              (std::vector<uint8_t>{0x01, 0x02, 0x00, 0x01, 0x03, 0x01}));

    // An integer is stored as value plus one, led by one zero bit fewer than its binary length,
    // filling bytes from bit 0 up. So uint 5 becomes 6, 00110, which sets bits 2 and 3: 0x0C. A
    // signed n above zero is first mapped to 2n and a negative one to -2n - 1, so 1 becomes 2 and
    // -1 becomes 1. The float 2 is type 4 followed by sint 2: 4, plus one is 5, 00101, which sets
    // bits 2 and 4: 0x14.
    struct Case {
        std::function<void(ccb::Writer&)> write;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {[](ccb::Writer& x) { x.uint(0); }, {0x01}},          {[](ccb::Writer& x) { x.uint(5); }, {0x0C}},
        {[](ccb::Writer& x) { x.sint(1); }, {0x06}},          {[](ccb::Writer& x) { x.sint(-1); }, {0x02}},
        {[](ccb::Writer& x) { x.floatValue(0); }, {0}},       {[](ccb::Writer& x) { x.floatValue(1); }, {1}},
        {[](ccb::Writer& x) { x.floatValue(-1); }, {2}},      {[](ccb::Writer& x) { x.floatValue(0.5f); }, {3}},
        {[](ccb::Writer& x) { x.floatValue(2); }, {4, 0x14}},
    };
    for (const Case& c : cases) {
        ccb::Writer x;
        c.write(x);
        EXPECT_EQ(x.bytes(), c.bytes);
    }
}

TEST_F(CCBReaderTest, PrimitivesReadAsEncoded) {
    // 01 0C 06 02: uint 0, uint 5, sint 1, sint -1, one byte each; then the
    // uint 2 (011 -> bits 0,1,1 = 0x06 as a uint), then a code ending in
    // the middle of a byte whose high bits are set and skipped.
    PrimitiveReader p({0x00, 0x00, 0x00, 0x00, 0x01, 0x0C, 0x06, 0x02, 0xF6, 0x07});
    // The magic check consumed four bytes; the rest starts at index 4.
    CCBReader* r = p.reader;
    EXPECT_EQ(r->remainingBytes(), 6u);
    EXPECT_EQ(r->readInt(false), 0);
    EXPECT_EQ(r->readInt(false), 5);
    EXPECT_EQ(r->readInt(true), 1);
    EXPECT_EQ(r->readInt(true), -1);
    EXPECT_EQ(r->remainingBytes(), 2u);
    EXPECT_EQ(r->readInt(false), 2); // 0xF6: bits 0,1,1 then 1,1,1,1,1 unread
    // The code for 2 took three bits, yet the whole byte is gone: an integer read ends by moving
    // to the next byte boundary. Without that step the readByte below would not return 0x07.
    EXPECT_EQ(r->remainingBytes(), 1u);
    EXPECT_EQ(r->readByte(), 0x07);
    EXPECT_FALSE(r->hasFailed());
}

TEST_F(CCBReaderTest, FloatsByTypeByteAndRawAtAnOddAddress) {
    float raw = 3.25f;
    uint8_t bits[4];
    // Copies the float in the host's own byte order, so the reader is expected to take raw floats
    // in that order too.
    std::memcpy(bits, &raw, 4);
    // Four bytes of magic, then: types 0 to 3, type 4 with sint -3 (code 6 =
    // 00110 -> bits 0,0,1,1,0 = 0x0C), then type 7 at the odd index 10.
    PrimitiveReader p({0, 0, 0, 0, 0, 1, 2, 3, 4, 0x0C, 7, bits[0], bits[1], bits[2], bits[3]});
    // The raw bytes start at index 11, just behind their type byte, so the reader can't count on
    // four-byte alignment. Exact comparison works because these values are all exact in binary.
    CCBReader* r = p.reader;
    for (float expected : {0.0f, 1.0f, -1.0f, 0.5f, -3.0f, 3.25f}) {
        EXPECT_EQ(r->readFloat(), expected);
    }
    EXPECT_EQ(r->remainingBytes(), 0u);
    EXPECT_FALSE(r->hasFailed());
}

TEST_F(CCBReaderTest, KeyframesReadTheirValueByPropertyTypeAndAnOptionForEasings2To7) {
    using extension::CCBKeyframe;
    using extension::CCBValue;
    // Yields an empty list when the value is null or not an array, so a wrong value type shows up
    // as a failed comparison instead of a crash.
    auto floats = [](CCObject* value) {
        auto* pair = dynamic_cast<CCArray*>(value);
        std::vector<float> out;
        for (unsigned int i = 0; pair != nullptr && i < pair->count(); ++i) {
            out.push_back(static_cast<CCBValue*>(pair->objectAtIndex(i))->getFloatValue());
        }
        return out;
    };
    struct Case {
        int type;
        int easing;
        float option; // written for easings 2 to 7 only
        ccb::Value value;
        std::function<void(CCObject*)> check;
    } cases[] = {
        {0, 1, 0, ccb::pair(3, 4),
         [&](CCObject* v) {
             EXPECT_EQ(floats(v), (std::vector<float>{3, 4}));
         }},
        {4, 3, 2.5f, ccb::pair(0.5f, 2),
         [&](CCObject* v) {
             EXPECT_EQ(floats(v), (std::vector<float>{0.5f, 2}));
         }},
        {27, 7, 0.25f, ccb::pair(-1, 7.5f),
         [&](CCObject* v) {
             EXPECT_EQ(floats(v), (std::vector<float>{-1, 7.5f}));
         }},
        {5, 0, 0, ccb::floatOnly(350),
         [](CCObject* v) { EXPECT_EQ(dynamic_cast<CCBValue*>(v)->getFloatValue(), 350.0f); }},
        {9, 2, 1, ccb::check(true), [](CCObject* v) { EXPECT_TRUE(dynamic_cast<CCBValue*>(v)->getBoolValue()); }},
        {12, 13, 0, ccb::byteValue(200),
         [](CCObject* v) { EXPECT_EQ(dynamic_cast<CCBValue*>(v)->getByteValue(), 200); }},
        {13, 8, 0, ccb::color3(1, 2, 3),
         [](CCObject* v) {
             auto* colour = dynamic_cast<extension::ccColor3BWapper*>(v);
             ASSERT_NE(colour, nullptr);
             // Packs the channels into one number, 1 + 20 + 300 = 321, so swapped channels fail as
             // well: blue and red exchanged would give 123.
             EXPECT_EQ(colour->getColor().r + colour->getColor().g * 10 + colour->getColor().b * 100, 321);
         }},
        {1, 1, 0, [](ccb::Writer&) {}, [](CCObject* v) { EXPECT_EQ(v, nullptr); }}, // no value bytes
    };
    ccb::Writer w;
    for (int i = 0; i < 4; ++i) {
        w.byte(0); // where the magic stands
    }
    // All keyframes share one stream. If a property type or easing reads a byte too few or too
    // many, the keyframes after it shift and fail too, so look at the first failing type.
    for (const Case& c : cases) {
        w.floatValue(0.5f);
        w.uint(static_cast<uint32_t>(c.easing));
        if (c.easing >= 2 && c.easing <= 7) {
            w.floatValue(c.option);
        }
        c.value(w);
    }
    PrimitiveReader p(w.bytes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The property type is passed in because the keyframe's bytes don't hold it; the caller
        // must know it to pick the value's layout.
        CCBKeyframe* keyframe = p.reader->readKeyframe(c.type);
        ASSERT_NE(keyframe, nullptr);
        EXPECT_EQ(keyframe->getTime(), 0.5f);
        EXPECT_EQ(keyframe->getEasingType(), c.easing);
        // For easings outside 2 to 7 the table holds 0, so this also checks that the option stays
        // at zero when none was written.
        EXPECT_EQ(keyframe->getEasingOpt(), c.option);
        c.check(keyframe->getValue());
    }
    // Every keyframe took its bytes exactly.
    EXPECT_EQ(p.reader->remainingBytes(), 0u);
    EXPECT_FALSE(p.reader->hasFailed());
    // One that runs past the end is none, and fails the reader.
    EXPECT_EQ(p.reader->readKeyframe(0), nullptr);
    EXPECT_TRUE(p.reader->hasFailed());
}

TEST_F(CCBReaderTest, StringsEndAtTheirFirstNulAndAdvanceByTheirLength) {
    // After the magic come a two-byte length, high byte first, and five content bytes with a NUL
    // in the middle, then a second string of length 1.
    PrimitiveReader p({0, 0, 0, 0, 0x00, 0x05, 'a', 'b', 0x00, 'x', 'y', 0x00, 0x01, 'z'});
    EXPECT_EQ(p.reader->readUTF8(), "ab");
    // The text stops at the NUL, but the position moves by the stated length: 2 + 5 of the ten
    // bytes are used, which leaves 00 01 'z'. Advancing by the text's length would start the next
    // read inside "xy".
    EXPECT_EQ(p.reader->remainingBytes(), 3u); // 7 bytes after the first length byte
    EXPECT_EQ(p.reader->readUTF8(), "z");
    // Past the end: empty, the reader failed, the position kept.
    EXPECT_EQ(p.reader->readUTF8(), "");
    EXPECT_TRUE(p.reader->hasFailed());
}

TEST_F(CCBReaderTest, TheSmallestDocumentIsAPlainNodeHoldingItsManager) {
    auto* reader = newReader();
    std::string log = captureStdout([&] {
        CCNode* rootNode = readBytes(kSmallestDocument, reader);
        ASSERT_NE(rootNode, nullptr);
        // Compares the exact class; a dynamic_cast would also accept a subclass.
        EXPECT_EQ(typeid(*rootNode), typeid(CCNode));
        EXPECT_EQ(rootNode->getUserObject(), reader->getAnimationManager());
        EXPECT_EQ(reader->getAnimationManager()->getRootNode(), rootNode);
        EXPECT_EQ(reader->getAnimationManager()->getRunningSequenceName(), nullptr);
        EXPECT_EQ(reader->getAnimationManager()->getAutoPlaySequenceId(), -1);
        EXPECT_EQ(rootNode->getChildrenCount(), 0u);
        EXPECT_EQ(rootNode->numberOfRunningActions(), 0u);
        EXPECT_FALSE(reader->isJSControlled());
        EXPECT_EQ(reader->getNodesWithAnimationManagers(), nullptr);
    });
    EXPECT_EQ(log, "");
}

TEST_F(CCBReaderTest, HeaderRefusals) {
    std::vector<uint8_t> version4 = kSmallestDocument;
    version4[4] = 0x14; // 00101 read from bit 0: the code of 5, version 4
    std::vector<uint8_t> badMagic = kSmallestDocument;
    badMagic[0] = 'x';
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string log;
    } cases[] = {
        {"version 4", version4, "Engine: WARNING! Incompatible ccbi file version (file: 4 reader: 5)\n"},
        {"another magic", badMagic, ""},
    };
    for (const Case& c : cases) {
        // A non-null marker that is never dereferenced: the null checked below has to come from
        // the read itself.
        CCNode* rootNode = reinterpret_cast<CCNode*>(1);
        std::string log = captureStdout([&] { rootNode = readBytes(c.bytes); });
        EXPECT_EQ(rootNode, nullptr) << c.what;
        EXPECT_EQ(log, c.log) << c.what;
    }
}

TEST_F(CCBReaderTest, FileNamesTakeTheExtensionUnlessTheyEndWithIt) {
    writeDocument("scene.ccbi", ccb::Document{});
    // Has a different root class from scene.ccbi, so the cast to CCLayer below proves which file
    // was opened. The suffix test is case-sensitive, so "scene.CCBI" gets ".ccbi" appended.
    writeDocument("scene.CCBI.ccbi", docWith("CCLayer", {}));
    EXPECT_NE(newReader()->readNodeGraphFromFile("scene"), nullptr);
    EXPECT_NE(newReader()->readNodeGraphFromFile("scene.ccbi"), nullptr);
    CCNode* upper = newReader()->readNodeGraphFromFile("scene.CCBI");
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(dynamic_cast<CCLayer*>(upper), nullptr);
    EXPECT_EQ(newReader()->readNodeGraphFromFile(""), nullptr);
    EXPECT_EQ(newReader()->readNodeGraphFromFile(nullptr), nullptr);

    EXPECT_EQ(CCBReader::deletePathExtension("dir.v2/file"), "dir");
    EXPECT_EQ(CCBReader::deletePathExtension("plain"), "plain");
    EXPECT_EQ(CCBReader::lastPathComponent("a/b/c.plist"), "c.plist");
    EXPECT_EQ(CCBReader::lastPathComponent("c.plist"), "c.plist");
    EXPECT_TRUE(CCBReader::endsWith("a.ccbi", ".ccbi"));
    EXPECT_FALSE(CCBReader::endsWith("a.CCBI", ".ccbi"));
    // A text shorter than the suffix must give false, not a comparison that starts before its
    // beginning.
    EXPECT_FALSE(CCBReader::endsWith("bi", ".ccbi"));
}

TEST_F(CCBReaderTest, SequencesAndTheirChannels) {
    ccb::Document doc;
    doc.jsControlled = true;
    doc.sequences = {{2, "intro", 0, 1, {{0.5f, "onStart", 1}, {1, "onEnd", 2}}, {{1, "boom.wav", 1, 0, 0.5f}}},
                     {1, "loop", 1, -1}};
    auto* reader = newReader();
    ASSERT_NE(read(doc, reader), nullptr);
    CCArray* seqs = reader->getAnimationManager()->getSequences();
    ASSERT_EQ(seqs->count(), 2u);
    auto* intro = static_cast<extension::CCBSequence*>(seqs->objectAtIndex(0));
    auto* loop = static_cast<extension::CCBSequence*>(seqs->objectAtIndex(1));
    EXPECT_STREQ(intro->getName(), "intro");
    EXPECT_EQ(intro->getDuration(), 2.0f);
    EXPECT_EQ(intro->getChainedSequenceId(), 1);
    EXPECT_EQ(loop->getChainedSequenceId(), -1);
    // A sequence without keyframes in a channel has a null channel, not an empty one, so callers
    // must test before use.
    EXPECT_EQ(loop->getCallbackChannel(), nullptr);
    EXPECT_EQ(loop->getSoundChannel(), nullptr);
    ASSERT_NE(intro->getCallbackChannel(), nullptr);
    EXPECT_EQ(intro->getCallbackChannel()->getKeyframes()->count(), 2u);
    CCArray* keys = reader->getAnimationManager()->getKeyframeCallbacks();
    ASSERT_EQ(keys->count(), 2u);
    // Callback entries join the keyframe's type number and its name with a colon: {0.5f,
    // "onStart", 1} becomes "1:onStart".
    EXPECT_STREQ(static_cast<CCString*>(keys->objectAtIndex(0))->getCString(), "1:onStart");
    EXPECT_STREQ(static_cast<CCString*>(keys->objectAtIndex(1))->getCString(), "2:onEnd");
    auto* sound = static_cast<extension::CCBKeyframe*>(intro->getSoundChannel()->getKeyframes()->objectAtIndex(0));
    auto* values = static_cast<CCArray*>(sound->getValue());
    EXPECT_STREQ(static_cast<CCString*>(values->objectAtIndex(0))->getCString(), "boom.wav");
    // Sound values are kept as strings, the numbers printed with six decimals, so 0.5 is compared
    // as "0.500000".
    EXPECT_STREQ(static_cast<CCString*>(values->objectAtIndex(1))->getCString(), "1.000000");
    EXPECT_STREQ(static_cast<CCString*>(values->objectAtIndex(3))->getCString(), "0.500000");
}

} // namespace
} // namespace engine::test
