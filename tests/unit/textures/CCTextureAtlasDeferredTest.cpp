// Quads handed to an atlas unwritten: a draw of runs writes and sends only
// the blocks it reaches, a plain draw writes them all, each quad is written
// once, an update keeps its block's other quads, every other operation sees
// the quads the writer makes (the same quads and pixels as an atlas given
// them one by one, also for runs whose blocks reached GL at different times
// and in different buffers), the translucent count comes with them, and a
// writer let go leaves zeros. Also the index list, which grows with the quads
// drawn: the reversed order holds before and after it grew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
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

constexpr int kSide = 8;

// Quad i: one pixel of an 8 x 8 target, (i % 8, i / 8 % 8), in a colour of
// its own; opaque unless alpha is given.
ccV3F_C4B_T2F_Quad numberedQuad(unsigned int i, GLubyte alpha = 255) {
    const auto x = static_cast<float>(i % kSide);
    const auto y = static_cast<float>(i / kSide % kSide);
    const ccColor4B c = {static_cast<GLubyte>(i * 7), static_cast<GLubyte>(i * 13 + 40),
                         static_cast<GLubyte>(i / 3 + 1), alpha};
    ccV3F_C4B_T2F_Quad q{};
    q.bl = {{x, y, 0}, c, {0, 1}};
    q.br = {{x + 1, y, 0}, c, {1, 1}};
    q.tl = {{x, y + 1, 0}, c, {0, 0}};
    q.tr = {{x + 1, y + 1, 0}, c, {1, 0}};
    return q;
}

// Writes numbered quads and remembers what it was asked for.
class NumberingWriter : public CCTextureAtlas::QuadWriter {
public:
    void writeQuads(ccV3F_C4B_T2F_Quad* quads, unsigned int from, unsigned int to) override {
        calls.emplace_back(from, to);
        for (unsigned int i = from; i < to; ++i) {
            quads[i] = numberedQuad(i);
        }
    }
    unsigned int written() const {
        unsigned int n = 0;
        for (const auto& call : calls) {
            n += call.second - call.first;
        }
        return n;
    }
    // Every call within [from, to).
    bool within(unsigned int from, unsigned int to) const {
        for (const auto& call : calls) {
            if (call.first < from || call.second > to) {
                return false;
            }
        }
        return true;
    }

    std::vector<std::pair<unsigned int, unsigned int>> calls;
};

bool sameQuad(const ccV3F_C4B_T2F_Quad& a, const ccV3F_C4B_T2F_Quad& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An 8 x 8 target with a pixel projection, drawn into with the colour program
// and no blending.
class DeferredAtlasRenderTest : public WhiteTextureRenderTest {
protected:
    void SetUp() override {
        WhiteTextureRenderTest::SetUp();
        program = CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionTextureColor");
        ASSERT_NE(program, nullptr);
        target = std::make_unique<OffscreenTarget>(kSide, kSide);
        ASSERT_TRUE(target->complete());
        ccGLBlendFunc(GL_ONE, GL_ZERO);
        pixelProjection(kSide, kSide);
    }
    void TearDown() override {
        target.reset();
        WhiteTextureRenderTest::TearDown();
    }
    // The target after draw, from a clear to black.
    std::vector<uint8_t> picture(const std::function<void()>& draw) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        program->use();
        program->setUniformsForBuiltins();
        draw();
        return target->pixels();
    }
    Pixel pixel(int x, int y) const { return target->pixel(x, y); }

    CCGLProgram* program = nullptr;
    std::unique_ptr<OffscreenTarget> target;
};

