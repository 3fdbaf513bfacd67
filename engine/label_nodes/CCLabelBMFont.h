// CCLabelBMFont: text in a bitmap font (CCBMFontConfiguration.h): a batch
// node on the font's atlas whose children are one glyph sprite per character
// (tag and z = the character's index in the laid-out text), placed by the
// glyph metrics and kerning, wrapped to a width and aligned per line. Glyph
// sprites are reused by tag and hidden when the text shrinks, never removed.
#pragma once

#include "CCProtocols.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "label_nodes/CCBMFontConfiguration.h"
#include "sprite_nodes/CCSpriteBatchNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class CCSprite;

class CCLabelBMFont : public CCSpriteBatchNode, public CCLabelProtocol, public CCRGBAProtocol {
public:
    CCLabelBMFont();
    ~CCLabelBMFont() override;

    static CCLabelBMFont* create();
    static CCLabelBMFont* create(const char* str, const char* fntFile);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width, CCTextAlignment alignment);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                 CCPoint imageOffset);
    // Empties the shared configuration cache.
    static void purgeCachedData();

    bool init() override;
    // Text and font file are both given or both null; false when the font
    // cannot be loaded. A width above 0 wraps lines to it.
    bool initWithString(const char* str, const char* fntFile, float width = -1.0f,
                        CCTextAlignment alignment = kCCTextAlignmentLeft, CCPoint imageOffset = CCPointZero);

    // UTF-8; text that is not valid UTF-8 shows as nothing.
    void setString(const char* newString) override;
    // With update false the text is laid out as given, without wrapping or
    // alignment, and not kept as the label's text.
    virtual void setString(const char* newString, bool needUpdateLabel);
    // The text as last given in UTF-8.
    const char* getString() override;
    virtual void setCString(const char* label);
    // Lays the label's text out again, wrapping and aligning it.
    virtual void updateLabel();
    virtual void setAlignment(CCTextAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);

    bool isOpacityModifyRGB() override { return m_bIsOpacityModifyRGB; }
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    unsigned char getOpacity() override { return m_cRealOpacity; }
    unsigned char getDisplayedOpacity() override { return m_cDisplayedOpacity; }
    void setOpacity(unsigned char opacity) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;
    // Always false: the glyphs' own colour and opacity are never combined
    // with the label's by the glyphs themselves.
    bool isCascadeOpacityEnabled() override { return false; }
    void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) override {
        m_bCascadeOpacityEnabled = cascadeOpacityEnabled;
    }
    const ccColor3B& getColor() override { return m_tRealColor; }
    const ccColor3B& getDisplayedColor() override { return m_tDisplayedColor; }
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    bool isCascadeColorEnabled() override { return false; }
    void setCascadeColorEnabled(bool cascadeColorEnabled) override { m_bCascadeColorEnabled = cascadeColorEnabled; }

    // UTF-16, zero-terminated; null is the empty text.
    virtual void setString(unsigned short* newString, bool needUpdateLabel);

    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setAnchorPoint(const CCPoint& point) override;

    // Lays the display text out glyph by glyph, without wrapping or alignment.
    void createFontChars();
    int kerningAmountForFirst(unsigned short first, unsigned short second);
    float getLetterPosXLeft(CCSprite* characterSprite);
    float getLetterPosXRight(CCSprite* characterSprite);

    // A file whose font cannot be loaded is reported and the current font kept.
    void setFntFile(const char* fntFile);
    const char* getFntFile() { return m_sFntFile.c_str(); }
    CCBMFontConfiguration* getConfiguration() const { return m_pConfiguration; }

protected:
    // The text laid out now, after wrapping (no terminator).
    std::vector<unsigned short> m_sString;
    std::string m_sFntFile;
    // The text as last set, before wrapping (no terminator).
    std::vector<unsigned short> m_sInitialString;
    std::string m_sInitialStringUTF8;
    CCTextAlignment m_pAlignment = kCCTextAlignmentCenter;
    // Points, with the label's scale X applied; no wrapping while not above 0.
    float m_fWidth = -1.0f;
    CCBMFontConfiguration* m_pConfiguration = nullptr;
    bool m_bLineBreakWithoutSpaces = false;
    CCPoint m_tImageOffset;
    unsigned char m_cDisplayedOpacity = 255;
    unsigned char m_cRealOpacity = 255;
    ccColor3B m_tDisplayedColor = {255, 255, 255};
    ccColor3B m_tRealColor = {255, 255, 255};
    bool m_bCascadeColorEnabled = true;
    bool m_bCascadeOpacityEnabled = true;
    bool m_bIsOpacityModifyRGB = false;

private:
    void setDisplayString(std::vector<unsigned short> text);
    std::vector<unsigned short> wrappedText();
    void alignLines();
    // The visible glyph sprite of the display text's unit at index, or null.
    CCSprite* glyphAt(size_t index);
};

} // namespace engine
