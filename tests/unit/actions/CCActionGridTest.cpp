// The grid actions: every effect's vertex or tile dump at a fixed time
// against the float32 reference (tools/make_grid_golden.py) and the edge
// cases of each; the grid's life cycle through starts, reuse and stops;
// copies and reverses; and the refused misuse, which leaves the process
// running and touches nothing.
#include "CCActionGridGolden.h"
#include "DirectorTest.h"
#include "unit/effects/GridTestSupport.h"

#include "actions/CCActionGrid.h"
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionTiledGrid.h"
#include "base_nodes/CCNode.h"
#include "effects/CCGrid.h"
#include "support/ccRandom.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <typeinfo>

using namespace engine;
using namespace engine::test;

namespace {

// Gives each test a node to run effects on and a window of fixed size. The expected numbers in the
// tests depend on that size: a 3 x 2 grid has steps of 310 / 3 and 95.
class GridActionRenderTest : public GridRenderTest {
protected:
    void SetUp() override {
        GridRenderTest::SetUp();
        // A fatal failure in the base only leaves the base's SetUp, so it has to be asked for
        // here. Returning early leaves node null, which TearDown allows for.
        if (HasFatalFailure()) {
            return;
        }
        window(310, 190);
        node = CCNode::create();
        // The node comes autoreleased; this reference keeps it through any emptying of the pool
        // and is given back in TearDown.
        node->retain();
    }
    // The node, and with it its hold on a grid, goes before the base takes down what it set up.
    void TearDown() override {
        if (node) {
            node->release();
        }
        GridRenderTest::TearDown();
    }
    // Null if the node has no grid or one of the other kind. Ask again after each start, because a
    // start may replace the grid and leave an old pointer behind.
    CCGrid3D* mesh() { return dynamic_cast<CCGrid3D*>(node->getGrid()); }
    CCTiledGrid3D* tiles() { return dynamic_cast<CCTiledGrid3D*>(node->getGrid()); }

