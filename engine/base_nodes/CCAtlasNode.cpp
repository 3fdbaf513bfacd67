/*
 * Draws a texture atlas as one tinted batch of quads and keeps its colour and blending in step
 * with the texture. Creation loads the texture through the shared cache and passes it to
 * initWithTexture, which prepares the atlas, tile counts, program and uniform location that draw
 * later relies on. The texture's premultiplied flag steers both the blend function and
 * m_bIsOpacityModifyRGB, and the latter decides whether the base class holds the plain colour or
 * one scaled by opacity.
 */
#include "base_nodes/CCAtlasNode.h"

#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

namespace engine {

CCAtlasNode::CCAtlasNode()
    : m_uItemsPerRow(0), m_uItemsPerColumn(0), m_uItemWidth(0), m_uItemHeight(0), m_tColorUnmodified(ccWHITE),
      m_pTextureAtlas(nullptr), m_bIsOpacityModifyRGB(false), m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_uQuadsToDraw(0), m_nUniformColor(0), m_bIgnoreContentScaleFactor(false) {}

CCAtlasNode::~CCAtlasNode() { CC_SAFE_RELEASE(m_pTextureAtlas); }

CCAtlasNode* CCAtlasNode::create(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                                 unsigned int itemsToRender) {
    return createInitialised<CCAtlasNode>(
        [&](CCAtlasNode* node) { return node->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender); });
}

bool CCAtlasNode::initWithTileFile(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                                   unsigned int itemsToRender) {
    CCAssert(tile != nullptr, "title should not be null");
    // A failed load is not caught here: the null texture goes on to initWithTexture, which rejects
    // it.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(tile);
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool CCAtlasNode::initWithTexture(CCTexture2D* texture, unsigned int tileWidth, unsigned int tileHeight,
                                  unsigned int itemsToRender) {
    m_uItemWidth = tileWidth;
    m_uItemHeight = tileHeight;
    m_tColorUnmodified = ccWHITE;
    m_bIsOpacityModifyRGB = true;
    // Must come before updateBlendFunc, which replaces this pair only for a texture without
    // premultiplied alpha.
    m_tBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};

    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (texture == nullptr || !atlas->initWithTexture(texture, itemsToRender)) {
        CCLog("engine: Could not initialize CCAtlasNode. Invalid Texture.");
        atlas->release();
        return false;
    }
    // The old atlas goes only once the new one is ready, so a failed second init leaves it in
    // place. The node takes over the reference made by new, so no retain follows.
    CC_SAFE_RELEASE(m_pTextureAtlas);
    m_pTextureAtlas = atlas;

    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();
    m_uQuadsToDraw = itemsToRender;

    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionTexture_uColor"));
    CCGLProgram* program = getShaderProgram();
    // OpenGL itself uses -1 for a uniform that is not found and ignores writes to that location.
    m_nUniformColor = program ? glGetUniformLocation(program->getProgram(), "u_color") : -1;
    return true;
}

// Only whole tiles count, since the cast drops the fraction: a texture 100 wide with tiles 32 wide
// gives 3 per row. The atlas is read without a null check, so it must be set first.
void CCAtlasNode::calculateMaxItems() {
    CCTexture2D* texture = m_pTextureAtlas->getTexture();
    CCSize s = m_bIgnoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // A zero tile size has no cells rather than a division by zero.
    m_uItemsPerColumn = m_uItemHeight ? static_cast<unsigned int>(s.height / static_cast<float>(m_uItemHeight)) : 0;
    m_uItemsPerRow = m_uItemWidth ? static_cast<unsigned int>(s.width / static_cast<float>(m_uItemWidth)) : 0;
}

void CCAtlasNode::updateAtlasValues() { CCAssert(false, "CCAtlasNode:Abstract updateAtlasValue not overridden"); }

void CCAtlasNode::draw() {
    CCGLProgram* program = getShaderProgram();
    // A node made without init has neither program nor atlas and shows nothing.
    if (program == nullptr || m_pTextureAtlas == nullptr) {
        return;
    }
    ccGLEnable(m_eGLServerState);
    program->use();
    program->setUniformsForBuiltins();
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    // Colour bytes become floats from 0 to 1, so 255 turns into 1.0 and 51 into 0.2.
    GLfloat colors[4] = {_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                         _displayedOpacity / 255.0f};
    program->setUniformLocationWith4fv(m_nUniformColor, colors, 1);
    m_pTextureAtlas->drawNumberOfQuads(m_uQuadsToDraw, 0);
}

void CCAtlasNode::setTextureAtlas(CCTextureAtlas* textureAtlas) {
    // Retained before the release, so that passing the atlas already held cannot destroy it in
    // between.
    CC_SAFE_RETAIN(textureAtlas);
    CC_SAFE_RELEASE(m_pTextureAtlas);
    m_pTextureAtlas = textureAtlas;
}

CCTexture2D* CCAtlasNode::getTexture() { return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr; }

void CCAtlasNode::setTexture(CCTexture2D* texture) {
    if (m_pTextureAtlas == nullptr) {
        return;
    }
    m_pTextureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

const ccColor3B& CCAtlasNode::getColor() {
    // In this mode the base class holds the scaled colour. Returning that one would darken the
    // node a little more each time a caller read the colour and set it again.
    if (m_bIsOpacityModifyRGB) {
        return m_tColorUnmodified;
    }
    return CCNodeRGBA::getColor();
}

void CCAtlasNode::setColor(const ccColor3B& color) {
    ccColor3B tmp = color;
    m_tColorUnmodified = color;
    if (m_bIsOpacityModifyRGB) {
        // The product is computed as an int, so it does not overflow a byte: 200 at opacity 128
        // gives 25600 / 255 = 100.
        tmp.r = static_cast<GLubyte>(tmp.r * _displayedOpacity / 255);
        tmp.g = static_cast<GLubyte>(tmp.g * _displayedOpacity / 255);
        tmp.b = static_cast<GLubyte>(tmp.b * _displayedOpacity / 255);
    }
    CCNodeRGBA::setColor(tmp);
}

void CCAtlasNode::setOpacity(unsigned char opacity) {
    CCNodeRGBA::setOpacity(opacity);
    if (m_bIsOpacityModifyRGB) {
        // Scales afresh from the unmodified colour, because the scaled one has already lost
        // precision and cannot be recovered at opacity 0.
        setColor(m_tColorUnmodified);
    }
}

void CCAtlasNode::setOpacityModifyRGB(bool value) {
    // Read before the flag changes, since getColor picks its source by that flag. setColor then
    // stores the same colour under the new mode.
    ccColor3B oldColor = getColor();
    m_bIsOpacityModifyRGB = value;
    setColor(oldColor);
}

void CCAtlasNode::updateBlendFunc() {
    CCTexture2D* texture = getTexture();
    if (texture && !texture->hasPremultipliedAlpha()) {
        // Colours not yet multiplied by their alpha need that done while blending, hence the
        // source alpha factor.
        m_tBlendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

void CCAtlasNode::updateOpacityModifyRGB() {
    CCTexture2D* texture = getTexture();
    m_bIsOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

} // namespace engine
