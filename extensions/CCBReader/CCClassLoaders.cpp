// The default class loaders: nodes made, names applied.
#include "CCBReader/CCClassLoaders.h"

#include "CCBReader/CCBFile.h"
#include "GUI/CCControlExtension/CCControlButton.h"
#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "GUI/CCScrollView/CCScrollView.h"
#include "cocoa/CCString.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "sprite_nodes/CCSprite.h"

#include <cstring>

namespace engine::extension {

namespace {

// Makes default nodes for builder documents and applies parsed properties to them, with one
// handler method for each property type. A handler compares the property name with the names its
// class knows, casts the node and calls a setter; a name it does not know goes to the base
// loader's handler with the arguments unchanged. Except for embedded documents the casts are
// unchecked, so a loader must be given nodes of the class it creates or of one derived from it.
// The handlers keep nothing between calls: the effect of a property lives in the node.
bool is(const char* propName, const char* name) { return std::strcmp(propName, name) == 0; }

// The control state of a "name|digit" property: digits 1, 2 and 3 give the
// normal, highlighted and disabled states; 0 when the name is another.
CCControlState stateOf(const char* propName, const char* stem) {
    // For "titleTTFSize|3" and the stem "titleTTFSize" the length is 12, so the bar is expected at
    // index 12, the digit at 13 and the terminator at 14.
    const size_t length = std::strlen(stem);
    // Requiring the bar right after the stem keeps apart names that begin alike. "titleTTF|1"
    // tested with the stem "title" has 'T' at index 5 and gives 0, while the stem "titleTTF"
    // matches it.
    if (std::strncmp(propName, stem, length) != 0 || propName[length] != '|' || propName[length + 2] != '\0') {
        return 0;
    }
    // The digits are the document's own numbering and are mapped to the state constants one by
    // one. A digit outside 1 to 3, as in "title|4", gives 0, which the button handlers take as a
    // name that is not theirs and pass to the base loader. This works only while the three state
    // constants are nonzero.
    switch (propName[length + 1]) {
    case '1': return CCControlStateNormal;
    case '2': return CCControlStateHighlighted;
    case '3': return CCControlStateDisabled;
    default: return 0;
    }
}

} // namespace

// ---- layers

CCNode* CCLayerLoader::createCCNode(CCNode*, CCBReader*) { return CCLayer::create(); }

// The colour and gradient layer loaders inherit this handler, so the touch and accelerometer
// switches work for them too. The two desktop names have a branch of their own so that they end
// here; without it they would go on to CCNodeLoader like any unknown name.
void CCLayerLoader::onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propName, bool check,
                                          CCBReader* reader) {
    auto* layer = static_cast<CCLayer*>(node);
    if (is(propName, "isTouchEnabled")) {
        layer->setTouchEnabled(check);
    } else if (is(propName, "isAccelerometerEnabled")) {
        layer->setAccelerometerEnabled(check);
    } else if (is(propName, "isMouseEnabled") || is(propName, "isKeyboardEnabled")) {
        // Desktop-only names of the editor: accepted, nothing to do.
    } else {
        CCNodeLoader::onHandlePropTypeCheck(node, parent, propName, check, reader);
    }
}

CCNode* CCLayerColorLoader::createCCNode(CCNode*, CCBReader*) { return CCLayerColor::create(); }

// Colour, opacity and blend function have different property types, so each arrives through its
// own handler and each call changes one of them. Other colour names go to CCLayerLoader, the
// direct base.
void CCLayerColorLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                                CCBReader* reader) {
    if (is(propName, "color")) {
        static_cast<CCLayerColor*>(node)->setColor(color);
    } else {
        CCLayerLoader::onHandlePropTypeColor3(node, parent, propName, color, reader);
    }
}

// The byte is passed on as stored, in the range 0 to 255, with no conversion to a fraction.
void CCLayerColorLoader::onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propName, unsigned char value,
                                              CCBReader* reader) {
    if (is(propName, "opacity")) {
        static_cast<CCLayerColor*>(node)->setOpacity(value);
    } else {
        CCLayerLoader::onHandlePropTypeByte(node, parent, propName, value, reader);
    }
}

// The source and destination factors travel together in one ccBlendFunc, so the pair is replaced
// as a whole.
void CCLayerColorLoader::onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName,
                                                   ccBlendFunc blendFunc, CCBReader* reader) {
    if (is(propName, "blendFunc")) {
        static_cast<CCLayerColor*>(node)->setBlendFunc(blendFunc);
    } else {
        CCLayerLoader::onHandlePropTypeBlendFunc(node, parent, propName, blendFunc, reader);
    }
}

CCNode* CCLayerGradientLoader::createCCNode(CCNode*, CCBReader*) { return CCLayerGradient::create(); }