    CCNode* node = nullptr;
};

// The node's grid, vertex by vertex (x, y, z) or tile by tile (12 floats).
std::vector<float> dumpOf(CCGridBase* grid) {
    // Columns run outermost, then rows, which is the order of the reference values. A 3 x 2 mesh
    // has 4 x 3 = 12 vertices and gives 36 floats; a 3 x 2 tiled grid has 6 tiles and gives 72. A
    // null grid or one of neither kind gives an empty list.
    std::vector<float> out;
    if (auto* mesh = dynamic_cast<CCGrid3D*>(grid)) {
        // Both ends count here: a mesh has one more line of vertices than it has cells in each
        // direction. The tile loops below stop one earlier.
        for (size_t i = 0; i <= mesh->columns(); ++i) {
            for (size_t j = 0; j <= mesh->rows(); ++j) {
                ccVertex3F v = mesh->vertex(CCPoint(static_cast<float>(i), static_cast<float>(j)));
                out.insert(out.end(), {v.x, v.y, v.z});
            }
        }
    } else if (auto* tiled = dynamic_cast<CCTiledGrid3D*>(grid)) {
        for (size_t i = 0; i < tiled->columns(); ++i) {
            for (size_t j = 0; j < tiled->rows(); ++j) {
                ccQuad3 q = tiled->tile(CCPoint(static_cast<float>(i), static_cast<float>(j)));
                // The order of the corners is part of the reference format, so changing it breaks
                // every tiled comparison.
                for (const ccVertex3F& v : {q.bl, q.br, q.tl, q.tr}) {
                    out.insert(out.end(), {v.x, v.y, v.z});
                }
            }
        }
    }
    return out;
}

const std::vector<float>& golden(const std::string& name) {
    for (const GridGolden& g : kGridGolden) {
        if (name == g.name) {
            return g.values;
        }
    }
    // Static, because the function returns a reference and a local vector would be gone by the
    // time the caller reads it. The failure is not fatal, so the caller goes on and compares with
    // this empty list.
    static const std::vector<float> none;
    ADD_FAILURE() << "no reference for " << name;
    return none;
}

::testing::AssertionResult sameFloats(const std::vector<float>& actual, const std::vector<float>& expected) {
    // The sizes come first, so the loop below can index both lists by one counter.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << actual.size() << " values, the reference has " << expected.size();
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        // There is no tolerance. Two NaNs count as the same, which == would deny, and 0.0 equals
        // -0.0.
        const bool same = actual[i] == expected[i] || (std::isnan(actual[i]) && std::isnan(expected[i]));
        if (!same) {
            // Value 7 is reported as vertex 2, component 1, its y. In a tiled dump the vertex
            // number counts corners, four to a tile, so vertex 4 is the bottom left corner of the
            // second tile. The hexadecimal form shows differences in the last bit that decimals
            // may round away.
            return ::testing::AssertionFailure()
                   << "value " << i << " (vertex " << i / 3 << ", component " << i % 3 << ") is " << std::hexfloat
                   << actual[i] << ", the reference " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// The name is the key into the reference table. The action is made by a function, so it comes into
// being only when its turn comes in the loop.
struct EffectCase {
    const char* name;
    std::function<CCGridAction*()> make;
    float t;
    // Seeds the shared generator between start and update (0: not).
    unsigned int seed;
};

// The sides differ, so code that swaps columns and rows gives a different dump.
const CCSize kGrid(3, 2);

// A non-zero last field marks the effects whose update draws from the shared generator. The
// shuffled and turned-off tiles take their seed through create instead and leave that field at 0.
// The flips and splits take no grid size, since their grid follows from the effect itself.
std::vector<EffectCase> effectCases() {
    return {
        {"Waves3D", [] { return CCWaves3D::create(1, kGrid, 2, 12.5f); }, 0.3f, 0},
        {"FlipX3D t=0.3", [] { return CCFlipX3D::create(1); }, 0.3f, 0},
        {"FlipX3D t=1", [] { return CCFlipX3D::create(1); }, 1, 0},
        {"FlipY3D t=0.3", [] { return CCFlipY3D::create(1); }, 0.3f, 0},
        {"FlipY3D t=1", [] { return CCFlipY3D::create(1); }, 1, 0},
        {"Lens3D", [] { return CCLens3D::create(1, kGrid, CCPoint(150, 90), 120); }, 0.5f, 0},
        {"Lens3D concave",
         [] {
             // Concavity and strength are no parameters of create, so they are set here, before
             // the first update computes the vertices.
             CCLens3D* lens = CCLens3D::create(1, kGrid, CCPoint(150, 90), 120);
             lens->setConcave(true);
             lens->setLensEffect(1.5f);
             return lens;
         },
         0.5f, 0},
        {"Ripple3D", [] { return CCRipple3D::create(1, kGrid, CCPoint(150, 90), 160, 3, 20); }, 0.4f, 0},
        {"Shaky3D", [] { return CCShaky3D::create(1, kGrid, 5, true); }, 0.5f, 11},
        {"Liquid", [] { return CCLiquid::create(1, kGrid, 2, 15); }, 0.3f, 0},
        {"Waves both", [] { return CCWaves::create(1, kGrid, 2, 10, true, true); }, 0.3f, 0},
        {"Waves vertical", [] { return CCWaves::create(1, kGrid, 2, 10, false, true); }, 0.3f, 0},
        {"Twirl", [] { return CCTwirl::create(1, kGrid, CCPoint(150, 90), 1, 2); }, 0.3f, 0},
        {"PageTurn3D t=0.6", [] { return CCPageTurn3D::create(1, kGrid); }, 0.6f, 0},
        {"PageTurn3D t=0", [] { return CCPageTurn3D::create(1, kGrid); }, 0, 0},
        {"ShakyTiles3D", [] { return CCShakyTiles3D::create(1, kGrid, 4, true); }, 0.5f, 11},
        {"ShatteredTiles3D", [] { return CCShatteredTiles3D::create(1, kGrid, 4, false); }, 0.5f, 11},
        {"ShuffleTiles", [] { return CCShuffleTiles::create(1, kGrid, 7); }, 0.5f, 0},
        {"FadeOutTRTiles", [] { return CCFadeOutTRTiles::create(1, kGrid); }, 0.5f, 0},
        {"FadeOutBLTiles", [] { return CCFadeOutBLTiles::create(1, kGrid); }, 0.5f, 0},
        {"FadeOutUpTiles", [] { return CCFadeOutUpTiles::create(1, kGrid); }, 0.5f, 0},
        {"FadeOutDownTiles", [] { return CCFadeOutDownTiles::create(1, kGrid); }, 0.5f, 0},
        {"TurnOffTiles", [] { return CCTurnOffTiles::create(1, kGrid, 7); }, 0.5f, 0},
        {"WavesTiles3D", [] { return CCWavesTiles3D::create(1, kGrid, 2, 12); }, 0.3f, 0},
        {"JumpTiles3D", [] { return CCJumpTiles3D::create(1, kGrid, 2, 12); }, 0.3f, 0},
        {"SplitRows", [] { return CCSplitRows::create(1, 2); }, 0.3f, 0},
        {"SplitCols", [] { return CCSplitCols::create(1, 3); }, 0.3f, 0},
    };
}

// --- The dumps ------------------------------------------------------------------------

TEST_F(GridActionRenderTest, EveryEffectMatchesTheFloatReference) {
    // Checks the match both ways: a case without a reference fails in golden(), and a reference
    // without a case fails in the loop at the end.
    std::set<std::string> covered;
    for (const EffectCase& c : effectCases()) {
        SCOPED_TRACE(c.name);
        // Each effect gets a node of its own, so no grid or changed geometry passes from one case
        // to the next.
        CCNode* target = CCNode::create();
        CCGridAction* action = c.make();
        ASSERT_NE(action, nullptr);
        action->startWithTarget(target);
        // Comes after the start, so the first draw of update is the first number after the seed,
        // whatever the start itself may have drawn.
        if (c.seed) {
            ccSeedRandom(c.seed);
        }
        action->update(c.t);
        EXPECT_TRUE(sameFloats(dumpOf(target->getGrid()), golden(c.name)));
        covered.insert(c.name);
    }
    for (const GridGolden& g : kGridGolden) {
        EXPECT_EQ(covered.count(g.name), 1u) << g.name << " is in the reference but not run";
    }
}

TEST_F(GridActionRenderTest, FlipsAtTheEndLiftTheEdgeByOneNotZero) {
    // sinf(pi) is a little below zero, so floorf(x sin / 4) is -1.
    CCFlipX3D* flip = CCFlipX3D::create(1);
    flip->startWithTarget(node);
    flip->update(1);
    // With x at the window's width, 310 * -8.7e-8 / 4 is about -0.0000068, and floorf takes that
    // down to -1. Rounding to the nearest whole number would give 0 and fail both checks, which
    // expect opposite signs on the two edges.
    EXPECT_EQ(mesh()->vertex(CCPoint(0, 0)).z, 1.0f);
    EXPECT_EQ(mesh()->vertex(CCPoint(1, 0)).z, -1.0f);
}

TEST_F(GridActionRenderTest, APageTurnAtTheStartKeepsThePageFlatAtHalfAUnit) {
    CCPageTurn3D* turn = CCPageTurn3D::create(1, CCSize(6, 4));
    turn->startWithTarget(node);
    turn->update(0);
    for (int i = 0; i <= 6; ++i) {
        for (int j = 0; j <= 4; ++j) {
            ccVertex3F v = mesh()->vertex(CCPoint(i, j));
            ccVertex3F o = mesh()->originalVertex(CCPoint(i, j));
            // x and y get a small tolerance because they come out of a computation, while the
            // height must be exactly one half.
            EXPECT_NEAR(v.x, o.x, 1e-3) << i << "," << j;
            EXPECT_NEAR(v.y, o.y, 1e-3) << i << "," << j;
            EXPECT_EQ(v.z, 0.5f);
        }
    }
}

// Plants a marker in one vertex and looks whether an update overwrites it. As long as the marker
// stays, the lens has not recomputed.
TEST_F(GridActionRenderTest, ALensRecomputesOnlyWhenItsCentreMoves) {
    CCLens3D* lens = CCLens3D::create(1, kGrid, CCPoint(150, 90), 120);
    EXPECT_EQ(lens->getLensEffect(), 0.7f);
    lens->startWithTarget(node);
    lens->update(0.1f);
    const ccVertex3F marker = vertex3(-7, -7, -7);
    mesh()->setVertex(CCPoint(1, 1), marker);
    lens->update(0.9f);
    EXPECT_EQ(mesh()->vertex(CCPoint(1, 1)).x, -7) << "a second update writes nothing";
    // Setting the position it already has does not count as a move. The strength and concavity set
    // next are stored, but wait for the next recomputation.
    lens->setPosition(CCPoint(150, 90));
    lens->setLensEffect(2);
    lens->setConcave(true);
    lens->update(0.9f);
    EXPECT_EQ(mesh()->vertex(CCPoint(1, 1)).x, -7) << "the same centre, the effect and concavity trigger nothing";
    // On a 310 x 190 window a 3 x 2 grid has steps of 310 / 3 and 95, so this is the original
    // place of vertex (1, 1).
    lens->setPosition(CCPoint(310.0f / 3, 95));
    lens->update(0.9f);
    // The vertex (1, 1) lies exactly at the new centre: it keeps its z.
    ccVertex3F v = mesh()->vertex(CCPoint(1, 1));
    // The marker's -7 is gone from x and z: a recomputation starts from the original vertices, not
    // from the current ones.
    EXPECT_EQ(v.x, 310.0f / 3);
    EXPECT_EQ(v.z, 0.0f);
    // Vertex (2, 1) is one step of about 103.3 from the centre, inside the radius of 120, so it is
    // lifted. Vertex (3, 2), checked next, is about 227 away.
    EXPECT_NE(mesh()->vertex(CCPoint(2, 1)).z, 0.0f);
    // At the radius or beyond: untouched.
    EXPECT_EQ(mesh()->vertex(CCPoint(3, 2)).z, 0.0f);
}

TEST_F(GridActionRenderTest, LiquidNeverMovesTheBorderAndWavesWithoutFlagsMoveNothing) {
    // Only the 4 x 3 grid has inner vertices, 3 x 2 = 6 of them. The grids one cell wide or high
    // are all border.
    for (const CCSize& size : {CCSize(4, 3), CCSize(1, 3), CCSize(4, 1)}) {
        CCNode* target = CCNode::create();
        CCLiquid* liquid = CCLiquid::create(1, size, 3, 25);
        liquid->startWithTarget(target);
        liquid->update(0.37f);
        auto* grid = static_cast<CCGrid3D*>(target->getGrid());
        int moved = 0;
        for (int i = 0; i <= size.width; ++i) {
            for (int j = 0; j <= size.height; ++j) {
                ccVertex3F v = grid->vertex(CCPoint(i, j));
                ccVertex3F o = grid->originalVertex(CCPoint(i, j));
                const bool border = i == 0 || j == 0 || i == size.width || j == size.height;
                if (border) {
                    // Only x and y are compared, since the claim is about the outline of the
                    // picture.
                    EXPECT_TRUE(v.x == o.x && v.y == o.y) << i << "," << j;
                } else {
                    // The comparison adds 1 or 0, so a vertex counts once even if both coordinates
                    // moved.
                    moved += v.x != o.x || v.y != o.y;
                }
            }
        }
        // Asks for all 6 inner vertices to move, so an effect that did nothing at all would not
        // pass.
        EXPECT_EQ(moved, size.width > 1 && size.height > 1 ? 6 : 0);
    }
    CCWaves* still = CCWaves::create(1, kGrid, 2, 10, false, false);
    still->startWithTarget(node);
    still->update(0.3f);
    // The lambda is called on the spot and builds the expected list from the original vertices, in
    // the same order as dumpOf: columns, then rows, three floats each.
    EXPECT_EQ(dumpOf(mesh()), [&] {
        mesh()->setReuseGrid(0);
        std::vector<float> original;
        for (int i = 0; i <= 3; ++i) {
            for (int j = 0; j <= 2; ++j) {
                ccVertex3F o = mesh()->originalVertex(CCPoint(i, j));
                original.insert(original.end(), {o.x, o.y, o.z});
            }
        }
        return original;
    }());
}

TEST_F(GridActionRenderTest, ARippleLeavesEverythingAtItsRadiusOrBeyond) {
    // With the centre at the origin, the distance of a vertex is just the length of its
    // coordinates, as the check below uses it.
    CCRipple3D* ripple = CCRipple3D::create(1, CCSize(6, 4), CCPoint(0, 0), 120, 2, 30);
    EXPECT_EQ(ripple->getPosition().x, 0);
    ripple->startWithTarget(node);
    ripple->update(0.25f);
    int inside = 0;
    for (int i = 0; i <= 6; ++i) {
        for (int j = 0; j <= 4; ++j) {
            ccVertex3F o = mesh()->originalVertex(CCPoint(i, j));
            // Measured on the original vertex, because the ripple may have changed the current
            // one. A vertex exactly on the radius belongs to the untouched side.
            if (std::sqrt(o.x * o.x + o.y * o.y) >= 120) {
                EXPECT_EQ(mesh()->vertex(CCPoint(i, j)).z, 0.0f) << i << "," << j;
            } else {
                ++inside;
            }
        }
    }
    // Keeps the test from passing on a grid with nothing in reach. Here 8 vertices lie inside, for
    // example (2, 1) at about 113.7.
    EXPECT_GT(inside, 1);
}

TEST_F(GridActionRenderTest, ShakesDrawFromTheSharedGeneratorAndRangesBelowOneShakeNothing) {
    // Equal seeds give equal shakes; two draws a vertex without z, three with.
    auto shaken = [&](int range, bool z) {
        CCNode* target = CCNode::create();
        CCShaky3D* shaky = CCShaky3D::create(1, kGrid, range, z);
        shaky->startWithTarget(target);
        // Seeded after the start, so only the draws of the update stand between the seed and the
        // number returned.
        ccSeedRandom(99);
        shaky->update(0.5f);
        // The next number from the generator goes along with the dump. It tells how many draws the
        // update made, even where the vertices alone would not.
        return std::make_pair(dumpOf(target->getGrid()), ccRandom());
    };
    auto [first, nextA] = shaken(3, false);
    auto [second, nextB] = shaken(3, false);
    EXPECT_EQ(first, second);
    EXPECT_EQ(nextA, nextB);
    ccSeedRandom(99);
    // Replays the draws by hand: 12 vertices with one draw each for x and y. The next number must
    // then be the one the effect left behind.
    for (int k = 0; k < 12 * 2; ++k) {
        ccRandom();
    }
    EXPECT_EQ(nextA, ccRandom()) << "24 draws for 12 vertices";
    // A range of 0 or less moves nothing and draws nothing.
    for (int range : {0, -5}) {
        SCOPED_TRACE(range);
        // The three effects share this node. Each start puts its own grid there, so before is read
        // again after every start.
        CCNode* target = CCNode::create();
        CCGridAction* effects[] = {CCShaky3D::create(1, kGrid, range, true),
                                   CCShakyTiles3D::create(1, kGrid, range, true),
                                   CCShatteredTiles3D::create(1, kGrid, range, true)};
        for (CCGridAction* effect : effects) {
            effect->startWithTarget(target);
            const std::vector<float> before = dumpOf(target->getGrid());
            // Notes the first number after the seed and then seeds again. If the update drew even
            // once, the number read after it would be the second of the sequence instead.
            ccSeedRandom(5);
            const int expected = ccRandom();
            ccSeedRandom(5);
            effect->update(0.5f);
            EXPECT_EQ(ccRandom(), expected) << typeid(*effect).name();
            EXPECT_EQ(dumpOf(target->getGrid()), before) << typeid(*effect).name();
        }
    }
    // Ranges past half the int range shake without overflowing.
    CCShaky3D* wide = CCShaky3D::create(1, kGrid, 2000000000, false);
    wide->startWithTarget(node);
    wide->update(0.5f);
    // Twice the range is 4000000000, more than an int of 32 bits holds. The vertex starts at about
    // 103.3 and may move by up to 2e9, so the bound of 2.2e9 leaves room for that and for
    // rounding.
    EXPECT_LE(std::fabs(mesh()->vertex(CCPoint(1, 1)).x), 2.2e9);
}

TEST_F(GridActionRenderTest, ShatteredTilesThrowTheTilesOnce) {
    CCShatteredTiles3D* shatter = CCShatteredTiles3D::create(1, kGrid, 6, true);
    shatter->startWithTarget(node);
    shatter->update(0.1f);
    const std::vector<float> thrown = dumpOf(tiles());
    // An all-zero tile serves as a marker: a second throw would write over it.
    tiles()->setTile(CCPoint(0, 0), ccQuad3{});
    shatter->update(0.7f);
    EXPECT_EQ(tiles()->tile(CCPoint(0, 0)).tr.x, 0.0f) << "later updates write nothing";
    // A new start does not clear it: the new grid's tiles stay in place.
    CCNode* other = CCNode::create();
    // That the tiles were thrown is remembered by the action and not by the grid, so it outlives a
    // change of target. An action started again therefore needs to be a new one to throw again.
    shatter->startWithTarget(other);
    shatter->update(0.5f);
    auto* fresh = static_cast<CCTiledGrid3D*>(other->getGrid());
    // The top right corner of the last tile is still at the right edge of the window, 310.
    EXPECT_EQ(fresh->tile(CCPoint(2, 1)).tr.x, 310.0f);
    EXPECT_NE(thrown, dumpOf(fresh));
}

// --- Tile orders ------------------------------------------------------------------------

TEST_F(GridActionRenderTest, TurnedOffTilesFollowTheShuffledOrder) {
    // Recognises a hidden tile by its collapsed corners. The bottom left alone would not do, as
    // tile (0, 0) has that corner at 0 when shown; its top right corner is then at (77.5, 47.5).
    auto hidden = [](CCTiledGrid3D* grid) {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < static_cast<int>(grid->columns()); ++i) {
            for (int j = 0; j < static_cast<int>(grid->rows()); ++j) {
                ccQuad3 q = grid->tile(CCPoint(i, j));
                if (q.tr.x == 0 && q.tr.y == 0 && q.bl.x == 0) {
                    out.emplace_back(i, j);
                }
            }
        }
        return out;
    };
    CCTurnOffTiles* off = CCTurnOffTiles::create(1, CCSize(4, 4), 3);
    off->startWithTarget(node);
    off->update(0);
    EXPECT_TRUE(hidden(tiles()).empty()) << "all shown at 0";
    off->update(0.5f);
    // Half of the 16 tiles.
    EXPECT_EQ(hidden(tiles()).size(), 8u);
    off->update(1);
    EXPECT_EQ(hidden(tiles()).size(), 16u) << "all hidden at 1";
    // Equal seeds, equal orders; the two-argument form always uses seed 0.
    auto orderAt = [&](CCTurnOffTiles* action) {
        // A fresh node for each run, so the order does not depend on tiles hidden earlier.
        CCNode* target = CCNode::create();
        action->startWithTarget(target);
        std::vector<std::pair<int, int>> order;
        std::set<std::pair<int, int>> seen;
        // Sixteen steps for sixteen tiles, so each step hides one more: at k = 5 the time is
        // 0.3125, and 0.3125 * 16 = 5 tiles are off.
        for (int k = 1; k <= 16; ++k) {
            action->update(static_cast<float>(k) / 16);
            for (auto p : hidden(static_cast<CCTiledGrid3D*>(target->getGrid()))) {
                // The grid shows all tiles hidden so far, so only those not seen before are added,
                // which gives the order in which they went.
                if (seen.insert(p).second) {
                    order.push_back(p);
                }
            }
        }
        return order;
    };
    const auto a = orderAt(CCTurnOffTiles::create(1, CCSize(4, 4), 3));
    // An extra draw moves the shared generator on. The equal orders after it show that the order
    // comes from the action's seed alone.
    ccRandom();
    const auto b = orderAt(CCTurnOffTiles::create(1, CCSize(4, 4), 3));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(orderAt(CCTurnOffTiles::create(1, CCSize(4, 4))), orderAt(CCTurnOffTiles::create(1, CCSize(4, 4), 0)));
    // Seed 4294967295 keeps the generator's sequence: two starts differ.
    ccSeedRandom(1);
    // With this seed the start does not reseed the generator, so the second action takes up where
    // the first stopped. Seeding with 1 again below brings back the first order.
    const auto c = orderAt(CCTurnOffTiles::create(1, CCSize(4, 4), 0xFFFFFFFFu));
    const auto d = orderAt(CCTurnOffTiles::create(1, CCSize(4, 4), 0xFFFFFFFFu));
    EXPECT_NE(c, d);
    ccSeedRandom(1);
    EXPECT_EQ(orderAt(CCTurnOffTiles::create(1, CCSize(4, 4), 0xFFFFFFFFu)), c);
}

TEST_F(GridActionRenderTest, ShuffledTilesSlideByWholeStepsToTheirPlaces) {
    // A step of 30.5: 61 pixels over 2 columns. With the node's grid marked
    // for reuse the shuffle keeps it.
    CCTiledGrid3D* grid = CCTiledGrid3D::create(CCSize(2, 1), blankTexture(64, 64, 61, 40), false);
    // An inactive grid is not taken for reuse, so it has to be switched on as well as marked.
    grid->setActive(true);
    grid->setReuseGrid(1);
    node->setGrid(grid);
    // Without this step the cut-off halves expected below would not show.
    ASSERT_EQ(grid->getStep().x, 30.5f);
    // Find a seed whose order swaps the two tiles.
    CCShuffleTiles* shuffle = nullptr;
    // Each start uses up the mark, so it is set again before every candidate. The search stops at
    // the first seed that sends tile (0, 0) one column to the right.
    for (unsigned int seed = 1; seed < 50 && !shuffle; ++seed) {
        CCShuffleTiles* candidate = CCShuffleTiles::create(1, CCSize(2, 1), seed);
        grid->setReuseGrid(1);
        candidate->startWithTarget(node);
        if (candidate->getDelta(CCSize(0, 0)).width == 1) {
            shuffle = candidate;
        }
    }
    ASSERT_NE(shuffle, nullptr);
    // Had the start made a new grid, its step would come from another size and the numbers below
    // would not hold.
    ASSERT_EQ(node->getGrid(), grid);
    EXPECT_EQ(shuffle->getDelta(CCSize(1, 0)).width, -1);
    shuffle->update(0);
    EXPECT_EQ(grid->tile(CCPoint(0, 0)).bl.x, 0.0f);
    shuffle->update(0.5f);
    EXPECT_EQ(grid->tile(CCPoint(0, 0)).bl.x, 15.0f) << "30.5 x 0.5 cut to 15";
    // The other tile moves by -15.25, which is cut towards zero to -15, so it ends at 15.5 and not
    // at 14.5.
    EXPECT_EQ(grid->tile(CCPoint(1, 0)).bl.x, 30.5f - 15.0f);
    shuffle->update(1);
    EXPECT_EQ(grid->tile(CCPoint(0, 0)).bl.x, 30.0f) << "30.5 cut to 30";
    // The whole tile is shifted: its right edge goes from 30.5 to 60.5.
    EXPECT_EQ(grid->tile(CCPoint(0, 0)).br.x, 60.5f);
    // A copy keeps the seed and has no order until it starts.
    auto* copy = static_cast<CCShuffleTiles*>(shuffle->copy());
    EXPECT_TRUE(refused([&] { copy->getDelta(CCSize(0, 0)); }, "tile order"));
    // The start works out the order from the copied seed, so the copy swaps the two tiles just as
    // the action it came from.
    copy->startWithTarget(CCNode::create());
    EXPECT_EQ(copy->getDelta(CCSize(0, 0)).width, 1);
    // A copy belongs to the caller, unlike the autoreleased actions from create.
    copy->release();
}

TEST_F(GridActionRenderTest, ShuffleGivesAPermutationAndEqualSeedsEqualOrders) {
    CCShuffleTiles* shuffle = CCShuffleTiles::create(1, kGrid, 1);
    auto permuted = [&](unsigned int seed) {
        // The values are all different and do not start at 0, so the sorted comparison below shows
        // that none was lost, doubled or replaced by an index.
        std::vector<unsigned int> values{5, 6, 7, 8, 9, 10, 11};
        ccSeedRandom(seed);
        shuffle->shuffle(values.data(), 7);
        return values;
    };
    std::vector<unsigned int> a = permuted(4);
    EXPECT_EQ(a, permuted(4));
    std::vector<unsigned int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<unsigned int>{5, 6, 7, 8, 9, 10, 11}));
    // count draws, one each.
    ccSeedRandom(4);
    std::vector<unsigned int> three{1, 2, 3};
    // Three values cost three draws, one more than a shuffle strictly needs. A saved draw would
    // shift every later number of the sequence.
    CCTurnOffTiles::create(1, kGrid)->shuffle(three.data(), 3);
    const int next = ccRandom();
    ccSeedRandom(4);
    for (int k = 0; k < 3; ++k) {
        ccRandom();
    }
    EXPECT_EQ(next, ccRandom());
    // A null array is accepted with a count of 0, and must simply do nothing. With a count of 2 it
    // is refused, as a later test checks.
    shuffle->shuffle(nullptr, 0);
}

