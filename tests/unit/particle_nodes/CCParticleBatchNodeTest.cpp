// The particle batch node: the worked example as a range table, seeded
// random adds, reorders and removals against a model of the ranges, batched
// emitters drawing the pixels they draw alone with one draw call, deaths
// blanking their quads, the grid capture, and the refusals (a failed atlas
// growth, a node without a texture, a count change while batched, a quad
// index past the atlas).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ParticleRenderSupport.h"
#include "cocoa/CCArray.h"
#include "effects/CCGrid.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "support/Checks.h"
#include "support/ccRandom.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

namespace engine::test {
namespace {

class ParticleBatchRenderTest : public ParticleRenderTest {
protected:
    void SetUp() override {
        ParticleRenderTest::SetUp();
        // White, so the colour set on an emitter comes through unchanged. It is made after the
        // base class has set up what the tests draw with.
        texture = solidTexture(2, 2, {255, 255, 255, 255});
    }
    void TearDown() override {
        // The hook belongs to the class and not to one node, so it would outlast a test that stops
        // at a failed assertion and refuse growth in the tests after it.
        CCParticleBatchNode::setAtlasGrowthHookForTesting(nullptr);
        ParticleRenderTest::TearDown();
    }
    // Emitters made here share the fixture's texture, which a batch built with that texture
    // requires of its children.
    CCParticleSystemQuad* emitter(unsigned int total) { return stillEmitter(total, texture, 4); }
    CCTexture2D* texture = nullptr;
};

// A child and the first atlas quad it should own; its range runs from there for as many quads as
// it has particles.
struct Range {
    CCParticleSystem* child;
    unsigned int start;
};

::testing::AssertionResult rangesAre(CCParticleBatchNode* batch, const std::vector<Range>& want) {
    CCArray* children = batch->getChildren();
    // Checked first, so that the loop below doesn't ask for a child past the end.
    if (children->count() != want.size()) {
        return ::testing::AssertionFailure() << children->count() << " children, not " << want.size();
    }
    unsigned int total = 0;
    for (unsigned int i = 0; i < want.size(); ++i) {
        auto* child = static_cast<CCParticleSystem*>(children->objectAtIndex(i));
        if (child != want[i].child || child->getAtlasIndex() != want[i].start) {
            return ::testing::AssertionFailure()
                   << "child " << i << " starts at " << child->getAtlasIndex() << ", not " << want[i].start;
        }
        total += child->getTotalParticles();
    }
    // The quads in use must equal the sum of the children's totals, which catches quads left
    // behind by a removal or counted twice by an add.
    if (batch->getTextureAtlas()->getTotalQuads() != total) {
        return ::testing::AssertionFailure()
               << batch->getTextureAtlas()->getTotalQuads() << " quads in use, not " << total;
    }
    return ::testing::AssertionSuccess();
}

// The worked example: A (z 0, 10), B (z 5, 20), then C (z 2, 5), then C to z 10.
TEST_F(ParticleBatchRenderTest, WorkedExample) {
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture);
    CCParticleSystemQuad* a = emitter(10);
    CCParticleSystemQuad* b = emitter(20);
    CCParticleSystemQuad* c = emitter(5);
    batch->addChild(a, 0);
    batch->addChild(b, 5);
    EXPECT_TRUE(rangesAre(batch, {{a, 0}, {b, 10}}));
    // B's quads are tagged so their move shows.
    ccV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    // Quad 10 is B's first, as A holds 0 to 9.
    quads[10].bl.vertices.z = 42;
    // C's z of 2 places it between A and B, so it takes quads 10 to 14 and B's twenty move up by
    // five to start at 15, the tag with them.
    batch->addChild(c, 2);
    EXPECT_TRUE(rangesAre(batch, {{a, 0}, {c, 10}, {b, 15}}));
    // The array is asked for again, so the check doesn't depend on its staying in place while the
    // atlas takes in another child.
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[15].bl.vertices.z, 42);
    // C goes behind B: B moves back from 15 to 10 and C starts at 10 + 20 = 30.
    batch->reorderChild(c, 10);
    EXPECT_TRUE(rangesAre(batch, {{a, 0}, {b, 10}, {c, 30}}));
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[10].bl.vertices.z, 42);
    EXPECT_EQ(c->getZOrder(), 10);
    // Reordering to the current z changes nothing.
    batch->reorderChild(c, 10);
    EXPECT_TRUE(rangesAre(batch, {{a, 0}, {b, 10}, {c, 30}}));
    // A's ten quads leave the front, so both later ranges move down by ten and the tag arrives at
    // quad 0.
    batch->removeChild(a, true);
    EXPECT_TRUE(rangesAre(batch, {{b, 0}, {c, 20}}));
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[0].bl.vertices.z, 42);
    EXPECT_EQ(a->getBatchNode(), nullptr);
    // Once out of the batch an emitter has quads of its own again, so it can draw alone.
    EXPECT_NE(a->quads(), nullptr);
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    EXPECT_EQ(b->getBatchNode(), nullptr);
}