// A gradient has two colours, so the name decides which end is set. Unknown names go to
// CCLayerLoader and not to CCLayerColorLoader: a plain "color" property is therefore not applied
// as a solid colour here but passes down to the base.
void CCLayerGradientLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                                   CCBReader* reader) {
    auto* layer = static_cast<CCLayerGradient*>(node);
    if (is(propName, "startColor")) {
        layer->setStartColor(color);
    } else if (is(propName, "endColor")) {
        layer->setEndColor(color);
    } else {
        CCLayerLoader::onHandlePropTypeColor3(node, parent, propName, color, reader);
    }
}

// Each end has its own opacity, separate from its colour, so four properties in two handlers
// describe the gradient's ends. As with "color", a plain "opacity" bypasses CCLayerColorLoader's
// handling.
void CCLayerGradientLoader::onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propName,
                                                 unsigned char value, CCBReader* reader) {
    auto* layer = static_cast<CCLayerGradient*>(node);
    if (is(propName, "startOpacity")) {
        layer->setStartOpacity(value);
    } else if (is(propName, "endOpacity")) {
        layer->setEndOpacity(value);
    } else {
        CCLayerLoader::onHandlePropTypeByte(node, parent, propName, value, reader);
    }
}

// The point is used as a direction, not as a place in the parent, and is passed on without
// normalising it or scaling it by the resolution.
void CCLayerGradientLoader::onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* propName, CCPoint point,
                                                  CCBReader* reader) {
    if (is(propName, "vector")) {
        static_cast<CCLayerGradient*>(node)->setVector(point);
    } else {
        CCLayerLoader::onHandlePropTypePoint(node, parent, propName, point, reader);
    }
}

// Needed although CCLayerColorLoader has the same branch, because the gradient's handlers do not
// go through that loader.
void CCLayerGradientLoader::onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName,
                                                      ccBlendFunc blendFunc, CCBReader* reader) {
    if (is(propName, "blendFunc")) {
        static_cast<CCLayerGradient*>(node)->setBlendFunc(blendFunc);
    } else {
        CCLayerLoader::onHandlePropTypeBlendFunc(node, parent, propName, blendFunc, reader);
    }
}

CCNode* CCMenuLoader::createCCNode(CCNode*, CCBReader*) { return CCMenu::create(); }

// ---- sprites and labels

CCNode* CCSpriteLoader::createCCNode(CCNode*, CCBReader*) { return CCSprite::create(); }

// Sprites take their image as "displayFrame"; the nine-slice loader below uses "spriteFrame" for
// the same purpose, and neither accepts the other's name.
void CCSpriteLoader::onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* propName,
                                                 CCSpriteFrame* spriteFrame, CCBReader* reader) {
    if (is(propName, "displayFrame")) {
        // The null test sits inside the name test on purpose of order: a null frame leaves the
        // sprite's image as it was and the property still counts as handled. Joined into one
        // condition, a null "displayFrame" would fall through to CCNodeLoader as if the name were
        // unknown.
        if (spriteFrame != nullptr) {
            static_cast<CCSprite*>(node)->setDisplayFrame(spriteFrame);
        }
    } else {
        CCNodeLoader::onHandlePropTypeSpriteFrame(node, parent, propName, spriteFrame, reader);
    }
}

// The pointer must lead to two bools, the horizontal flip first and the vertical one second.
// {true, false} mirrors the sprite left to right only. Both are written each time, so a false also
// clears an earlier flip.
void CCSpriteLoader::onHandlePropTypeFlip(CCNode* node, CCNode* parent, const char* propName, bool* flip,
                                          CCBReader* reader) {
    if (is(propName, "flip")) {
        static_cast<CCSprite*>(node)->setFlipX(flip[0]);
        static_cast<CCSprite*>(node)->setFlipY(flip[1]);
    } else {
        CCNodeLoader::onHandlePropTypeFlip(node, parent, propName, flip, reader);
    }
}

// Labels and nine-slice sprites repeat this branch with their own casts, since their handlers fall
// back to CCNodeLoader and not to this loader. A change to how sprites treat a colour does not
// reach them.
void CCSpriteLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                            CCBReader* reader) {
    if (is(propName, "color")) {
        static_cast<CCSprite*>(node)->setColor(color);
    } else {
        CCNodeLoader::onHandlePropTypeColor3(node, parent, propName, color, reader);
    }
}

// Opacity is kept apart from the colour, which has three components and no alpha, so a tinted and
// faded sprite needs both properties.
void CCSpriteLoader::onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propName, unsigned char value,
                                          CCBReader* reader) {
    if (is(propName, "opacity")) {
        static_cast<CCSprite*>(node)->setOpacity(value);
    } else {
        CCNodeLoader::onHandlePropTypeByte(node, parent, propName, value, reader);
    }
}

// Replaces the blend factors the sprite had from its creation; a document without this property
// leaves them alone.
void CCSpriteLoader::onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName,
                                               ccBlendFunc blendFunc, CCBReader* reader) {
    if (is(propName, "blendFunc")) {
        static_cast<CCSprite*>(node)->setBlendFunc(blendFunc);
    } else {
        CCNodeLoader::onHandlePropTypeBlendFunc(node, parent, propName, blendFunc, reader);
    }
}