TEST_F(DeferredAtlasRenderTest, DrawsWriteAndSendOnlyTheBlocksTheyReach) {

    constexpr unsigned int kQuads = 1000;
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, 10);
    ASSERT_NE(atlas, nullptr);
    NumberingWriter writer;
    ASSERT_TRUE(atlas->deferQuads(kQuads, 0, &writer));
    EXPECT_EQ(atlas->getTotalQuads(), kQuads);
    EXPECT_EQ(atlas->getCapacity(), kQuads);
    EXPECT_TRUE(atlas->hasDeferredQuads());
    EXPECT_TRUE(atlas->quadsOpaque());
    EXPECT_TRUE(writer.calls.empty()) << "nothing is written before it is needed";

    // Quads 500 to 502 are pixels (4..6, 6) of the target.
    const unsigned int middle[] = {500, 3};
    picture([&] { atlas->drawRuns(middle, 1, false); });
    for (unsigned int i = 500; i < 503; ++i) {
        const ccColor4B c = numberedQuad(i).bl.colors;
        EXPECT_EQ(pixel(static_cast<int>(i % kSide), 6), (Pixel{c.r, c.g, c.b, 255})) << i;
    }
    EXPECT_GE(writer.written(), 3u);
    EXPECT_LE(writer.written(), 64u) << "one block, not the atlas";
    EXPECT_TRUE(writer.within(448, 512));

    // Runs write their own blocks; drawing a block again writes nothing.
    writer.calls.clear();
    const unsigned int runs[] = {10, 2, 501, 1, 900, 3};
    picture([&] { atlas->drawRuns(runs, 3, false); });
    EXPECT_LE(writer.written(), 128u);
    for (const auto& call : writer.calls) {
        EXPECT_TRUE(call.second <= 64 || (call.first >= 896 && call.second <= 960)) << call.first << "-" << call.second;
    }
    const ccColor4B far = numberedQuad(901).bl.colors;
    EXPECT_EQ(pixel(901 % kSide, 901 / kSide % kSide), (Pixel{far.r, far.g, far.b, 255}));

    // An update writes the rest of its block first and keeps its own quad,
    // which the next draw shows.
    writer.calls.clear();
    ccV3F_C4B_T2F_Quad mine = numberedQuad(700);
    mine.bl.colors = mine.br.colors = mine.tl.colors = mine.tr.colors = {250, 1, 2, 255};
    atlas->updateQuad(&mine, 700);
    EXPECT_TRUE(writer.within(640, 704));
    const unsigned int two[] = {699, 2};
    picture([&] { atlas->drawRuns(two, 1, false); });
    EXPECT_EQ(pixel(700 % kSide, 700 / kSide % kSide), (Pixel{250, 1, 2, 255}));
    const ccColor4B before = numberedQuad(699).bl.colors;
    EXPECT_EQ(pixel(699 % kSide, 699 / kSide % kSide), (Pixel{before.r, before.g, before.b, 255}));
    EXPECT_TRUE(atlas->hasDeferredQuads());

    // A plain draw, in one call, writes the rest: every quad once, in all.
    writer.calls.clear();
    const unsigned int alreadyWritten = 64 * 4;
    picture([&] { atlas->drawNumberOfQuads(2, 0); });
    EXPECT_FALSE(atlas->hasDeferredQuads());
    EXPECT_EQ(writer.written(), kQuads - alreadyWritten);
    ccV3F_C4B_T2F_Quad* quads = atlas->getQuads();
    for (unsigned int i = 0; i < kQuads; ++i) {
        ASSERT_TRUE(sameQuad(quads[i], i == 700 ? mine : numberedQuad(i))) << "quad " << i;
    }
    atlas->getQuads();
    atlas->drawQuads();
    EXPECT_EQ(writer.written(), kQuads - alreadyWritten) << "the writer is done with";

    // Only into an empty atlas.
    ScriptCallScope fromScript;
    EXPECT_THROW(atlas->deferQuads(5, 0, &writer), ScriptError);
}