TEST_F(GridActionRenderTest, TheFadeOutsTestTheirTilesAndShowWhatTheyMust) {
    // The two floats in pos are a tile's column and row, handed to testFunc as a CCSize.
    struct Case {
        CCFadeOutTRTiles* action;
        float pos[2];
        float time;
        float expected;
    } cases[] = {
        {CCFadeOutTRTiles::create(1, CCSize(4, 4)), {2, 2}, 0, 1},
        {CCFadeOutTRTiles::create(1, CCSize(4, 4)), {2, 2}, 1, 0.015625f},
        {CCFadeOutBLTiles::create(1, CCSize(4, 4)), {2, 2}, 0, 64},
        {CCFadeOutBLTiles::create(1, CCSize(4, 4)), {0, 0}, 0.7f, 1},
        {CCFadeOutUpTiles::create(1, CCSize(4, 4)), {3, 0}, 0.2f, 0},
        {CCFadeOutUpTiles::create(1, CCSize(4, 4)), {3, 2}, 0, 1},
        {CCFadeOutDownTiles::create(1, CCSize(4, 4)), {3, 0}, 0.9f, 1},
    };
    for (const Case& c : cases) {
        // The expected 0.015625 is (4 / 8)^6 and 64 is (8 / 4)^6, with 2 + 2 from the tile and 4 +
        // 4 from the grid. The results of 1 at time 0 or at position 0 belong to cases where a
        // divisor would be 0.
        EXPECT_EQ(c.action->testFunc(CCSize(c.pos[0], c.pos[1]), c.time), c.expected)
            << typeid(*c.action).name() << " " << c.pos[0] << "," << c.pos[1] << " at " << c.time;
    }
    auto shownWhole = [](CCTiledGrid3D* grid, int i, int j) {
        ccQuad3 q = grid->tile(CCPoint(i, j));
        ccQuad3 o = grid->originalTile(CCPoint(i, j));
        // Compares the bytes, so a tile passes only if it was put back exactly and not merely
        // computed close to its place.
        return std::memcmp(&q, &o, sizeof q) == 0;
    };
    auto hiddenTile = [](CCTiledGrid3D* grid, int i, int j) {
        ccQuad3 q = grid->tile(CCPoint(i, j));
        ccQuad3 zero{};
        return std::memcmp(&q, &zero, sizeof q) == 0;
    };
    for (float t : {0.1f, 0.5f, 0.9f}) {
        SCOPED_TRACE(t);
        CCNode* target = CCNode::create();
        // All runs share one node, and each start replaces its grid. The pointer returned is
        // therefore for use before the next run, which is why the tiles of up are checked before
        // down is made.
        auto run = [&](CCFadeOutTRTiles* action, float time) {
            action->startWithTarget(target);
            action->update(time);
            return static_cast<CCTiledGrid3D*>(target->getGrid());
        };
        // Tile (0, 0) is the first to go for the top right fade and the last for the bottom left
        // one, so at all three times one hides it and the other shows it whole.
        EXPECT_TRUE(hiddenTile(run(CCFadeOutTRTiles::create(1, CCSize(4, 4)), t), 0, 0));
        EXPECT_TRUE(shownWhole(run(CCFadeOutBLTiles::create(1, CCSize(4, 4)), t), 0, 0));
        CCTiledGrid3D* up = run(CCFadeOutUpTiles::create(1, CCSize(4, 4)), t);
        CCTiledGrid3D* down = nullptr;
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(hiddenTile(up, i, 0));
        }
        down = run(CCFadeOutDownTiles::create(1, CCSize(4, 4)), t);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(shownWhole(down, i, 0));
        }
    }
    CCTiledGrid3D* start = nullptr;
    CCFadeOutTRTiles* tr = CCFadeOutTRTiles::create(1, CCSize(4, 4));
    tr->startWithTarget(node);
    tr->update(0);
    start = tiles();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Includes tile (0, 0), which is already hidden at 0.1 in the runs above.
            EXPECT_TRUE(shownWhole(start, i, j)) << "all shown at 0";
        }
    }
}

