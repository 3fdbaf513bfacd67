// The sprite-frame cache: the four sheet formats read into the expected
// frame table, format-3 aliases, which sheet's frame wins, the loaded-sheets
// hint and which removals clear it, texture names from the metadata or the
// sheet's own name, and sheets that cannot be read.
#include <gtest/gtest.h>

#include <functional>

#include "SpriteTestSupport.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/Checks.h"
#include "textures/CCTexture2D.h"

using namespace engine;
using namespace engine::test;

namespace {

// Gives a key followed by its dictionary, which is valid property-list text only inside an
// enclosing dict, so callers wrap the result in the frames dictionary.
std::string frameEntry0(const std::string& name, const std::string& body) { return key(name) + dict(body); }

// One sheet per format, each with a plain, a trimmed and (from format 2 on)
// a rotated frame; every value in pixels.
std::string sheetFormat0() {
    // There is no metadata dictionary here, so the reader has to fall back to format 0. The
    // trimmed entry stores its original width as -20, while the expected table has 20, so the sign
    // must be dropped on reading.
    return plistDoc(dict(
        key("frames") + dict(frameEntry0("plain", key("x") + real("0") + key("y") + real("0") + key("width") +
                                                      real("16") + key("height") + real("8") + key("offsetX") +
                                                      real("0") + key("offsetY") + real("0") + key("originalWidth") +
                                                      integer(16) + key("originalHeight") + integer(8)) +
                             frameEntry0("trimmed", key("x") + real("16") + key("y") + real("2") + key("width") +
                                                        real("6") + key("height") + real("4") + key("offsetX") +
                                                        real("1") + key("offsetY") + real("-2") + key("originalWidth") +
                                                        integer(-20) + key("originalHeight") + integer(30)))));
}

// Formats 1 and 2 share one layout here; the text differs in the format number and in the rotated
// flag. The texture name in the metadata matters to the tests that load the sheet without passing
// a texture.
std::string sheetFormat12(int format) {
    // Format 1 gets no rotated key at all, so the same "turned" entry is expected unrotated under
    // format 1 and rotated under format 2.
    std::string rotated = format == 2 ? key("rotated") + boolean(true) : "";
    return plistDoc(dict(key("frames") +
                         dict(key("plain") +
                              dict(key("frame") + str("{{0,0},{16,8}}") + key("offset") + str("{0,0}") +
                                   key("sourceSize") + str("{16,8}")) +
                              key("trimmed") +
                              dict(key("frame") + str("{{16,2},{6,4}}") + key("offset") + str("{1,-2}") +
                                   key("sourceSize") + str("{20,30}")) +
                              key("turned") +
                              dict(key("frame") + str("{{0,8},{5,3}}") + key("offset") + str("{0,0}") +
                                   key("sourceSize") + str("{5,3}") + rotated)) +
                         key("metadata") +
                         dict(key("format") + integer(format) + key("textureFileName") + str("sheet.png"))));
}

// The size inside textureRect disagrees with spriteSize on purpose. For "plain" the rect says 99
// by 99 and spriteSize says 16 by 8; the expected rect is {0,0,16,8}, so the origin must come from
// textureRect and the size from spriteSize. The alias "both" is claimed by two frames to provoke
// the duplicate warning.
std::string sheetFormat3() {
    auto entry = [](const std::string& rect, const std::string& size, const std::string& offset,
                    const std::string& source, bool rotated, const std::string& aliases) {
        return dict(key("spriteSize") + str(size) + key("spriteOffset") + str(offset) + key("spriteSourceSize") +
                    str(source) + key("textureRect") + str(rect) + key("textureRotated") + boolean(rotated) +
                    key("aliases") + array(aliases));
    };
    return plistDoc(dict(key("frames") +
                         dict(key("plain") +
                              entry("{{0,0},{99,99}}", "{16,8}", "{0,0}", "{16,8}", false, str("first") + str("both")) +
                              key("trimmed") + entry("{{16,2},{1,1}}", "{6,4}", "{1,-2}", "{20,30}", false, "") +
                              key("turned") + entry("{{0,8},{0,0}}", "{5,3}", "{0,0}", "{5,3}", true, str("both"))) +
                         key("metadata") + dict(key("format") + integer(3))));
}

// One row of the expected frame table, in pixels. Names are string literals, so holding the bare
// pointer is fine.
struct Expected {
    const char* name;
    CCRect rect;
    CCPoint offset;
    CCSize original;
    bool rotated;
};

// Fixture for sheets added with an explicit texture. Frames are checked against that texture by
// pointer, so no image has to be loaded for it.
class SpriteFrameCacheTest : public SpriteBundleTest {
protected:
    void SetUp() override {
        SpriteBundleTest::SetUp();
        // The fixture owns this reference and gives it back in TearDown.
        texture = new CCTexture2D();
        cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    }
    void TearDown() override {
        // The cache is shared by the whole process, so it is purged between tests; otherwise
        // frames stored by one test would be found by the next. This comes before the fixture
        // drops its own texture reference.
        purgeCaches();
        texture->release();
        SpriteBundleTest::TearDown();
    }
    // Looks up each row by name and compares it field by field. Frames missing from the table are
    // not noticed. The retain count check means a caller must not hold a listed frame while
    // calling this.
    void expectFrames(const std::vector<Expected>& table) {
        for (const Expected& e : table) {
            SCOPED_TRACE(e.name);
            CCSpriteFrame* frame = cache->spriteFrameByName(e.name);
            // A failed ASSERT leaves this helper, not the test that called it: the remaining rows
            // are skipped and the caller carries on.
            ASSERT_NE(frame, nullptr);
            EXPECT_TRUE(frame->getRectInPixels().equals(e.rect));
            EXPECT_TRUE(frame->getOffsetInPixels().equals(e.offset));
            EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(e.original));
            EXPECT_EQ(frame->isRotated(), e.rotated);
            EXPECT_EQ(frame->getTexture(), texture);
            // The cache holds the only reference.
            EXPECT_EQ(frame->retainCount(), 1u);
        }
    }
    CCTexture2D* texture = nullptr;
    // Borrowed from the singleton, not owned. It has to be fetched again after a purge.
    CCSpriteFrameCache* cache = nullptr;
};

