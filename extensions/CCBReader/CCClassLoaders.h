// The class loaders of the default library: each makes its node class and
// applies the property names of that class, passing every other name on to
// its base loader. CCMenuItemLoader and CCControlLoader are bases only.
#pragma once

#include "CCBReader/CCNodeLoader.h"

namespace engine::extension {

// Declares loaders that fill nodes from the properties of a document, with one subclass for each
// kind of node. The base loader reads a value by its type and calls the virtual handler for that
// type, so these overrides receive values that are already parsed. Where an unclaimed name ends
// depends on the inheritance chain: CCNodeLoader sets the common node properties, keeps some
// unknown names as custom properties and logs the others. Arrays, strings and callback data passed
// to a handler are freed by parseProperty after the call, so an override must copy what it keeps.
class CCLayerLoader : public CCNodeLoader {
protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propName, bool check,
                               CCBReader* reader) override;
};

// Size has no override here or in CCLayerLoader, so "contentSize" is set by CCNodeLoader.
class CCLayerColorLoader : public CCLayerLoader {
protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName, ccBlendFunc blendFunc,
                                   CCBReader* reader) override;
};

// A sibling of CCLayerColorLoader, not a subclass of it: the two share only what CCLayerLoader
// offers, and a change to the colour, byte or blend handlers of one does not reach the other.
class CCLayerGradientLoader : public CCLayerLoader {
protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propName, unsigned char value,
                              CCBReader* reader) override;
    // CCNodeLoader sets "anchorPoint" in its own handler for this type, so an override has to pass
    // that name on or the anchor is lost.
    void onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* propName, CCPoint point,
                               CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName, ccBlendFunc blendFunc,
                                   CCBReader* reader) override;
};

// Replaces creation only; property values go through the handlers of CCLayerLoader and
// CCNodeLoader.
class CCMenuLoader : public CCLayerLoader {
protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
};

class CCSpriteLoader : public CCNodeLoader {
protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    // The frame can be null: parseProperty also calls this handler when the property names no file
    // or the frame cannot be found.
    void onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* propName, CCSpriteFrame* spriteFrame,
                                     CCBReader* reader) override;
    // Points to two flags, x first and then y.
    void onHandlePropTypeFlip(CCNode* node, CCNode* parent, const char* propName, bool* flip,
                              CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName, ccBlendFunc blendFunc,
                                   CCBReader* reader) override;
};

// Each override takes a type whose base handler only logs the name as unexpected, so a name that
// is passed on from here sets nothing.
class CCLabelBMFontLoader : public CCNodeLoader {
protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName, ccBlendFunc blendFunc,
                                   CCBReader* reader) override;
    // The path already starts with the reader's root path and must not be prefixed again.
    void onHandlePropTypeFntFile(CCNode* node, CCNode* parent, const char* propName, const char* fntFile,
                                 CCBReader* reader) override;
    void onHandlePropTypeText(CCNode* node, CCNode* parent, const char* propName, const char* text,
                              CCBReader* reader) override;
};

// Has more text properties than CCLabelBMFontLoader, but shares no code with it beyond
// CCNodeLoader.
class CCLabelTTFLoader : public CCNodeLoader {
protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName, ccBlendFunc blendFunc,
                                   CCBReader* reader) override;
    // Unlike the path given to onHandlePropTypeFntFile, this string comes just as stored, without
    // the root path.
    void onHandlePropTypeFontTTF(CCNode* node, CCNode* parent, const char* propName, const char* fontTTF,
                                 CCBReader* reader) override;
    void onHandlePropTypeText(CCNode* node, CCNode* parent, const char* propName, const char* text,
                              CCBReader* reader) override;
    // The resolution scale is already multiplied in when the stored scale type asks for it; doing
    // it again would scale twice.
    void onHandlePropTypeFloatScale(CCNode* node, CCNode* parent, const char* propName, float value,
                                    CCBReader* reader) override;
    // The base handler knows no name of this type and logs whatever is passed on to it.
    void onHandlePropTypeIntegerLabeled(CCNode* node, CCNode* parent, const char* propName, int value,
                                        CCBReader* reader) override;
    // The size arrives resolved against the parent's container, in absolute units. "contentSize"
    // is the name the base handles.
    void onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* propName, CCSize size,
                              CCBReader* reader) override;
};

class CCScale9SpriteLoader : public CCNodeLoader {
protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    // Like the other sprite frame handlers, this can be called with a null frame.
    void onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* propName, CCSpriteFrame* spriteFrame,
                                     CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName, ccBlendFunc blendFunc,
                                   CCBReader* reader) override;
    void onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* propName, CCSize size,
                              CCBReader* reader) override;
    // A float name passed on to CCNodeLoader is not logged but stored as a custom property, so a
    // misspelt name gives no message.
    void onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* propName, float value,
                               CCBReader* reader) override;
};