TEST_F(GridActionRenderTest, WavingTilesSetTheirHeightAndJumpingTilesAddToIt) {
    CCWavesTiles3D* waves = CCWavesTiles3D::create(1, kGrid, 2, 40);
    EXPECT_EQ(waves->getAmplitude(), 40);
    EXPECT_EQ(waves->getAmplitudeRate(), 1);
    waves->startWithTarget(node);
    // A small quad raised to 100, far above either amplitude, so a height that was added can be
    // told from one that was set.
    ccQuad3 lifted{{0, 0, 100}, {1, 0, 100}, {0, 1, 100}, {1, 1, 100}};
    tiles()->setReuseGrid(0);
    tiles()->setTile(CCPoint(0, 0), lifted);
    tiles()->setReuseGrid(1);
    // Makes the current tiles the original ones, so the effect below starts from the raised quad.
    // The count set just before is what allows it.
    tiles()->reuse();
    waves->update(0.3f);
    const float z = tiles()->tile(CCPoint(0, 0)).tr.z;
    // The wave reaches 40 at most, so a height that is set stays under 41. Added to 100, it would
    // be at least 60.
    EXPECT_LT(std::fabs(z), 41.0f) << "set, not added to the original 100";
    CCNode* other = CCNode::create();
    CCJumpTiles3D* jump = CCJumpTiles3D::create(1, kGrid, 1, 10);
    jump->startWithTarget(other);
    auto* grid = static_cast<CCTiledGrid3D*>(other->getGrid());
    grid->setTile(CCPoint(0, 0), lifted);
    grid->setReuseGrid(1);
    grid->reuse();
    // A quarter of the way through a single jump, the sine is at its peak: sin(2 * pi * 0.25) = 1,
    // so the tiles move by the full amplitude of 10.
    jump->update(0.25f);
    EXPECT_EQ(grid->tile(CCPoint(0, 0)).bl.z, 110.0f) << "added";
    EXPECT_EQ(grid->tile(CCPoint(1, 0)).bl.z, -10.0f) << "the neighbour in the opposite phase";
}

