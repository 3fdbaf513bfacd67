// Property blocks: every property type's bytes read and applied, the platform
// byte, the resolution scale, size types, custom properties, overrides of an
// embedded document and a nine-slice sprite whose frame is missing.
#include "CCBTestSupport.h"

#include "CCBReader/CCBFile.h"
#include "CCBReader/CCBMemberVariableAssigner.h"
#include "CCBReader/CCBSelectorResolver.h"
#include "CCBReader/CCBValue.h"
#include "CCBReader/CCNodeLoader.h"
#include "GUI/CCControlExtension/CCControlButton.h"
#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "label_nodes/CCLabelTTF.h"
#include "menu_nodes/CCMenuItem.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "sprite_nodes/CCSprite.h"

#include <functional>

namespace engine::test {
namespace {

using namespace extension;

// An owner that resolves every selector and records the calls.
class PropsOwner : public CCObject, public CCBSelectorResolver, public CCBMemberVariableAssigner {
public:
    // Both resolvers accept whatever name they are given and note it, so a case can check which
    // name the document asked for and that it was asked for once.
    SEL_MenuHandler onResolveCCBCCMenuItemSelector(CCObject*, const char* name) override {
        resolved.push_back(name);
        return menu_selector(PropsOwner::onMenu);
    }
    SEL_CCControlHandler onResolveCCBCCControlSelector(CCObject*, const char* name) override {
        resolved.push_back(name);
        // The returned handler is called later with this object as its target, so the owner has to
        // outlive the event that a case sends.
        return cccontrol_selector(PropsOwner::onControl);
    }
    bool onAssignCCBMemberVariable(CCObject*, const char* name, CCNode*) override {
        assigned.push_back(name);
        return true;
    }
    void onMenu(CCObject*) { calls.push_back("menu"); }
    // The event number goes into the text, so an event of 64 is recorded as "control 64" and a
    // wrong mask shows up in the comparison.
    void onControl(CCObject*, CCControlEvent event) { calls.push_back("control " + std::to_string(event)); }
    std::vector<std::string> resolved, assigned, calls;
};

// Serves as a marker behind the property under test. Property values follow one another in the
// byte stream, so a value read too short or too long shifts what comes after it and the tag no
// longer arrives.
ccb::Prop tagProp(int tag) { return {kCCBPropTypeInteger, "tag", ccb::integer(tag)}; }

// The cases build sprites, labels and particle systems with real textures, hence the rendering
// fixture and not the plain one.
class CCBPropertyRenderTest : public CCBReaderRenderTest {};

// Runs one document per property type through the reader. Each document has a root of the class
// that understands the property, followed by the marker tag. What is expected then depends on the
// case: a check on the node, silence in the log, or a logged complaint about the name.
TEST_F(CCBPropertyRenderTest, EveryPropertyTypeReadsItsBytesAndApplies) {
    // The sprite frame and texture cases load this file. Its unequal sides, 8 by 4, let the
    // texture rectangle show a swap of width and height.
    writePng("a.png", 8, 4);
    // Must exist before the loop, because the embedded document case opens it by name. Its root is
    // a CCLayer, which is how that case recognises it.
    writeDocument("sub.ccbi", docWith("CCLayer", {}));
    // Holds for the whole table, but only values whose type asks for it are multiplied: the font
    // size 10 with type 1 becomes 20, while the position and the percent size come out unscaled.
    CCBReader::setResolutionScale(2);
    struct Case {
        const char* what;
        std::string cls;
        ccb::Prop prop;
        // Null means that the class has no use for the property. The loop then looks at the log
        // instead of the node.
        std::function<void(CCNode*, PropsOwner&)> check;
    };
    // The number that opens each label is the type code in the property. Expected positions and
    // sizes follow from a 480 by 320 container: 20 down from the top is 320 - 20 = 300, and 50 and
    // 10 percent are 240 and 32.
    const Case cases[] = {
        {"0 position, top-left",
         "CCNode",
         {0, "position", ccb::position(10, 20, 1)},
         [](CCNode* n, PropsOwner&) { EXPECT_TRUE(n->getPosition().equals(CCPoint(10, 300))); }},
        {"1 size, percent",
         "CCNode",
         {1, "contentSize", ccb::size(50, 10, 1)},
         [](CCNode* n, PropsOwner&) { EXPECT_TRUE(n->getContentSize().equals(CCSize(240, 32))); }},
        {"2 point",
         "CCNode",
         {2, "anchorPoint", ccb::point(0.25f, 0.75f)},
         [](CCNode* n, PropsOwner&) { EXPECT_TRUE(n->getAnchorPoint().equals(CCPoint(0.25f, 0.75f))); }},
        {"3 point lock", "CCNode", {3, "lock", ccb::point(3, 4)}, nullptr},
        {"4 scale lock",
         "CCNode",
         {4, "scale", ccb::scaleLock(0.5f, 1, 1)},
         [](CCNode* n, PropsOwner&) {
             // Scale type 1 multiplies by the resolution scale of 2, so 0.5 and 1 in the document
             // become 1 and 2.
             EXPECT_EQ(n->getScaleX(), 1.0f);
             EXPECT_EQ(n->getScaleY(), 2.0f);
         }},
        {"5 degrees",
         "CCNode",
         {5, "rotationX", ccb::degrees(30)},
         [](CCNode* n, PropsOwner&) { EXPECT_EQ(n->getRotationX(), 30.0f); }},
        {"6 integer", "CCNode", {6, "count", ccb::integer(-9)}, nullptr},
        {"7 float", "CCNode", {7, "speed", ccb::floatOnly(1.75f)}, nullptr},
        {"8 float var",
         "CCParticleSystemQuad",
         {8, "life", ccb::floatVar(2, 0.5f)},
         [](CCNode* n, PropsOwner&) {
             auto* p = static_cast<CCParticleSystemQuad*>(n);
             EXPECT_EQ(p->getLife(), 2.0f);
             EXPECT_EQ(p->getLifeVar(), 0.5f);
         }},
        {"9 check",
         "CCNode",
         {9, "visible", ccb::check(false)},
         [](CCNode* n, PropsOwner&) { EXPECT_FALSE(n->isVisible()); }},
        {"10 sprite frame from a file",
         "CCSprite",
         {10, "displayFrame", ccb::spriteFrame("", "a.png")},
         [](CCNode* n, PropsOwner&) {
             EXPECT_TRUE(static_cast<CCSprite*>(n)->getTextureRect().equals(CCRect(0, 0, 8, 4)));
         }},
        {"11 texture",
         "CCParticleSystemQuad",
         {11, "texture", ccb::texture("a.png")},
         [](CCNode* n, PropsOwner&) {
             // The cache hands back the same texture object for a path it has already loaded, so
             // comparing pointers is enough to show that the particle system uses this file.
             EXPECT_EQ(static_cast<CCParticleSystemQuad*>(n)->getTexture(),
                       CCTextureCache::sharedTextureCache()->addImage("a.png"));
         }},
        {"12 byte",
         "CCLayerColor",
         {12, "opacity", ccb::byteValue(100)},
         [](CCNode* n, PropsOwner&) { EXPECT_EQ(static_cast<CCLayerColor*>(n)->getOpacity(), 100); }},
        {"13 colour",
         "CCLayerColor",
         {13, "color", ccb::color3(1, 2, 3)},
         [](CCNode* n, PropsOwner&) {
             // Packs the channels into one number, 1 * 10000 + 2 * 100 + 3 = 10203, so that
             // swapped channels fail a single comparison. This works while each channel is below
             // 100.
             const ccColor3B c = static_cast<CCLayerColor*>(n)->getColor();
             EXPECT_EQ(c.r * 10000 + c.g * 100 + c.b, 10203);
         }},
        {"14 colour with variance",
         "CCParticleSystemQuad",
         {14, "startColor", ccb::color4FVar(1, 0.5f, 0, 1, 0.25f, 0, 0, 0)},
         [](CCNode* n, PropsOwner&) {
             auto* p = static_cast<CCParticleSystemQuad*>(n);
             // The eight floats are the colour's four channels followed by the variance's four.
             // The green 0.5 comes from the first group and the red 0.25 from the second, so a
             // slip between the groups is noticed.
             EXPECT_EQ(p->getStartColor().g, 0.5f);
             EXPECT_EQ(p->getStartColorVar().r, 0.25f);
         }},
        {"15 flip",
         "CCSprite",
         {15, "flip", ccb::flip(true, false)},
         [](CCNode* n, PropsOwner&) {
             EXPECT_TRUE(static_cast<CCSprite*>(n)->isFlipX());
             EXPECT_FALSE(static_cast<CCSprite*>(n)->isFlipY());
         }},
        {"16 blend function",
         "CCSprite",
         {16, "blendFunc", ccb::blendFunc(1, 0x303)},
         [](CCNode* n, PropsOwner&) {
             EXPECT_EQ(static_cast<CCSprite*>(n)->getBlendFunc().src, 1u);
             // 0x303 does not fit in one byte, so this also shows that the factor is read at more
             // than byte width.
             EXPECT_EQ(static_cast<CCSprite*>(n)->getBlendFunc().dst, 0x303u);
         }},
        {"17 font file", "CCNode", {17, "fntFile", ccb::text("f.fnt")}, nullptr},
        {"18 text",
         "CCLabelTTF",
         {18, "string", ccb::text("Hi")},
         [](CCNode* n, PropsOwner&) { EXPECT_STREQ(static_cast<CCLabelTTF*>(n)->getString(), "Hi"); }},
        {"19 font name",
         "CCLabelTTF",
         {19, "fontName", ccb::text("Courier")},
         [](CCNode* n, PropsOwner&) { EXPECT_STREQ(static_cast<CCLabelTTF*>(n)->getFontName(), "Courier"); }},
        {"20 labelled integer",
         "CCLabelTTF",
         {20, "horizontalAlignment", ccb::integer(2)},
         [](CCNode* n, PropsOwner&) {
             EXPECT_EQ(static_cast<CCLabelTTF*>(n)->getHorizontalAlignment(), kCCTextAlignmentRight);
         }},
        {"21 block",
         "CCMenuItemImage",
         {21, "block", ccb::block("onPlay", 2)},
         [](CCNode* n, PropsOwner& owner) {
             // Activating the item goes through the selector that was resolved while reading.
             // Target 2 in the block is the owner, so both the lookup and the call land there.
             static_cast<CCMenuItem*>(n)->activate();
             EXPECT_EQ(owner.resolved, std::vector<std::string>{"onPlay"});
             EXPECT_EQ(owner.calls, std::vector<std::string>{"menu"});
         }},
        {"22 animation", "CCNode", {22, "animation", ccb::animation("anims/hero.plist", "walk")}, nullptr},
        {"23 embedded document",
         "CCBFile",
         {23, "ccbFile", ccb::text("sub.ccbi")},
         [](CCNode* n, PropsOwner&) { EXPECT_NE(dynamic_cast<CCLayer*>(n), nullptr); }},
        {"24 string", "CCNode", {24, "label", ccb::text("x")}, nullptr},
        {"25 control block",
         "CCControlButton",
         {25, "ccControl", ccb::blockControl("onTap", 2, 1 << 6)},
         [](CCNode* n, PropsOwner& owner) {
             // The mask sent has to share a bit with the one in the document. 1 << 6 is 64, the
             // number the handler records.
             static_cast<CCControl*>(n)->sendActionsForControlEvents(1 << 6);
             EXPECT_EQ(owner.resolved, std::vector<std::string>{"onTap"});
             EXPECT_EQ(owner.calls, std::vector<std::string>{"control 64"});
         }},
        {"26 float scale",
         "CCLabelTTF",
         {26, "fontSize", ccb::floatScale(10, 1)},
         [](CCNode* n, PropsOwner&) { EXPECT_EQ(static_cast<CCLabelTTF*>(n)->getFontSize(), 20.0f); }},
        {"27 float pair",
         "CCNode",
         {27, "skew", ccb::floatXY(10, -5)},
         [](CCNode* n, PropsOwner&) {
             EXPECT_EQ(n->getSkewX(), 10.0f);
             EXPECT_EQ(n->getSkewY(), -5.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh owner for each case keeps the recorded names and calls of one case out of the
        // next.
        auto* owner = new PropsOwner();
        // A trailing tag proves the value's bytes were all consumed.
        CCNode* node = nullptr;
        // The capture surrounds just the read, so output from the checks below does not end up in
        // the log.
        std::string log = captureStdout([&] { node = read(docWith(c.cls, {c.prop, tagProp(77)}), nullptr, owner); });
        ASSERT_NE(node, nullptr) << log;
        EXPECT_EQ(node->getTag(), 77);
        if (c.check) {
            c.check(node, *owner);
            EXPECT_EQ(log.find("Unexpected property"), std::string::npos) << log;
        } else if (c.prop.type == 6 || c.prop.type == 7 || c.prop.type == 24) {
            // Integers, floats and strings under an unknown name are kept as custom properties, so
            // nothing is reported for them.
            EXPECT_EQ(log, "");
        } else {
            // The other types have no such fallback: the value is read past and its name is
            // reported.
            EXPECT_NE(log.find("Unexpected property: '" + c.prop.name + "'!"), std::string::npos) << log;
        }
        // Gives up the reference from new. It has to come after the check, which may still call
        // the owner's handlers through the node.
        owner->release();
    }
}

// The third field of a property is its platform byte. With 2 there, position and scale still reach
// the node, but the content size does not, and neither does the visibility marked 7. The bytes are
// consumed in either case, as the closing tag shows.
TEST_F(CCBPropertyRenderTest, AnotherPlatformStillMovesAndScalesButAppliesNothing) {
    CCNode* node = read(docWith("CCNode", {{0, "position", ccb::position(1, 0.5f), 2},
                                           {4, "scale", ccb::scaleLock(3, 4), 2},
                                           {1, "contentSize", ccb::size(5, 6), 2},
                                           {9, "visible", ccb::check(false), 7},
                                           tagProp(5)}));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->getPosition().equals(CCPoint(1, 0.5f)));
    EXPECT_EQ(node->getScaleX(), 3.0f);
    EXPECT_EQ(node->getScaleY(), 4.0f);
    // Zero is the size the node was created with, so the 5 by 6 in the document was read and
    // dropped.
    EXPECT_TRUE(node->getContentSize().equals(CCSizeZero));
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getTag(), 5);
}

// The node gets the scale after multiplication, while the animation manager keeps the numbers from
// the document together with their type. Code that uses the base value therefore has to apply the
// resolution scale itself when the type asks for it.
TEST_F(CCBPropertyRenderTest, AnimatedScaleRecordsItsBaseValueAsRead) {
    CCBReader::setResolutionScale(2);
    ccb::Document doc = docWith("CCNode", {{4, "scale", ccb::scaleLock(0.5f, 1, 1)}});
    // The manager records a base value for a property that a sequence animates, so the root needs
    // this keyframe on "scale". Its single key exists only for that.
    doc.root.animated = {{0, {{"scale", 4, {{0, 1, ccb::pair(1, 1)}}}}}};
    auto* reader = newReader();
    CCNode* node = read(doc, reader);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getScaleX(), 1.0f);
    EXPECT_EQ(node->getScaleY(), 2.0f);
    auto* base = dynamic_cast<CCArray*>(reader->getAnimationManager()->getBaseValue(node, "scale"));
    ASSERT_NE(base, nullptr);
    // The layout is x, y, type: 0.5, 1 and 1 here, against 1 and 2 on the node.
    ASSERT_EQ(base->count(), 3u);
    EXPECT_EQ(static_cast<CCBValue*>(base->objectAtIndex(0))->getFloatValue(), 0.5f);
    EXPECT_EQ(static_cast<CCBValue*>(base->objectAtIndex(1))->getFloatValue(), 1.0f);
    EXPECT_EQ(static_cast<CCBValue*>(base->objectAtIndex(2))->getIntValue(), 1);
}

// Each row reads one content size against its own container. Type 1 takes percentages and drops
// the fraction: half of 101 by 11 is 50.5 by 5.5, giving 50 by 5. Type 2 subtracts from the
// container: 320 - 20 and 480 - 40. Type 3 takes the width alone as a percentage, 10 percent of
// 200 being 20. An unknown type such as 9 leaves the numbers as read and logs a message.
TEST_F(CCBPropertyRenderTest, SizeTypesAgainstTheContainer) {
    struct Case {
        CCSize container;
        float w, h;
        int type;
        CCSize expected;
        const char* log;
    } cases[] = {
        {{101, 11}, 50, 50, 1, {50, 5}, ""},  {{320, 480}, 20, 40, 2, {300, 440}, ""},
        {{200, 100}, 10, 7, 3, {20, 7}, ""},  {{200, 100}, 10, 7, 4, {10, 7}, ""},
        {{200, 100}, 10, 7, 5, {30, 21}, ""}, {{200, 100}, 50, 50, 9, {50, 50}, "Engine: Unknown CCB type.\n"},
    };
    // Only the type 5 row is multiplied, 10 by 7 becoming 30 by 21. The scale stays set for the
    // other rows to show that they ignore it.
    CCBReader::setResolutionScale(3);
    for (const Case& c : cases) {
        CCNode* node = nullptr;
        std::string log = captureStdout([&] {
            node = read(docWith("CCNode", {{1, "contentSize", ccb::size(c.w, c.h, c.type)}}), nullptr, nullptr,
                        c.container);
        });
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->getContentSize().equals(c.expected))
            << c.type << ": " << node->getContentSize().width << "x" << node->getContentSize().height;
        // An exact comparison, so the known types must log nothing and the unknown one must log
        // its message once.
        EXPECT_EQ(log, c.log);
    }
}

// A name counts as known only together with its type. "tag" is a known integer and is applied,
// whereas "opacity" as a float matches nothing on a plain node and is kept as a custom property
// like the invented names.
TEST_F(CCBPropertyRenderTest, UnknownNamesOfFourTypesBecomeCustomProperties) {
    CCNode* node = read(docWith("CCNode", {{6, "tag", ccb::integer(-3)},
                                           {6, "lives", ccb::integer(3)},
                                           {7, "speed", ccb::floatOnly(1.5f)},
                                           {9, "boss", ccb::check(true)},
                                           {24, "title", ccb::text("Hero")},
                                           {7, "opacity", ccb::floatOnly(0.25f)}}));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTag(), -3);
    // Custom properties are held by the loader and not by the node, so they are fetched from the
    // shared library's loader for the class after the read.
    CCDictionary* custom =
        CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary()->getCCNodeLoader("CCNode")->getCustomProperties();
    // Six properties go in and five are kept, since "tag" went to the node.
    ASSERT_EQ(custom->count(), 5u);
    struct Expect {
        const char* name;
        // The kind of value that the entry holds: 0 integer, 1 float, 2 boolean, 4 string.
        int tag;
    } expected[] = {{"lives", 0}, {"speed", 1}, {"boss", 2}, {"title", 4}, {"opacity", 1}};
    for (const Expect& e : expected) {
        auto* value = dynamic_cast<CCBValue*>(custom->objectForKey(e.name));
        ASSERT_NE(value, nullptr) << e.name;
        EXPECT_EQ(value->getType(), e.tag) << e.name;
    }
    EXPECT_EQ(static_cast<CCBValue*>(custom->objectForKey("lives"))->getIntValue(), 3);
    EXPECT_STREQ(static_cast<CCBValue*>(custom->objectForKey("title"))->getStringValue(), "Hero");
}