TEST_F(ParticleBatchRenderTest, RandomEditsKeepTheRangesOfTheModel) {
    for (unsigned int seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The generator's sequence for a seed is fixed by the standard, and the values are taken
        // with a plain remainder, so a failing seed and step can be run again with the same edits.
        std::mt19937 rng(seed);
        // Room for 8 quads is little for emitters of 1 to 12 particles, so the atlas has to grow
        // in the middle of the edits.
        CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 8);
        // The model: (z, arrival, child) sorted by z then arrival.
        struct Entry {
            int z;
            int arrival;
            CCParticleSystemQuad* child;
        };
        std::vector<Entry> model;
        int arrivals = 0;
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            // There is nothing to reorder or remove in an empty model, so the step is an add.
            const int op = model.empty() ? 0 : static_cast<int>(rng() % 3);
            if (op == 0) {
                CCParticleSystemQuad* child = emitter(1 + rng() % 12);
                const int z = static_cast<int>(rng() % 5);
                batch->addChild(child, z);
                model.push_back({z, arrivals++, child});
            } else if (op == 1) {
                Entry& e = model[rng() % model.size()];
                const int z = static_cast<int>(rng() % 5);
                batch->reorderChild(e.child, z);
                // A new z puts the child behind the siblings that already have it, as if it had
                // just arrived. The same z leaves it in its place, so its arrival number must stay
                // too.
                if (z != e.z) {
                    e.z = z;
                    e.arrival = arrivals++;
                }
            } else {
                const size_t i = rng() % model.size();
                batch->removeChild(model[i].child, true);
                model.erase(model.begin() + static_cast<long>(i));
            }
            std::stable_sort(model.begin(), model.end(), [](const Entry& x, const Entry& y) {
                return x.z != y.z ? x.z < y.z : x.arrival < y.arrival;
            });
            std::vector<Range> want;
            unsigned int start = 0;
            // The starts are a running sum: children of 5, 3 and 7 particles begin at 0, 5 and 8,
            // with 15 quads in use.
            for (const Entry& e : model) {
                want.push_back({e.child, start});
                start += e.child->getTotalParticles();
            }
            ASSERT_TRUE(rangesAre(batch, want));
            ASSERT_GE(batch->getTextureAtlas()->getCapacity(), start);
        }
    }
}

TEST_F(ParticleBatchRenderTest, BatchedDrawsTheStandalonePixelsInOneCall) {
    // Builds the same three emitters under either parent, at (10, 12), (30, 20) and (50, 28), with
    // z values that fix the drawing order. Start and end colours are equal, so a particle's age
    // doesn't change its colour.
    auto makeTree = [&](CCNode* parent) {
        std::vector<CCParticleSystemQuad*> emitters;
        for (int i = 0; i < 3; ++i) {
            CCParticleSystemQuad* e = emitter(6);
            e->setPosition(CCPoint(10.0f + 20 * i, 12.0f + 8 * i));
            e->setPosVar(CCPoint(6, 6));
            e->setStartColor({0.2f * (i + 1), 1, 0.5f, 1});
            e->setEndColor({0.2f * (i + 1), 1, 0.5f, 1});
            parent->addChild(e, i);
            emitters.push_back(e);
        }
        return emitters;
    };
    CCNode* plain = CCNode::create();
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture);
    ccSeedRandom(11);
    for (CCParticleSystemQuad* e : makeTree(plain)) {
        e->update(0.01f);
    }
    // The same seed as before the first tree. Both trees are built and updated in the same order,
    // so they draw the same random numbers and their particles land in the same places.
    ccSeedRandom(11);
    for (CCParticleSystemQuad* e : makeTree(batch)) {
        e->update(0.01f);
    }
    OffscreenTarget alone(64, 64);
    // The counter runs on through the program, so the draws of one render are a difference: three
    // for the separate emitters and one for the batch.
    unsigned int draws = g_uNumberOfDraws;
    renderNodeTree(plain, alone);
    EXPECT_EQ(g_uNumberOfDraws - draws, 3u);
    OffscreenTarget batched(64, 64);
    draws = g_uNumberOfDraws;
    renderNodeTree(batch, batched);
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
    EXPECT_TRUE(imagesNear(batched.pixels(), alone.pixels(), 64, 64, 1, "particle-batch-vs-alone"));
}

