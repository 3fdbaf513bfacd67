// The sprite batch node and batched sprites: the same tree drawn batched and
// by itself gives the same pixels; a thousand sprites take one draw call;
// random adds, nested adds, reorders, removals and moves keep the atlas equal
// to the tree (each sprite's index and quad, the depth-first z order, the
// quads in batch space); and the worked cases: growth, the first reorder,
// removal shifting at once, quads added without a child, refused children,
// hidden parents, colour writes; a batch with nothing translucent drawn
// without blending, to the same pixels. The random edits are seeded; a
// failure names the seed and the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "SpriteTestSupport.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCAffineTransform.h"
#include "cocoa/CCArray.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

using namespace engine;
using namespace engine::test;

namespace {

// Four 8 x 8 quadrants of distinct colours, each with a darker first column
// and row so that flips and turns show.
Pixel sheetTexel(int x, int y) {
    // Rows of two, picked by whole division: texel (9, 3) gives index 0 * 2 + 1 = 1, green, and
    // texel (3, 9) gives 1 * 2 + 0 = 2, blue. Both coordinates must stay below 16, or the index
    // leaves the array.
    const Pixel quadrants[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    Pixel p = quadrants[(y / 8) * 2 + (x / 8)];
    if (x % 8 == 0 || y % 8 == 0) {
        // Integer halving turns 255 into 127, a value the pixel checks below expect. Alpha stays
        // at 255, so the sheet has no translucent texel.
        p.r /= 2;
        p.g /= 2;
        p.b /= 2;
    }
    return p;
}

class BatchRenderTest : public SpriteBundleRenderTest {
protected:
    void SetUp() override {
        SpriteBundleRenderTest::SetUp();
        // Made from raw pixels, so the texture does not report itself as opaque although its
        // texels are. Tests about drawing without blending therefore load image files instead.
        sheet = textureFromPixels(16, 16, sheetTexel);
    }
    CCSprite* sprite(const CCRect& rect) { return CCSprite::createWithTexture(sheet, rect); }
    // The default sprite is 8 by 8 and centred on its position, so its edges lie 4 units to either
    // side. Many expected coordinates below follow from that.
    CCSprite* sprite() { return sprite(CCRect(0, 0, 8, 8)); }
    static CCSprite* at(CCArray* array, unsigned int i) { return static_cast<CCSprite*>(array->objectAtIndex(i)); }

    // Every descendant knows its index and the atlas holds its quad there.
    static ::testing::AssertionResult atlasConsistent(CCSpriteBatchNode* batch) {
        CCArray* descendants = batch->getDescendants();
        CCTextureAtlas* atlas = batch->getTextureAtlas();
        // The counts are compared first, which also keeps the later indexing of the quads within
        // the atlas.
        if (atlas->getTotalQuads() != descendants->count()) {
            return ::testing::AssertionFailure()
                   << atlas->getTotalQuads() << " quads for " << descendants->count() << " descendants";
        }
        ccV3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (unsigned int i = 0; i < descendants->count(); ++i) {
            CCSprite* s = at(descendants, i);
            if (s->getAtlasIndex() != i) {
                return ::testing::AssertionFailure() << "descendant " << i << " has index " << s->getAtlasIndex();
            }
            if (s->getBatchNode() != batch) {
                return ::testing::AssertionFailure() << "descendant " << i << " is not batched here";
            }
            // A dirty sprite's quad is written at the next update.
            ccV3F_C4B_T2F_Quad quad = s->getQuad();
            // The comparison covers the whole quad byte by byte: corners, colours and texture
            // coordinates. Exact equality is right because the atlas holds a copy of the sprite's
            // quad, not a second calculation.
            if (!s->isDirty() && std::memcmp(&quad, &quads[i], sizeof quad) != 0) {
                return ::testing::AssertionFailure() << "atlas quad " << i << " is not its sprite's quad";
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Draws into a target that is thrown away, for tests that need the effects of drawing, such as
    // the draw count or the quads written to the atlas, and not the picture.
    void draw(CCNode* node) {
        OffscreenTarget target(64, 64);
        renderNodeTree(node, target);
    }

    CCTexture2D* sheet = nullptr;
};

// --- Rendering ------------------------------------------------------------------------

// The same tree under a plain node and under a batch node; returns its first sprite.
CCSprite* buildTree(CCNode* root, const std::function<CCSprite*(const CCRect&)>& make) {
    CCSprite* a = make(CCRect(0, 0, 8, 8));
    a->setPosition(CCPoint(20, 20));
    a->setFlipX(true);
    a->setColor(ccc3(255, 128, 64));
    a->setRotation(90);
    // Joins the root before it has children, so under a batch node the later ones enter through a
    // sprite that is already batched. The random edits also cover subtrees that are complete
    // before they join.
    root->addChild(a, 0);

    CCSprite* below = make(CCRect(8, 0, 8, 8));
    below->setPosition(CCPoint(2, 2));
    below->setFlipY(true);
    // A negative z puts this sprite beneath its own parent. The batch has to reproduce that purely
    // by the order of its quads.
    a->addChild(below, -1);

    CCSprite* above = make(CCRect(0, 8, 8, 8));
    above->setPosition(CCPoint(8, 8));
    above->setScale(2);
    above->setOpacity(128);
    a->addChild(above, 1);

    CCSprite* nested = make(CCRect(8, 8, 8, 8));
    nested->setPosition(CCPoint(4, 4));
    nested->setRotation(180);
    nested->setFlipX(true);
    nested->setFlipY(true);
    above->addChild(nested, 0);

    CCSprite* whole = make(CCRect(0, 0, 16, 16));
    whole->setPosition(CCPoint(44, 40));
    whole->setScale(2, 1);
    whole->setRotation(270);
    // Added after the first sprite yet drawn before it because of its z of -2, so arrival order
    // alone would give a wrong picture wherever the sprites overlap.
    root->addChild(whole, -2);

    CCSprite* over = make(CCRect(8, 0, 8, 8));
    over->setPosition(CCPoint(46, 44));
    over->setOpacity(200);
    root->addChild(over, 3);
    return a;
}

TEST_F(BatchRenderTest, BatchedAndOwnDrawnTreesArePixelEqual) {
    auto make = [this](const CCRect& r) { return sprite(r); };
    CCNode* plain = CCNode::create();
    CCSprite* plainA = buildTree(plain, make);
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet);
    CCSprite* a = buildTree(batch, make);
    // Children at every depth count: the two nested levels give three sprites besides the three
    // directly under the root.
    ASSERT_EQ(batch->getDescendants()->count(), 6u);

    OffscreenTarget expected(64, 64);
    renderNodeTree(plain, expected);
    OffscreenTarget actual(64, 64);
    // Read after the plain tree has been drawn, so the difference belongs to the batch alone.
    unsigned int before = g_uNumberOfDraws;
    renderNodeTree(batch, actual);
    EXPECT_EQ(g_uNumberOfDraws, before + 1);

    std::vector<uint8_t> pixels = expected.pixels();
    size_t lit = 0;
    // Four bytes make a pixel and the fourth is alpha, hence the start at 3 and the step of 4.
    // Counting the covered pixels keeps two blank pictures from passing as equal.
    for (size_t i = 3; i < pixels.size(); i += 4) {
        lit += pixels[i] != 0;
    }
    EXPECT_GT(lit, 400u) << "the tree should cover the target in part";
    EXPECT_TRUE(imagesNear(actual.pixels(), pixels, 64, 64, 1, "batched-tree"));

    // Moved after the first draw: only the dirty rule brings the new place in.
    a->setPosition(CCPoint(24, 30));
    plainA->setPosition(CCPoint(24, 30));
    renderNodeTree(plain, expected);
    renderNodeTree(batch, actual);
    EXPECT_TRUE(imagesNear(actual.pixels(), expected.pixels(), 64, 64, 1, "batched-tree-moved"));
}

TEST_F(BatchRenderTest, AThousandSpritesTakeOneDrawCall) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet);
    for (int i = 0; i < 1000; ++i) {
        CCSprite* s = sprite(CCRect(0, 0, 2, 2));
        // A grid of 32 columns, 2 pixels apart. Sprite 999 is in column 999 % 32 = 7 and row 999 /
        // 32 = 31, so its centre is (15, 63) and it covers x 14 to 15 and y 62 to 63.
        s->setPosition(CCPoint(static_cast<float>(1 + (i % 32) * 2), static_cast<float>(1 + (i / 32) * 2)));
        // The z values run -1, 0, 1 and repeat, so arrival order is not drawing order and the
        // visit has to sort the whole atlas before the one draw call.
        batch->addChild(s, i % 3 - 1);
    }
    OffscreenTarget target(64, 64);
    unsigned int before = g_uNumberOfDraws;
    renderNodeTree(batch, target);
    EXPECT_EQ(g_uNumberOfDraws, before + 1);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1000u);
    EXPECT_TRUE(atlasConsistent(batch));
    // The last sprite (row 31, column 7) is drawn: its bottom-right pixel
    // shows the first red texel past the dark edge.
    EXPECT_EQ(target.pixel(15, 62), (Pixel{255, 0, 0, 255}));
    // The left pixel comes from the dark first column of the sheet, 255 halved to 127. The next
    // check looks at column 8 of the last row, where no sprite was placed, so it must stay clear.
    EXPECT_EQ(target.pixel(14, 62), (Pixel{127, 0, 0, 255}));
    EXPECT_EQ(target.pixel(17, 62), (Pixel{0, 0, 0, 0}));
}

TEST_F(BatchRenderTest, EmptyOrTexturelessBatchDrawsNothing) {
    CCSpriteBatchNode* empty = CCSpriteBatchNode::createWithTexture(sheet);
    // A batch node may be created without a texture; it then has the plain alpha blend function
    // and is still accepted by the drawing code.
    CCSpriteBatchNode* textureless = CCSpriteBatchNode::createWithTexture(nullptr);
    ASSERT_NE(textureless, nullptr);
    EXPECT_EQ(textureless->getTexture(), nullptr);
    ccBlendFunc blend = textureless->getBlendFunc();
    EXPECT_EQ(blend.src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(blend.dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    unsigned int before = g_uNumberOfDraws;
    draw(empty);
    draw(textureless);
    EXPECT_EQ(g_uNumberOfDraws, before);
}

TEST_F(BatchRenderTest, ImageThatCannotBeLoadedGivesNoBatchNode) {
    writePng("sheet.png", 4, 4);
    EXPECT_EQ(CCSpriteBatchNode::create("missing.png"), nullptr);
    CCSpriteBatchNode* batch = CCSpriteBatchNode::create("sheet.png", 0);
    ASSERT_NE(batch, nullptr);
    // A requested capacity of 0 is replaced by 29, the figure that the growth test below starts
    // from.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29u);
    EXPECT_NE(batch->getTexture(), nullptr);
}

// --- Random edits against a model -------------------------------------------------------

struct ModelNode {
    CCSprite* sprite = nullptr; // null for the batch node
    // Points back without owning. It stays valid as children are added because each node is held
    // through a unique_ptr, so a growing vector moves the pointers and not the nodes.
    ModelNode* parent = nullptr;
    std::vector<std::unique_ptr<ModelNode>> kids;
    int z = 0;
    // A rising number that settles the order among equal z values. It is given when a sprite is
    // added and renewed when its z really changes.
    unsigned long arrival = 0;
};

// Works out the expected drawing order independently of the batch: children with negative z, then
// the node itself, then the rest. Kids with z -1, 0 and 1 give kid, parent, kid, kid. The root has
// no sprite and contributes just its children.
void depthFirst(const ModelNode& node, std::vector<CCSprite*>* out) {
    std::vector<const ModelNode*> kids;
    for (const auto& k : node.kids) {
        kids.push_back(k.get());
    }
    // Sorts a list of plain pointers, so the model's own child order is left untouched.
    std::stable_sort(kids.begin(), kids.end(), [](const ModelNode* a, const ModelNode* b) {
        return a->z < b->z || (a->z == b->z && a->arrival < b->arrival);
    });
    for (const ModelNode* k : kids) {
        if (k->z < 0) {
            depthFirst(*k, out);
        }
    }
    if (node.sprite) {
        out->push_back(node.sprite);
    }
    for (const ModelNode* k : kids) {
        if (k->z >= 0) {
            depthFirst(*k, out);
        }
    }
}

// Lists a node and its descendants in the order they are stored, parent before child. This is not
// drawing order; it serves for picking sprites and for gathering a subtree.
void collect(ModelNode* node, std::vector<ModelNode*>* out) {
    if (node->sprite) {
        out->push_back(node);
    }
    for (auto& k : node->kids) {
        collect(k.get(), out);
    }
}

// Climbs from the sprite to the batch node, which is recognised by its null sprite. One hidden
// ancestor is enough to hide the sprite, whatever its own flag says.
bool shownInModel(const ModelNode* node) {
    for (; node && node->sprite; node = node->parent) {
        if (!node->sprite->isVisible()) {
            return false;
        }
    }
    return true;
}

TEST_F(BatchRenderTest, RandomEditsKeepTheAtlasInTreeOrder) {
    for (unsigned int seed : {1u, 7u, 42u, 2024u, 90210u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        // Both bounds are included. The engine's number sequence is fixed by the standard but the
        // distribution's is not, so a seed may lead to other edits with another standard library.
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet, 0);
        // Held for all the steps of this seed and released after the final emptying, so the batch
        // does not depend on the autorelease pool meanwhile.
        batch->retain();
        ModelNode modelRoot;
        unsigned long arrivals = 0;
        auto newSprite = [&]() {
            // The origin is at most 8 and the size at most 8, so the rectangle stays within the 16
            // by 16 sheet.
            CCSprite* s = sprite(CCRect(static_cast<float>(pick(0, 8)), static_cast<float>(pick(0, 8)),
                                        static_cast<float>(pick(1, 8)), static_cast<float>(pick(1, 8))));
            s->setPosition(CCPoint(static_cast<float>(pick(-20, 20)), static_cast<float>(pick(-20, 20))));
            return s;
        };
        // Maps a model node to the real one. The model's root has no sprite and stands for the
        // batch node, which lets the edits treat both kinds of parent alike.
        auto nodeOf = [&](ModelNode* m) -> CCNode* { return m->sprite ? static_cast<CCNode*>(m->sprite) : batch; };

        for (int step = 0; step < 400; ++step) {
            // Gathered afresh at each step, because a removal frees model nodes and would leave
            // dangling pointers in an older list.
            std::vector<ModelNode*> all;
            collect(&modelRoot, &all);
            auto anySprite = [&]() { return all[static_cast<size_t>(pick(0, static_cast<int>(all.size()) - 1))]; };
            // The batch node is the parent in one case of three, and also when there is no sprite
            // yet; otherwise a random sprite is taken, so the tree grows in depth as well as in
            // width.
            auto anyParent = [&]() { return all.empty() || pick(0, 2) == 0 ? &modelRoot : anySprite(); };
            // Of ten values three add, two reorder, one removes, three change a sprite and one
            // visits and compares. With no sprite left an add is forced, which anySprite() needs
            // because it cannot pick from an empty list.
            int op = all.empty() ? 0 : pick(0, 9);
            if (op <= 2) {
                // A sprite, or a small tree built unbatched, goes below the
                // batch node or below a batched sprite.
                ModelNode* parent = anyParent();
                auto model = std::make_unique<ModelNode>();
                model->sprite = newSprite();
                model->z = pick(-3, 3);
                model->parent = parent;
                model->arrival = ++arrivals;
                // The children are attached while their parent is still outside the batch. The
                // single addChild further down must then bring the whole subtree into the atlas.
                if (op == 2) {
                    for (int k = pick(1, 3); k > 0; --k) {
                        auto kid = std::make_unique<ModelNode>();
                        kid->sprite = newSprite();
                        kid->z = pick(-2, 2);
                        kid->parent = model.get();
                        kid->arrival = ++arrivals;
                        model->sprite->addChild(kid->sprite, kid->z);
                        model->kids.push_back(std::move(kid));
                    }
                }
                nodeOf(parent)->addChild(model->sprite, model->z);
                // The move comes last because the model's sprite and z are still read by the
                // addChild call before it.
                parent->kids.push_back(std::move(model));
            } else if (op == 3 || op == 4) {
                ModelNode* m = anySprite();
                int z = pick(-3, 3);
                // Takes one of the two ways to change z at random; both have to lead to the same
                // order.
                if (pick(0, 1)) {
                    nodeOf(m->parent)->reorderChild(m->sprite, z);
                } else {
                    m->sprite->setZOrder(z);
                }
                // Setting the z a sprite already has keeps its place among equals. A real change
                // moves it behind them: with arrivals 4 and 5 at z 1, sending the first to 2 and
                // back leaves it with a later number than 5.
                if (z != m->z) {
                    m->z = z;
                    m->arrival = ++arrivals;
                }
            } else if (op == 5) {
                ModelNode* m = anySprite();
                // The subtree is gathered and its sprites retained before the removal, so they can
                // still be asked about their batch node and index afterwards.
                std::vector<ModelNode*> gone;
                collect(m, &gone);
                std::vector<CCSprite*> held;
                for (ModelNode* g : gone) {
                    g->sprite->retain();
                    held.push_back(g->sprite);
                }
                nodeOf(m->parent)->removeChild(m->sprite, true);
                auto& siblings = m->parent->kids;
                // Erasing the entry frees the model node and its descendants. From here on "m" and
                // the pointers in "gone" are dangling, so the loop below uses the retained
                // sprites.
                siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                            [m](const std::unique_ptr<ModelNode>& k) { return k.get() == m; }));
                for (CCSprite* s : held) {
                    EXPECT_EQ(s->getBatchNode(), nullptr);
                    EXPECT_EQ(s->getAtlasIndex(), CCSpriteIndexNotInitialized);
                    s->release();
                }
            } else if (op <= 8) {
                CCSprite* s = anySprite()->sprite;
                // These edits touch position, rotation, scale, visibility, flip or rectangle. None
                // of them changes the order, so the model needs no update, and visibility is read
                // from the sprites themselves.
                switch (pick(0, 5)) {
                case 0:
                    s->setPosition(CCPoint(static_cast<float>(pick(-20, 20)), static_cast<float>(pick(-20, 20))));
                    break;
                case 1: s->setRotation(static_cast<float>(pick(0, 359))); break;
                case 2: s->setScale(static_cast<float>(pick(1, 4)) / 2, static_cast<float>(pick(1, 4)) / 2); break;
                case 3: s->setVisible(!s->isVisible()); break;
                case 4: s->setFlipX(!s->isFlipX()); break;
                default: s->setTextureRect(CCRect(0, 0, static_cast<float>(pick(1, 16)), 4)); break;
                }
            } else {
                // The order is compared just after a visit, since that is when pending reorders
                // and dirty quads are settled. The other steps rely on the consistency check at
                // the bottom of the loop.
                batch->visit();
                std::vector<CCSprite*> expected;
                depthFirst(modelRoot, &expected);
                CCArray* descendants = batch->getDescendants();
                // Stops the test on a mismatch, which keeps the loop below within the descendants.
                ASSERT_EQ(descendants->count(), expected.size()) << "step " << step;
                for (unsigned int i = 0; i < expected.size(); ++i) {
                    ASSERT_EQ(at(descendants, i), expected[i]) << "atlas order at " << i << ", step " << step;
                }
                // A second numbering in drawing order agrees with the first.
                EXPECT_EQ(batch->rebuildIndexInOrder(batch, 0), expected.size());
                // Each quad is the sprite's rectangle placed by its transform
                // in batch space, or collapsed below a hidden sprite.
                std::vector<ModelNode*> now;
                collect(&modelRoot, &now);
                for (ModelNode* m : now) {
                    ccV3F_C4B_T2F_Quad quad = m->sprite->getQuad();
                    // The expected corner for a sprite that is hidden itself or lies below a
                    // hidden one; the transform replaces it when the sprite is shown.
                    CCPoint corner(0, 0);
                    if (shownInModel(m)) {
                        // The offset is the bottom-left corner of the rectangle in the sprite's
                        // own space. World space can stand for batch space here because the batch
                        // node has no parent and no transform of its own.
                        corner = CCPointApplyAffineTransform(m->sprite->getOffsetPosition(),
                                                             m->sprite->nodeToWorldTransform());
                    }
                    ASSERT_NEAR(quad.bl.vertices.x, corner.x, 1e-3) << "step " << step;
                    ASSERT_NEAR(quad.bl.vertices.y, corner.y, 1e-3) << "step " << step;
                }
            }
            // Runs after every step, not just after visits: indices and counts must be right at
            // once, while quads of dirty sprites may lag behind.
            ASSERT_TRUE(atlasConsistent(batch)) << "step " << step << " op " << op;
        }
        batch->removeAllChildrenWithCleanup(true);
        EXPECT_EQ(batch->getDescendants()->count(), 0u);
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
        batch->release();
    }
}

// --- Worked cases ----------------------------------------------------------------------

TEST_F(BatchRenderTest, ThirtiethSpriteGrowsTheAtlasFrom29To40) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet, 0);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29u);
    // Fills the capacity exactly, so no growth is due until the next sprite is added.
    for (int i = 0; i < 29; ++i) {
        batch->addChild(sprite());
    }
    // The thirtieth sprite raises the capacity to 40, which leaves ten places free. Its quad and
    // the earlier ones must survive the resizing, as the consistency check shows.
    std::string log = captureStdout([&] { batch->addChild(sprite()); });
    EXPECT_NE(log.find("engine: CCSpriteBatchNode: resizing TextureAtlas capacity from [29] to [40]."),
              std::string::npos)
        << log;
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40u);
    EXPECT_TRUE(atlasConsistent(batch));
}