TEST_F(CCBPropertyRenderTest, OverridesOfAnEmbeddedRootFollowItsList) {
    // The embedded root names only "visible" as overridable.
    writeDocument("part.ccbi", docWith("CCLayer", {}, {{9, "visible", ccb::check(true)}}));
    // Only the root of this document is used, as a placeholder child of the one below. Its
    // position is listed before the file name, yet it must end up on the embedded root.
    ccb::Document outer = docWith("CCBFile", {{0, "position", ccb::position(7, 8)}, {23, "ccbFile", ccb::text("part")}},
                                  {{27, "skew", ccb::floatXY(9, 9)},
                                   {2, "anchorPoint", ccb::point(0.125f, 0.25f)},
                                   {27, "skew", ccb::floatXY(4, 5)}});
    ccb::Document top;
    top.root.children = {outer.root};
    CCNode* rootNode = read(top);
    ASSERT_NE(rootNode, nullptr);
    ASSERT_EQ(rootNode->getChildrenCount(), 1u);
    // The child found in the tree is the root of "part.ccbi" itself, which the cast to CCLayer
    // confirms: the placeholder leaves no node of its own.
    auto* part = static_cast<CCNode*>(rootNode->getChildren()->objectAtIndex(0));
    EXPECT_NE(dynamic_cast<CCLayer*>(part), nullptr);
    EXPECT_TRUE(part->getPosition().equals(CCPoint(7, 8)));
    // The first extra property (not listed) is not applied; the later ones
    // reach the embedded root by their platform alone.
    EXPECT_TRUE(part->getAnchorPoint().equals(CCPoint(0.125f, 0.25f)));
    // The value left is the pair from the last skew entry, (4, 5).
    EXPECT_EQ(part->getSkewX(), 4.0f);
    EXPECT_EQ(part->getSkewY(), 5.0f);
    // Each document root holds its own manager; the list is gone.
    EXPECT_NE(dynamic_cast<CCBAnimationManager*>(part->getUserObject()), nullptr);
    EXPECT_NE(part->getUserObject(), rootNode->getUserObject());
}