TEST_F(GridActionRenderTest, OneSplitRowLeavesToTheLeftByTheWindowWidth) {
    CCSplitRows* split = CCSplitRows::create(1, 1);
    EXPECT_EQ(split->getGridSize().width, 1);
    split->startWithTarget(node);
    split->update(0.25f);
    // A quarter of the window's width: 310 * 0.25 = 77.5, to the left for the first row.
    EXPECT_EQ(tiles()->tile(CCPoint(0, 0)).bl.x, -77.5f);
    EXPECT_EQ(tiles()->tile(CCPoint(0, 0)).br.x, 310.0f - 77.5f);
}

// --- Life cycle -----------------------------------------------------------------------

TEST_F(GridActionRenderTest, StartsAttachReplaceReuseAndStopTheNodesGrid) {
    CCWaves3D* first = CCWaves3D::create(1, kGrid, 1, 20);
    first->startWithTarget(node);
    CCGridBase* one = node->getGrid();
    ASSERT_NE(mesh(), nullptr);
    EXPECT_TRUE(one->isActive());
    EXPECT_EQ(one->getGridSize().width, 3);
    // The next start drops the node's hold on this grid; without a reference of its own, the test
    // could not look at its state afterwards.
    one->retain();

    CCWaves3D* second = CCWaves3D::create(1, kGrid, 1, 20);
    second->startWithTarget(node);
    EXPECT_NE(node->getGrid(), one);
    EXPECT_FALSE(one->isActive()) << "the replaced grid is switched off";
    EXPECT_TRUE(node->getGrid()->isActive());
    one->release();

    // Reuse: the next effect of the same size keeps the grid and starts from
    // the geometry the last one left.
    second->update(0.3f);
    // Kept by value, since the next effect works on the same vertex.
    const ccVertex3F left = mesh()->vertex(CCPoint(1, 1));
    CCGridBase* kept = node->getGrid();
    CCReuseGrid::create(1)->startWithTarget(node);
    // The action only marks the grid, adding its count to the grid's. The start of the next effect
    // is what uses the mark.
    EXPECT_EQ(kept->getReuseGrid(), 1);
    CCRipple3D* third = CCRipple3D::create(1, kGrid, CCPoint(0, 0), 10, 1, 1);
    third->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), kept);
    // One reuse has been spent, so another start would attach a new grid again.
    EXPECT_EQ(kept->getReuseGrid(), 0);
    // The wave's last height has become the original one, which later effects build upon.
    EXPECT_EQ(mesh()->originalVertex(CCPoint(1, 1)).z, left.z);

    // Stop: the grid stays, switched off; a stop or reuse on a node without
    // an active grid does nothing.
    CCStopGrid::create()->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), kept);
    EXPECT_FALSE(kept->isActive());
    CCReuseGrid::create(2)->startWithTarget(node);
    // The grid was switched off by the stop, so the mark for two reuses is not added.
    EXPECT_EQ(kept->getReuseGrid(), 0);
    CCNode* bare = CCNode::create();
    CCStopGrid::create()->startWithTarget(bare);
    CCReuseGrid::create(2)->startWithTarget(bare);
    EXPECT_EQ(bare->getGrid(), nullptr);
}