TEST_F(BatchRenderTest, AtlasOrderAfterTheNextVisit) {
    struct Case {
        const char* name;
        // z of each child of the batch node, and of the children of the first one.
        std::vector<int> top, nested;
        // Expected atlas order before and after the visit, as labels: "t<i>"
        // for the i-th top sprite, "n<i>" for the i-th nested one.
        std::vector<std::string> before, after;
    };
    // Before the visit the order is that of entry, with nested sprites directly after the parent
    // that brought them in. In the first case z values 0, -1, 0 move the middle sprite to the
    // front, and the two equal ones keep their order of arrival.
    const Case cases[] = {
        {"siblings by z then arrival", {0, -1, 0}, {}, {"t0", "t1", "t2"}, {"t1", "t0", "t2"}},
        {"children around their parent", {0}, {-1, 1}, {"t0", "n0", "n1"}, {"n0", "t0", "n1"}},
        {"all children below", {0, 0}, {-2, -1}, {"t0", "n0", "n1", "t1"}, {"n0", "n1", "t0", "t1"}},
        {"non-negative first child", {0}, {0, 2}, {"t0", "n0", "n1"}, {"t0", "n0", "n1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet);
        std::map<CCSprite*, std::string> names;
        std::vector<CCSprite*> tops;
        for (size_t i = 0; i < c.top.size(); ++i) {
            CCSprite* s = sprite();
            names[s] = "t" + std::to_string(i);
            tops.push_back(s);
            if (i == 0) {
                // The nested sprites are attached before their parent joins the batch, so they
                // enter together with it and ahead of the second top sprite.
                for (size_t k = 0; k < c.nested.size(); ++k) {
                    CCSprite* n = sprite();
                    names[n] = "n" + std::to_string(k);
                    s->addChild(n, c.nested[k]);
                }
            }
            batch->addChild(s, c.top[i]);
        }
        // Reads the descendants anew at each call, so the same helper serves before and after the
        // visit.
        auto order = [&] {
            std::vector<std::string> out;
            for (unsigned int i = 0; i < batch->getDescendants()->count(); ++i) {
                out.push_back(names[at(batch->getDescendants(), i)]);
            }
            return out;
        };
        // Adding does not sort by z; that waits for the visit. The indices and quads must
        // nevertheless already match this provisional order.
        EXPECT_EQ(order(), c.before);
        EXPECT_TRUE(atlasConsistent(batch));
        batch->visit();
        EXPECT_EQ(order(), c.after);
        EXPECT_TRUE(atlasConsistent(batch));
    }
}

TEST_F(BatchRenderTest, RemovalShiftsLaterIndicesAtOnce) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet);
    CCSprite* a = sprite();
    CCSprite* b = sprite(CCRect(8, 0, 8, 8));
    CCSprite* c = sprite(CCRect(0, 8, 8, 8));
    batch->addChild(a);
    batch->addChild(b);
    batch->addChild(c);
    a->retain();
    batch->removeChild(a, true);
    // The second sprite goes from index 1 to 0 and the third from 2 to 1 with no visit in between.
    // Later writes by index would hit the wrong quad if this were put off.
    EXPECT_EQ(b->getAtlasIndex(), 0u);
    EXPECT_EQ(c->getAtlasIndex(), 1u);
    EXPECT_TRUE(atlasConsistent(batch));
    EXPECT_EQ(a->getBatchNode(), nullptr);
    EXPECT_EQ(a->getAtlasIndex(), CCSpriteIndexNotInitialized);
    // Unbatched again, the quad is back in node space.
    EXPECT_FLOAT_EQ(a->getQuad().tr.vertices.x, 8);
    EXPECT_FLOAT_EQ(a->getQuad().tr.vertices.y, 8);
    a->release();

    batch->removeChild(nullptr, true);
    EXPECT_EQ(batch->getDescendants()->count(), 2u);
}