CCNode* CCLabelBMFontLoader::createCCNode(CCNode*, CCBReader*) { return CCLabelBMFont::create(); }

// Tints the whole label with one colour; the cast to CCLabelBMFont is what differs from the
// sprite's handler.
void CCLabelBMFontLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                                 CCBReader* reader) {
    if (is(propName, "color")) {
        static_cast<CCLabelBMFont*>(node)->setColor(color);
    } else {
        CCNodeLoader::onHandlePropTypeColor3(node, parent, propName, color, reader);
    }
}

// Does for the bitmap label what CCSpriteLoader does for sprites, and must be kept in step with it
// by hand.
void CCLabelBMFontLoader::onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propName, unsigned char value,
                                               CCBReader* reader) {
    if (is(propName, "opacity")) {
        static_cast<CCLabelBMFont*>(node)->setOpacity(value);
    } else {
        CCNodeLoader::onHandlePropTypeByte(node, parent, propName, value, reader);
    }
}

void CCLabelBMFontLoader::onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName,
                                                    ccBlendFunc blendFunc, CCBReader* reader) {
    if (is(propName, "blendFunc")) {
        static_cast<CCLabelBMFont*>(node)->setBlendFunc(blendFunc);
    } else {
        CCNodeLoader::onHandlePropTypeBlendFunc(node, parent, propName, blendFunc, reader);
    }
}

// Font and text come as separate properties, so for a time the label has one of them set while the
// other is still what create() gave it. The path is complete on arrival; joining a directory to it
// here would put the root in twice.
void CCLabelBMFontLoader::onHandlePropTypeFntFile(CCNode* node, CCNode* parent, const char* propName,
                                                  const char* fntFile, CCBReader* reader) {
    if (is(propName, "fntFile")) {
        static_cast<CCLabelBMFont*>(node)->setFntFile(fntFile); // the parser put the root path in front
    } else {
        CCNodeLoader::onHandlePropTypeFntFile(node, parent, propName, fntFile, reader);
    }
}

// Label text has the property type Text, whereas button titles come through the String handler. A
// branch for "string" placed in the String handler would not see this property.
void CCLabelBMFontLoader::onHandlePropTypeText(CCNode* node, CCNode* parent, const char* propName, const char* text,
                                               CCBReader* reader) {
    if (is(propName, "string")) {
        static_cast<CCLabelBMFont*>(node)->setString(text);
    } else {
        CCNodeLoader::onHandlePropTypeText(node, parent, propName, text, reader);
    }
}

CCNode* CCLabelTTFLoader::createCCNode(CCNode*, CCBReader*) { return CCLabelTTF::create(); }

// The colour applies to the text as a whole. Names other than "color" go straight to CCNodeLoader,
// as this loader does not build on the bitmap label's.
void CCLabelTTFLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                              CCBReader* reader) {
    if (is(propName, "color")) {
        static_cast<CCLabelTTF*>(node)->setColor(color);
    } else {
        CCNodeLoader::onHandlePropTypeColor3(node, parent, propName, color, reader);
    }
}

// Same contract as the other opacity handlers: one unscaled byte, and unknown names go on to the
// base.
void CCLabelTTFLoader::onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propName, unsigned char value,
                                            CCBReader* reader) {
    if (is(propName, "opacity")) {
        static_cast<CCLabelTTF*>(node)->setOpacity(value);
    } else {
        CCNodeLoader::onHandlePropTypeByte(node, parent, propName, value, reader);
    }
}

void CCLabelTTFLoader::onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName,
                                                 ccBlendFunc blendFunc, CCBReader* reader) {
    if (is(propName, "blendFunc")) {
        static_cast<CCLabelTTF*>(node)->setBlendFunc(blendFunc);
    } else {
        CCNodeLoader::onHandlePropTypeBlendFunc(node, parent, propName, blendFunc, reader);
    }
}

// The property type is called FontTTF but the name to match is "fontName". Buttons use the same
// type with names of the form "titleTTF|1", which this test does not accept.
void CCLabelTTFLoader::onHandlePropTypeFontTTF(CCNode* node, CCNode* parent, const char* propName, const char* fontTTF,
                                               CCBReader* reader) {
    if (is(propName, "fontName")) {
        static_cast<CCLabelTTF*>(node)->setFontName(fontTTF);
    } else {
        CCNodeLoader::onHandlePropTypeFontTTF(node, parent, propName, fontTTF, reader);
    }
}

void CCLabelTTFLoader::onHandlePropTypeText(CCNode* node, CCNode* parent, const char* propName, const char* text,
                                            CCBReader* reader) {
    if (is(propName, "string")) {
        static_cast<CCLabelTTF*>(node)->setString(text);
    } else {
        CCNodeLoader::onHandlePropTypeText(node, parent, propName, text, reader);
    }
}

