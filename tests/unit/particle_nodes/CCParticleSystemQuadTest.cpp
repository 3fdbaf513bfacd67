// The quad renderer: the corners of a particle's quad (upright, turned, of
// size 0), its colour bytes, one particle's pixels, one draw per emitter,
// the blend rules, growing and shrinking, 32-bit indices past 16,384 quads,
// each draw showing the quads of the last update as the live count rises and
// falls, sprite frames, and the refusals (a second initialisation, counts above the
// cap).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ParticleRenderSupport.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/Checks.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

namespace engine::test {
namespace {

// Checks how particle records become quads and how quads become pixels. Some tests pass a
// hand-made record to updateQuadWithParticle and read the vertices back from quads(). Others run
// update, which fills the quads, then draw the node into an OffscreenTarget and read its pixels.
// The order matters there: a draw shows what the last update wrote, so a record edited by hand
// needs another update before it can be seen.
class ParticleQuadRenderTest : public ParticleRenderTest {};

struct Corner {
    float x, y;
};

// The four corners are named after the vertices of the quad, not after where they end up on
// screen. A turned quad keeps its names, so bl may well lie at the top.
struct CornerCase {
    const char* name;
    float rotation;
    float size;
    Corner bl, br, tl, tr;
};

// Size 4 reaches 2 to each side of the centre (10, 20), so the upright bl is (8, 18). A clockwise
// quarter turn takes an offset (x, y) to (y, -x): bl's (-2, -2) becomes (-2, 2), which gives (8,
// 22).
TEST_F(ParticleQuadRenderTest, CornerTable) {
    // A positive rotation turns the square clockwise on screen.
    const CornerCase cases[] = {
        {"upright", 0, 4, {8, 18}, {12, 18}, {8, 22}, {12, 22}},
        {"a quarter turn", 90, 4, {8, 22}, {8, 18}, {12, 22}, {12, 18}},
        {"size 0", 0, 0, {10, 20}, {10, 20}, {10, 20}, {10, 20}},
        {"size 0, turned", 90, 0, {10, 20}, {10, 20}, {10, 20}, {10, 20}},
    };
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCParticleSystemQuad* e = CCParticleSystemQuad::createWithTotalParticles(1);
        // Value initialisation zeroes the whole record, its own pos included. The corners are
        // still expected around (10, 20), so the centre comes from the second argument and not
        // from the record.
        sCCParticle p{};
        p.size = c.size;
        p.rotation = c.rotation;
        p.color = {1, 1, 1, 1};
        e->updateQuadWithParticle(&p, CCPoint(10, 20));
        const ccV3F_C4B_T2F_Quad& q = e->quads()[0];
        // Each pair holds a reference to a vertex inside the emitter's quad storage, so the
        // emitter must not be resized while the loop runs.
        const std::pair<const ccV3F_C4B_T2F&, Corner> corners[] = {
            {q.bl, c.bl}, {q.br, c.br}, {q.tl, c.tl}, {q.tr, c.tr}};
        for (const auto& [vertex, want] : corners) {
            // The tolerance is needed for the turned case, where the float cosine of 90 degrees is
            // not exactly 0.
            EXPECT_NEAR(vertex.vertices.x, want.x, 1e-4);
            EXPECT_NEAR(vertex.vertices.y, want.y, 1e-4);
            EXPECT_EQ(vertex.vertices.z, 0);
        }
    }
}

// Half of 255 is 127.5, and the cut to a byte gives 127 where rounding would give 128; in the same
// way 0.999 gives 254.745 and then 254. With opacityModifiesRGB set, the colour is multiplied by
// alpha first, so a full 1 at alpha 0.5 also ends as 127.
TEST_F(ParticleQuadRenderTest, ColourBytesTruncate) {
    struct Case {
        bool opacityModifiesRGB;
        ccColor4F colour;
        ccColor4B bytes;
    };
    const Case cases[] = {
        {true, {1, 1, 1, 0.5f}, {127, 127, 127, 127}},
        {false, {1, 0.5f, 0, 0.5f}, {255, 127, 0, 127}},
        // Out of range (a long last frame) saturates rather than wrapping.
        {false, {1.2f, -0.1f, 0.999f, 1}, {255, 0, 254, 255}},
    };
    for (const Case& c : cases) {
        CCParticleSystemQuad* e = CCParticleSystemQuad::createWithTotalParticles(1);
        e->setOpacityModifyRGB(c.opacityModifiesRGB);
        sCCParticle p{};
        p.size = 2;
        p.color = c.colour;
        e->updateQuadWithParticle(&p, CCPoint(0, 0));
        // All four vertices are read because the colour is stored once per vertex; a corner left
        // out would show up as a gradient across the quad.
        for (const ccV3F_C4B_T2F& v : {e->quads()[0].bl, e->quads()[0].br, e->quads()[0].tl, e->quads()[0].tr}) {
            EXPECT_EQ(v.colors.r, c.bytes.r);
            EXPECT_EQ(v.colors.g, c.bytes.g);
            EXPECT_EQ(v.colors.b, c.bytes.b);
            EXPECT_EQ(v.colors.a, c.bytes.a);
        }
    }
}

// A size of 8 around (16, 16) covers 12 to 20 on both axes. Pixel (13, 13) lies just inside, while
// x = 10 and y = 21 lie just outside and must stay exactly clear.
TEST_F(ParticleQuadRenderTest, OneParticlesPixels) {
    CCParticleSystemQuad* e = stillEmitter(1, solidTexture(2, 2, {255, 255, 255, 255}), 8);
    e->setPosition(CCPoint(16, 16));
    // Start and end colour are the same, so the age reached in the update has no influence on the
    // expected pixel.
    e->setStartColor({0, 1, 0, 1});
    e->setEndColor({0, 1, 0, 1});
    e->update(0.01f);
    ASSERT_EQ(e->getParticleCount(), 1u);
    OffscreenTarget target(32, 32);
    ASSERT_TRUE(target.complete());
    renderNodeTree(e, target);
    EXPECT_TRUE(pixelNear(target.pixel(16, 16), {0, 255, 0, 255}, 1));
    EXPECT_TRUE(pixelNear(target.pixel(13, 13), {0, 255, 0, 255}, 1));
    EXPECT_TRUE(pixelNear(target.pixel(10, 16), {0, 0, 0, 0}, 0));
    EXPECT_TRUE(pixelNear(target.pixel(16, 21), {0, 0, 0, 0}, 0));
}

TEST_F(ParticleQuadRenderTest, OneDrawPerEmitterAndNoneWithoutTexture) {
    CCTexture2D* white = solidTexture(2, 2, {255, 255, 255, 255});
    CCNode* root = CCNode::create();
    for (int i = 0; i < 3; ++i) {
        CCParticleSystemQuad* e = stillEmitter(20, white, 4);
        e->setPosition(CCPoint(8.0f + 16 * i, 8));
        root->addChild(e);
        e->update(0.1f);
    }
    // This emitter is set up like the others but has no texture. It is in the tree and is updated,
    // yet it must not add to the draw count.
    CCParticleSystemQuad* bare = stillEmitter(20, nullptr, 4);
    root->addChild(bare);
    bare->update(0.1f);
    OffscreenTarget target(64, 64);
    // The counter is global and keeps running across draws, so only the difference around this one
    // render says anything.
    const unsigned int before = g_uNumberOfDraws;
    renderNodeTree(root, target);
    EXPECT_EQ(g_uNumberOfDraws - before, 3u);
}

// Setting a texture works out the blend pair and the opacity flag again. Only the default pair is
// adapted: with a straight texture its source becomes GL_SRC_ALPHA and the flag is cleared. A pair
// the caller chose stays as it is, but the flag then ends up false even over a premultiplied
// texture.
TEST_F(ParticleQuadRenderTest, BlendRules) {
    CCTexture2D* straight = solidTexture(2, 2, {255, 255, 255, 255});
    CCTexture2D* premultiplied = CCTextureCache::sharedTextureCache()->addImage("spot.png");
    ASSERT_NE(premultiplied, nullptr);
    // These two checks secure the premise of the table. If both textures had the same kind of
    // alpha, the rows for straight and premultiplied would no longer test different branches.
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());
    ASSERT_FALSE(straight->hasPremultipliedAlpha());
    struct Case {
        const char* name;
        CCTexture2D* texture;
        ccBlendFunc before;
        ccBlendFunc after;
        bool opacityModifiesRGB;
    };
    const Case cases[] = {
        {"default, premultiplied",
         premultiplied,
         {GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
         {GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
         true},
        {"default, straight",
         straight,
         {GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
         {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
         false},
        {"additive, premultiplied", premultiplied, {GL_SRC_ALPHA, GL_ONE}, {GL_SRC_ALPHA, GL_ONE}, false},
        {"zero pair, straight", straight, {GL_ZERO, GL_ZERO}, {GL_ZERO, GL_ZERO}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCParticleSystemQuad* e = CCParticleSystemQuad::createWithTotalParticles(1);
        // The pair and the flag go in before the texture, because setTexture is the step that
        // reads and rewrites them. The flag starts as true so that each false in the table is a
        // visible change.
        e->setBlendFunc(c.before);
        e->setOpacityModifyRGB(true);
        e->setTexture(c.texture);
        EXPECT_EQ(e->getBlendFunc().src, c.after.src);
        EXPECT_EQ(e->getBlendFunc().dst, c.after.dst);
        EXPECT_EQ(e->getOpacityModifyRGB(), c.opacityModifiesRGB);
    }
    CCParticleSystemQuad* e = CCParticleSystemQuad::createWithTotalParticles(1);
    e->setTexture(straight);
    e->setBlendAdditive(true);
    EXPECT_TRUE(e->isBlendAdditive());
    // Turning additive blending off does not bring back an earlier pair. It chooses one from the
    // texture held at that moment, which is why the call is repeated after the texture is swapped
    // below.
    e->setBlendAdditive(false);
    EXPECT_EQ(e->getBlendFunc().src, static_cast<uint32_t>(GL_SRC_ALPHA));
    e->setTexture(premultiplied);
    e->setBlendAdditive(false);
    EXPECT_EQ(e->getBlendFunc().src, static_cast<uint32_t>(GL_ONE));
    EXPECT_FALSE(e->isBlendAdditive());
}

// Shrinking from 10 to 5 only lowers the limit: the allocation stays at 10 and the quad array at
// the same address. Growing to 40 exceeds the allocation, so the storage is made anew, and the
// quads pointer taken here must not be used after that.
TEST_F(ParticleQuadRenderTest, TotalParticlesShrinkKeepsAndGrowRebuilds) {
    CCParticleSystemQuad* e = stillEmitter(10, solidTexture(2, 2, {255, 255, 255, 255}), 4);
    e->update(0.05f);
    ASSERT_GT(e->getParticleCount(), 0u);
    ccV3F_C4B_T2F_Quad* quads = e->quads();
    e->setTotalParticles(5);
    EXPECT_EQ(e->getTotalParticles(), 5u);
    EXPECT_EQ(e->allocatedParticles(), 10u);
    EXPECT_EQ(e->quads(), quads);
    EXPECT_TRUE(e->isActive());
    e->setEmissionRate(0);
    // With a rate of 0 and no time passing, nothing is born and nothing ages. A count of 0
    // therefore means that the resize had already ended the lives of the particles present.
    e->update(0);
    EXPECT_EQ(e->getParticleCount(), 0u);

    e->setTotalParticles(40);
    EXPECT_EQ(e->getTotalParticles(), 40u);
    EXPECT_EQ(e->allocatedParticles(), 40u);
    EXPECT_EQ(e->indexBytes(), 2u);
    // This rate allows about 10,000 births in 0.01 s, far more than there is room for, so the
    // count stops at the new limit of 40.
    e->setEmissionRate(1e6f);
    e->update(0.01f);
    EXPECT_EQ(e->getParticleCount(), 40u);
}

// Each quad has four vertices, so 16,384 quads use indices 0 to 65,535, which just fill 16 bits.
// One quad more starts at vertex 65,536 and needs the wide index type.
TEST_F(ParticleQuadRenderTest, PastSixteenThousandQuadsIndicesAreWide) {
    CCParticleSystemQuad* small = CCParticleSystemQuad::createWithTotalParticles(16384);
    EXPECT_EQ(small->indexBytes(), 2u);
    // The last particle's quad is drawn from its own vertices: with 16-bit
    // indices quad 16384 would wrap onto quad 0, at the other corner.
    CCParticleSystemQuad* e = stillEmitter(16385, solidTexture(2, 2, {255, 255, 255, 255}), 4);
    EXPECT_EQ(e->indexBytes(), 4u);
    // Without emission, the births come only from the loop below, and the record at index 16384 is
    // certain to be the last quad.
    e->setEmissionRate(0);
    for (unsigned int i = 0; i < 16385; ++i) {
        ASSERT_TRUE(e->addParticle());
    }
    e->setSourcePosition(CCPoint(0, 0));
    e->update(0);
    // Move every particle far away but the last, which goes to (24, 24).
    for (unsigned int i = 0; i < 16385; ++i) {
        e->particles()[i].pos = i == 16384 ? CCPoint(24, 24) : CCPoint(-100, -100);
    }
    // The positions above were written into the records only; this update carries them over into
    // the quads that are drawn. A wrapped index would fetch quad 0 at (-100, -100), and pixel (24,
    // 24) would stay empty.
    e->update(0);
    OffscreenTarget target(32, 32);
    renderNodeTree(e, target);
    EXPECT_TRUE(pixelNear(target.pixel(24, 24), {255, 255, 255, 255}, 1));
}

TEST_F(ParticleQuadRenderTest, EachDrawShowsTheLiveQuadsOfTheLastUpdate) {
    // Each row is one update: the particles living then and where they sit;
    // the draw after it lights those spots and no spot of an earlier row.
    struct Frame {
        const char* name;
        std::vector<CCPoint> live;
    };
    const CCPoint spots[] = {{6, 6}, {16, 6}, {26, 6}, {6, 20}, {16, 20}, {26, 20}};
    const Frame frames[] = {
        {"one of four", {spots[0]}},
        {"three: the first moved, two born", {spots[1], spots[2], spots[3]}},
        {"all four, elsewhere", {spots[4], spots[5], spots[0], spots[1]}},
        {"down to two", {spots[2], spots[3]}},
        {"none", {}},
        {"one again", {spots[5]}},
    };
    CCParticleSystemQuad* e = stillEmitter(4, solidTexture(2, 2, {255, 255, 255, 255}), 4);
    // The rate of 0 leaves births to addParticle and deaths to the lives set below, so each row
    // decides the live count by itself.
    e->setEmissionRate(0);
    e->setSourcePosition(CCPoint(0, 0));
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        while (e->getParticleCount() < f.live.size()) {
            ASSERT_TRUE(e->addParticle());
        }
        // Deaths: records past the live ones run out of time in this update.
        for (unsigned int i = 0; i < e->getParticleCount(); ++i) {
            sCCParticle& p = e->particles()[i];
            p.dir = CCPoint(0, 0);
            // A record lives only while its time is above 0, so a life of 0 ends in the coming
            // update even though that has length 0. Going from four to two, records 2 and 3
            // expire. The dead are always at the tail, so no survivor changes its slot.
            p.timeToLive = i < f.live.size() ? 1000 : 0;
            if (i < f.live.size()) {
                p.pos = f.live[i];
            }
        }
        e->update(0);
        ASSERT_EQ(e->getParticleCount(), f.live.size());
        // A new target for each row makes sure that a lit spot comes from this draw and was not
        // left over from the row before.
        OffscreenTarget target(32, 32);
        renderNodeTree(e, target);
        for (const CCPoint& spot : spots) {
            // The spots are at least 10 apart and the quads are 4 wide, so a particle lights its
            // own spot and no other. Exact comparison works because the live positions are copies
            // of the spots.
            const bool lit = std::find_if(f.live.begin(), f.live.end(),
                                          [&](const CCPoint& q) { return q.equals(spot); }) != f.live.end();
            const Pixel want = lit ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 0};
            EXPECT_TRUE(pixelNear(target.pixel(static_cast<int>(spot.x), static_cast<int>(spot.y)), want, 1))
                << "spot (" << spot.x << ", " << spot.y << ") " << (lit ? "lit" : "dark");
        }
    }
}

TEST_F(ParticleQuadRenderTest, Refusals) {
    // The cap is lowered before the first emitter is made. It is inclusive: 1001 is refused and
    // leaves the count at 10, while 1000 is accepted further down.
    Settings::shared().set("particle.max_particles", "1000");
    CCParticleSystemQuad* e = CCParticleSystemQuad::createWithTotalParticles(10);
    EXPECT_TRUE(refused([&] { e->initWithTotalParticles(5); }, "Memory already alloced"));
    EXPECT_TRUE(refused([&] { e->setTotalParticles(1001); }, "above the cap of 1000"));
    EXPECT_EQ(e->getTotalParticles(), 10u);
    // The factory reports the same refusal by returning null, so callers that pass a configurable
    // count have to check the result.
    EXPECT_EQ(CCParticleSystemQuad::createWithTotalParticles(1001), nullptr);
    e->setTotalParticles(1000);
    EXPECT_EQ(e->getTotalParticles(), 1000u);
}

TEST_F(ParticleQuadRenderTest, DisplayFrames) {
    CCTexture2D* first = solidTexture(2, 2, {255, 0, 0, 255});
    CCTexture2D* second = solidTexture(4, 4, {0, 255, 0, 255});
    CCParticleSystemQuad* e = stillEmitter(1, first, 4);
    e->setDisplayFrame(CCSpriteFrame::createWithTexture(first, CCRect(0, 0, 1, 1)));
    EXPECT_EQ(e->getTexture(), first);
    // The frame's rectangle is not used: the whole of the other texture.
    e->setDisplayFrame(CCSpriteFrame::createWithTexture(second, CCRect(0, 0, 2, 2)));
    EXPECT_EQ(e->getTexture(), second);
    EXPECT_FLOAT_EQ(e->quads()[0].tr.texCoords.u, 1);
    EXPECT_FLOAT_EQ(e->quads()[0].bl.texCoords.v, 1);
    CCSpriteFrame* offset =
        CCSpriteFrame::createWithTexture(second, CCRect(0, 0, 2, 2), false, CCPoint(1, 0), CCSize(2, 2));
    // Inside this scope a refused argument is raised as a ScriptError, which the test can catch.
    // What is refused here is the frame's offset of (1, 0).
    ScriptCallScope scope;
    EXPECT_THROW(e->setDisplayFrame(offset), ScriptError);
}

TEST_F(ParticleQuadRenderTest, JoiningThenLeavingABatchChangesNothing) {
    CCTexture2D* texture = solidTexture(2, 2, {255, 255, 255, 255});
    CCParticleSystemQuad* e = stillEmitter(4, texture, 6);
    e->setPosition(CCPoint(20, 12));
    // The spread gives the particles different places, so quads that were lost or mixed up on the
    // way would change the picture.
    e->setPosVar(CCPoint(8, 4));
    e->update(0.01f);
    ASSERT_GT(e->getParticleCount(), 0u);
    OffscreenTarget before(32, 32);
    renderNodeTree(e, before);
    // Pixels and texture coordinates are copied now because the emitter gives up its quads when it
    // joins the batch.
    std::vector<uint8_t> standalone = before.pixels();
    std::vector<ccTex2F> coords;
    for (unsigned int i = 0; i < 4; ++i) {
        coords.push_back(e->quads()[i].tr.texCoords);
    }

    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture);
    batch->addChild(e);
    EXPECT_EQ(e->quads(), nullptr);
    EXPECT_EQ(e->getBatchNode(), batch);
    batch->removeChild(e, false);
    EXPECT_EQ(e->getBatchNode(), nullptr);
    // Leaving the batch gives the emitter quads of its own again. Their texture coordinates must
    // already be right at this point, before the next update.
    ASSERT_NE(e->quads(), nullptr);
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(e->quads()[i].tr.texCoords.u, coords[i].u);
        EXPECT_FLOAT_EQ(e->quads()[i].tr.texCoords.v, coords[i].v);
    }
    // The quads get their positions and colours back without any ageing, so the second picture has
    // to match the first with a tolerance of 0.
    e->update(0);
    OffscreenTarget after(32, 32);
    renderNodeTree(e, after);
    EXPECT_TRUE(imagesNear(after.pixels(), standalone, 32, 32, 0, "particle-join-leave"));
}

} // namespace
} // namespace engine::test