TEST_F(DeferredAtlasRenderTest, EveryEditSeesTheQuadsTheWriterMakes) {
    constexpr unsigned int kQuads = 5000;
    constexpr unsigned int kCapacity = 5200;

    auto mark = [](unsigned int i) { return numberedQuad(i + 37, 128); };
    using Edit = std::function<void(CCTextureAtlas*)>;
    const struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"nothing", [](CCTextureAtlas*) {}},
        {"update a waiting quad",
         [&](CCTextureAtlas* a) {
             auto q = mark(2500);
             a->updateQuad(&q, 2500);
         }},
        {"update past the total",
         [&](CCTextureAtlas* a) {
             auto q = mark(5100);
             a->updateQuad(&q, 5100);
         }},
        {"insert",
         [&](CCTextureAtlas* a) {
             auto q = mark(2047);
             a->insertQuad(&q, 2047);
         }},
        {"remove one", [](CCTextureAtlas* a) { a->removeQuadAtIndex(3); }},
        {"remove a run", [](CCTextureAtlas* a) { a->removeQuadsAtIndex(2000, 100); }},
        {"move a block", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(2900, 10, 5); }},
        {"shift the tail",
         [](CCTextureAtlas* a) {
             a->moveQuadsFromIndex(100, 120);
             a->increaseTotalQuadsWith(20);
             a->setDirty(true);
         }},
        {"blank some", [](CCTextureAtlas* a) { a->fillWithEmptyQuadsFromIndex(70, 20); }},
        {"more in use", [](CCTextureAtlas* a) { a->increaseTotalQuadsWith(50); }},
        {"grow", [](CCTextureAtlas* a) { ASSERT_TRUE(a->resizeCapacity(kCapacity + 40)); }},
        {"shrink below the total", [](CCTextureAtlas* a) { ASSERT_TRUE(a->resizeCapacity(120)); }},
        {"empty, then in use again",
         [](CCTextureAtlas* a) {
             a->removeAllQuads();
             a->increaseTotalQuadsWith(kQuads);
         }},
        {"all dirty", [](CCTextureAtlas* a) { a->setDirty(true); }},
        {"write through the array",
         [&](CCTextureAtlas* a) {
             a->getQuads()[20] = mark(20);
             a->setDirty(true);
         }},
    };
    // What draws of every quad show, as runs (in order and backwards; their
    // blocks first drawn before and now, in more than one of the buffers
    // deferred blocks are sent to) and whole, and the quads of the storage.
    auto state = [&](CCTextureAtlas* atlas) {
        std::vector<uint8_t> out;
        const unsigned int total = atlas->getTotalQuads();
        const unsigned int split = std::min(total, 2040u);
        const unsigned int runs[] = {0, split / 2, split / 2, split - split / 2, split, total - split};
        const size_t count = split < total ? 3 : 2;
        for (bool backwards : {false, true}) {
            std::vector<uint8_t> p = picture([&] { atlas->drawRuns(runs, count, backwards); });
            out.insert(out.end(), p.begin(), p.end());
        }
        std::vector<uint8_t> all = picture([&] { atlas->drawQuads(); });
        std::vector<uint8_t> back = picture([&] { atlas->drawQuadsFrontToBack(); });
        out.insert(out.end(), all.begin(), all.end());
        out.insert(out.end(), back.begin(), back.end());
        out.push_back(atlas->quadsOpaque() ? 1 : 0);
        const auto* bytes = reinterpret_cast<const uint8_t*>(atlas->getQuads());
        out.insert(out.end(), bytes, bytes + atlas->getCapacity() * sizeof(ccV3F_C4B_T2F_Quad));
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NumberingWriter writer;
        CCTextureAtlas* deferred = CCTextureAtlas::createWithTexture(texture, kCapacity);
        ASSERT_NE(deferred, nullptr);
        ASSERT_TRUE(deferred->deferQuads(kQuads, 0, &writer));
        CCTextureAtlas* given = CCTextureAtlas::createWithTexture(texture, kCapacity);
        ASSERT_NE(given, nullptr);
        for (unsigned int i = 0; i < kQuads; ++i) {
            auto q = numberedQuad(i);
            given->updateQuad(&q, i);
        }
        // Some blocks written and sent, most waiting.
        const unsigned int runs[] = {2, 10, 130, 5, 2040, 20, 4500, 30};
        for (CCTextureAtlas* atlas : {deferred, given}) {
            picture([&] { atlas->drawRuns(runs, 4, false); });
        }
        ASSERT_TRUE(deferred->hasDeferredQuads());
        c.edit(deferred);
        c.edit(given);
        EXPECT_EQ(deferred->getTotalQuads(), given->getTotalQuads());
        EXPECT_EQ(deferred->getCapacity(), given->getCapacity());
        EXPECT_TRUE(state(deferred) == state(given));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(DeferredAtlasRenderTest, TheTranslucentCountComesWithTheQuads) {
    NumberingWriter writer;
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, 1);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->deferQuads(300, 2, &writer));
    EXPECT_FALSE(atlas->quadsOpaque());
    EXPECT_TRUE(writer.calls.empty());
    // Updates count against the quads they replace, written first.
    auto seeThrough = numberedQuad(5, 100);
    atlas->updateQuad(&seeThrough, 5);
    atlas->updateQuad(&seeThrough, 250);
    EXPECT_FALSE(atlas->quadsOpaque());
    auto opaque = numberedQuad(0);
    atlas->updateQuad(&opaque, 5);
    atlas->updateQuad(&opaque, 250);
    EXPECT_FALSE(atlas->quadsOpaque()) << "two translucent quads were the writer's";
    EXPECT_TRUE(atlas->hasDeferredQuads());
}