// The font size comes as a FloatScale property, not as a plain Float, so it needs this handler.
// The value is set as received: any scaling must already be in it, and multiplying by the
// resolution scale here would add a further factor.
void CCLabelTTFLoader::onHandlePropTypeFloatScale(CCNode* node, CCNode* parent, const char* propName, float value,
                                                  CCBReader* reader) {
    if (is(propName, "fontSize")) {
        static_cast<CCLabelTTF*>(node)->setFontSize(value);
    } else {
        CCNodeLoader::onHandlePropTypeFloatScale(node, parent, propName, value, reader);
    }
}

// The stored numbers are cast straight to the enumerations, so they must be valid enumerator
// values; nothing here checks the range. Renumbering either enumeration would change how existing
// documents look.
void CCLabelTTFLoader::onHandlePropTypeIntegerLabeled(CCNode* node, CCNode* parent, const char* propName, int value,
                                                      CCBReader* reader) {
    auto* label = static_cast<CCLabelTTF*>(node);
    if (is(propName, "horizontalAlignment")) {
        label->setHorizontalAlignment(static_cast<CCTextAlignment>(value));
    } else if (is(propName, "verticalAlignment")) {
        label->setVerticalAlignment(static_cast<CCVerticalTextAlignment>(value));
    } else {
        CCNodeLoader::onHandlePropTypeIntegerLabeled(node, parent, propName, value, reader);
    }
}

// "dimensions" is the box the text is laid out in and is separate from the node's content size: a
// "contentSize" property is not taken here and goes on to CCNodeLoader.
void CCLabelTTFLoader::onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* propName, CCSize size,
                                            CCBReader* reader) {
    if (is(propName, "dimensions")) {
        static_cast<CCLabelTTF*>(node)->setDimensions(size);
    } else {
        CCNodeLoader::onHandlePropTypeSize(node, parent, propName, size, reader);
    }
}

// ---- nine-slice sprite

CCNode* CCScale9SpriteLoader::createCCNode(CCNode*, CCBReader*) { return CCScale9Sprite::create(); }

// Unlike CCSpriteLoader, this handler makes no null test of its own and relies on the setter for
// it. A change to the setter's treatment of null would have to bring the test back here.
void CCScale9SpriteLoader::onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* propName,
                                                       CCSpriteFrame* spriteFrame, CCBReader* reader) {
    if (is(propName, "spriteFrame")) {
        static_cast<CCScale9Sprite*>(node)->setSpriteFrame(spriteFrame); // a null frame is ignored there
    } else {
        CCNodeLoader::onHandlePropTypeSpriteFrame(node, parent, propName, spriteFrame, reader);
    }
}

// Colours the nine-slice sprite through its own setter, which takes the one colour for the whole
// node and not one for each part.
void CCScale9SpriteLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                                  CCBReader* reader) {
    if (is(propName, "color")) {
        static_cast<CCScale9Sprite*>(node)->setColor(color);
    } else {
        CCNodeLoader::onHandlePropTypeColor3(node, parent, propName, color, reader);
    }
}

// Opacity is likewise given once for the whole node.
void CCScale9SpriteLoader::onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propName, unsigned char value,
                                                CCBReader* reader) {
    if (is(propName, "opacity")) {
        static_cast<CCScale9Sprite*>(node)->setOpacity(value);
    } else {
        CCNodeLoader::onHandlePropTypeByte(node, parent, propName, value, reader);
    }
}

// The test is inverted because the matching name needs no action. The override still matters:
// without it "blendFunc" would reach CCNodeLoader instead of ending here.
void CCScale9SpriteLoader::onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName,
                                                     ccBlendFunc blendFunc, CCBReader* reader) {
    if (!is(propName, "blendFunc")) { // accepted; the nine parts keep theirs
        CCNodeLoader::onHandlePropTypeBlendFunc(node, parent, propName, blendFunc, reader);
    }
}

// Only "preferedSize" changes the sprite, so the order of the two size properties does not matter.
// With a "contentSize" of 100 by 40 and a "preferedSize" of 120 by 50, the setter is called once,
// with 120 by 50. The spelling with one r is the key that is compared; correcting it would send
// the property to the base loader.
void CCScale9SpriteLoader::onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* propName, CCSize size,
                                                CCBReader* reader) {
    if (is(propName, "contentSize")) {
        // accepted; the preferred size gives the size
    } else if (is(propName, "preferedSize")) {
        static_cast<CCScale9Sprite*>(node)->setPreferredSize(size);
    } else {
        CCNodeLoader::onHandlePropTypeSize(node, parent, propName, size, reader);
    }
}

// The insets arrive as four separate floats, and each call sets one side. Until the last has been
// applied, the sprite holds a mix of new insets and those it had before.
void CCScale9SpriteLoader::onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* propName, float value,
                                                 CCBReader* reader) {
    auto* sprite = static_cast<CCScale9Sprite*>(node);
    if (is(propName, "insetLeft")) {
        sprite->setInsetLeft(value);
    } else if (is(propName, "insetTop")) {
        sprite->setInsetTop(value);
    } else if (is(propName, "insetRight")) {
        sprite->setInsetRight(value);
    } else if (is(propName, "insetBottom")) {
        sprite->setInsetBottom(value);
    } else {
        CCNodeLoader::onHandlePropTypeFloat(node, parent, propName, value, reader);
    }
}

