// The texture atlas: the quad operations on a row of marked quads, resizing,
// the dirty flag, the count of translucent quads against a model through
// random edits, and drawing on the off-screen surface (three quads in one
// call; a quad past the 16-bit index range; the reversed order, also after
// the atlas grew).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TextureTestSupport.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/Checks.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

using namespace engine;
using namespace engine::test;

namespace {

// A quad over (x0, y0)-(x1, y1) in one colour; tl.vertices.z carries a mark.
ccV3F_C4B_T2F_Quad makeQuad(float x0, float y0, float x1, float y1, ccColor4B color, float mark = 0) {
    ccV3F_C4B_T2F_Quad q{};
    // Bottom corners take texture v = 1 and top corners v = 0. Only the top left z can differ from
    // 0, so a marked quad still covers the same x and y range as an unmarked one.
    q.bl = {{x0, y0, 0}, color, {0, 1}};
    q.br = {{x1, y0, 0}, color, {1, 1}};
    q.tl = {{x0, y1, mark}, color, {0, 0}};
    q.tr = {{x1, y1, 0}, color, {1, 0}};
    return q;
}

// Fixture that turns atlas contents into short strings. atlasOf writes a letter into each quad as
// a number in the z of its top left corner, and marks reads the numbers back, so a test can state
// the expected order as text such as "ADBCE". drawWithColourProgram is the drawing path shared by
// the tests that check pixels.
class TextureAtlasRenderTest : public WhiteTextureRenderTest {
protected:
    // The marks of the first total quads as letters: "ABCDE".
    static std::string marks(CCTextureAtlas* atlas) {
        std::string out;
        // getQuads sets the dirty flag, as DirtyFlagFollowsChangesAndUploads expects, so calling
        // marks before a check of isDirty would change the answer.
        ccV3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (unsigned int i = 0; i < atlas->getTotalQuads(); ++i) {
            float m = quads[i].tl.vertices.z;
            // Mark 1 gives 'A' and mark 6 gives 'A' + 6 - 1 = 'F'. Mark 0 is an empty or unmarked
            // quad and shows as a dot, so gaps stay visible in the string.
            out += m == 0 ? '.' : static_cast<char>('A' + static_cast<int>(m) - 1);
        }
        return out;
    }

    // Builds an atlas by inserting one quad per letter. Each index equals the current total, so
    // every insert is an append. The capacity must be at least the number of letters.
    CCTextureAtlas* atlasOf(const char* letters, unsigned int capacity) {
        CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, capacity);
        EXPECT_NE(atlas, nullptr);
        for (unsigned int i = 0; letters[i]; ++i) {
            // 'A' becomes 1 and 'C' becomes 3. The + 1 keeps 0 free for slots that were never
            // written.
            ccV3F_C4B_T2F_Quad q = makeQuad(0, 0, 1, 1, {0, 0, 0, 0}, static_cast<float>(letters[i] - 'A' + 1));
            atlas->insertQuad(&q, i);
        }
        return atlas;
    }

    // The program has to be in use with its uniforms set before the quads are drawn. ASSERT_NE
    // returns from this helper only, so on a missing program the calling test records the failure
    // and carries on.
    void drawWithColourProgram(CCTextureAtlas* atlas, unsigned int n, unsigned int start) {
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionTextureColor");
        ASSERT_NE(program, nullptr);
        program->use();
        program->setUniformsForBuiltins();
        atlas->drawNumberOfQuads(n, start);
    }
};

