// CCLabelTTF: a text label whose glyphs the platform's text renderer draws
// from an installed or bundled font into one texture, which the label then
// shows as an ordinary sprite. Font name and size, dimensions, alignments,
// fill colour, shadow and stroke are held in points and turned into a font
// definition in pixels whenever the texture is rendered again. Every render
// rasterises the whole text, so setters given the value the label already has
// return at once, and the layout setters wait while the text is empty.
// Main thread only: rendering creates a GL texture.
#pragma once

#include <string>

#include "CCProtocols.h"
#include "ccTypes.h"
#include "sprite_nodes/CCSprite.h"

namespace engine {

class CCLabelTTF : public CCSprite, public CCLabelProtocol {
public:
    CCLabelTTF();
    ~CCLabelTTF() override;

    // "" in "Helvetica" 12, left and top.
    static CCLabelTTF* create();
    // Centred horizontally (unlike the matching initWithString), top.
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                              CCTextAlignment hAlignment);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                              CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);
    static CCLabelTTF* createWithFontDefinition(const char* string, ccFontDefinition& textDefinition);

    bool init() override;
    // Left and top, zero dimensions.
    bool initWithString(const char* string, const char* fontName, float fontSize);
    bool initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment);
    bool initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);
    bool initWithStringAndTextDefinition(const char* string, ccFontDefinition& textDefinition);

    // Renders only when the text differs (an empty new text renders too).
    void setString(const char* label) override;
    const char* getString() override;

    // Ignores null; otherwise applies the definition and renders once.
    void setTextDefinition(ccFontDefinition* theDefinition);
    // The label in points; the caller deletes it.
    ccFontDefinition* getTextDefinition();

    // With the update flag false several of these apply with one render later.
    void enableShadow(const CCSize& shadowOffset, float shadowOpacity, float shadowBlur, bool mustUpdateTexture = true);
    void disableShadow(bool mustUpdateTexture = true);
    void enableStroke(const ccColor3B& strokeColor, float strokeSize, bool mustUpdateTexture = true);
    void disableStroke(bool mustUpdateTexture = true);
    // The colour the glyphs are rendered with, apart from the node colour
    // that tints the finished texture.
    void setFontFillColor(const ccColor3B& tintColor, bool mustUpdateTexture = true);

    CCTextAlignment getHorizontalAlignment() { return m_hAlignment; }
    void setHorizontalAlignment(CCTextAlignment alignment);
    CCVerticalTextAlignment getVerticalAlignment() { return m_vAlignment; }
    void setVerticalAlignment(CCVerticalTextAlignment verticalAlignment);
    // Zero means as large as the rendered text.
    CCSize getDimensions() { return m_tDimensions; }
    void setDimensions(const CCSize& dim);
    float getFontSize() { return m_fFontSize; }
    void setFontSize(float fontSize);
    const char* getFontName();
    void setFontName(const char* fontName);

protected:
    bool updateTexture();
    void _updateWithTextDefinition(ccFontDefinition& textDefinition, bool mustUpdateTexture = true);
    // In pixels (scaled by the content scale factor) or in points.
    ccFontDefinition _prepareTextDefinition(bool adjustForResolution = false);

    CCSize m_tDimensions;
    CCTextAlignment m_hAlignment = kCCTextAlignmentCenter;
    CCVerticalTextAlignment m_vAlignment = kCCVerticalTextAlignmentTop;
    std::string* m_pFontName = nullptr;
    float m_fFontSize = 0;
    std::string m_string;

    bool m_shadowEnabled = false;
    CCSize m_shadowOffset;
    float m_shadowOpacity = 0;
    float m_shadowBlur = 0;

    bool m_strokeEnabled = false;
    ccColor3B m_strokeColor = ccBLACK;
    float m_strokeSize = 0;

    ccColor3B m_textFillColor = ccWHITE;
};

} // namespace engine
