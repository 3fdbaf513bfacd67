// No node reaches itself: the links that would make a node drawn inside
// itself (a stencil, a render texture's sprite, a child) are refused with
// one line naming both nodes, and what was there stays; the links that
// close no loop (a stencil that is a child elsewhere, or of its own
// clipping node, a stencil shared, a progress timer over the sprite it sits
// on) are made, and the tree still draws.
#include "unit/effects/GridTestSupport.h"
#include "unit/sprite_nodes/SpriteTestSupport.h"

#include <functional>
#include <string>
#include <vector>

#include "base_nodes/NodeLoops.h"
#include "cocoa/CCArray.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCProgressTimer.h"
#include "misc_nodes/CCRenderTexture.h"
#include "sprite_nodes/CCSprite.h"

using namespace engine;
using namespace engine::test;

namespace {

// Feeds setStencil, setSprite and addChild links that would close a drawing loop, then lookalikes
// that close none. The refusals are tables: a row's make builds a small tree and hands back the
// offending call with a check of what must survive it, and one loop runs the rows. The accepted
// links all go into one running scene, which is then drawn and torn down. The last test asks
// nodeReaches and describeNode directly. The fixture's SetUp uses up the output a first clipping
// node may print, so text captured later comes from the links alone.
class NodeLoopsRenderTest : public GridRenderTest {
protected:
    void SetUp() override {
        GridRenderTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the clipping node would be created on a setup that had failed.
        if (HasFatalFailure()) {
            return;
        }
        // The first clipping node's init reads (and may log) the surface.
        captureStdout([] { CCClippingNode::create(); });
    }
};

// Sets the tag and position that the expected lines print, and hands back the same pointer with
// its own type, so a node can be created and marked in one expression.
template <typename T> T* tagged(T* node, int tag, float x = 0, float y = 0) {
    node->setTag(tag);
    node->setPosition(CCPoint(x, y));
    return node;
}

CCSprite* sprite() {
    return CCSprite::createWithTexture(textureFromPixels(4, 4, [](int, int) { return Pixel{255, 255, 255, 255}; }));
}

// The stencil may be null: several rows need the clipping node first and choose its stencil later.
CCClippingNode* clipOf(CCNode* stencil, int tag, float x = 0, float y = 0) {
    return tagged(CCClippingNode::create(stencil), tag, x, y);
}

// A misuse, and what must hold once it is refused.
struct Misuse {
    // Runs after make has returned, so it must capture the node pointers by value; a reference to
    // one of make's locals would dangle.
    std::function<void()> call;
    // Evaluated after call, against pointers noted while the tree was built.
    std::function<bool()> kept;
};

// The tree is built by make and not in the table, so a row's nodes come into being only on its
// turn. The line may stop early, before a position or the closing words, where the start already
// identifies both nodes.
struct RefusedRow {
    const char* name;
    std::function<Misuse()> make;
    const char* line;
};

TEST_F(NodeLoopsRenderTest, AHolderThatWouldReachItselfIsRefusedWithOneLineAndKeepsWhatItHeld) {
    const RefusedRow rows[] = {
        {"a clipping node as its own stencil",
         [] {
             // A real stencil rather than null, so that keeping the previous one can be told from
             // clearing it.
             CCNode* before = CCNode::create();
             CCClippingNode* clip = clipOf(before, 2, 5, 6);
             return Misuse{[=] { clip->setStencil(clip); }, [=] { return clip->getStencil() == before; }};
         },
         "setStencil: the clipping node CCClippingNode (tag 2) at (5, 6) cannot be its own stencil; the previous "
         "stencil is kept"},
        {"its parent as the stencil",
         [] {
             CCNode* before = CCNode::create();
             CCLayer* layer = tagged(CCLayer::create(), 1);
             CCClippingNode* clip = clipOf(before, 2, 5, 6);
             // The layer now reaches the clipping node as a child; taking the layer as stencil
             // would close the ring clip, layer, clip.
             layer->addChild(clip);
             return Misuse{[=] { clip->setStencil(layer); }, [=] { return clip->getStencil() == before; }};
         },
         "setStencil: the stencil CCLayer (tag 1) at (0, 0) leads back to the clipping node CCClippingNode (tag 2) at "
         "(5, 6), which would be drawn inside itself without end; the previous stencil is kept"},
        {"the scene two levels up as the stencil",
         [] {
             CCScene* scene = tagged(CCScene::create(), 3);
             // The extra level means that looking only at the stencil's direct children would not
             // find the clipping node.
             CCNode* middle = CCNode::create();
             CCClippingNode* clip = clipOf(nullptr, 2);
             scene->addChild(middle);
             middle->addChild(clip);
             return Misuse{[=] { clip->setStencil(scene); }, [=] { return clip->getStencil() == nullptr; }};
         },
         "setStencil: the stencil CCScene (tag 3) at (0, 0) leads back to the clipping node CCClippingNode (tag 2)"},
        {"two clipping nodes as each other's stencil",
         [] {
             CCClippingNode* a = clipOf(nullptr, 4);
             // This half of the ring is legal, since a holds nothing yet. Only the second link,
             // from a to b, closes it, and the refusal must leave the first one standing.
             CCClippingNode* b = clipOf(a, 5);
             return Misuse{[=] { a->setStencil(b); },
                           [=] { return a->getStencil() == nullptr && b->getStencil() == a; }};
         },
         "setStencil: the stencil CCClippingNode (tag 5) at (0, 0) leads back to the clipping node CCClippingNode "
         "(tag 4) at (0, 0)"},
        {"three stencils in a ring, through a child",
         [] {
             CCClippingNode* a = clipOf(nullptr, 4);
             CCNode* holder = tagged(CCNode::create(), 6);
             holder->addChild(a);
             CCClippingNode* b = clipOf(holder, 5);
             // The way back from c runs through b and holder as stencils and then to a as holder's
             // child, so the search has to mix both kinds of link to find it.
             CCClippingNode* c = clipOf(b, 7);
             return Misuse{[=] { a->setStencil(c); }, [=] { return a->getStencil() == nullptr; }};
         },
         "setStencil: the stencil CCClippingNode (tag 7) at (0, 0) leads back to the clipping node CCClippingNode "
         "(tag 4)"},
        {"a render texture's sprite that it sits on",
         [] {
             CCRenderTexture* rt = tagged(CCRenderTexture::create(8, 8), 8);
             CCSprite* own = rt->getSprite();
             CCSprite* base = tagged(sprite(), 9, 3, 4);
             // The base now reaches the render texture as its child, so showing the base as the
             // sprite would lead straight back.
             base->addChild(rt);
             return Misuse{[=] { rt->setSprite(base); }, [=] { return rt->getSprite() == own; }};
         },
         "setSprite: the sprite CCSprite (tag 9) at (3, 4) leads back to the render texture CCRenderTexture (tag 8) "
         "at (0, 0), which would be drawn inside itself without end; the previous sprite is kept"},
    };
    for (const RefusedRow& row : rows) {
        SCOPED_TRACE(row.name);
        Misuse misuse = row.make();
        EXPECT_TRUE(refused(misuse.call, row.line));
        // Comes second because it reads the tree as the refused call left it.
        EXPECT_TRUE(misuse.kept());
    }
}

// addChild's refusal is a precondition, as "child already added" is: a
// script error inside a call from script, and the child stays where it was.
TEST_F(NodeLoopsRenderTest, AChildThatLeadsBackToItsNewParentIsAScriptErrorAndIsNotAdded) {
    const RefusedRow rows[] = {
        {"a node as its own child",
         [] {
             CCNode* node = tagged(CCNode::create(), 1);
             return Misuse{[=] { node->addChild(node); }, [=] { return node->getChildrenCount() == 0; }};
         },
         "addChild: the parent CCNode (tag 1) at (0, 0) cannot be its own child; the child is not added"},
        {"a parent under its child",
         [] {
             CCNode* top = tagged(CCNode::create(), 1);
             CCNode* child = tagged(CCNode::create(), 2);
             CCNode* grandchild = tagged(CCNode::create(), 3);
             top->addChild(child);
             child->addChild(grandchild);
             // The top node has no parent, so a check for a child that already has one cannot be
             // what stops this call; only the way from top through child to grandchild can.
             return Misuse{[=] { grandchild->addChild(top); },
                           [=] { return top->getParent() == nullptr && grandchild->getChildrenCount() == 0; }};
         },
         "addChild: the child CCNode (tag 1) at (0, 0) leads back to the parent CCNode (tag 3) at (0, 0), which "
         "would be drawn inside itself without end; the child is not added"},
        {"a clipping node made with its layer as the stencil, then added to it",
         [] {
             CCLayer* layer = tagged(CCLayer::create(), 1);
             CCClippingNode* clip = clipOf(layer, 2);
             // The same ring as a parent taken for a stencil, closed from the other end: the
             // stencil link exists first and the child link is the one refused. Holding the layer
             // as stencil gave it no child, hence the count of 0.
             return Misuse{[=] { layer->addChild(clip); },
                           [=] { return clip->getParent() == nullptr && layer->getChildrenCount() == 0; }};
         },
         "addChild: the child CCClippingNode (tag 2) at (0, 0) leads back to the parent CCLayer (tag 1)"},
        {"a render texture added under its own sprite",
         [] {
             CCRenderTexture* rt = tagged(CCRenderTexture::create(8, 8), 8);
             CCSprite* shown = tagged(sprite(), 9);
             // The only link from the render texture to this node is the sprite it shows, so a
             // search through children alone would let the next call pass.
             rt->setSprite(shown);
             return Misuse{[=] { shown->addChild(rt); }, [=] { return rt->getParent() == nullptr; }};
         },
         "addChild: the child CCRenderTexture (tag 8) at (0, 0) leads back to the parent CCSprite (tag 9)"},
    };
    for (const RefusedRow& row : rows) {
        SCOPED_TRACE(row.name);
        Misuse misuse = row.make();
        // Opened after make, so the tree is built outside the script call and only the misuse runs
        // inside it.
        ScriptCallScope scope;
        try {
            misuse.call();
            // Reached only if the call returns normally. It records the failure without leaving
            // the test, so the tree is still checked below.
            ADD_FAILURE() << "no script error";
        } catch (const ScriptError& e) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test: 0 when the message begins with the row's line, npos otherwise. A row
            // ending at "(tag 1)" accepts whatever follows.
            EXPECT_EQ(std::string(e.what()).rfind(row.line, 0), 0u) << e.what();
        }
        EXPECT_TRUE(misuse.kept());
    }
}