// ---- scroll view

CCNode* CCScrollViewLoader::createCCNode(CCNode*, CCBReader*) { return CCScrollView::create(); }

// A "contentSize" of 300 by 200 makes the visible window 300 by 200. It says nothing about how
// large the scrolled content is, which belongs to the container set below. Passing the name on to
// the base loader would lose this distinction.
void CCScrollViewLoader::onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* propName, CCSize size,
                                              CCBReader* reader) {
    if (is(propName, "contentSize")) {
        static_cast<CCScrollView*>(node)->setViewSize(size); // the view, not the node's content
    } else {
        CCNodeLoader::onHandlePropTypeSize(node, parent, propName, size, reader);
    }
}

// The scrolled content is itself a node from another document, which is why it comes as a CCBFile
// property. It replaces the container the view had.
void CCScrollViewLoader::onHandlePropTypeCCBFile(CCNode* node, CCNode* parent, const char* propName, CCNode* fileNode,
                                                 CCBReader* reader) {
    if (is(propName, "container")) {
        auto* view = static_cast<CCScrollView*>(node);
        // The container goes in before updateInset, so that the update runs with the new container
        // in place; in the reverse order it would still find the old one.
        view->setContainer(fileNode);
        view->updateInset();
    } else {
        CCNodeLoader::onHandlePropTypeCCBFile(node, parent, propName, fileNode, reader);
    }
}

// Both switches write the given value, so a false in the document turns off clipping or bouncing
// even where the view starts with it on.
void CCScrollViewLoader::onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propName, bool check,
                                               CCBReader* reader) {
    auto* view = static_cast<CCScrollView*>(node);
    if (is(propName, "clipsToBounds")) {
        view->setClippingToBounds(check);
    } else if (is(propName, "bounces")) {
        view->setBounceable(check);
    } else {
        CCNodeLoader::onHandlePropTypeCheck(node, parent, propName, check, reader);
    }
}

// One factor is applied to both axes. The method belongs to CCNode, so no cast is needed, and the
// value is used as stored, without the resolution scale that setRelativeScale may multiply in.
void CCScrollViewLoader::onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* propName, float value,
                                               CCBReader* reader) {
    if (is(propName, "scale")) {
        node->setScale(value);
    } else {
        CCNodeLoader::onHandlePropTypeFloat(node, parent, propName, value, reader);
    }
}

// The number is cast to the direction enumeration unchecked, so the document's numbering and the
// enumerators have to agree, as with label alignment.
void CCScrollViewLoader::onHandlePropTypeIntegerLabeled(CCNode* node, CCNode* parent, const char* propName, int value,
                                                        CCBReader* reader) {
    if (is(propName, "direction")) {
        static_cast<CCScrollView*>(node)->setDirection(static_cast<CCScrollViewDirection>(value));
    } else {
        CCNodeLoader::onHandlePropTypeIntegerLabeled(node, parent, propName, value, reader);
    }
}

// ---- embedded documents

CCNode* CCBFileLoader::createCCNode(CCNode*, CCBReader*) { return CCBFile::create(); }

// The node's class is tested at run time because this loader can be handed a node that is not a
// CCBFile, where a static cast would be undefined. For such a node even the name "ccbFile" goes to
// CCNodeLoader. When the test succeeds, the placeholder is given the root of the embedded
// document.
void CCBFileLoader::onHandlePropTypeCCBFile(CCNode* node, CCNode* parent, const char* propName, CCNode* fileNode,
                                            CCBReader* reader) {
    // An override of an embedding document may reach an embedded root here.
    if (auto* placeholder = dynamic_cast<CCBFile*>(node); placeholder != nullptr && is(propName, "ccbFile")) {
        placeholder->setCCBFileNode(fileNode);
    } else {
        CCNodeLoader::onHandlePropTypeCCBFile(node, parent, propName, fileNode, reader);
    }
}

// ---- menu items

void CCMenuItemLoader::onHandlePropTypeBlock(CCNode* node, CCNode* parent, const char* propName, BlockData* blockData,
                                             CCBReader* reader) {
    // The name is tested before the data, so null block data still counts as handled: the item
    // keeps its present target and the base loader is not asked.
    if (is(propName, "block")) {
        if (blockData != nullptr) {
            // Target and selector are set in one call because the selector is a member function
            // pointer that has meaning only together with the object it is called on.
            static_cast<CCMenuItem*>(node)->setTarget(blockData->mTarget, blockData->mSELMenuHandler);
        }
    } else {
        CCNodeLoader::onHandlePropTypeBlock(node, parent, propName, blockData, reader);
    }
}