TEST_F(CCBPropertyRenderTest, ExtraPropertiesOfARootListItsOverridableNames) {
    // Read from a nested position (no clean-up) through an embedding document
    // to see the list the root kept.
    auto* reader = newReader();
    // The outer reader is given a document of its own first, so the nested reader below is made
    // from one that has already read something.
    std::vector<uint8_t> bytes = ccb::write(
        docWith("CCNode", {}, {{9, "a", ccb::check(true)}, {9, "b", ccb::check(true)}, {9, "c", ccb::check(true)}}));
    auto* data = new CCData(bytes.data(), bytes.size());
    reader->readNodeGraphFromData(data, nullptr, CCSize(1, 1));
    data->release();
    writeDocument(
        "listed.ccbi",
        docWith("CCNode", {}, {{9, "a", ccb::check(true)}, {9, "b", ccb::check(true)}, {9, "c", ccb::check(true)}}));
    auto* nested = new CCBReader(reader);
    // After this call the root's user object is still the list of names. A complete read through
    // an embedding document puts the animation manager in that same slot, so the list can be seen
    // only at this stage.
    CCNode* rootNode = nested->readEmbeddedDocument("listed", nullptr);
    ASSERT_NE(rootNode, nullptr);
    auto* names = dynamic_cast<CCArray*>(rootNode->getUserObject());
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->count(), 3u);
    // Names keep the order of the document, so the third entry is "c".
    EXPECT_STREQ(static_cast<CCString*>(names->objectAtIndex(2))->getCString(), "c");
    // The nested reader was created with new and not autoreleased, so the test gives up its
    // reference here.
    nested->release();
}