TEST_F(ParticleBatchRenderTest, DeathsBlankTheirQuadsAndIndicesStayAPermutation) {
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture);
    CCParticleSystemQuad* first = emitter(3);
    CCParticleSystemQuad* e = emitter(8);
    // It comes after an emitter of 3 particles, so its range starts at quad 3 and not 0. Code that
    // forgot to add the start of the range would touch the first emitter's quads and show up
    // below.
    batch->addChild(first);
    batch->addChild(e);
    // Lives spread from 0.05 to 0.55 seconds, against 30 steps of 0.05, so the particles die at
    // different steps and not all at once.
    e->setLife(0.3f);
    e->setLifeVar(0.25f);
    ccSeedRandom(5);
    for (int step = 0; step < 30; ++step) {
        e->update(0.05f);
        // Eight records, each with an index below 8 and none seen twice, make the indices a
        // permutation of 0 to 7. Were two records to share one, they would write the same quad and
        // leave another stale.
        std::vector<bool> seen(8, false);
        for (unsigned int i = 0; i < 8; ++i) {
            const unsigned int k = e->particles()[i].atlasIndex;
            ASSERT_LT(k, 8u);
            ASSERT_FALSE(seen[k]) << "atlas index " << k << " twice";
            seen[k] = true;
        }
        // The quads of the records past the live ones are blank.
        for (unsigned int i = e->getParticleCount(); i < 8; ++i) {
            const unsigned int k = e->particles()[i].atlasIndex;
            const ccV3F_C4B_T2F_Quad& q = batch->getTextureAtlas()->getQuads()[e->getAtlasIndex() + k];
            // With its four corners at one point a quad covers no pixels, so a dead particle in
            // the middle of the range is still sent with the single draw call but doesn't show.
            for (const ccV3F_C4B_T2F& v : {q.bl, q.br, q.tl, q.tr}) {
                ASSERT_EQ(v.vertices.x, 0) << "record " << i << ", step " << step;
                ASSERT_EQ(v.vertices.y, 0) << "record " << i << ", step " << step;
            }
        }
    }
}

TEST_F(ParticleBatchRenderTest, FailedAtlasGrowthRefusesTheChild) {
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 10);
    CCParticleSystemQuad* a = emitter(6);
    batch->addChild(a);
    // From here on any growth is refused. The atlas has room for 10 quads and 6 are taken, so the
    // emitter of 20 can't get in without it.
    CCParticleBatchNode::setAtlasGrowthHookForTesting([](unsigned int) { return false; });
    CCParticleSystemQuad* big = emitter(20);
    // Logged (the growth, its failure, the refusal) and, inside a call from
    // script, raised; the process goes on either way.
    std::string log = captureStdout([&] { batch->addChild(big); });
    EXPECT_NE(log.find("Not enough memory to resize the atlas"), std::string::npos) << log;
    EXPECT_NE(log.find("the atlas can't grow"), std::string::npos) << log;
    {
        ScriptCallScope scope;
        EXPECT_THROW(batch->addChild(big), ScriptError);
    }
    // The refused emitter is as it was before the call, without a parent or batch and with its own
    // quads, and the batch keeps its child, ranges and capacity.
    EXPECT_EQ(big->getParent(), nullptr);
    EXPECT_EQ(big->getBatchNode(), nullptr);
    EXPECT_NE(big->quads(), nullptr);
    EXPECT_TRUE(rangesAre(batch, {{a, 0}}));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 10u);
    // A child that fits needs no growth.
    CCParticleSystemQuad* small = emitter(4);
    batch->addChild(small);
    EXPECT_TRUE(rangesAre(batch, {{a, 0}, {small, 6}}));
    CCParticleBatchNode::setAtlasGrowthHookForTesting(nullptr);
    // The emitter refused before can be added once growth is possible; the atlas then has the 10 +
    // 20 = 30 quads that are needed.
    batch->addChild(big);
    EXPECT_TRUE(rangesAre(batch, {{a, 0}, {small, 6}, {big, 10}}));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 30u);
}

TEST_F(ParticleBatchRenderTest, NodeOfAMissingImageRefusesEveryChildAndDrawsNothing) {
    // A missing image still gives a node, one without a texture, so callers get an object that
    // refuses children and not a null pointer.
    CCParticleBatchNode* batch = CCParticleBatchNode::create("no_such_image.png");
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTexture(), nullptr);
    CCParticleSystemQuad* e = emitter(4);
    EXPECT_TRUE(refused([&] { batch->addChild(e); }, "no texture"));
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    OffscreenTarget target(16, 16);
    const unsigned int draws = g_uNumberOfDraws;
    renderNodeTree(batch, target);
    // Drawing a node without texture or children must make no draw call.
    EXPECT_EQ(g_uNumberOfDraws, draws);
}