// Menu items use the key "isEnabled" while controls use "enabled". The keys are not
// interchangeable: the wrong one falls through to CCNodeLoader and leaves the item's state
// unchanged here.
void CCMenuItemLoader::onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propName, bool check,
                                             CCBReader* reader) {
    if (is(propName, "isEnabled")) {
        static_cast<CCMenuItem*>(node)->setEnabled(check);
    } else {
        CCNodeLoader::onHandlePropTypeCheck(node, parent, propName, check, reader);
    }
}

CCNode* CCMenuItemImageLoader::createCCNode(CCNode*, CCBReader*) { return CCMenuItemImage::create(); }

// The three images are independent. A null frame for one state leaves that state's image as it was
// and does not affect the others, and the name still counts as handled.
void CCMenuItemImageLoader::onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* propName,
                                                        CCSpriteFrame* spriteFrame, CCBReader* reader) {
    auto* item = static_cast<CCMenuItemImage*>(node);
    if (is(propName, "normalSpriteFrame")) {
        if (spriteFrame != nullptr) {
            item->setNormalSpriteFrame(spriteFrame);
        }
    } else if (is(propName, "selectedSpriteFrame")) {
        if (spriteFrame != nullptr) {
            item->setSelectedSpriteFrame(spriteFrame);
        }
    } else if (is(propName, "disabledSpriteFrame")) {
        if (spriteFrame != nullptr) {
            item->setDisabledSpriteFrame(spriteFrame);
        }
    } else {
        // Goes to the direct base, not to CCNodeLoader, so that a sprite frame handler added to
        // CCMenuItemLoader would take part without a change here.
        CCMenuItemLoader::onHandlePropTypeSpriteFrame(node, parent, propName, spriteFrame, reader);
    }
}

// ---- controls

void CCControlLoader::onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propName, bool check,
                                            CCBReader* reader) {
    // The cast is to the common control class, which lets loaders of derived controls reuse this
    // handler; the button loader falls back to it for "enabled" and "selected".
    auto* control = static_cast<CCControl*>(node);
    if (is(propName, "enabled")) {
        control->setEnabled(check);
    } else if (is(propName, "selected")) {
        control->setSelected(check);
    } else {
        CCNodeLoader::onHandlePropTypeCheck(node, parent, propName, check, reader);
    }
}

// Connects a control's events to a handler object. The target, its selector and the events come
// together in one data block, as all three are needed for one registration.
void CCControlLoader::onHandlePropTypeBlockCCControl(CCNode* node, CCNode* parent, const char* propName,
                                                     BlockCCControlData* blockCCControlData, CCBReader* reader) {
    if (is(propName, "ccControl")) {
        // Control events are bit flags in cocos2d-x, so a single stored number can name several
        // events at once. It is cast as it stands, which means the document must use the same bit
        // values as CCControlEvent.
        static_cast<CCControl*>(node)->addTargetWithActionForControlEvents(
            blockCCControlData->mTarget, blockCCControlData->mSELCCControlHandler,
            static_cast<CCControlEvent>(blockCCControlData->mControlEvents));
    } else {
        CCNodeLoader::onHandlePropTypeBlockCCControl(node, parent, propName, blockCCControlData, reader);
    }
}

CCNode* CCControlButtonLoader::createCCNode(CCNode*, CCBReader*) { return CCControlButton::create(); }

// Shows the whole chain of fallbacks: "zoomOnTouchDown" ends here, "enabled" fails this test and
// is applied by CCControlLoader, and a name neither knows goes on to CCNodeLoader.
void CCControlButtonLoader::onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propName, bool check,
                                                  CCBReader* reader) {
    if (is(propName, "zoomOnTouchDown")) {
        static_cast<CCControlButton*>(node)->setZoomOnTouchDown(check);
    } else {
        CCControlLoader::onHandlePropTypeCheck(node, parent, propName, check, reader);
    }
}

// Titles are kept by control state, so one button may receive this property up to three times
// under different names. The text is wrapped in a CCString because the button stores titles as
// objects.
void CCControlButtonLoader::onHandlePropTypeString(CCNode* node, CCNode* parent, const char* propName, const char* text,
                                                   CCBReader* reader) {
    // The declaration in the condition does two jobs: a nonzero state says that the name matched
    // and is then the argument of the setter. "title|2" sets the highlighted title; a plain
    // "title" has no bar, gives 0 and goes to the base.
    if (CCControlState state = stateOf(propName, "title")) {
        static_cast<CCControlButton*>(node)->setTitleForState(CCString::create(text), state);
    } else {
        CCControlLoader::onHandlePropTypeString(node, parent, propName, text, reader);
    }
}

// Sets the font of one state only. A document that names just "titleTTF|1" makes a single call,
// for the normal state, and leaves any rule for the other states to the button.
void CCControlButtonLoader::onHandlePropTypeFontTTF(CCNode* node, CCNode* parent, const char* propName,
                                                    const char* fontTTF, CCBReader* reader) {
    if (CCControlState state = stateOf(propName, "titleTTF")) {
        static_cast<CCControlButton*>(node)->setTitleTTFForState(fontTTF, state);
    } else {
        CCControlLoader::onHandlePropTypeFontTTF(node, parent, propName, fontTTF, reader);
    }
}