// Runs each operation on its own "ABCDE" atlas with room for eight quads and compares the
// resulting row. The operations are plain function pointers, so the lambdas in the table cannot
// capture anything.
TEST_F(TextureAtlasRenderTest, QuadOperationsRearrangeAsExpected) {
    struct Case {
        const char* name;
        void (*op)(CCTextureAtlas*);
        const char* after;
    };
    // The three-argument move takes source, amount and destination, where the destination is the
    // block's index in the finished row. Moving one quad from 1 to 3 takes B out, leaves ACDE and
    // puts B back at index 3: ACDBE. The two-argument move copies everything from the source to
    // the end and leaves the total alone: from 3 to 1, D and E overwrite B and C, and the old D
    // and E remain, giving ADEDE.
    const Case cases[] = {
        {"move block to the front", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(3, 1, 1); }, "ADBCE"},
        {"move block to the back", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(1, 1, 3); }, "ACDBE"},
        {"move two to the front", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(3, 2, 0); }, "DEABC"},
        {"move to the same place", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(2, 2, 2); }, "ABCDE"},
        {"remove one", [](CCTextureAtlas* a) { a->removeQuadAtIndex(1); }, "ACDE"},
        {"remove last", [](CCTextureAtlas* a) { a->removeQuadAtIndex(4); }, "ABCD"},
        {"remove a run", [](CCTextureAtlas* a) { a->removeQuadsAtIndex(1, 3); }, "AE"},
        {"remove every quad", [](CCTextureAtlas* a) { a->removeQuadsAtIndex(0, 5); }, ""},
        {"insert at the front",
         [](CCTextureAtlas* a) {
             // Mark 6 reads back as F, a letter that the starting row does not contain.
             auto q = makeQuad(0, 0, 1, 1, {}, 6);
             a->insertQuad(&q, 0);
         },
         "FABCDE"},
        {"insert at the end",
         [](CCTextureAtlas* a) {
             auto q = makeQuad(0, 0, 1, 1, {}, 6);
             a->insertQuad(&q, 5);
         },
         "ABCDEF"},
        {"update past the end",
         [](CCTextureAtlas* a) {
             // Index 7 is the last slot of capacity 8. Writing it raises the total from 5 to 8,
             // which brings the unwritten slots 5 and 6 into use as two dots.
             auto q = makeQuad(0, 0, 1, 1, {}, 6);
             a->updateQuad(&q, 7);
         },
         "ABCDE..F"},
        {"copy the tail forward", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(3, 1); }, "ADEDE"},
        {"empty quads", [](CCTextureAtlas* a) { a->fillWithEmptyQuadsFromIndex(1, 2); }, "A..DE"},
        {"shrink below the total", [](CCTextureAtlas* a) { EXPECT_TRUE(a->resizeCapacity(3)); }, "ABC"},
    };
    for (const Case& c : cases) {
        // A new atlas for each case keeps one operation's result from feeding the next.
        CCTextureAtlas* atlas = atlasOf("ABCDE", 8);
        ASSERT_NE(atlas, nullptr);
        c.op(atlas);
        EXPECT_EQ(marks(atlas), c.after) << c.name;
    }
}

TEST_F(TextureAtlasRenderTest, ResizingKeepsQuadsAndZeroesNewOnes) {
    // The atlas starts full, so the two quads have to survive a move to larger storage.
    CCTextureAtlas* atlas = atlasOf("AB", 2);
    ASSERT_TRUE(atlas->resizeCapacity(5));
    EXPECT_EQ(atlas->getCapacity(), 5u);
    EXPECT_EQ(marks(atlas), "AB");
    // Raises the total from 2 to 5 without writing any quad, which exposes slots 2 to 4 just as
    // the resize left them.
    atlas->increaseTotalQuadsWith(3);
    EXPECT_EQ(marks(atlas), "AB...");
    ccV3F_C4B_T2F_Quad zero{};
    // Compares all bytes of the last new slot, since marks looks at a single z value and would
    // miss leftovers in the other fields.
    EXPECT_EQ(std::memcmp(&atlas->getQuads()[4], &zero, sizeof zero), 0);
    // Asking for the capacity the atlas already has counts as success. Emptying it afterwards
    // resets the total but keeps the storage.
    EXPECT_TRUE(atlas->resizeCapacity(5));
    atlas->removeAllQuads();
    EXPECT_EQ(atlas->getTotalQuads(), 0u);
    EXPECT_EQ(atlas->getCapacity(), 5u);
}