TEST_F(GridActionRenderTest, AMarkForReuseThatCannotServeGivesAFreshGridAndALogLine) {
    CCWaves3D::create(1, kGrid, 1, 20)->startWithTarget(node);
    CCGridBase* marked = node->getGrid();
    marked->setReuseGrid(1);
    // The marked grid is active but 3 x 2, so the size is the only thing that rules it out.
    std::string out = captureStdout([&] { CCWaves3D::create(1, CCSize(4, 4), 1, 20)->startWithTarget(node); });
    EXPECT_NE(out.find("marked for reuse but is of another size"), std::string::npos) << out;
    EXPECT_NE(node->getGrid(), marked);
    EXPECT_EQ(node->getGrid()->getGridSize().width, 4);
    node->getGrid()->setReuseGrid(1);
    // Now the size fits and only the activity is missing, which singles out the second reason. The
    // result is an active grid all the same.
    node->getGrid()->setActive(false);
    out = captureStdout([&] { CCWaves3D::create(1, CCSize(4, 4), 1, 20)->startWithTarget(node); });
    EXPECT_NE(out.find("marked for reuse but is inactive"), std::string::npos) << out;
    EXPECT_TRUE(node->getGrid()->isActive());
}

TEST_F(GridActionRenderTest, AGridThatCannotBeMadeLeavesTheNodesGrid) {
    CCWaves3D::create(1, kGrid, 1, 20)->startWithTarget(node);
    CCGridBase* before = node->getGrid();
    // An empty size, a negative one and one with far too many cells: all three are refused under
    // the same limit.
    for (const CCSize& size : {CCSize(0, 0), CCSize(-3, 2), CCSize(1e9f, 1e9f)}) {
        EXPECT_TRUE(refused([&] { CCWaves3D::create(1, size, 1, 20)->startWithTarget(node); }, "grid.max_cells"));
        // The refusal must come before the old grid is switched off or replaced, or the node would
        // be left without a working grid.
        EXPECT_EQ(node->getGrid(), before);
        EXPECT_TRUE(before->isActive());
    }
    // The effect itself then runs on the grid it finds, within its arrays.
    CCWaves3D* huge = CCWaves3D::create(1, CCSize(1e9f, 1e9f), 1, 20);
    // The refusal is logged here too; capturing it only keeps it out of the test's output.
    captureStdout([&] { huge->startWithTarget(node); });
    // The action still believes in its own huge size. Its loops have to go by the 3 x 2 grid on
    // the node, or they would write far beyond its vertices.
    huge->update(0.5f);
    EXPECT_EQ(node->getGrid(), before);
}