// The size is passed on without scaling, like the label's font size. Font name and size are
// separate properties for each state, so a complete title style takes several calls.
void CCControlButtonLoader::onHandlePropTypeFloatScale(CCNode* node, CCNode* parent, const char* propName, float value,
                                                       CCBReader* reader) {
    if (CCControlState state = stateOf(propName, "titleTTFSize")) {
        static_cast<CCControlButton*>(node)->setTitleTTFSizeForState(value, state);
    } else {
        CCControlLoader::onHandlePropTypeFloatScale(node, parent, propName, value, reader);
    }
}

// The stem is "titleColor", so a plain "color" is not taken as a title colour and goes on to
// CCControlLoader.
void CCControlButtonLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                                   CCBReader* reader) {
    if (CCControlState state = stateOf(propName, "titleColor")) {
        static_cast<CCControlButton*>(node)->setTitleColorForState(color, state);
    } else {
        CCControlLoader::onHandlePropTypeColor3(node, parent, propName, color, reader);
    }
}

void CCControlButtonLoader::onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* propName,
                                                        CCSpriteFrame* spriteFrame, CCBReader* reader) {
    // State first, null second: a missing frame leaves the background of that state unchanged, and
    // the property is not passed to the base loader, which would not know the name in this form.
    if (CCControlState state = stateOf(propName, "backgroundSpriteFrame")) {
        if (spriteFrame != nullptr) {
            static_cast<CCControlButton*>(node)->setBackgroundSpriteFrameForState(spriteFrame, state);
        }
    } else {
        CCControlLoader::onHandlePropTypeSpriteFrame(node, parent, propName, spriteFrame, reader);
    }
}

// Places the title, not the button. The button's own anchor has another name and is left to the
// base loaders.
void CCControlButtonLoader::onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* propName, CCPoint point,
                                                  CCBReader* reader) {
    if (is(propName, "labelAnchorPoint")) {
        static_cast<CCControlButton*>(node)->setLabelAnchorPoint(point);
    } else {
        CCControlLoader::onHandlePropTypePoint(node, parent, propName, point, reader);
    }
}

// Uses the same one-r key as the nine-slice sprite. There is a difference: "contentSize" is not
// swallowed here but goes on through CCControlLoader.
void CCControlButtonLoader::onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* propName, CCSize size,
                                                 CCBReader* reader) {
    if (is(propName, "preferedSize")) {
        static_cast<CCControlButton*>(node)->setPreferredSize(size);
    } else {
        CCControlLoader::onHandlePropTypeSize(node, parent, propName, size, reader);
    }
}

// ---- particles

CCNode* CCParticleSystemQuadLoader::createCCNode(CCNode*, CCBReader*) { return CCParticleSystemQuad::create(); }

// The mode is passed as a plain integer, with no cast to an enumeration, so its meaning is settled
// by the particle system's setter.
void CCParticleSystemQuadLoader::onHandlePropTypeIntegerLabeled(CCNode* node, CCNode* parent, const char* propName,
                                                                int value, CCBReader* reader) {
    if (is(propName, "emitterMode")) {
        static_cast<CCParticleSystemQuad*>(node)->setEmitterMode(value);
    } else {
        CCNodeLoader::onHandlePropTypeIntegerLabeled(node, parent, propName, value, reader);
    }
}

// "posVar" is the spread around the emitter's position and "gravity" an acceleration, so neither
// is a place to be converted against a container. They are set as received.
void CCParticleSystemQuadLoader::onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* propName,
                                                       CCPoint point, CCBReader* reader) {
    auto* particles = static_cast<CCParticleSystemQuad*>(node);
    if (is(propName, "posVar")) {
        particles->setPosVar(point);
    } else if (is(propName, "gravity")) {
        particles->setGravity(point);
    } else {
        CCNodeLoader::onHandlePropTypePoint(node, parent, propName, point, reader);
    }
}

// These are the emitter's single floats. Values that come with a variance have their own property
// type and are handled by the table further down. A duration of -1, which cocos2d uses for an
// emitter that never ends, passes through unchanged.
void CCParticleSystemQuadLoader::onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* propName, float value,
                                                       CCBReader* reader) {
    auto* particles = static_cast<CCParticleSystemQuad*>(node);
    if (is(propName, "emissionRate")) {
        particles->setEmissionRate(value);
    } else if (is(propName, "duration")) {
        particles->setDuration(value);
    } else {
        CCNodeLoader::onHandlePropTypeFloat(node, parent, propName, value, reader);
    }
}

// The count must not be negative: the setter takes an unsigned number, and the cast would turn -1
// into 4294967295 where unsigned int has 32 bits.
void CCParticleSystemQuadLoader::onHandlePropTypeInteger(CCNode* node, CCNode* parent, const char* propName, int value,
                                                         CCBReader* reader) {
    if (is(propName, "totalParticles")) {
        static_cast<CCParticleSystemQuad*>(node)->setTotalParticles(static_cast<unsigned int>(value));
    } else {
        CCNodeLoader::onHandlePropTypeInteger(node, parent, propName, value, reader);
    }
}

