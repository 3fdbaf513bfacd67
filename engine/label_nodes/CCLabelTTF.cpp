// The TrueType label: create and init forms, setters that render only on a
// real change, and the font definitions in pixels (for rendering) or points.
#include "label_nodes/CCLabelTTF.h"

#include <climits>
#include <cmath>

#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "support/Numbers.h"
#include "textures/CCTexture2D.h"
#include "textures/TextureScale.h"

namespace engine {

// Each create form runs one of two full init forms, which fill the style fields without rendering
// and leave the first render to setString. After that a setter compares, stores and calls
// updateTexture, which has _prepareTextDefinition build a pixel definition from the fields,
// renders it and gives the result to the sprite. _updateWithTextDefinition goes the other way,
// from a definition into the fields. Style must therefore be stored before the text during setup,
// and a render always works from the fields as they stand at that moment.
CCLabelTTF::CCLabelTTF() = default;

// The font name is a heap string owned by the label; it is still null when no init has run, and
// deleting null does nothing.
CCLabelTTF::~CCLabelTTF() { delete m_pFontName; }

CCLabelTTF* CCLabelTTF::create() {
    return createInitialised<CCLabelTTF>([](CCLabelTTF* label) { return label->init(); });
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize) {
    return create(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                               CCTextAlignment hAlignment) {
    return create(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                               CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment) {
    return createInitialised<CCLabelTTF>([&](CCLabelTTF* label) {
        return label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    });
}

CCLabelTTF* CCLabelTTF::createWithFontDefinition(const char* string, ccFontDefinition& textDefinition) {
    return createInitialised<CCLabelTTF>(
        [&](CCLabelTTF* label) { return label->initWithStringAndTextDefinition(string, textDefinition); });
}

// On a new label the empty text equals the empty m_string, so setString returns early and no
// texture is rendered until real text arrives.
bool CCLabelTTF::init() { return initWithString("", "Helvetica", 12); }

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize) {
    return initWithString(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment hAlignment) {
    return initWithString(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment) {
    // The sprite part comes first, so a failure here leaves the label's own fields unchanged.
    if (!CCSprite::init()) {
        return false;
    }
    // Set after the sprite's init so that it replaces any program chosen there. It multiplies the
    // texture by the vertex colour, which lets the node colour tint the text.
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    m_tDimensions = CCSize(dimensions.width, dimensions.height);
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    // Frees the name left by an earlier init; a null font name is stored as an empty string.
    delete m_pFontName;
    m_pFontName = new std::string(fontName ? fontName : "");
    m_fFontSize = fontSize;
    // Must stay last: this call renders, and it reads the font, size, dimensions and alignments
    // stored above.
    setString(string);
    return true;
}

bool CCLabelTTF::initWithStringAndTextDefinition(const char* string, ccFontDefinition& textDefinition) {
    if (!CCSprite::init()) {
        return false;
    }
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    // The false flag holds the render back, so the definition and the text are rendered together
    // by setString.
    _updateWithTextDefinition(textDefinition, false);
    setString(string);
    return true;
}

void CCLabelTTF::setString(const char* string) {
    // Null is not accepted as empty text, because the comparison below reads the characters.
    CCAssert(string != nullptr, "Invalid string");
    // Compares contents, not pointers, so passing back the result of getString returns here before
    // m_string is touched.
    if (m_string == string) {
        return;
    }
    m_string = string;
    updateTexture();
}

const char* CCLabelTTF::getString() { return m_string.c_str(); }

// With empty text only the value is stored; the next setString with real text renders with it. The
// other alignment, the dimensions, the font size and the font name follow the same rule.
void CCLabelTTF::setHorizontalAlignment(CCTextAlignment alignment) {
    if (alignment != m_hAlignment) {
        m_hAlignment = alignment;
        if (!m_string.empty()) {
            updateTexture();
        }
    }
}

void CCLabelTTF::setVerticalAlignment(CCVerticalTextAlignment verticalAlignment) {
    if (verticalAlignment != m_vAlignment) {
        m_vAlignment = verticalAlignment;
        if (!m_string.empty()) {
            updateTexture();
        }
    }
}

void CCLabelTTF::setDimensions(const CCSize& dim) {
    if (dim.width != m_tDimensions.width || dim.height != m_tDimensions.height) {
        m_tDimensions = dim;
        if (!m_string.empty()) {
            updateTexture();
        }
    }
}

void CCLabelTTF::setFontSize(float fontSize) {
    if (m_fFontSize != fontSize) {
        m_fFontSize = fontSize;
        if (!m_string.empty()) {
            updateTexture();
        }
    }
}

// The pointer leads into the label's own string, so it is valid only until the name is replaced or
// the label destroyed.
const char* CCLabelTTF::getFontName() { return m_pFontName ? m_pFontName->c_str() : ""; }

void CCLabelTTF::setFontName(const char* fontName) {
    if (fontName == nullptr) {
        fontName = "";
    }
    // An equal name leaves the old string in place, so a pointer obtained from getFontName can be
    // passed in without being deleted before it is copied.
    if (m_pFontName == nullptr || m_pFontName->compare(fontName) != 0) {
        delete m_pFontName;
        m_pFontName = new std::string(fontName);
        if (!m_string.empty()) {
            updateTexture();
        }
    }
}

void CCLabelTTF::enableShadow(const CCSize& shadowOffset, float shadowOpacity, float shadowBlur,
                              bool mustUpdateTexture) {
    // Gathers all differences so that several new values cost one render. The mark is not kept
    // between calls: after a call with mustUpdateTexture false, repeating it with true finds
    // nothing changed and does not render, so the pending values wait for another change.
    bool changed = false;
    if (!m_shadowEnabled) {
        m_shadowEnabled = true;
        changed = true;
    }
    if (m_shadowOffset.width != shadowOffset.width || m_shadowOffset.height != shadowOffset.height) {
        m_shadowOffset = CCSize(shadowOffset.width, shadowOffset.height);
        changed = true;
    }
    if (m_shadowOpacity != shadowOpacity) {
        m_shadowOpacity = shadowOpacity;
        changed = true;
    }
    if (m_shadowBlur != shadowBlur) {
        m_shadowBlur = shadowBlur;
        changed = true;
    }
    if (changed && mustUpdateTexture) {
        updateTexture();
    }
}

// Offset, opacity and blur are kept. Enabling the shadow again with the same values still renders,
// because the enabled flag itself counts as a change.
void CCLabelTTF::disableShadow(bool mustUpdateTexture) {
    if (m_shadowEnabled) {
        m_shadowEnabled = false;
        if (mustUpdateTexture) {
            updateTexture();
        }
    }
}

// Works like enableShadow, with at most one render per call, and renders even while the text is
// empty.
void CCLabelTTF::enableStroke(const ccColor3B& strokeColor, float strokeSize, bool mustUpdateTexture) {
    bool changed = false;
    if (!m_strokeEnabled) {
        m_strokeEnabled = true;
        changed = true;
    }
    if (m_strokeColor.r != strokeColor.r || m_strokeColor.g != strokeColor.g || m_strokeColor.b != strokeColor.b) {
        m_strokeColor = strokeColor;
        changed = true;
    }
    if (m_strokeSize != strokeSize) {
        m_strokeSize = strokeSize;
        changed = true;
    }
    if (changed && mustUpdateTexture) {
        updateTexture();
    }
}

void CCLabelTTF::disableStroke(bool mustUpdateTexture) {
    if (m_strokeEnabled) {
        m_strokeEnabled = false;
        if (mustUpdateTexture) {
            updateTexture();
        }
    }
}

void CCLabelTTF::setFontFillColor(const ccColor3B& tintColor, bool mustUpdateTexture) {
    if (m_textFillColor.r != tintColor.r || m_textFillColor.g != tintColor.g || m_textFillColor.b != tintColor.b) {
        m_textFillColor = tintColor;
        if (mustUpdateTexture) {
            updateTexture();
        }
    }
}

// Nothing is compared here, so a definition equal to the label's present style still costs a
// render.
void CCLabelTTF::setTextDefinition(ccFontDefinition* theDefinition) {
    if (theDefinition) {
        _updateWithTextDefinition(*theDefinition, true);
    }
}

// A separate heap copy: editing its fields does not alter the label until it is passed to
// setTextDefinition.
ccFontDefinition* CCLabelTTF::getTextDefinition() { return new ccFontDefinition(_prepareTextDefinition(false)); }

bool CCLabelTTF::updateTexture() {
    auto* texture = new CCTexture2D();
    ccFontDefinition definition = _prepareTextDefinition(true);
    // A failed render is not reported: the label shows the empty texture,
    // whose content size is zero.
    texture->initWithString(m_string.c_str(), &definition);
    // The sprite takes its own reference, so the one from new is given up on the next line;
    // keeping it would leave one texture behind per render.
    setTexture(texture);
    texture->release();

    CCRect rect = CCRectZero;
    // The rectangle has to follow the new texture, or the sprite would go on using the size of the
    // previous text. It starts at the origin and covers the whole content size.
    rect.size = m_pobTexture->getContentSize();
    setTextureRect(rect);
    return true;
}

void CCLabelTTF::_updateWithTextDefinition(ccFontDefinition& textDefinition, bool mustUpdateTexture) {
    m_tDimensions = CCSize(textDefinition.m_dimensions.width, textDefinition.m_dimensions.height);
    m_hAlignment = textDefinition.m_alignment;
    m_vAlignment = textDefinition.m_vertAlignment;
    delete m_pFontName;
    m_pFontName = new std::string(textDefinition.m_fontName);
    m_fFontSize = static_cast<float>(textDefinition.m_fontSize);

    // A definition with the shadow or stroke off leaves the label's as it was.
    if (textDefinition.m_shadow.m_shadowEnabled) {
        // The false flags here and below keep the nested setters from rendering, so one call costs
        // at most the single render at the end.
        enableShadow(textDefinition.m_shadow.m_shadowOffset, textDefinition.m_shadow.m_shadowOpacity,
                     textDefinition.m_shadow.m_shadowBlur, false);
    }
    if (textDefinition.m_stroke.m_strokeEnabled) {
        enableStroke(textDefinition.m_stroke.m_strokeColor, textDefinition.m_stroke.m_strokeSize, false);
    }
    setFontFillColor(textDefinition.m_fontFillColor, false);

    if (mustUpdateTexture) {
        updateTexture();
    }
}

ccFontDefinition CCLabelTTF::_prepareTextDefinition(bool adjustForResolution) {
    ccFontDefinition definition;
    // At a content scale factor of 2, dimensions of 100 by 20 points become 200 by 40 pixels and a
    // stroke of 1.5 becomes 3. The points form uses the stored values unchanged.
    const float factor = adjustForResolution ? ccContentScaleFactor() : 1.0f;

    // The definition takes a whole number, so scaling comes before the conversion: 12.5 points at
    // factor 2 gives 25, while converting first would lose the half.
    definition.m_fontSize = ccSaturatingInt(adjustForResolution ? m_fFontSize * factor : m_fFontSize);
    definition.m_fontName = getFontName();
    definition.m_alignment = m_hAlignment;
    definition.m_vertAlignment = m_vAlignment;
    definition.m_dimensions = adjustForResolution ? CCSize(m_tDimensions.width * factor, m_tDimensions.height * factor)
                                                  : CCSize(m_tDimensions.width, m_tDimensions.height);

    if (m_strokeEnabled) {
        definition.m_stroke.m_strokeEnabled = true;
        definition.m_stroke.m_strokeColor = m_strokeColor;
        definition.m_stroke.m_strokeSize = adjustForResolution ? m_strokeSize * factor : m_strokeSize;
    } else {
        definition.m_stroke.m_strokeEnabled = false;
    }

    if (m_shadowEnabled) {
        definition.m_shadow.m_shadowEnabled = true;
        definition.m_shadow.m_shadowBlur = m_shadowBlur;
        definition.m_shadow.m_shadowOpacity = m_shadowOpacity;
        definition.m_shadow.m_shadowOffset = adjustForResolution
                                                 ? CCSize(m_shadowOffset.width * factor, m_shadowOffset.height * factor)
                                                 : CCSize(m_shadowOffset.width, m_shadowOffset.height);
    } else {
        definition.m_shadow.m_shadowEnabled = false;
    }

    definition.m_fontFillColor = m_textFillColor;
    return definition;
}

} // namespace engine