TEST_F(GridActionRenderTest, CopiesAreOfTheirClassWithTheInitParameters) {
    // The positions matter: the checks further down take the waves from index 0, the lens from 3
    // and the twirl from 8.
    std::vector<CCGridAction*> actions = {
        CCWaves3D::create(2, kGrid, 3, 4),
        CCFlipX3D::create(2),
        CCFlipY3D::create(2),
        CCLens3D::create(2, kGrid, CCPoint(1, 2), 3),
        CCRipple3D::create(2, kGrid, CCPoint(1, 2), 3, 4, 5),
        CCShaky3D::create(2, kGrid, 3, true),
        CCLiquid::create(2, kGrid, 3, 4),
        CCWaves::create(2, kGrid, 3, 4, true, false),
        CCTwirl::create(2, kGrid, CCPoint(1, 2), 3, 4),
        CCPageTurn3D::create(2, kGrid),
        CCShakyTiles3D::create(2, kGrid, 3, true),
        CCShatteredTiles3D::create(2, kGrid, 3, true),
        CCShuffleTiles::create(2, kGrid, 3),
        CCFadeOutTRTiles::create(2, kGrid),
        CCFadeOutBLTiles::create(2, kGrid),
        CCFadeOutUpTiles::create(2, kGrid),
        CCFadeOutDownTiles::create(2, kGrid),
        CCTurnOffTiles::create(2, kGrid, 3),
        CCWavesTiles3D::create(2, kGrid, 3, 4),
        CCJumpTiles3D::create(2, kGrid, 3, 4),
        CCSplitRows::create(2, 3),
        CCSplitCols::create(2, 3),
    };
    for (CCGridAction* action : actions) {
        SCOPED_TRACE(typeid(*action).name());
        auto* copy = static_cast<CCGridAction*>(action->copy());
        // typeid on the object gives its real class, so a class that inherits its copy method
        // without overriding it would show up here as its base.
        EXPECT_EQ(typeid(*copy), typeid(*action));
        EXPECT_EQ(copy->getDuration(), 2);
        EXPECT_EQ(copy->getGridSize().width, action->getGridSize().width);
        EXPECT_EQ(copy->getGridSize().height, action->getGridSize().height);
        copy->release();
    }
    auto* waves = static_cast<CCWaves3D*>(actions[0]);
    // Changed after init, so the copy must come out with the initial rate of 1.
    waves->setAmplitudeRate(0.25f);
    auto* wavesCopy = static_cast<CCWaves3D*>(waves->copy());
    EXPECT_EQ(wavesCopy->getAmplitude(), 4);
    EXPECT_EQ(wavesCopy->getAmplitudeRate(), 1) << "only what init takes is copied";
    wavesCopy->release();
    auto* lens = static_cast<CCLens3D*>(actions[3]);
    lens->setLensEffect(3);
    auto* lensCopy = static_cast<CCLens3D*>(lens->copy());
    EXPECT_EQ(lensCopy->getLensEffect(), 0.7f);
    EXPECT_EQ(lensCopy->getPosition().y, 2);
    lensCopy->release();
    auto* twirlCopy = static_cast<CCTwirl*>(actions[8]->copy());
    EXPECT_EQ(twirlCopy->getPosition().x, 1);
    EXPECT_EQ(twirlCopy->getAmplitude(), 4);
    twirlCopy->release();
    // These two are instant actions and have no duration or grid size to compare, so they are
    // checked apart from the list above.
    for (CCActionInstant* instant :
         {static_cast<CCActionInstant*>(CCStopGrid::create()), static_cast<CCActionInstant*>(CCReuseGrid::create(3))}) {
        auto* copy = static_cast<CCActionInstant*>(instant->copy());
        EXPECT_EQ(typeid(*copy), typeid(*instant));
        copy->release();
    }
    // The copied reuse count is the same: a start adds it.
    CCWaves3D::create(1, kGrid, 1, 1)->startWithTarget(node);
    // The node needs an active grid at this point, as a mark on anything else is ignored.
    auto* reuseCopy = static_cast<CCReuseGrid*>(CCReuseGrid::create(3)->copy());
    reuseCopy->startWithTarget(node);
    // The new grid's count starts at 0, so 0 + 3 is 3.
    EXPECT_EQ(node->getGrid()->getReuseGrid(), 3);
    reuseCopy->release();
}

TEST_F(GridActionRenderTest, AReversedEffectRunsBackwardsAndStillAttachesItsGrid) {
    CCWaves3D* waves = CCWaves3D::create(1, kGrid, 2, 12.5f);
    CCFiniteTimeAction* reversed = waves->reverse();
    ASSERT_NE(dynamic_cast<CCReverseTime*>(reversed), nullptr);
    // The wrapper has to pass the start on to the effect, since it is the effect's start that
    // makes the grid.
    reversed->startWithTarget(node);
    ASSERT_NE(mesh(), nullptr);
    EXPECT_TRUE(mesh()->isActive());
    reversed->update(0.7f);
    // update(0.7) of the reverse is update(0.3) of the effect.
    EXPECT_TRUE(sameFloats(dumpOf(mesh()), golden("Waves3D")));
}

// --- Refused misuse ---------------------------------------------------------------------