TEST_F(BatchRenderTest, BatchedSpriteRemovesOnlyItsOwnChildren) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet);
    CCSprite* parent = sprite();
    CCSprite* other = sprite();
    batch->addChild(parent);
    batch->addChild(other);
    CCSprite* child = sprite();
    parent->addChild(child);
    // Neither a null node nor a node of another parent disturbs the atlas.
    parent->removeChild(nullptr, true);
    // This node is a sibling, not a child, so the call must leave it in the batch with its quad.
    parent->removeChild(other, true);
    EXPECT_EQ(other->getBatchNode(), batch);
    EXPECT_EQ(batch->getDescendants()->count(), 3u);
    EXPECT_TRUE(atlasConsistent(batch));
    parent->removeChild(child, true);
    EXPECT_EQ(batch->getDescendants()->count(), 2u);
    EXPECT_TRUE(atlasConsistent(batch));
    parent->addChild(sprite());
    parent->addChild(sprite());
    parent->removeAllChildrenWithCleanup(true);
    // Two children were added and both are gone again, which leaves the parent and its sibling.
    EXPECT_EQ(batch->getDescendants()->count(), 2u);
    EXPECT_TRUE(atlasConsistent(batch));
}

TEST_F(BatchRenderTest, SpriteAddedWithoutQuadTakesItsPlaceAmongDescendants) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet);
    // The gap between 1 and 7 leaves room to test where a sprite with index 5 is put.
    const unsigned int indices[] = {0, 1, 7};
    for (unsigned int index : indices) {
        batch->addSpriteWithoutQuad(sprite(), index, static_cast<int>(index));
    }
    CCSprite* fresh = sprite();
    EXPECT_EQ(batch->addSpriteWithoutQuad(fresh, 5, 5), batch);
    // The list is kept in order of atlas index: 5 goes after 0 and 1 and before 7, at position 2.
    // Position and index are thus different numbers here, unlike for ordinary children.
    EXPECT_EQ(batch->getDescendants()->indexOfObject(fresh), 2u);
    EXPECT_EQ(fresh->getAtlasIndex(), 5u);
    EXPECT_EQ(fresh->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    // No lazy reorder follows: the descendants keep their order.
    batch->sortAllChildren();
    EXPECT_EQ(batch->getDescendants()->indexOfObject(fresh), 2u);
}