TEST_F(TextureAtlasRenderTest, DirtyFlagFollowsChangesAndUploads) {
    CCTextureAtlas* atlas = atlasOf("AB", 4);
    // The inserts made by atlasOf have not been drawn yet, so they are still waiting to be
    // uploaded.
    EXPECT_TRUE(atlas->isDirty());
    drawWithColourProgram(atlas, 2, 0);
    EXPECT_FALSE(atlas->isDirty()) << "the draw uploaded the quads";
    // Emptying the atlas leaves no quad to send, so the flag stays clear.
    atlas->removeAllQuads();
    EXPECT_FALSE(atlas->isDirty());
    // The result is dropped on purpose: handing out the pointer is enough to set the flag, because
    // the atlas cannot tell whether the caller writes through it.
    atlas->getQuads();
    EXPECT_TRUE(atlas->isDirty()) << "the caller may write through getQuads";
}

TEST_F(TextureAtlasRenderTest, BadIndicesAreProgrammingErrors) {
    // Three quads in a capacity of four keep the two limits apart: index 3 lies inside the storage
    // but past the quads in use.
    CCTextureAtlas* atlas = atlasOf("ABC", 4);
    // The checks are expected to surface as ScriptError while this object is alive, so it has to
    // come before the bad calls.
    ScriptCallScope fromScript;
    auto q = makeQuad(0, 0, 1, 1, {});
    // updateQuad may write past the total, so its limit is the capacity: 4 is the first bad index.
    // Removal is limited by the total, so there index 3 is already bad.
    EXPECT_THROW(atlas->updateQuad(&q, 4), ScriptError);
    EXPECT_THROW(atlas->removeQuadAtIndex(3), ScriptError);
    // The run would end at 2 + 2 = 4, past the total of 3.
    EXPECT_THROW(atlas->removeQuadsAtIndex(2, 2), ScriptError);
    // The block of two would end at 2 + 2 = 4, again past the total of 3.
    EXPECT_THROW(atlas->moveQuadsFromIndex(0, 2, 2), ScriptError);
    // Without an amount, all three quads from index 0 would be copied to index 2 and end at 5,
    // past the capacity of 4.
    EXPECT_THROW(atlas->moveQuadsFromIndex(0, 2), ScriptError);
    // A refused call must leave the row as it was, so the check has to happen before anything is
    // moved.
    EXPECT_EQ(marks(atlas), "ABC");
}

