// CCAtlasNode: a coloured node that draws equally sized tiles out of one
// texture through a texture atlas, with one program and a colour uniform.
// Subclasses (the character-map label, the tile-map atlas) fill the quads in
// updateAtlasValues. With a premultiplied texture the colour it draws with is
// scaled by the opacity.
#pragma once

#include "CCProtocols.h"
#include "base_nodes/CCNodeRGBA.h"
#include "platform/CCGL.h"

namespace engine {

class CCTextureAtlas;

class CCAtlasNode : public CCNodeRGBA, public CCTextureProtocol {
public:
    CCAtlasNode();
    ~CCAtlasNode() override;

    // Null when the tile file cannot be loaded as a texture.
    static CCAtlasNode* create(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                               unsigned int itemsToRender);
    bool initWithTileFile(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                          unsigned int itemsToRender);
    // Logs "Invalid Texture" and fails for a null texture.
    bool initWithTexture(CCTexture2D* texture, unsigned int tileWidth, unsigned int tileHeight,
                         unsigned int itemsToRender);

    // Each subclass fills the atlas quads here; the base has none to fill.
    virtual void updateAtlasValues();

    void draw() override;

    virtual CCTextureAtlas* getTextureAtlas() { return m_pTextureAtlas; }
    virtual void setTextureAtlas(CCTextureAtlas* textureAtlas);
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
    virtual unsigned int getQuadsToDraw() { return m_uQuadsToDraw; }
    virtual void setQuadsToDraw(unsigned int quadsToDraw) { m_uQuadsToDraw = quadsToDraw; }
    CCTexture2D* getTexture() override;
    // Gives the texture to the atlas, then follows its premultiplied flag.
    void setTexture(CCTexture2D* texture) override;

    const ccColor3B& getColor() override;
    void setColor(const ccColor3B& color) override;
    void setOpacity(unsigned char opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override { return m_bIsOpacityModifyRGB; }

    // Measure the texture in pixels instead of points.
    void setIgnoreContentScaleFactor(bool ignore) { m_bIgnoreContentScaleFactor = ignore; }
    bool isIgnoreContentScaleFactor() const { return m_bIgnoreContentScaleFactor; }

    unsigned int getItemsPerRow() const { return m_uItemsPerRow; }
    unsigned int getItemsPerColumn() const { return m_uItemsPerColumn; }

protected:
    void calculateMaxItems();
    void updateBlendFunc();
    void updateOpacityModifyRGB();

    unsigned int m_uItemsPerRow;
    unsigned int m_uItemsPerColumn;
    unsigned int m_uItemWidth;
    unsigned int m_uItemHeight;
    ccColor3B m_tColorUnmodified;
    CCTextureAtlas* m_pTextureAtlas;
    bool m_bIsOpacityModifyRGB;
    ccBlendFunc m_tBlendFunc;
    unsigned int m_uQuadsToDraw;
    GLint m_nUniformColor;
    bool m_bIgnoreContentScaleFactor;
};

} // namespace engine