TEST_F(BatchRenderTest, QuadsInsertedForSubclassesAreComputedAtOnce) {
    // With room for one quad, the second insertion cannot succeed unless the atlas grows.
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet, 1);
    CCSprite* first = sprite();
    first->setPosition(CCPoint(10, 10));
    batch->insertQuadFromSprite(first, 0);
    CCSprite* second = sprite();
    second->setPosition(CCPoint(30, 10));
    // Inserting at 0 pushes the earlier quad to index 1. The left edges are then 30 - 4 = 26 and
    // 10 - 4 = 6, already computed without a visit.
    batch->insertQuadFromSprite(second, 0);
    ccV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2u);
    EXPECT_FLOAT_EQ(quads[0].bl.vertices.x, 26);
    EXPECT_FLOAT_EQ(quads[1].bl.vertices.x, 6);
    second->setPosition(CCPoint(50, 10));
    batch->updateQuadFromSprite(second, 0);
    // Fetched again after the call, since a pointer into the atlas does not outlast a change of
    // its storage. The left edge is now 50 - 4 = 46.
    quads = batch->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(quads[0].bl.vertices.x, 46);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2u);
    // Quads put in this way add to the atlas but not to the descendants, so the two counts may
    // differ in such a batch.
    EXPECT_EQ(batch->getDescendants()->count(), 0u);
}