// The frame that cannot be found sits between the two sizes, so the preferred size and the inset
// are set on a sprite that has no parts yet. Both must be accepted, and the later 40 by 30 must
// win over the 9 by 9.
TEST_F(CCBPropertyRenderTest, ANineSliceSpriteWithAMissingFrameKeepsItsSize) {
    CCNode* node = nullptr;
    std::string log = captureStdout([&] {
        node = read(docWith("CCScale9Sprite", {{1, "contentSize", ccb::size(9, 9)},
                                               {10, "spriteFrame", ccb::spriteFrame("", "missing.png")},
                                               {1, "preferedSize", ccb::size(40, 30)},
                                               {7, "insetLeft", ccb::floatOnly(3)}}));
    });
    ASSERT_NE(node, nullptr);
    auto* sprite = static_cast<CCScale9Sprite*>(node);
    EXPECT_TRUE(sprite->getPreferredSize().equals(CCSize(40, 30)));
    EXPECT_EQ(sprite->getBatchNode(), nullptr); // no frame, no parts
}

// In a script-controlled document callbacks are listed for the script instead of being resolved on
// an owner. The target decides where: 1 goes to the animation manager's document lists, 2 to the
// reader's owner lists, and 0 to neither.
TEST_F(CCBPropertyRenderTest, ScriptControlledCallbacksGoToTheLists) {
    ccb::Document doc;
    doc.jsControlled = true;
    ccb::Node item;
    item.cls = "CCMenuItemImage";
    item.props = {{21, "block", ccb::block("onRoot", 1)}};
    ccb::Node button;
    button.cls = "CCControlButton";
    button.props = {{25, "ccControl", ccb::blockControl("onOwner", 2, 32)},
                    {25, "ccControl", ccb::blockControl("ignored", 0, 4)}};
    doc.root.children = {item, button};
    auto* reader = newReader();
    CCNode* rootNode = read(doc, reader);
    ASSERT_NE(rootNode, nullptr);
    CCBAnimationManager* manager = reader->getAnimationManager();
    // One entry only, although the document has three callbacks.
    ASSERT_EQ(manager->getDocumentCallbackNames()->count(), 1u);
    EXPECT_STREQ(static_cast<CCString*>(manager->getDocumentCallbackNames()->objectAtIndex(0))->getCString(), "onRoot");
    EXPECT_EQ(manager->getDocumentCallbackNodes()->objectAtIndex(0), rootNode->getChildren()->objectAtIndex(0));
    // A plain block carries no event mask, and it is listed with 1.
    EXPECT_EQ(static_cast<CCInteger*>(manager->getDocumentCallbackControlEvents()->objectAtIndex(0))->getValue(), 1);
    CCArray* names = reader->getOwnerCallbackNames();
    // The button's second block has target 0 and is left out, so only "onOwner" remains.
    ASSERT_EQ(names->count(), 1u);
    EXPECT_STREQ(static_cast<CCString*>(names->objectAtIndex(0))->getCString(), "onOwner");
    EXPECT_EQ(static_cast<CCInteger*>(reader->getOwnerCallbackControlEvents()->objectAtIndex(0))->getValue(), 32);
    // Names, nodes and events are parallel lists: the same index in each describes one callback,
    // here "onOwner", the button and 32. An entry added to one list must be added to the others as
    // well.
    EXPECT_EQ(reader->getOwnerCallbackNodes()->objectAtIndex(0), rootNode->getChildren()->objectAtIndex(1));
}

} // namespace
} // namespace engine::test