TEST_F(DeferredAtlasRenderTest, ALetGoWriterLeavesZerosBehind) {
    auto writer = std::make_unique<NumberingWriter>();
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, 1);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->deferQuads(200, 0, writer.get()));
    const unsigned int first[] = {0, 10};
    picture([&] { atlas->drawRuns(first, 1, false); });
    atlas->forgetQuadWriter();
    // The writer is gone: anything that still called it would read freed memory.
    writer.reset();
    picture([&] { atlas->drawQuads(); });
    ccV3F_C4B_T2F_Quad* quads = atlas->getQuads();
    const ccV3F_C4B_T2F_Quad zero{};
    for (unsigned int i = 0; i < 200; ++i) {
        ASSERT_TRUE(sameQuad(quads[i], i < 64 ? numberedQuad(i) : zero)) << "quad " << i;
    }
    EXPECT_FALSE(atlas->quadsOpaque());
    EXPECT_FALSE(atlas->hasDeferredQuads());
}

TEST_F(DeferredAtlasRenderTest, TheIndexListGrowsWithTheQuadsDrawn) {
    // Three quads over the whole target at each end of a large atlas.
    constexpr unsigned int kCapacity = 20000;
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, kCapacity);
    ASSERT_NE(atlas, nullptr);
    auto whole = [](GLubyte shade) {
        ccV3F_C4B_T2F_Quad q = numberedQuad(0);
        const ccColor4B c = {shade, static_cast<GLubyte>(255 - shade), 9, 255};
        q.bl = {{0, 0, 0}, c, {0, 1}};
        q.br = {{kSide, 0, 0}, c, {1, 1}};
        q.tl = {{0, kSide, 0}, c, {0, 0}};
        q.tr = {{kSide, kSide, 0}, c, {1, 0}};
        return q;
    };
    const unsigned int ends[] = {0, 1, 2, kCapacity - 3, kCapacity - 2, kCapacity - 1};
    for (unsigned int k = 0; k < 6; ++k) {
        auto q = whole(static_cast<GLubyte>(10 + k * 40));
        atlas->updateQuad(&q, ends[k]);
    }
    auto shown = [&](const std::function<void()>& draw) {
        picture(draw);
        return pixel(4, 4).r;
    };
    // The first draws reach only the front of the atlas, then the back.
    EXPECT_EQ(shown([&] { atlas->drawNumberOfQuads(3, 0); }), 90);
    const unsigned int front[] = {0, 3};
    EXPECT_EQ(shown([&] { atlas->drawRuns(front, 1, true); }), 10);
    const unsigned int back[] = {kCapacity - 3, 3};
    EXPECT_EQ(shown([&] { atlas->drawRuns(back, 1, true); }), 130);
    EXPECT_EQ(shown([&] { atlas->drawRuns(back, 1, false); }), 210);
    const unsigned int both[] = {0, 3, kCapacity - 3, 3};
    EXPECT_EQ(shown([&] { atlas->drawRuns(both, 2, true); }), 10);
    EXPECT_EQ(shown([&] { atlas->drawQuadsFrontToBack(); }), 10);
    EXPECT_EQ(shown([&] { atlas->drawQuads(); }), 210);
    EXPECT_EQ(shown([&] { atlas->drawRuns(back, 1, true); }), 130);
    EXPECT_EQ(shown([&] { atlas->drawRuns(both, 2, false); }), 210);
    EXPECT_EQ(shown([&] { atlas->drawNumberOfQuads(2, 0); }), 50) << "a plain draw after runs counts from quad 0";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