TEST_F(BatchRenderTest, RefusedChildrenLeaveTheBatchAsItWas) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet);
    CCSprite* member = sprite();
    batch->addChild(member);
    // A different texture object, though its colours come from the same function. A batch draws
    // with one texture, so a sprite using another cannot join.
    CCSprite* foreign = CCSprite::createWithTexture(textureFromPixels(4, 4, sheetTexel));
    ScriptCallScope scope;
    EXPECT_THROW(batch->addChild(nullptr), ScriptError);
    EXPECT_THROW(batch->addChild(CCNode::create()), ScriptError);
    EXPECT_THROW(batch->addChild(foreign), ScriptError);
    EXPECT_THROW(member->addChild(CCNode::create()), ScriptError);
    EXPECT_THROW(member->addChild(foreign), ScriptError);
    CCSprite* elsewhere = sprite();
    // This sprite uses the right texture but already has a parent, which by itself is ground for
    // refusal.
    CCNode::create()->addChild(elsewhere);
    EXPECT_THROW(member->addChild(elsewhere), ScriptError);
    EXPECT_THROW(batch->reorderChild(sprite(), 1), ScriptError);
    EXPECT_THROW(batch->removeChild(sprite(), true), ScriptError);
    EXPECT_THROW(member->ignoreAnchorPointForPosition(true), ScriptError);
    // A batched sprite is drawn by its batch node, so drawing it directly is refused. The next
    // call is the reverse case: a sprite outside a batch has no atlas place to update.
    EXPECT_THROW(member->draw(), ScriptError);
    EXPECT_THROW(sprite()->updateTransform(), ScriptError);
    // The refusals have to come before any change: one child, no grandchildren and a matching
    // atlas remain after all the attempts.
    EXPECT_EQ(batch->getChildrenCount(), 1u);
    EXPECT_EQ(member->getChildrenCount(), 0u);
    EXPECT_TRUE(atlasConsistent(batch));
}