TEST_F(TextureAtlasRenderTest, ThreeQuadsDrawInOneCall) {
    OffscreenTarget target(12, 4);
    ASSERT_TRUE(target.complete());
    // Source times one plus destination times zero: each quad replaces what is under it, so pixels
    // can be compared with the vertex colours exactly.
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    pixelProjection(12, 4);

    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, 3);
    ASSERT_NE(atlas, nullptr);
    const ccColor4B colors[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (unsigned int i = 0; i < 3; ++i) {
        // Quad i spans x from 4i to 4i + 4, so quad 1 covers pixel columns 4 to 7 and neighbours
        // touch without overlapping.
        auto q = makeQuad(static_cast<float>(i * 4), 0, static_cast<float>(i * 4 + 4), 4, colors[i]);
        atlas->updateQuad(&q, i);
    }
    // The counter is global and earlier tests may have raised it, so only the difference counts.
    unsigned int drawsBefore = g_uNumberOfDraws;
    drawWithColourProgram(atlas, 3, 0);
    EXPECT_EQ(g_uNumberOfDraws, drawsBefore + 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (unsigned int i = 0; i < 3; ++i) {
        // Offsets 0 and 3 are the first and last pixel columns of a quad, where a shifted or
        // narrowed quad would show first.
        for (int x : {0, 3}) {
            Pixel expected{colors[i].r, colors[i].g, colors[i].b, 255};
            EXPECT_EQ(target.pixel(static_cast<int>(i) * 4 + x, 1), expected) << "quad " << i;
        }
    }

    // A run from the middle draws only that quad.
    glClear(GL_COLOR_BUFFER_BIT);
    // One quad starting at index 1. The samples at x = 1, 5 and 9 fall in the columns of quads 0,
    // 1 and 2, and only the middle one may be coloured.
    drawWithColourProgram(atlas, 1, 1);
    EXPECT_EQ(target.pixel(1, 1), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(target.pixel(5, 1), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(target.pixel(9, 1), (Pixel{0, 0, 0, 255}));

    // No quads, no draw call.
    CCTextureAtlas* empty = CCTextureAtlas::createWithTexture(texture, 0);
    // A capacity of 0 is valid and still yields an atlas; both ways of drawing it must leave the
    // counter alone.
    ASSERT_NE(empty, nullptr);
    drawsBefore = g_uNumberOfDraws;
    drawWithColourProgram(empty, 0, 0);
    empty->drawQuads();
    EXPECT_EQ(g_uNumberOfDraws, drawsBefore);
}

// Each edit is made on an atlas whose buffer already holds the quads from
// before it; the redraw must show every quad as it now is, whatever part of
// the buffer the draw chose to send. The reference is a fresh atlas holding
// the same quads. Drawing each quad alone shows which quad sits at which
// index, which a full draw of quads in their own columns would not. Most
// edits touch only a few quads, so the partial send is what they exercise.
TEST_F(TextureAtlasRenderTest, RedrawAfterAnEditShowsEveryQuadAsItNowIs) {
    constexpr unsigned int kQuads = 8;
    // Two slots more than the base quads leave room for an insert, for shifting the tail by one
    // and for a write at index 9.
    constexpr unsigned int kCapacity = 10;
    // Each slot has a column two pixels wide, and the width covers slots 0 to 9: (8 + 2) * 2 = 20
    // pixels.
    OffscreenTarget target(static_cast<int>(kQuads + 2) * 2, 2);
    ASSERT_TRUE(target.complete());
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    pixelProjection(target.width(), target.height());

    // The colour encodes both slot and shade, so a quad in the wrong place or with old contents
    // changes the picture. Blue is slot * 20, at most 180 for slot 9, and so fits a byte.
    auto column = [](unsigned int slot, unsigned char shade) {
        return makeQuad(static_cast<float>(slot * 2), 0, static_cast<float>(slot * 2 + 2), 2,
                        {shade, static_cast<unsigned char>(255 - shade), static_cast<unsigned char>(slot * 20), 255});
    };
    // A quad in a column of its own, in a colour no base quad has.
    auto marked = [&](unsigned int slot) { return column(slot, 7); };

    using Edit = std::function<void(CCTextureAtlas*)>;
    // The edits capture local helpers, so they are held as std::function rather than as function
    // pointers.
    const struct {
        const char* name;
        unsigned int firstDrawn; // quads drawn before the edit (from 0)
        Edit edit;
    } cases[] = {
        {"update one quad", kQuads,
         [&](CCTextureAtlas* a) {
             auto q = marked(3);
             a->updateQuad(&q, 3);
         }},
        {"update two far apart", kQuads,
         [&](CCTextureAtlas* a) {
             auto q = marked(0);
             a->updateQuad(&q, 0);
             q = marked(7);
             a->updateQuad(&q, 7);
         }},
        {"update past the total", kQuads,
         [&](CCTextureAtlas* a) {
             // Raises the total from 8 to 10. Slot 8 comes into use without ever being written, so
             // the buffer must hold the right contents for it as well as for slot 9.
             auto q = marked(9);
             a->updateQuad(&q, 9);
         }},
        {"update past what was drawn", 3,
         [&](CCTextureAtlas* a) {
             // Only three quads were asked for before this edit, yet the later draws use all
             // eight. Quads 3 to 5 and 7 must show too, although the edit did not touch them.
             auto q = marked(6);
             a->updateQuad(&q, 6);
         }},
        {"insert at the front", kQuads,
         [&](CCTextureAtlas* a) {
             // Column 8 is used by no base quad, so the inserted quad hides none of them in the
             // full draw.
             auto q = marked(8);
             a->insertQuad(&q, 0);
         }},
        {"insert in the middle", kQuads,
         [&](CCTextureAtlas* a) {
             auto q = marked(8);
             a->insertQuad(&q, 5);
         }},
        {"remove one", kQuads, [](CCTextureAtlas* a) { a->removeQuadAtIndex(2); }},
        {"remove the last", kQuads, [](CCTextureAtlas* a) { a->removeQuadAtIndex(kQuads - 1); }},
        {"remove a run", kQuads, [](CCTextureAtlas* a) { a->removeQuadsAtIndex(1, 3); }},
        {"move a block back", kQuads, [](CCTextureAtlas* a) { a->moveQuadsFromIndex(6, 2, 4); }},
        {"move a quad on", kQuads, [](CCTextureAtlas* a) { a->moveQuadsFromIndex(1, 1, 2); }},
        {"move a block far", kQuads, [](CCTextureAtlas* a) { a->moveQuadsFromIndex(5, 2, 0); }},
        {"shift the tail, then dirty", kQuads,
         [](CCTextureAtlas* a) {
             // Quads 4 to 7 are copied to 5 to 8 while the total stays 8. Raising it to 9 brings
             // the last copy into use, and slot 4 keeps its old quad, so slots 4 and 5 then hold
             // the same one.
             a->moveQuadsFromIndex(4, 5);
             a->increaseTotalQuadsWith(1);
             a->setDirty(true);
         }},
        {"shift the tail, then update another", kQuads,
         [&](CCTextureAtlas* a) {
             // The shift changes slots 7 and 8 and the update changes slot 5. Both changes have to
             // reach the buffer, not just the later one.
             a->moveQuadsFromIndex(6, 7);
             auto q = marked(5);
             a->updateQuad(&q, 5);
         }},
        {"blank a quad, then update another", kQuads,
         [&](CCTextureAtlas* a) {
             // Two separate changes before one draw: slot 5 becomes empty and slot 7 gets a new
             // quad.
             a->fillWithEmptyQuadsFromIndex(5, 1);
             auto q = marked(7);
             a->updateQuad(&q, 7);
         }},
        {"write through the array", kQuads, [&](CCTextureAtlas* a) { a->getQuads()[4] = marked(4); }},
        {"swap in another array", kQuads,
         [&](CCTextureAtlas* a) {
             ccV3F_C4B_T2F_Quad* old = a->getQuads();
             // The replacement must hold the full capacity, not just the quads in use, because the
             // atlas goes on using it with its old capacity.
             auto* fresh = static_cast<ccV3F_C4B_T2F_Quad*>(std::malloc(kCapacity * sizeof(ccV3F_C4B_T2F_Quad)));
             std::memcpy(fresh, old, kCapacity * sizeof(ccV3F_C4B_T2F_Quad));
             fresh[2] = marked(2);
             // The edit frees the old array itself after the swap. Slot 2 was altered before the
             // atlas knew the new array, so sending only slot 5, updated later, would leave the
             // old quad 2 on screen.
             a->setQuads(fresh);
             std::free(old);
             auto q = marked(5);
             a->updateQuad(&q, 5);
         }},
        {"grow the storage", kQuads,
         [&](CCTextureAtlas* a) {
             // With new storage all quads have to be sent again, although only quad 1 changes
             // afterwards. The assertion leaves this lambda only, not the test.
             ASSERT_TRUE(a->resizeCapacity(kCapacity + 5));
             auto q = marked(1);
             a->updateQuad(&q, 1);
         }},
    };

    // All quads, then each one alone.
    auto picture = [&](CCTextureAtlas* atlas) {
        // Appends the pixels of total + 1 draws: for eight quads, one full draw and eight single
        // ones. A different number of quads therefore also makes two results unequal.
        std::vector<uint8_t> out;
        const unsigned int total = atlas->getTotalQuads();
        for (unsigned int pass = 0; pass <= total; ++pass) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            if (pass == 0) {
                drawWithColourProgram(atlas, total, 0);
            } else {
                // Pass 1 draws quad 0, since pass 0 is taken by the full draw.
                drawWithColourProgram(atlas, 1, pass - 1);
            }
            std::vector<uint8_t> p = target.pixels();
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, kCapacity);
        ASSERT_NE(atlas, nullptr);
        for (unsigned int i = 0; i < kQuads; ++i) {
            // Shades run from 100 to 205 in steps of 15, so none equals the 7 used by the marked
            // quads.
            auto q = column(i, static_cast<unsigned char>(100 + i * 15));
            atlas->updateQuad(&q, i);
        }
        // Puts the quads into the buffer first. The assertion after it makes sure that any later
        // upload is caused by the edit alone.
        drawWithColourProgram(atlas, c.firstDrawn, 0);
        ASSERT_FALSE(atlas->isDirty());
        c.edit(atlas);
        // Must come before the getQuads call below: that call sets the dirty flag, and a draw
        // after it could send more than the edit itself had caused, hiding a quad that was left
        // out.
        std::vector<uint8_t> edited = picture(atlas);

        CCTextureAtlas* fresh = CCTextureAtlas::createWithTexture(texture, atlas->getCapacity());
        ASSERT_NE(fresh, nullptr);
        const unsigned int total = atlas->getTotalQuads();
        ccV3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (unsigned int i = 0; i < total; ++i) {
            // Copies the quads one by one into an atlas that has never been drawn, so its buffer
            // cannot hold anything stale.
            fresh->updateQuad(&quads[i], i);
        }
        EXPECT_EQ(edited, picture(fresh));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(TextureAtlasRenderTest, QuadsPastTheSixteenBitIndexRangeDraw) {
    OffscreenTarget target(8, 8);
    ASSERT_TRUE(target.complete());
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    pixelProjection(8, 8);

    // Four vertices per quad make 65600 vertices, 64 more than 16-bit indices can address.
    constexpr unsigned int kCapacity = 16400;
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, kCapacity);
    ASSERT_NE(atlas, nullptr);
    // Quad 0 in the left half, the last quad in the right half: with 16-bit
    // indices the last one would wrap onto quad 16400 - 16384 = 16.
    auto left = makeQuad(0, 0, 4, 8, {255, 0, 0, 255});
    auto right = makeQuad(4, 0, 8, 8, {0, 255, 0, 255});
    atlas->updateQuad(&left, 0);
    // Writing the last slot raises the total straight to the capacity. The quads in between are
    // still zeroed, have no area and colour no pixel.
    atlas->updateQuad(&right, kCapacity - 1);
    EXPECT_EQ(atlas->getTotalQuads(), kCapacity);
    drawWithColourProgram(atlas, kCapacity, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The samples lie well inside each half. If the last quad were lost or replaced by an empty
    // one, the right half would stay black.
    EXPECT_EQ(target.pixel(1, 4), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(target.pixel(6, 4), (Pixel{0, 255, 0, 255}));
}

// Applies 3000 random edits to an atlas and to a plain array of alpha values, and after each step
// compares the total and the opaque answer. When an operation's condition does not hold, the step
// changes nothing and is still checked.
TEST_F(TextureAtlasRenderTest, TranslucentCountFollowsEveryKindOfWrite) {
    // A model of every slot's alpha (beyond the total too: removals leave
    // stale quads there, which a write past the end brings back into use).
    constexpr unsigned int kCapacity = 24;
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, kCapacity);
    ASSERT_NE(atlas, nullptr);
    std::vector<GLubyte> alpha(kCapacity, 0);
    unsigned int total = 0;
    // The fixed seed gives the same sequence on each run, so a failing step number can be
    // reproduced.
    std::mt19937 random(5);
    // Gives a value from 0 to n - 1, and 0 for n = 0, which avoids a division by zero.
    auto pick = [&](unsigned int n) { return n ? static_cast<unsigned int>(random() % n) : 0u; };
    auto quadOf = [&](GLubyte a) { return makeQuad(0, 0, 1, 1, {10, 20, 30, a}); };
    // About one new quad in twenty is translucent. A higher share would make an entirely opaque
    // row of up to 24 quads rare.
    auto newAlpha = [&] { return pick(20) == 0 ? GLubyte{200} : GLubyte{255}; };
    int opaqueSeen = 0;
    int translucentSeen = 0;
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const unsigned int op = pick(11);
        if (op <= 2) { // write a quad, mostly in use, sometimes at or past the end
            const unsigned int index = op == 2 ? pick(kCapacity) : (total ? pick(total) : 0);
            GLubyte a = newAlpha();
            ccV3F_C4B_T2F_Quad q = quadOf(a);
            atlas->updateQuad(&q, index);
            alpha[index] = a;
            // A write past the end also takes in the slots between: with total 5, a write at 9
            // makes it 10, and slots 5 to 8 count with whatever alpha they last held.
            total = std::max(total, index + 1);
        } else if (op == 3 && total < kCapacity) {
            const unsigned int index = pick(total + 1);
            GLubyte a = newAlpha();
            ccV3F_C4B_T2F_Quad q = quadOf(a);
            atlas->insertQuad(&q, index);
            // Only the quads in use move up; the slots past them keep theirs.
            std::copy_backward(alpha.begin() + index, alpha.begin() + total, alpha.begin() + total + 1);
            alpha[index] = a;
            ++total;
        } else if ((op == 4 || op == 5) && total > 0) {
            const unsigned int index = pick(total);
            // The amount runs from 1 to total - index, so the removed run never reaches past the
            // quads in use.
            const unsigned int amount = op == 4 ? 1 : 1 + pick(total - index);
            if (op == 4) {
                atlas->removeQuadAtIndex(index);
            } else {
                atlas->removeQuadsAtIndex(index, amount);
            }
            // The slots after the new end keep what they held.
            std::copy(alpha.begin() + index + amount, alpha.begin() + total, alpha.begin() + index);
            total -= amount;
        } else if (op == 6 && total > 1) {
            const unsigned int amount = 1 + pick(total - 1);
            const unsigned int from = pick(total - amount + 1);
            // Source and destination are both at most total - amount, so the block fits at either
            // place. With total 5 and amount 2 they range from 0 to 3.
            const unsigned int to = pick(total - amount + 1);
            atlas->moveQuadsFromIndex(from, amount, to);
            std::vector<GLubyte> block(alpha.begin() + from, alpha.begin() + from + amount);
            alpha.erase(alpha.begin() + from, alpha.begin() + from + amount);
            // The destination counts in the row after the block has been taken out, which is why
            // the model erases first and inserts second.
            alpha.insert(alpha.begin() + to, block.begin(), block.end());
        } else if (op == 7 && total > 0) { // a write the atlas does not see
            const unsigned int index = pick(total);
            const GLubyte a = newAlpha();
            ccV3F_C4B_T2F_Quad& q = atlas->getQuads()[index];
            // The alpha changes after getQuads has returned, so the atlas cannot have counted it
            // in that call and has to look at the array again when asked.
            q.bl.colors.a = q.br.colors.a = q.tl.colors.a = q.tr.colors.a = a;
            alpha[index] = a;
        } else if (op == 8 && total > 0 && pick(4) == 0) {
            const unsigned int index = pick(total);
            const unsigned int amount = 1 + pick(total - index);
            atlas->fillWithEmptyQuadsFromIndex(index, amount);
            // Empty quads have alpha 0 and so count as translucent.
            std::fill(alpha.begin() + index, alpha.begin() + index + amount, GLubyte{0});
        } else if (op == 9 && total < kCapacity) {
            const unsigned int amount = 1 + pick(kCapacity - total);
            // No quad is written here; stale slots come back into use, and their old alpha decides
            // the answer.
            atlas->increaseTotalQuadsWith(amount);
            total += amount;
        } else if (op == 10 && pick(10) == 0) {
            atlas->removeAllQuads();
            // The model keeps its alpha values, because emptying the atlas leaves the old quads in
            // their slots.
            total = 0;
        }
        ASSERT_EQ(atlas->getTotalQuads(), total);
        // For an empty row all_of gives true, so an atlas without quads has to report itself
        // opaque.
        const bool expected = std::all_of(alpha.begin(), alpha.begin() + total, [](GLubyte a) { return a == 255; });
        ASSERT_EQ(atlas->quadsOpaque(), expected);
        (expected ? opaqueSeen : translucentSeen)++;
    }
    // Both answers came up often enough to mean something.
    EXPECT_GT(opaqueSeen, 200);
    EXPECT_GT(translucentSeen, 200);
    // A shrink below the total counts again.
    ccV3F_C4B_T2F_Quad seeThrough = quadOf(100);
    atlas->removeAllQuads();
    for (unsigned int i = 0; i < 6; ++i) {
        ccV3F_C4B_T2F_Quad q = quadOf(255);
        // Only the last of the six quads is translucent, so cutting the capacity to 5 drops
        // exactly that one and the answer has to flip to opaque.
        atlas->updateQuad(i == 5 ? &seeThrough : &q, i);
    }
    EXPECT_FALSE(atlas->quadsOpaque());
    ASSERT_TRUE(atlas->resizeCapacity(5));
    EXPECT_TRUE(atlas->quadsOpaque());
}

// Draws three stacked quads in both orders at three capacities. The top colour tells which quad
// was drawn last: blue for the normal order, red for the reversed one.
TEST_F(TextureAtlasRenderTest, FrontToBackDrawsTheLastQuadFirstAlsoAfterGrowing) {
    OffscreenTarget target(8, 8);
    ASSERT_TRUE(target.complete());
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    pixelProjection(8, 8);
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, 3);
    ASSERT_NE(atlas, nullptr);
    // Three quads over the whole target: without a depth test the one drawn
    // last is what shows.
    const ccColor4B colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (unsigned int i = 0; i < 3; ++i) {
        ccV3F_C4B_T2F_Quad q = makeQuad(0, 0, 8, 8, colours[i]);
        atlas->updateQuad(&q, i);
    }
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionTextureColor");
    ASSERT_NE(program, nullptr);
    // The first resize keeps the capacity of 3. At 40000 quads there are 160000 vertex slots, more
    // than 16-bit indices can address, so the reversed order must also hold in that range.
    for (unsigned int capacity : {3u, 10u, 40000u}) {
        SCOPED_TRACE(capacity);
        ASSERT_TRUE(atlas->resizeCapacity(capacity));
        program->use();
        program->setUniformsForBuiltins();
        glClear(GL_COLOR_BUFFER_BIT);
        atlas->drawQuads();
        EXPECT_EQ(target.pixel(4, 4), (Pixel{0, 0, 255, 255}));
        // Without this clear, a reversed draw that did nothing would leave the blue of the draw
        // before.
        glClear(GL_COLOR_BUFFER_BIT);
        atlas->drawQuadsFrontToBack();
        EXPECT_EQ(target.pixel(4, 4), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

} // namespace