TEST_F(GridActionRenderTest, OperationsBeforeAStartOrWithoutAGridOfTheirKindAreRefused) {
    // Each case is a call that must be turned down with a message containing the given words,
    // while the process carries on to the next one.
    struct Case {
        const char* what;
        std::function<void()> misuse;
        const char* message;
    } cases[] = {
        {"update of an unstarted effect", [] { CCWaves3D::create(1, kGrid, 1, 1)->update(0.5f); }, "not running"},
        {"update of an unstarted tile effect", [] { CCJumpTiles3D::create(1, kGrid, 1, 1)->update(0.5f); },
         "not running"},
        {"vertex of an unstarted effect", [] { CCTwirl::create(1, kGrid, CCPoint(0, 0), 1, 1)->vertex(CCPoint(0, 0)); },
         "not running"},
        {"turnOffTile unstarted", [] { CCFadeOutTRTiles::create(1, kGrid)->turnOffTile(CCPoint(0, 0)); },
         "not running"},
        {"turnOffTile of the turn-off tiles unstarted",
         [] { CCTurnOffTiles::create(1, kGrid)->turnOffTile(CCPoint(1, 1)); }, "not running"},
        {"placeTile unstarted",
         [] {
             // A proper record is passed, so the missing start is the only thing to object to.
             Tile tile{};
             CCShuffleTiles::create(1, kGrid, 1)->placeTile(CCPoint(0, 0), &tile);
         },
         "not running"},
        {"getDelta unstarted", [] { CCShuffleTiles::create(1, kGrid, 1)->getDelta(CCSize(0, 0)); }, "tile order"},
        {"update of unstarted shuffled tiles", [] { CCShuffleTiles::create(1, kGrid, 1)->update(0.5f); }, "tile order"},
        {"update of unstarted turned-off tiles", [] { CCTurnOffTiles::create(1, kGrid, 1)->update(0.5f); },
         "tile order"},
        {"placeTile without a record",
         [&] {
             CCShuffleTiles* shuffle = CCShuffleTiles::create(1, kGrid, 1);
             shuffle->startWithTarget(CCNode::create());
             shuffle->placeTile(CCPoint(0, 0), nullptr);
         },
         "no tile record"},
        {"shuffle of no array", [] { CCTurnOffTiles::create(1, kGrid)->shuffle(nullptr, 2); }, "no array"},
        {"a tile effect on a 3D grid",
         [&] {
             CCNode* target = CCNode::create();
             CCWaves3D::create(1, kGrid, 1, 1)->startWithTarget(target);
             CCWavesTiles3D* waves = CCWavesTiles3D::create(1, kGrid, 1, 1);
             // Calls the start of the base class directly. The effect then has a target but has
             // not attached a tiled grid, so it meets the mesh left by the other effect.
             waves->CCActionInterval::startWithTarget(target);
             waves->update(0.5f);
         },
         "no grid of its kind"},
        {"an effect on a grid without geometry",
         [&] {
             CCNode* target = CCNode::create();
             // Made without any init, so the grid is of the right kind but has no vertices.
             auto* bare = new CCGrid3D();
             target->setGrid(bare);
             // The node holds its own reference, so the one from new is given back.
             bare->release();
             CCLiquid* liquid = CCLiquid::create(1, kGrid, 1, 1);
             liquid->CCActionInterval::startWithTarget(target);
             liquid->update(0.5f);
         },
         "no grid of its kind"},
        {"a plain grid action", [&] { CCGridAction::create(1, kGrid)->startWithTarget(CCNode::create()); },
         "plain grid action"},
        {"getDelta outside the grid",
         [&] {
             CCShuffleTiles* shuffle = CCShuffleTiles::create(1, kGrid, 1);
             shuffle->startWithTarget(CCNode::create());
             // The columns of a 3 x 2 grid are 0 to 2, so 3 is the first one outside.
             shuffle->getDelta(CCSize(3, 0));
         },
         "outside the grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(refused(c.misuse, c.message));
    }
    // A flip only takes a grid of 1 x 1.
    auto* flip = new CCFlipX3D();
    bool ok = true;
    std::string out = captureStdout([&] { ok = flip->initWithSize(CCSize(2, 2), 1); });
    EXPECT_FALSE(ok);
    EXPECT_NE(out.find("Grid size must be (1,1)"), std::string::npos);
    // A refused init does no lasting harm: the same object can still be set up with the right
    // size.
    EXPECT_TRUE(flip->initWithSize(CCSize(1, 1), 1));
    {
        // The braces end the scope right after the check, so the refusals that follow are logged
        // again and not thrown.
        ScriptCallScope scope;
        EXPECT_THROW(flip->initWithSize(CCSize(2, 2), 1), ScriptError);
    }
    flip->release();
    // A plain grid action makes no grid.
    CCNode* target = CCNode::create();
    captureStdout([&] { CCGridAction::create(1, kGrid)->startWithTarget(target); });
    EXPECT_EQ(target->getGrid(), nullptr);
}

} // namespace

// The frame loop: effects in sequences run through the director.
namespace {

// Adds the frame loop to the node and window of the base fixture, so that effects run as part of a
// sequence and not by direct calls to update.
class GridSequenceRenderTest : public GridActionRenderTest {
protected:
    void runFrames(int n) {
        for (int i = 0; i < n; ++i) {
            // Each frame is 1000000 / 32 = 31250 long. A 32nd has an exact binary form, so adding
            // up frames brings no rounding error.
            frame(1000000 / 32);
        }
    }
};

TEST_F(GridSequenceRenderTest, AnEffectWhoseGridIsRemovedOrReplacedLogsOnceAndTheSequenceGoesOn) {
    for (int replace = 0; replace < 2; ++replace) {
        SCOPED_TRACE(replace ? "a tiled grid set" : "the grid removed");
        CCNode* target = CCNode::create();
        target->retain(); // frames empty the pool
        // Puts the node into the running state, which its actions need to be stepped by the
        // frames.
        target->onEnter();
        // The place action leaves a visible trace: an x of 5 can only come from the sequence
        // having moved on past the effect.
        CCFiniteTimeAction* after = CCPlace::create(CCPoint(5, 6));
        target->runAction(CCSequence::create(CCWaves3D::create(0.5f, kGrid, 1, 1), after, nullptr));
        // Long enough for the effect to start and attach its grid, but far from its end, so the
        // grid is taken away in the middle of the run.
        runFrames(2);
        ASSERT_NE(dynamic_cast<CCGrid3D*>(target->getGrid()), nullptr);
        if (replace) {
            target->setGrid(CCTiledGrid3D::create(kGrid));
        } else {
            target->setGrid(nullptr);
        }
        // Thirty frames cover the rest of the effect and the place action after it.
        std::string out = captureStdout([&] { runFrames(30); });
        size_t lines = 0;
        for (char ch : out) {
            lines += ch == '\n';
        }
        // The effect goes on being updated for many frames without its grid, yet the problem may
        // be logged only the first time.
        EXPECT_EQ(lines, 1u) << out;
        EXPECT_NE(out.find("no grid of its kind"), std::string::npos) << out;
        EXPECT_EQ(target->getPositionX(), 5) << "the sequence went on";
        EXPECT_EQ(target->numberOfRunningActions(), 0u);
        // Leaves the running state before the last reference goes.
        target->onExit();
        target->release();
    }
}

TEST_F(GridSequenceRenderTest, APlainGridActionInASequenceIsRefusedAndTheSequenceGoesOn) {
    CCNode* target = CCNode::create();
    target->retain();
    target->onEnter();
    // Takes in both runAction and the frames, so the message is found whichever of them brings it
    // about.
    std::string out = captureStdout([&] {
        target->runAction(
            CCSequence::create(CCGridAction::create(0.25f, kGrid), CCPlace::create(CCPoint(7, 8)), nullptr));
        runFrames(20);
    });
    EXPECT_NE(out.find("plain grid action"), std::string::npos) << out;
    EXPECT_EQ(target->getGrid(), nullptr);
    // The place action has run, so the refused start held up only the grid action and not what
    // follows it.
    EXPECT_EQ(target->getPositionY(), 8);
    target->onExit();
    target->release();
}

} // namespace