TEST_F(BatchRenderTest, HiddenSpriteCollapsesItsSubtreeUntilShownAgain) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet);
    CCSprite* parent = sprite();
    parent->setPosition(CCPoint(20, 20));
    CCSprite* child = sprite();
    child->setPosition(CCPoint(4, 4));
    parent->addChild(child);
    batch->addChild(parent);
    batch->visit();
    ccV3F_C4B_T2F_Quad shown = child->getQuad();
    // The parent's left edge is at 20 - 4 = 16. The child's centre lies 4 further and its own left
    // edge 4 back, which gives 16 again.
    EXPECT_FLOAT_EQ(shown.bl.vertices.x, 16 + 4 - 4);

    parent->setVisible(false);
    batch->visit();
    // Just the parent was hidden, but the child collapses too. With four corners at the origin a
    // quad covers nothing, yet it keeps its place, so the indices need no shift.
    for (CCSprite* s : {parent, child}) {
        ccV3F_C4B_T2F_Quad q = s->getQuad();
        for (const ccV3F_C4B_T2F* corner : {&q.tl, &q.bl, &q.tr, &q.br}) {
            EXPECT_EQ(corner->vertices.x, 0);
            EXPECT_EQ(corner->vertices.y, 0);
        }
    }
    EXPECT_TRUE(atlasConsistent(batch));
    parent->setVisible(true);
    batch->visit();
    ccV3F_C4B_T2F_Quad again = child->getQuad();
    EXPECT_EQ(std::memcmp(&again.bl.vertices, &shown.bl.vertices, sizeof shown.bl.vertices), 0);
    EXPECT_TRUE(atlasConsistent(batch));
}