TEST_F(NodeLoopsRenderTest, LinksThatCloseNoLoopAreMadeAndTheTreeDraws) {
    CCScene* scene = CCScene::create();
    // The test still reads the scene after the director has replaced it, so it holds a reference
    // of its own until the release at the end.
    scene->retain();
    director->runWithScene(scene);
    frame();
    // Filled in by the progress timer row and called once the frames are drawn. It stands outside
    // the rows because they capture it by reference.
    std::function<void()> apart;
    struct Row {
        const char* name;
        std::function<bool()> link; // makes the link in the scene; whether it holds
    };
    const Row rows[] = {
        {"a stencil that is a child elsewhere",
         [&] {
             CCSprite* shown = sprite();
             scene->addChild(shown);
             CCClippingNode* clip = clipOf(nullptr, 1);
             scene->addChild(clip);
             // Becoming a stencil must not move the node: its parent is still the scene
             // afterwards.
             clip->setStencil(shown);
             return clip->getStencil() == shown && shown->getParent() == scene;
         }},
        {"a stencil that is the clipping node's own child",
         [&] {
             CCClippingNode* clip = clipOf(nullptr, 1);
             CCSprite* own = sprite();
             clip->addChild(own);
             clip->setStencil(own);
             scene->addChild(clip);
             return clip->getStencil() == own;
         }},
        {"one stencil shared by two clipping nodes, one inside the other",
         [&] {
             CCSprite* shared = sprite();
             CCClippingNode* outer = clipOf(shared, 1);
             CCClippingNode* inner = clipOf(shared, 2);
             // The outer node now reaches the shared stencil twice, directly and through the inner
             // one. Meeting a node twice is no loop, as the stencil leads back to neither.
             outer->addChild(inner);
             scene->addChild(outer);
             return outer->getStencil() == shared && inner->getStencil() == shared;
         }},
        // The timer draws from its sprite's quad and texture and never visits
        // it: a health bar's timer may sit on the bar it reads. (Then each
        // keeps the other alive: taken apart below.)
        {"a progress timer on the sprite it shows",
         [&] {
             CCSprite* bar = sprite();
             CCProgressTimer* timer = CCProgressTimer::create(bar);
             bar->addChild(timer);
             scene->addChild(bar);
             apart = [timer] { timer->removeFromParent(); };
             return timer->getParent() == bar && timer->getSprite() == bar;
         }},
        {"a render texture showing another of its children",
         [&] {
             CCRenderTexture* rt = CCRenderTexture::create(8, 8);
             CCSprite* child = sprite();
             rt->addChild(child);
             rt->setSprite(child);
             scene->addChild(rt);
             return rt->getSprite() == child;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The capture surrounds the link itself, so an accepted link must also be a silent one.
        std::string out = captureStdout([&] { EXPECT_TRUE(row.link()); });
        EXPECT_EQ(out, "");
    }
    // Each drawn, entered and exited without end.
    frame();
    frame();
    EXPECT_EQ(director->getRunningScene(), scene);
    // Removing the timer from the bar breaks the pair's hold on each other; otherwise both would
    // outlive the scene.
    apart();
    director->replaceScene(CCScene::create());
    frame();
    frame();
    EXPECT_FALSE(scene->isRunning());
    scene->release();
}

TEST_F(NodeLoopsRenderTest, TheReachFollowsChildrenAndHeldNodesDownOnly) {
    CCNode* root = CCNode::create();
    CCNode* node = root;
    // Each pass hangs a new node under the last one, so afterwards root stands 1000 links above
    // node.
    for (int i = 0; i < 1000; ++i) {
        CCNode* child = CCNode::create();
        node->addChild(child);
        node = child;
    }
    EXPECT_TRUE(nodeReaches(root, node));
    // Parent pointers are not followed; if they were, any two nodes of one tree would seem to form
    // a loop.
    EXPECT_FALSE(nodeReaches(node, root));
    CCClippingNode* clip = clipOf(root, 1);
    EXPECT_TRUE(nodeReaches(clip, node)) << "through the stencil";
    EXPECT_FALSE(nodeReaches(root, clip)) << "a stencil does not reach its clipping node";
    // Null at either end counts as not reached.
    EXPECT_FALSE(nodeReaches(nullptr, clip));
    EXPECT_FALSE(nodeReaches(clip, nullptr));
    EXPECT_EQ(describeNode(tagged(CCLayer::create(), 12, 1.5f, -2)), "CCLayer (tag 12) at (1.5, -2)");
    // With no tag set, the tag part is left out altogether instead of showing a default number.
    EXPECT_EQ(describeNode(CCNode::create()), "CCNode at (0, 0)");
}

} // namespace