class CCScrollViewLoader : public CCNodeLoader {
protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    // Percentages and insets are already worked out, so the value can be used as it is.
    void onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* propName, CCSize size,
                              CCBReader* reader) override;
    // The embedded document has been read in full before this call; fileNode is what
    // readEmbeddedDocument returned for it.
    void onHandlePropTypeCCBFile(CCNode* node, CCNode* parent, const char* propName, CCNode* fileNode,
                                 CCBReader* reader) override;
    // "visible" and "ignoreAnchorPointForPosition" are set by CCNodeLoader, so they must be passed
    // on.
    void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propName, bool check,
                               CCBReader* reader) override;
    void onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* propName, float value,
                               CCBReader* reader) override;
    void onHandlePropTypeIntegerLabeled(CCNode* node, CCNode* parent, const char* propName, int value,
                                        CCBReader* reader) override;
};

class CCBFileLoader : public CCNodeLoader {
protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    // parseProperties asks a CCBFile node for its file node when it reaches an extra property, and
    // redirects the property only if that is not null. The file node therefore has to be stored
    // before the extra properties are read.
    void onHandlePropTypeCCBFile(CCNode* node, CCNode* parent, const char* propName, CCNode* fileNode,
                                 CCBReader* reader) override;
};

// Does not override createCCNode, so used directly it would make a plain CCNode; a subclass
// supplies the menu item.
class CCMenuItemLoader : public CCNodeLoader {
protected:
    // blockData is null when the property has no callback, its selector was not resolved or
    // scripts control the document, so it must be tested before use.
    void onHandlePropTypeBlock(CCNode* node, CCNode* parent, const char* propName, BlockData* blockData,
                               CCBReader* reader) override;
    void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propName, bool check,
                               CCBReader* reader) override;
};

class CCMenuItemImageLoader : public CCMenuItemLoader {
protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    // Adds the images; callbacks and check values still go through CCMenuItemLoader.
    void onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* propName, CCSpriteFrame* spriteFrame,
                                     CCBReader* reader) override;
};

// Leaves createCCNode to subclasses, as CCMenuItemLoader does.
class CCControlLoader : public CCNodeLoader {
protected:
    void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propName, bool check,
                               CCBReader* reader) override;
    // Unlike onHandlePropTypeBlock, this is not called with null data by parseProperty, which
    // tests the pointer first.
    void onHandlePropTypeBlockCCControl(CCNode* node, CCNode* parent, const char* propName,
                                        BlockCCControlData* blockCCControlData, CCBReader* reader) override;
};

class CCControlButtonLoader : public CCControlLoader {
protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    // A name passed on goes through CCControlLoader first and then CCNodeLoader, so skipping the
    // middle class would lose the names it handles.
    void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propName, bool check,
                               CCBReader* reader) override;
    // The base handler stores unknown strings as custom properties, so a name passed on is kept
    // under its own key.
    void onHandlePropTypeString(CCNode* node, CCNode* parent, const char* propName, const char* text,
                                CCBReader* reader) override;
    void onHandlePropTypeFontTTF(CCNode* node, CCNode* parent, const char* propName, const char* fontTTF,
                                 CCBReader* reader) override;
    void onHandlePropTypeFloatScale(CCNode* node, CCNode* parent, const char* propName, float value,
                                    CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* propName, CCSpriteFrame* spriteFrame,
                                     CCBReader* reader) override;
    void onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* propName, CCPoint point,
                               CCBReader* reader) override;
    void onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* propName, CCSize size,
                              CCBReader* reader) override;
};

class CCParticleSystemQuadLoader : public CCNodeLoader {
protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeIntegerLabeled(CCNode* node, CCNode* parent, const char* propName, int value,
                                        CCBReader* reader) override;
    // "anchorPoint" comes through this handler too and belongs to the base.
    void onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* propName, CCPoint point,
                               CCBReader* reader) override;
    void onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* propName, float value,
                               CCBReader* reader) override;
    // The base handler takes "tag" and stores other integer names as custom properties.
    void onHandlePropTypeInteger(CCNode* node, CCNode* parent, const char* propName, int value,
                                 CCBReader* reader) override;
    // Two floats, the value at index 0 and its variance at index 1.
    void onHandlePropTypeFloatVar(CCNode* node, CCNode* parent, const char* propName, float* floatVar,
                                  CCBReader* reader) override;
    // Two colours in one array, read one after the other as four floats each in the order r, g, b,
    // a.
    void onHandlePropTypeColor4FVar(CCNode* node, CCNode* parent, const char* propName, ccColor4F* colorVar,
                                    CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName, ccBlendFunc blendFunc,
                                   CCBReader* reader) override;
    // The texture can be null when no image could be loaded.
    void onHandlePropTypeTexture(CCNode* node, CCNode* parent, const char* propName, CCTexture2D* texture,
                                 CCBReader* reader) override;
};

} // namespace engine::extension