TEST_F(BatchRenderTest, ColourReachesTheAtlasAtOnce) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet);
    CCSprite* s = sprite();
    batch->addChild(s);
    batch->visit();
    s->setColor(ccc3(10, 20, 30));
    // Read straight from the atlas with no visit in between. The colour is written there directly,
    // so the sprite does not become dirty.
    ccColor4B written = batch->getTextureAtlas()->getQuads()[0].tl.colors;
    EXPECT_EQ(written.r, 10);
    EXPECT_EQ(written.g, 20);
    EXPECT_EQ(written.b, 30);
    EXPECT_FALSE(s->isDirty());

    // Without an index the colour waits for the next update.
    s->setAtlasIndex(CCSpriteIndexNotInitialized);
    s->setOpacity(100);
    EXPECT_TRUE(s->isDirty());
    // The sprite still occupies quad 0, so its index is put back before the batch is used or torn
    // down.
    s->setAtlasIndex(0);
}

TEST_F(BatchRenderTest, BatchedSpriteKeepsTheBatchTexture) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet);
    CCSprite* s = sprite();
    batch->addChild(s);
    // A null texture is accepted and changes nothing while the sprite is batched, and so does the
    // batch's own texture. A different one is refused.
    s->setTexture(nullptr);
    EXPECT_EQ(s->getTexture(), sheet);
    s->setTexture(sheet);
    EXPECT_EQ(s->getTexture(), sheet);
    ScriptCallScope scope;
    EXPECT_THROW(s->setTexture(textureFromPixels(2, 2, sheetTexel)), ScriptError);
    EXPECT_EQ(s->getTexture(), sheet);
}

TEST_F(BatchRenderTest, DirtyRuleMarksOnceAndReachesEveryDescendant) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet);
    CCSprite* parent = sprite();
    CCSprite* child = sprite();
    CCSprite* grandchild = sprite();
    child->addChild(grandchild);
    parent->addChild(child);
    batch->addChild(parent);
    batch->visit();
    for (CCSprite* s : {parent, child, grandchild}) {
        EXPECT_FALSE(s->isDirty());
    }
    // A turn of the parent moves its descendants in batch space although their own settings are
    // the same, so the mark has to travel down both levels. The visit then rewrites the quads and
    // clears it.
    parent->setRotation(30);
    for (CCSprite* s : {parent, child, grandchild}) {
        EXPECT_TRUE(s->isDirty());
    }
    batch->visit();
    for (CCSprite* s : {parent, child, grandchild}) {
        EXPECT_FALSE(s->isDirty());
    }
    // Own-drawn sprites are never marked.
    CCSprite* alone = sprite();
    // A sprite outside a batch has no atlas quad to catch up with, so moving it leaves it
    // unmarked.
    alone->setPosition(CCPoint(3, 3));
    EXPECT_FALSE(alone->isDirty());
}

} // namespace