// floatVar must point to two floats, the base value and then its variance. A table replaces the
// usual chain of name tests, as these properties differ only in the pair of setters they call.
void CCParticleSystemQuadLoader::onHandlePropTypeFloatVar(CCNode* node, CCNode* parent, const char* propName,
                                                          float* floatVar, CCBReader* reader) {
    auto* p = static_cast<CCParticleSystemQuad*>(node);
    using Setter = void (CCParticleSystem::*)(float);
    // The setters are pointers to members of CCParticleSystem. They can be called on the
    // CCParticleSystemQuad pointer because that class derives from it; a setter declared only in
    // the derived class would not fit the type.
    struct Pair {
        const char* name;
        Setter value;
        Setter variance;
    };
    // To support another value with a variance, add a row: the document's name, the setter of the
    // base value, then the setter of the variance. Swapping the two setters would still compile,
    // as both have the same type. The table is static, so it is not rebuilt for each property.
    static const Pair pairs[] = {
        {"life", &CCParticleSystem::setLife, &CCParticleSystem::setLifeVar},
        {"startSize", &CCParticleSystem::setStartSize, &CCParticleSystem::setStartSizeVar},
        {"endSize", &CCParticleSystem::setEndSize, &CCParticleSystem::setEndSizeVar},
        {"startSpin", &CCParticleSystem::setStartSpin, &CCParticleSystem::setStartSpinVar},
        {"endSpin", &CCParticleSystem::setEndSpin, &CCParticleSystem::setEndSpinVar},
        {"angle", &CCParticleSystem::setAngle, &CCParticleSystem::setAngleVar},
        {"speed", &CCParticleSystem::setSpeed, &CCParticleSystem::setSpeedVar},
        {"tangentialAccel", &CCParticleSystem::setTangentialAccel, &CCParticleSystem::setTangentialAccelVar},
        {"radialAccel", &CCParticleSystem::setRadialAccel, &CCParticleSystem::setRadialAccelVar},
        {"startRadius", &CCParticleSystem::setStartRadius, &CCParticleSystem::setStartRadiusVar},
        {"endRadius", &CCParticleSystem::setEndRadius, &CCParticleSystem::setEndRadiusVar},
        {"rotatePerSecond", &CCParticleSystem::setRotatePerSecond, &CCParticleSystem::setRotatePerSecondVar},
    };
    // For "speed" with {60, 10} the loop reaches the seventh row and calls setSpeed(60), then
    // setSpeedVar(10). The rows are tried in order, so of two rows with the same name only the
    // first would take effect.
    for (const Pair& pair : pairs) {
        if (is(propName, pair.name)) {
            (p->*pair.value)(floatVar[0]);
            (p->*pair.variance)(floatVar[1]);
            // Leaves the method, not just the loop; a break would let a handled name go on to the
            // base call below.
            return;
        }
    }
    CCNodeLoader::onHandlePropTypeFloatVar(node, parent, propName, floatVar, reader);
}

// colorVar holds two colours, the base colour first and its variance second. The variance is a
// colour too, which lets each channel, alpha included, vary by its own amount. The components are
// floats here, unlike the byte colours of the other nodes.
void CCParticleSystemQuadLoader::onHandlePropTypeColor4FVar(CCNode* node, CCNode* parent, const char* propName,
                                                            ccColor4F* colorVar, CCBReader* reader) {
    auto* particles = static_cast<CCParticleSystemQuad*>(node);
    if (is(propName, "startColor")) {
        particles->setStartColor(colorVar[0]);
        particles->setStartColorVar(colorVar[1]);
    } else if (is(propName, "endColor")) {
        particles->setEndColor(colorVar[0]);
        particles->setEndColorVar(colorVar[1]);
    } else {
        CCNodeLoader::onHandlePropTypeColor4FVar(node, parent, propName, colorVar, reader);
    }
}

// "blendFunc" is the only name taken; the factors are handed to the particle system as a pair.
void CCParticleSystemQuadLoader::onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName,
                                                           ccBlendFunc blendFunc, CCBReader* reader) {
    if (is(propName, "blendFunc")) {
        static_cast<CCParticleSystemQuad*>(node)->setBlendFunc(blendFunc);
    } else {
        CCNodeLoader::onHandlePropTypeBlendFunc(node, parent, propName, blendFunc, reader);
    }
}

// Particles are given a whole texture where sprites are given a frame, so the image comes through
// this handler and not through the sprite frame one.
void CCParticleSystemQuadLoader::onHandlePropTypeTexture(CCNode* node, CCNode* parent, const char* propName,
                                                         CCTexture2D* texture, CCBReader* reader) {
    if (is(propName, "texture")) {
        static_cast<CCParticleSystemQuad*>(node)->setTexture(texture);
    } else {
        CCNodeLoader::onHandlePropTypeTexture(node, parent, propName, texture, reader);
    }
}

} // namespace engine::extension