TEST_F(SpriteFrameCacheTest, EveryFormatReadsToItsFrameTable) {
    const Expected plain{"plain", {0, 0, 16, 8}, {0, 0}, {16, 8}, false};
    // These values come out of all four formats: format 0 reaches the original size 20 by 30 from
    // -20 and 30, and format 3 reaches the 6 by 4 rect from spriteSize.
    const Expected trimmed{"trimmed", {16, 2, 6, 4}, {1, -2}, {20, 30}, false};
    struct Case {
        int format;
        std::string text;
        std::vector<Expected> frames;
    };
    // Format 0 has no "turned" row because its sheet has no such entry. Format 1 lists it
    // unrotated, formats 2 and 3 rotated.
    const Case cases[] = {
        {0, sheetFormat0(), {plain, trimmed}},
        {1, sheetFormat12(1), {plain, trimmed, {"turned", {0, 8, 5, 3}, {0, 0}, {5, 3}, false}}},
        {2, sheetFormat12(2), {plain, trimmed, {"turned", {0, 8, 5, 3}, {0, 0}, {5, 3}, true}}},
        {3, sheetFormat3(), {plain, trimmed, {"turned", {0, 8, 5, 3}, {0, 0}, {5, 3}, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        // A stored frame is not replaced by a later sheet, so without this the unrotated "turned"
        // of format 1 would still be there when format 2 is checked.
        cache->removeSpriteFrames();
        writeFile("sheet.plist", c.text);
        std::string out = captureStdout([&] { cache->addSpriteFramesWithFile("sheet.plist", texture); });
        expectFrames(c.frames);
        // Format 0's absolute original width is tested after the warning check.
        EXPECT_EQ(out.find("originalWidth/Height not found"), std::string::npos) << out;
    }
}

// The entry leaves out x, y, both offsets and originalHeight. The absent numbers read as 0, and
// the zero height is enough to set off the warning even though a width is present.
TEST_F(SpriteFrameCacheTest, FormatZeroWarnsOnAMissingOriginalSizeAndStillAddsTheFrame) {
    writeFile("sheet.plist",
              plistDoc(dict(key("frames") + dict(frameEntry0("f", key("width") + real("4") + key("height") + real("4") +
                                                                      key("originalWidth") + integer(-20))))));
    std::string out = captureStdout([&] { cache->addSpriteFramesWithFile("sheet.plist", texture); });
    EXPECT_NE(out.find("Engine: addSpriteFramesWithDictionary : engine: WARNING: originalWidth/Height not found on "
                       "the CCSpriteFrame. AnchorPoint won't work as expected. Regenrate the .plist\n"),
              std::string::npos)
        << out;
    // The frame is stored in spite of the warning, with width -20 turned into 20 and the missing
    // height left at 0.
    expectFrames({{"f", {0, 0, 4, 4}, {0, 0}, {20, 0}, false}});
}

TEST_F(SpriteFrameCacheTest, AliasesFindTheirFrameAndTheLastWriterWins) {
    writeFile("sheet.plist", sheetFormat3());
    std::string out = captureStdout([&] { cache->addSpriteFramesWithFile("sheet.plist", texture); });
    EXPECT_NE(out.find("Engine: addSpriteFramesWithDictionary : engine: WARNING: an alias with name both already "
                       "exists\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(cache->spriteFrameByName("first"), cache->spriteFrameByName("plain"));
    // Both frames list this alias. "turned" comes after "plain" in the sheet, so its claim
    // overwrites the earlier one.
    EXPECT_EQ(cache->spriteFrameByName("both"), cache->spriteFrameByName("turned"));

    // An alias whose frame is gone: null, with a message; an unknown name: null, silently.
    cache->removeSpriteFrameByName("plain");
    CCSpriteFrame* found = nullptr;
    out = captureStdout([&] { found = cache->spriteFrameByName("first"); });
    EXPECT_EQ(found, nullptr);
    // Removing a frame by its real name leaves its aliases behind, so "first" still points at
    // "plain" and the failed lookup is reported. The whole output is compared, so an extra message
    // would fail too.
    EXPECT_EQ(out, "Engine: engine: CCSpriteFrameCache: Frame 'first' not found\n");
    out = captureStdout([&] { found = cache->spriteFrameByName("nobody"); });
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(out, "");

    // Removing by alias takes the frame and the alias.
    cache->removeSpriteFrameByName("both");
    // Looking up the real name shows that the frame itself went, not just the alias used to remove
    // it.
    EXPECT_EQ(cache->spriteFrameByName("turned"), nullptr);
    out = captureStdout([&] { found = cache->spriteFrameByName("both"); });
    // Silence is the proof that the alias is gone: a leftover alias would print the "not found"
    // message, as "first" did above.
    EXPECT_EQ(out, "");
}

TEST_F(SpriteFrameCacheTest, TheFrameStoredFirstStaysAcrossSheets) {
    writeFile("a.plist", sheetFormat12(2));
    // This sheet reuses the name "plain" with a different rect, {5,5,1,1}, so the rect found
    // afterwards tells which sheet's frame is stored.
    writeFile("b.plist", plistDoc(dict(key("frames") +
                                       dict(key("plain") + dict(key("frame") + str("{{5,5},{1,1}}")) + key("only_b") +
                                            dict(key("frame") + str("{{6,6},{1,1}}"))) +
                                       key("metadata") + dict(key("format") + integer(2)))));
    cache->addSpriteFramesWithFile("a.plist", texture);
    cache->addSpriteFramesWithFile("b.plist", texture);
    EXPECT_TRUE(cache->spriteFrameByName("plain")->getRectInPixels().equals(CCRect(0, 0, 16, 8)));
    // Shows that the second sheet really was read, so "plain" kept its old rect because of the
    // name clash and not because the sheet was skipped.
    EXPECT_TRUE(cache->spriteFrameByName("only_b")->getRectInPixels().equals(CCRect(6, 6, 1, 1)));
    // addSpriteFrame replaces, though.
    CCSpriteFrame* own = CCSpriteFrame::createWithTexture(texture, CCRect(1, 1, 1, 1));
    cache->addSpriteFrame(own, "plain");
    EXPECT_EQ(cache->spriteFrameByName("plain"), own);
}

TEST_F(SpriteFrameCacheTest, RemovalsByTextureAndBySheetAndUnused) {
    // A second texture lets frames from the two sheets be told apart by texture pointer.
    auto* other = new CCTexture2D();
    writeFile("a.plist", sheetFormat12(2));
    writeFile("b.plist", plistDoc(dict(key("frames") + dict(key("b1") + dict(key("frame") + str("{{6,6},{1,1}}"))) +
                                       key("metadata") + dict(key("format") + integer(1)))));
    cache->addSpriteFramesWithFile("a.plist", texture);
    cache->addSpriteFramesWithFile("b.plist", other);
    cache->removeSpriteFramesFromTexture(other);
    EXPECT_EQ(cache->spriteFrameByName("b1"), nullptr);
    EXPECT_NE(cache->spriteFrameByName("plain"), nullptr);

    CCSpriteFrame* kept = cache->spriteFrameByName("trimmed");
    // The extra reference makes the count 2, which marks the frame as in use. "plain" stays at 1,
    // held by the cache alone, and so counts as unused.
    kept->retain();
    std::string out = captureStdout([&] { cache->removeUnusedSpriteFrames(); });
    EXPECT_NE(out.find("Engine: engine: CCSpriteFrameCache: removing unused frame: plain\n"), std::string::npos);
    EXPECT_EQ(cache->spriteFrameByName("plain"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("trimmed"), kept);

    // "plain" has already been removed, so removal by sheet must cope with names in the file that
    // the cache no longer holds.
    cache->removeSpriteFramesFromFile("a.plist");
    EXPECT_EQ(cache->spriteFrameByName("trimmed"), nullptr);
    // The count falls from 2 to 1, so the cache has let go of its reference and the test's own is
    // left, to be released next.
    EXPECT_EQ(kept->retainCount(), 1u);
    kept->release();
    other->release();
}

TEST_F(SpriteFrameCacheTest, UnreadableSheetsAndFrameEntriesAddNothing) {
    writeFile("broken.plist", "not a property list");
    // "text" holds a string where a frame dictionary belongs. It is written before the good entry
    // "ok", so a reader that gave up at the bad one would lose "ok" as well.
    writeFile("odd.plist", plistDoc(dict(key("frames") +
                                         dict(key("text") + str("not a frame") + key("ok") +
                                              dict(key("frame") + str("{{1,2},{3,4}}"))) +
                                         key("metadata") + dict(key("format") + integer(1)))));
    std::string out = captureStdout([&] {
        cache->addSpriteFramesWithFile("missing.plist", texture);
        cache->addSpriteFramesWithFile("broken.plist", texture);
        // Removing by a sheet that does not exist must be harmless too.
        cache->removeSpriteFramesFromFile("missing.plist");
        cache->addSpriteFramesWithFile("odd.plist", texture);
    });
    EXPECT_NE(out.find("couldn't read the sprite sheet missing.plist"), std::string::npos) << out;
    EXPECT_EQ(cache->spriteFrameByName("text"), nullptr);
    EXPECT_NE(cache->spriteFrameByName("ok"), nullptr);
}

TEST_F(SpriteFrameCacheTest, AnUnknownFormatIsReportedAndAddsNothing) {
    // The frame entry itself is well formed for formats 1 and 2, so the number 4 is what keeps it
    // out.
    writeFile("sheet.plist", plistDoc(dict(key("frames") + dict(key("f") + dict(key("frame") + str("{{0,0},{1,1}}"))) +
                                           key("metadata") + dict(key("format") + integer(4)))));
    std::string out = captureStdout([&] { cache->addSpriteFramesWithFile("sheet.plist", texture); });
    EXPECT_NE(out.find("format is not supported for CCSpriteFrameCache"), std::string::npos) << out;
    EXPECT_EQ(cache->spriteFrameByName("f"), nullptr);
}

TEST_F(SpriteFrameCacheTest, NullNamesArePreconditions) {
    ScriptCallScope scope;
    // The casts choose the const char* overloads; a bare nullptr as second argument would fit the
    // texture overload equally well.
    EXPECT_THROW(cache->addSpriteFramesWithFile(static_cast<const char*>(nullptr)), ScriptError);
    EXPECT_THROW(cache->addSpriteFramesWithFile("a.plist", static_cast<const char*>(nullptr)), ScriptError);
    // Unlike the two adds, removal accepts null and returns; an exception here would fail the
    // test.
    cache->removeSpriteFrameByName(nullptr);
}

TEST_F(SpriteFrameCacheTest, PurgeGivesAnEmptyCache) {
    writeFile("sheet.plist", sheetFormat12(1));
    cache->addSpriteFramesWithFile("sheet.plist", texture);
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    // The purge ends the old instance, so the pointer must be fetched again before the lookup.
    cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    EXPECT_EQ(cache->spriteFrameByName("plain"), nullptr);
}

// ---- Sheets loaded by name alone: texture lookup and the loaded-sheets hint.

class SpriteFrameCacheRenderTest : public SpriteBundleRenderTest {
protected:
    void SetUp() override {
        SpriteBundleRenderTest::SetUp();
        cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    }
    // Null stands both for an unknown frame and for a frame without a texture.
    CCTexture2D* textureOf(const char* frame) {
        CCSpriteFrame* f = cache->spriteFrameByName(frame);
        return f ? f->getTexture() : nullptr;
    }
    CCSpriteFrameCache* cache = nullptr;
};

TEST_F(SpriteFrameCacheRenderTest, TextureComesFromTheMetadataOrTheSheetName) {
    // A decoy: it matches the sheet's own name, but the metadata names sheet.png, which must win
    // and is looked up in the sheet's folder, giving ui/sheet.png.
    writePng("ui/icons.png");
    writeFile("ui/icons.plist", sheetFormat12(2)); // metadata names sheet.png
    writePng("ui/sheet.png", 8, 8);
    // No texture name in the metadata and no ui/bare.png on disk yet, so the name is derived from
    // the sheet and the load then fails.
    writeFile("ui/bare.plist",
              plistDoc(dict(key("frames") + dict(key("bare") + dict(key("frame") + str("{{0,0},{1,1}}"))) +
                            key("metadata") + dict(key("format") + integer(1)))));
    // The last dot of this path sits in the folder name. The derived name is cut at that dot, so
    // "sheets.v2/icons" becomes "sheets.png".
    writeFile("sheets.v2/icons", plistDoc(dict(key("frames") + dict(key("dotted") + dict(key("x") + real("0"))))));
    writePng("sheets.png");
    // With no dot anywhere, ".png" is simply appended, giving "plainname.png".
    writeFile("plainname", plistDoc(dict(key("frames") + dict(key("nodot") + dict(key("x") + real("0"))))));
    writePng("plainname.png");

    CCTextureCache* textures = CCTextureCache::sharedTextureCache();
    std::string out = captureStdout([&] {
        cache->addSpriteFramesWithFile("ui/icons.plist");
        cache->addSpriteFramesWithFile("ui/bare.plist");
        cache->addSpriteFramesWithFile("sheets.v2/icons");
        cache->addSpriteFramesWithFile("plainname");
    });
    // The texture cache returns the same object for a file it has already loaded, so comparing
    // pointers shows which image the sheet used.
    EXPECT_EQ(textureOf("plain"), textures->addImage("ui/sheet.png"));
    // A sheet whose texture cannot be loaded adds no frames.
    EXPECT_EQ(cache->spriteFrameByName("bare"), nullptr);
    EXPECT_NE(out.find("Engine: engine: CCSpriteFrameCache: Trying to use file ui/bare.png as texture\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Engine: engine: CCSpriteFrameCache: Couldn't load texture\n"), std::string::npos) << out;
    EXPECT_EQ(textureOf("dotted"), textures->addImage("sheets.png"));
    EXPECT_NE(out.find("Trying to use file sheets.png as texture"), std::string::npos) << out;
    EXPECT_EQ(textureOf("nodot"), textures->addImage("plainname.png"));

    // The sheet whose texture was missing was not recorded: it is read again.
    writePng("ui/bare.png");
    cache->addSpriteFramesWithFile("ui/bare.plist");
    EXPECT_EQ(textureOf("bare"), textures->addImage("ui/bare.png"));
}

TEST_F(SpriteFrameCacheRenderTest, WhichRemovalsMakeASheetBeReadAgain) {
    writePng("sheet.png");
    writeFile("sheet.plist", sheetFormat12(2));
    // A second sheet with one frame, "o", gives the removals something to act on that does not
    // belong to the sheet under test.
    writeFile("other.plist", plistDoc(dict(key("frames") + dict(key("o") + dict(key("frame") + str("{{0,0},{1,1}}"))) +
                                           key("metadata") + dict(key("format") + integer(1)))));
    writePng("other.png");
    // One way of removing, and whether sheet.plist is read again after it.
    struct Case {
        const char* removal;
        std::function<void(CCSpriteFrameCache*)> remove;
        bool readAgain;
    };
    const Case cases[] = {
        {"by an absent name", [](CCSpriteFrameCache* c) { c->removeSpriteFrameByName("absent"); }, true},
        {"all", [](CCSpriteFrameCache* c) { c->removeSpriteFrames(); }, true},
        {"unused, one unused", [](CCSpriteFrameCache* c) { c->removeUnusedSpriteFrames(); }, true},
        {"unused, all in use",
         [](CCSpriteFrameCache* c) {
             // When this runs, "o" is the one frame left in the cache. Holding it means nothing is
             // unused, nothing is removed and the hint survives; in the row before, "o" is unheld,
             // goes, and the hint is cleared.
             CCSpriteFrame* o = c->spriteFrameByName("o");
             o->retain();
             c->removeUnusedSpriteFrames();
             o->release();
         },
         false},
        {"from the other texture",
         [](CCSpriteFrameCache* c) { c->removeSpriteFramesFromTexture(c->spriteFrameByName("o")->getTexture()); },
         false},
        {"from the other sheet", [](CCSpriteFrameCache* c) { c->removeSpriteFramesFromFile("other.plist"); }, false},
        {"from this sheet", [](CCSpriteFrameCache* c) { c->removeSpriteFramesFromFile("sheet.plist"); }, true},
    };
    CCTexture2D* sheetTexture = CCTextureCache::sharedTextureCache()->addImage("sheet.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removal);
        // Clears frames and hint, so each case starts with both sheets unread whatever the
        // previous one did.
        cache->removeSpriteFrames();
        cache->addSpriteFramesWithFile("sheet.plist");
        cache->addSpriteFramesWithFile("other.plist");
        // Taking frames out by texture keeps the hint: the sheet is still "read".
        cache->removeSpriteFramesFromTexture(sheetTexture);
        cache->addSpriteFramesWithFile("sheet.plist");
        // Checks the starting point: the hint made the second add skip the sheet. Without this, a
        // frame found below would say nothing about the removal being tested.
        ASSERT_EQ(cache->spriteFrameByName("plain"), nullptr);
        c.remove(cache);
        cache->addSpriteFramesWithFile("sheet.plist");
        // The sheet's frames were taken out before the removal, so "plain" is present exactly when
        // the last add read the file again.
        EXPECT_EQ(cache->spriteFrameByName("plain") != nullptr, c.readAgain);
    }
}

TEST_F(SpriteFrameCacheRenderTest, ASheetAddedWithATextureIsNotRecorded) {
    writePng("sheet.png");
    writeFile("sheet.plist", sheetFormat12(2));
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage("sheet.png");
    cache->addSpriteFramesWithFile("sheet.plist", texture);
    cache->removeSpriteFramesFromFile("sheet.plist");
    // Removing from the file also forgets the file; both are no-ops for the
    // hint here, and the one-argument add reads the sheet.
    cache->addSpriteFramesWithFile("sheet.plist");
    // The metadata names sheet.png, so loading by name alone arrives at the same cached texture
    // that was passed in before.
    EXPECT_EQ(textureOf("plain"), texture);
    // A frame named by file loads through the texture cache on demand.
    CCSpriteFrame* byName = CCSpriteFrame::create("sheet.png", CCRect(0, 0, 1, 1));
    EXPECT_EQ(byName->getTexture(), texture);
    // A missing image still yields a frame, one whose texture is null, so the result can be
    // dereferenced.
    EXPECT_EQ(CCSpriteFrame::create("nowhere.png", CCRect(0, 0, 1, 1))->getTexture(), nullptr);
}

} // namespace