namespace {

TEST_F(BatchRenderTest, SpritesOutlivingTheirBatchNodeDrawByThemselves) {
    // Created with new instead of a factory, so the release below drops the last reference and
    // destroys the node at once, not when the autorelease pool is drained.
    auto* batch = new CCSpriteBatchNode();
    ASSERT_TRUE(batch->initWithTexture(sheet, 0));
    CCSprite* parent = sprite();
    CCSprite* child = sprite();
    parent->addChild(child);
    batch->addChild(parent);
    // Keeps the parent alive past its batch node, and the parent in turn keeps the child.
    parent->retain();
    batch->release();
    for (CCSprite* s : {parent, child}) {
        EXPECT_EQ(s->getBatchNode(), nullptr);
        EXPECT_EQ(s->getTextureAtlas(), nullptr);
    }
    // These would write into the freed atlas if the sprites still pointed at it.
    child->setColor(ccc3(1, 2, 3));
    parent->setPosition(CCPoint(8, 8));
    unsigned int before = g_uNumberOfDraws;
    draw(parent);
    // Two sprites on their own take two draw calls, where the batch would have taken one.
    EXPECT_EQ(g_uNumberOfDraws, before + 2);
    parent->release();
}

// --- Drawing without blending ---------------------------------------------------------

// Exposes the batch node's choice to draw without blending.
class ProbeBatchNode : public CCSpriteBatchNode {
public:
    // Starts with the batch node's default capacity of 29; the tests that use it add two or three
    // sprites, so the atlas does not grow.
    static ProbeBatchNode* create(CCTexture2D* texture) {
        return createInitialised<ProbeBatchNode>([&](ProbeBatchNode* b) { return b->initWithTexture(texture, 29); });
    }
    using CCSpriteBatchNode::drawsOpaque;
};

TEST_F(BatchRenderTest, TexturesKnowWhetherTheirImageIsOpaque) {
    writePng("opaque.png", 8, 8, sheetTexel);
    // One texel of 64 at alpha 254 is the smallest possible departure, and it must already make
    // the image count as translucent.
    writePng("one-translucent.png", 8, 8, [](int x, int y) {
        return x == 7 && y == 7 ? Pixel{255, 0, 0, 254} : Pixel{255, 0, 0, 255};
    });
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    EXPECT_TRUE(cache->addImage("opaque.png")->isOpaque());
    EXPECT_FALSE(cache->addImage("one-translucent.png")->isOpaque());
    // Raw data is not looked at.
    EXPECT_FALSE(sheet->isOpaque());
}

TEST_F(BatchRenderTest, OnlyBatchesWithNothingTranslucentDrawWithoutBlending) {
    writePng("opaque.png", 16, 16, sheetTexel);
    writePng("translucent.png", 16, 16, [](int x, int y) {
        Pixel p = sheetTexel(x, y);
        // A single clear texel in the corner. The sprites keep full opacity, so a refusal in that
        // case can come from the image alone.
        p.a = x == 0 && y == 0 ? 0 : 255;
        return p;
    });
    struct Case {
        const char* name;
        const char* image;
        GLubyte opacity; // of the second sprite
        ccBlendFunc blend;
        const char* program;
        bool opaque;
    };
    // With a source alpha of 1 both functions weigh the source by 1 and the background by 1 - 1 =
    // 0, so blending just gives the source. Additive blending keeps the background in full and
    // cannot be skipped.
    const ccBlendFunc alpha{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    const ccBlendFunc premultiplied{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    const Case cases[] = {
        {"opaque image, alpha blend", "opaque.png", 255, alpha, kCCShader_PositionTextureColor, true},
        {"premultiplied blend", "opaque.png", 255, premultiplied, kCCShader_PositionTextureColor, true},
        {"one translucent sprite", "opaque.png", 254, alpha, kCCShader_PositionTextureColor, false},
        {"translucent texel", "translucent.png", 255, alpha, kCCShader_PositionTextureColor, false},
        {"additive blend", "opaque.png", 255, {GL_SRC_ALPHA, GL_ONE}, kCCShader_PositionTextureColor, false},
        {"own program", "opaque.png", 255, alpha, kCCShader_PositionTextureColorAlphaTest, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeBatchNode* batch = ProbeBatchNode::create(CCTextureCache::sharedTextureCache()->addImage(c.image));
        ASSERT_NE(batch, nullptr);
        CCSprite* first = CCSprite::createWithTexture(batch->getTexture());
        CCSprite* second = CCSprite::createWithTexture(batch->getTexture());
        // The first sprite stays at 255, so this shows that one translucent sprite makes the whole
        // batch blend.
        second->setOpacity(c.opacity);
        batch->addChild(first);
        batch->addChild(second);
        batch->setBlendFunc(c.blend);
        batch->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(c.program));
        draw(batch); // writes the sprites' quads into the atlas
        EXPECT_EQ(batch->drawsOpaque(), c.opaque);
    }
}

TEST_F(BatchRenderTest, OpaqueBatchShowsWhatTheBlendWouldAndLeavesBlendingOn) {
    writePng("opaque.png", 16, 16, sheetTexel);
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage("opaque.png");
    // Over a background, at positions off the pixel grid, scaled and turned:
    // the filtered edges of the sprites are where a difference would show.
    auto scene = [&](CCNode* holder, GLubyte opacity) {
        CCNode* rootNode = CCNode::create();
        rootNode->addChild(CCLayerColor::create(ccc4(20, 90, 160, 255), 64, 64));
        rootNode->addChild(holder);
        // Each row holds x, y, scale and rotation in degrees. The fractions put the edges between
        // pixels, and the sprites lie over a solid layer, so a wrong mix with the background would
        // be visible.
        const float places[][4] = {{20.3f, 21.7f, 1.3f, 10}, {40.5f, 30.25f, 2, 0}, {30, 44.6f, 0.7f, 45}};
        for (const auto& p : places) {
            CCSprite* s = CCSprite::createWithTexture(texture);
            s->setPosition(CCPoint(p[0], p[1]));
            s->setScale(p[2]);
            s->setRotation(p[3]);
            s->setOpacity(opacity);
            // The holder is a plain node for the expected picture and a batch node for the tested
            // one. The rest of the scene is built identically.
            holder->addChild(s);
        }
        return rootNode;
    };
    // Full opacity takes the path without blending, and 128 the ordinary one. Both must match
    // sprites that blend one by one, within a difference of 1.
    for (GLubyte opacity : {GLubyte{255}, GLubyte{128}}) {
        SCOPED_TRACE(opacity);
        OffscreenTarget expected(64, 64);
        renderNodeTree(scene(CCNode::create(), opacity), expected); // each sprite blends by itself
        ProbeBatchNode* batch = ProbeBatchNode::create(texture);
        OffscreenTarget actual(64, 64);
        renderNodeTree(scene(batch, opacity), actual);
        EXPECT_EQ(batch->drawsOpaque(), opacity == 255);
        EXPECT_TRUE(imagesNear(actual.pixels(), expected.pixels(), 64, 64, 1, "opaque-batch"));
        // What follows still draws with the node's blend function.
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        GLint src = 0;
        GLint dst = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &src);
        glGetIntegerv(GL_BLEND_DST_RGB, &dst);
        // Reads the state left behind in GL. Even after drawing without blending, the node's own
        // blend function has to be in force for whatever is drawn next.
        EXPECT_EQ(src, static_cast<GLint>(batch->getBlendFunc().src));
        EXPECT_EQ(dst, static_cast<GLint>(GL_ONE_MINUS_SRC_ALPHA));
    }
}

} // namespace