TEST_F(ParticleBatchRenderTest, BatchedRefusals) {
    Settings::shared().set("particle.max_particles", "1000");
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 20);
    CCParticleSystemQuad* e = emitter(4);
    batch->addChild(e);
    // A batched emitter's range has a fixed length with its siblings' ranges around it, so fewer
    // particles are refused as well as more.
    EXPECT_TRUE(refused([&] { e->setTotalParticles(8); }, "can't change while batched"));
    EXPECT_TRUE(refused([&] { e->setTotalParticles(2); }, "can't change while batched"));
    EXPECT_EQ(e->getTotalParticles(), 4u);
    // The atlas has 20 quads, so 20 is the first index outside. Index 19 is accepted further down
    // although the one child uses just the first four.
    EXPECT_TRUE(refused([&] { batch->disableParticle(20); }, "particle index out of range"));
    EXPECT_TRUE(refused([&] { batch->removeChildAtIndex(1, true); }, "child index out of range"));
    // 9 lies within the capacity of 20 but beyond the four quads in use, so a range starting there
    // would leave a gap.
    EXPECT_TRUE(refused([&] { batch->insertChild(emitter(2), 9); }, "atlas index out of range"));
    batch->disableParticle(19);
    // Another texture or another blend function: a programming error.
    ScriptCallScope scope;
    // One draw call has one texture and one blend function, so a child that differs in either
    // can't share the batch; a node that isn't a particle system has no particles to put into it.
    EXPECT_THROW(batch->addChild(stillEmitter(2, solidTexture(2, 2, {1, 2, 3, 255}), 4)), ScriptError);
    CCParticleSystemQuad* additive = emitter(2);
    additive->setBlendAdditive(true);
    EXPECT_THROW(batch->addChild(additive), ScriptError);
    EXPECT_THROW(batch->addChild(CCNode::create()), ScriptError);
}

TEST_F(ParticleBatchRenderTest, UninitialisedNodeRefuses) {
    // Made without an init call, so it has neither atlas nor texture. Each call below has to cope
    // with that, the rendering included.
    auto* batch = new CCParticleBatchNode();
    EXPECT_TRUE(refused([&] { batch->addChild(emitter(2)); }, "not initialised"));
    EXPECT_TRUE(refused([&] { batch->setTexture(texture); }, "not initialised"));
    EXPECT_TRUE(refused([&] { batch->disableParticle(0); }, "particle index out of range"));
    EXPECT_EQ(batch->getTexture(), nullptr);
    OffscreenTarget target(16, 16);
    renderNodeTree(batch, target);
    batch->release();
}

TEST_F(ParticleBatchRenderTest, DestroyedNodeHandsItsChildrenTheirQuadsBack) {
    CCParticleSystemQuad* e = emitter(4);
    // Keeps the emitter alive once the batch lets go of its children; the release at the end is
    // the counterpart.
    e->retain();
    auto* batch = new CCParticleBatchNode();
    ASSERT_TRUE(batch->initWithTexture(texture, 10));
    batch->addChild(e);
    // While batched the emitter has no quads of its own and writes into the batch's atlas.
    ASSERT_EQ(e->quads(), nullptr);
    batch->release();
    // The batch node is gone; the emitter draws alone again.
    EXPECT_EQ(e->getBatchNode(), nullptr);
    EXPECT_NE(e->quads(), nullptr);
    // The update has to write to the emitter's own quads, as the atlas it used before went away
    // with the batch node.
    e->update(0.05f);
    e->release();
}

TEST_F(ParticleBatchRenderTest, VisitDrawsThroughAnActiveGrid) {
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture);
    // A single particle of size 16 at the middle of the 64 by 64 target, so the centre pixel is
    // known to be covered.
    CCParticleSystemQuad* e = emitter(1);
    e->setPosition(CCPoint(32, 32));
    e->setStartSize(16);
    batch->addChild(e);
    e->update(0.01f);
    OffscreenTarget plain(64, 64);
    // Drawn before the grid is set, as the picture to compare with.
    renderNodeTree(batch, plain);
    CCGrid3D* grid = CCGrid3D::create(CCSize(2, 2));
    ASSERT_NE(grid, nullptr);
    batch->setGrid(grid);
    // The grid has to be active for the visit to go through it; otherwise the second picture would
    // be a plain draw like the first.
    grid->setActive(true);
    OffscreenTarget gridded(64, 64);
    renderNodeTree(batch, gridded);
    // An untouched grid shows what the node draws.
    EXPECT_TRUE(imagesNear(gridded.pixels(), plain.pixels(), 64, 64, 2, "particle-batch-grid"));
    // Two blank pictures would also match each other, so the centre is checked to be white.
    EXPECT_TRUE(pixelNear(gridded.pixel(32, 32), {255, 255, 255, 255}, 2));
}

} // namespace
} // namespace engine::test
