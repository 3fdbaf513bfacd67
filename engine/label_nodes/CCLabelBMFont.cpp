// The bitmap-font label: glyph sprites laid out, wrapped and aligned.
#include "label_nodes/CCLabelBMFont.h"

#include "CCDirector.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "support/ccUTF8.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

#include <cstring>

namespace engine {

namespace {

// Scales a channel by its parent's, where 255 leaves it unchanged. The fraction is dropped: 200
// under 128 gives 100.
unsigned char scaledChannel(unsigned char value, unsigned char parent) {
    return static_cast<unsigned char>(static_cast<double>(value) * parent / 255.0);
}

// Trailing white space other than line feeds: the spaces that end a line
// before a break, without eating the breaks already made.
void trimTrailingSpaces(std::vector<unsigned short>* text) {
    while (!text->empty() && text->back() != '\n' && isspace_unicode(text->back())) {
        text->pop_back();
    }
}

void append(std::vector<unsigned short>* to, const std::vector<unsigned short>& from) {
    to->insert(to->end(), from.begin(), from.end());
}

} // namespace

CCLabelBMFont::CCLabelBMFont() = default;

// Gives back the reference taken when the font was set; the cache may still hold its own.
CCLabelBMFont::~CCLabelBMFont() { CC_SAFE_RELEASE(m_pConfiguration); }

// Makes a label with neither font nor text. It draws nothing until setFntFile supplies a font.
CCLabelBMFont* CCLabelBMFont::create() {
    return createInitialised<CCLabelBMFont>([&](CCLabelBMFont* label) { return label->init(); });
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                     CCPoint imageOffset) {
    return createInitialised<CCLabelBMFont>(
        [&](CCLabelBMFont* label) { return label->initWithString(str, fntFile, width, alignment, imageOffset); });
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width, CCTextAlignment alignment) {
    return create(str, fntFile, width, alignment, CCPointZero);
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width) {
    return create(str, fntFile, width, kCCTextAlignmentLeft, CCPointZero);
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile) {
    // A width of -1 turns wrapping off, since updateLabel wraps only for widths above zero.
    return create(str, fntFile, -1.0f, kCCTextAlignmentLeft, CCPointZero);
}

void CCLabelBMFont::purgeCachedData() { FNTConfigRemoveCache(); }

bool CCLabelBMFont::init() { return initWithString(nullptr, nullptr, -1.0f, kCCTextAlignmentLeft, CCPointZero); }

bool CCLabelBMFont::initWithString(const char* theString, const char* fntFile, float width, CCTextAlignment alignment,
                                   CCPoint imageOffset) {
    CCAssert(!m_pConfiguration, "re-init is no longer supported");
    // Text and font come together or not at all; init() relies on the case where both are null.
    CCAssert((theString && fntFile) || (theString == nullptr && fntFile == nullptr),
             "Invalid params for CCLabelBMFont");

    CCTexture2D* texture = nullptr;
    if (fntFile) {
        CCBMFontConfiguration* newConf = FNTConfigLoadFile(fntFile);
        if (!newConf) {
            CCLog("engine: WARNING. CCLabelBMFont: Impossible to create font. Please check file: '%s'", fntFile);
            return false;
        }
        // The label holds its own reference, so emptying the cache does not free a configuration
        // still in use here.
        newConf->retain();
        CC_SAFE_RELEASE(m_pConfiguration);
        m_pConfiguration = newConf;
        m_sFntFile = fntFile;
        texture = CCTextureCache::sharedTextureCache()->addImage(m_pConfiguration->getAtlasName());
        // Glyphs need the atlas image: without it the font cannot be shown.
        if (!texture) {
            CCLog("engine: WARNING. CCLabelBMFont: Impossible to create font. Please check file: '%s'", fntFile);
            return false;
        }
    } else {
        // Without a font the batch node still gets a texture object to start from, an empty one.
        // The autorelease pool later drops the reference made by new.
        texture = new CCTexture2D();
        texture->autorelease();
    }
    if (theString == nullptr) {
        theString = "";
    }
    // The byte length is enough as the initial capacity: UTF-8 uses at least one byte for each
    // UTF-16 unit, and a unit needs at most one glyph sprite.
    if (!CCSpriteBatchNode::initWithTexture(texture, static_cast<unsigned int>(std::strlen(theString)))) {
        return false;
    }

    // Everything from here to the image offset is read during layout or handed to new glyph
    // sprites, so it is set before setString runs at the end.
    m_fWidth = width;
    m_pAlignment = alignment;
    m_cDisplayedOpacity = m_cRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = ccWHITE;
    m_bCascadeOpacityEnabled = true;
    m_bCascadeColorEnabled = true;
    m_obContentSize = CCSizeZero;
    m_bIsOpacityModifyRGB = m_pobTextureAtlas->getTexture()->hasPremultipliedAlpha();
    // The call names CCNode because this class's own setAnchorPoint would run a layout before the
    // text is set.
    CCNode::setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_tImageOffset = imageOffset;

    setString(theString, true);
    return true;
}

// --- Text -----------------------------------------------------------------------------

void CCLabelBMFont::setString(const char* newString) { setString(newString, true); }

void CCLabelBMFont::setCString(const char* label) { setString(label); }

// With needUpdateLabel true the string becomes the label's source text and is wrapped and aligned.
// With false it is only displayed, and the source text that getString returns stays as it was.
// Null counts as empty.
void CCLabelBMFont::setString(const char* newString, bool needUpdateLabel) {
    if (newString == nullptr) {
        newString = "";
    }
    if (needUpdateLabel) {
        m_sInitialStringUTF8 = newString;
    }
    unsigned short* utf16 = cc_utf8_to_utf16(newString);
    setString(utf16, needUpdateLabel);
    // The converted array belongs to this method. The overload called above copies it into a
    // vector, so it can be freed here.
    delete[] utf16;
}

void CCLabelBMFont::setString(unsigned short* newString, bool needUpdateLabel) {
    std::vector<unsigned short> copy;
    if (newString) {
        copy = cc_utf16_vec_from_utf16_str(newString);
    }
    if (needUpdateLabel) {
        // updateLabel reads the source text from the member, so it is stored first.
        m_sInitialString = std::move(copy);
        updateLabel();
    } else {
        setDisplayString(std::move(copy));
    }
}

const char* CCLabelBMFont::getString() { return m_sInitialStringUTF8.c_str(); }

// Glyph sprites are kept and reused between texts. All are hidden first, and createFontChars shows
// again just those the new text needs, so a shorter text leaves no old glyph visible.
void CCLabelBMFont::setDisplayString(std::vector<unsigned short> text) {
    m_sString = std::move(text);
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->setVisible(false);
        }
    }
    createFontChars();
}

// Returns the kerning in font pixels, or 0 for a pair the font does not list. The pair 65, 86 is
// looked up under 65 * 65536 + 86 = 4259926.
int CCLabelBMFont::kerningAmountForFirst(unsigned short first, unsigned short second) {
    if (!m_pConfiguration || m_pConfiguration->m_pKerningDictionary.empty()) {
        return 0;
    }
    auto found = m_pConfiguration->m_pKerningDictionary.find(CCBMFontConfiguration::kerningKey(first, second));
    return found == m_pConfiguration->m_pKerningDictionary.end() ? 0 : found->second;
}

// Lays out m_sString in font pixels, dividing by the content scale only when a sprite or the label
// gets its size or position. Each drawable unit gets the child sprite tagged with its index in the
// text; wrappedText and alignLines find their glyphs through that tag. Line feeds and characters
// the font lacks get no sprite, but they still use up an index.
void CCLabelBMFont::createFontChars() {
    const size_t n = m_sString.size();
    if (n == 0) {
        setContentSize(CCSizeZero);
        return;
    }
    // A label made without a font shows nothing until it is given one.
    if (!m_pConfiguration || !m_pConfiguration->getCharacterSet()) {
        CCLog("%s : %s", "createFontChars", "engine::CCLabelBMFont: no font to lay the text out with");
        setContentSize(CCSizeZero);
        return;
    }
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const int commonHeight = m_pConfiguration->m_nCommonHeight;
    const std::set<unsigned int>& characters = *m_pConfiguration->getCharacterSet();

    unsigned int lines = 1;
    // A line feed in the last place is not counted: "a\nb" has two lines, "ab\n" has one.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (m_sString[i] == '\n') {
            ++lines;
        }
    }
    const float totalHeight = static_cast<float>(commonHeight) * static_cast<float>(lines);
    // The y axis points up, so the first line starts highest. With a line height of 20 and three
    // lines, the lines start at 40, 20 and 0.
    int nextFontPositionY = commonHeight * static_cast<int>(lines) - commonHeight;
    int nextFontPositionX = 0;
    // Stands for "no glyph before this one": 0xFFFF is not a character, so a font normally has no
    // kerning pair that begins with it.
    unsigned short prev = 0xFFFF;
    int longestLine = 0;
    ccBMFontDef lastDefinition;

    for (size_t i = 0; i < n; ++i) {
        const unsigned short c = m_sString[i];
        if (c == '\n') {
            nextFontPositionX = 0;
            nextFontPositionY -= commonHeight;
            continue;
        }
        // An undefined character is logged and skipped. It takes no width and does not become the
        // previous glyph for kerning.
        if (characters.find(c) == characters.end()) {
            CCString* message = CCString::createWithFormat(
                "engine::CCLabelBMFont: Attempted to use character not defined in this bitmap: %d", c);
            CCLog("%s : %s", "createFontChars", message->getCString());
            continue;
        }
        const int kerning = kerningAmountForFirst(prev, c);
        auto found = m_pConfiguration->m_pFontDefDictionary.find(c);
        // The set and the dictionary are separate containers, so being in the first is not taken
        // as proof of a definition in the second.
        if (found == m_pConfiguration->m_pFontDefDictionary.end()) {
            CCString* message = CCString::createWithFormat("engine::CCLabelBMFont: characer not found %d", c);
            CCLog("%s : %s", "createFontChars", message->getCString());
            continue;
        }
        const ccBMFontDef& definition = found->second;

        // Works on a copy, because the configuration is shared by every label using this font. The
        // copy goes from pixels to points, and the image offset is added in points after the
        // division.
        CCRect rect = definition.rect;
        rect.origin.x = rect.origin.x / scale + m_tImageOffset.x;
        rect.origin.y = rect.origin.y / scale + m_tImageOffset.y;
        rect.size.width /= scale;
        rect.size.height /= scale;

        const int tag = static_cast<int>(i);
        // A sprite left from an earlier text is reused if it has this index; otherwise one is made
        // and added.
        auto* fontChar = static_cast<CCSprite*>(getChildByTag(tag));
        if (fontChar) {
            fontChar->setVisible(true);
        } else {
            fontChar = new CCSprite();
            fontChar->initWithTexture(m_pobTextureAtlas->getTexture(), rect);
            addChild(fontChar, tag, tag);
            // The parent holds its own reference after addChild, so the one from new is dropped.
            fontChar->release();
            // A new sprite missed the label's earlier colour and opacity updates, so it is given
            // the current state here.
            fontChar->setOpacityModifyRGB(m_bIsOpacityModifyRGB);
            fontChar->updateDisplayedColor(m_tDisplayedColor);
            fontChar->updateDisplayedOpacity(m_cDisplayedOpacity);
        }
        // A reused sprite still shows the glyph of an earlier text, so the rectangle is set every
        // time.
        fontChar->setTextureRect(rect, false, rect.size);

        const int yOffset = commonHeight - definition.yOffset;
        // The position is the glyph's centre, hence the half width and half height. At scale 1,
        // with line height 20, a vertical offset of 4 and a glyph 10 high on the bottom line, the
        // centre lies at 0 + 16 - 5 = 11, so the glyph spans 6 to 16. The height was already
        // divided by the scale, so it is multiplied back to pixels first.
        CCPoint fontPos(static_cast<float>(nextFontPositionX + definition.xOffset) + definition.rect.size.width * 0.5f +
                            static_cast<float>(kerning),
                        static_cast<float>(nextFontPositionY + yOffset) - rect.size.height * 0.5f * scale);
        fontChar->setPosition(CCPoint(fontPos.x / scale, fontPos.y / scale));

        // Kerning moves the pen as well as this glyph, so the glyphs after it on the line shift by
        // the same amount.
        nextFontPositionX += definition.xAdvance + kerning;
        prev = c;
        if (longestLine < nextFontPositionX) {
            longestLine = nextFontPositionX;
        }
        lastDefinition = definition;
    }

    float width = static_cast<float>(longestLine);
    // The pen stops at the last glyph's advance, but its image may reach further. With a longest
    // line of 50, a glyph width of 12 and an advance of 10, the width becomes 52.
    if (lastDefinition.xAdvance < lastDefinition.rect.size.width) {
        width = static_cast<float>(longestLine) + lastDefinition.rect.size.width - lastDefinition.xAdvance;
    }
    setContentSize(CCSize(width / scale, totalHeight / scale));
}

// Left edge of a glyph with the label's horizontal scale applied. A sprite at 30, 10 wide, with a
// centred anchor and scale 2 has its left edge at 60 - 10 = 50.
float CCLabelBMFont::getLetterPosXLeft(CCSprite* sp) {
    return sp->getPosition().x * m_fScaleX - (sp->getContentSize().width * m_fScaleX * sp->getAnchorPoint().x);
}

// Right edge in the same scaled units, for a centred anchor: the sprite at 30 from the example
// above ends at 70.
float CCLabelBMFont::getLetterPosXRight(CCSprite* sp) {
    return sp->getPosition().x * m_fScaleX + (sp->getContentSize().width * m_fScaleX * sp->getAnchorPoint().x);
}

CCSprite* CCLabelBMFont::glyphAt(size_t index) {
    // Tags are ints, so an index that does not fit one cannot name a sprite.
    if (index > static_cast<size_t>(INT32_MAX)) {
        return nullptr;
    }
    auto* sprite = dynamic_cast<CCSprite*>(getChildByTag(static_cast<int>(index)));
    // A hidden sprite is left over from an earlier text, so it counts as no glyph.
    return sprite && sprite->isVisible() ? sprite : nullptr;
}

// Wrapping walks the display text unit by unit, each glyph measured by its
// sprite (the child tagged with its index). Units without a glyph take no
// room and are carried through as they are, so every line feed survives,
// and a glyph that does not fit even at the start of a line stays there
// alone: the walk always ends.
std::vector<unsigned short> CCLabelBMFont::wrappedText() {
    // Finished text collects in out, while the word being read waits in word until a space, a
    // break or the end of the text. The positions come from the layout updateLabel made before
    // wrapping and do not change during the walk.
    const std::vector<unsigned short>& text = m_sString;
    std::vector<unsigned short> out;
    std::vector<unsigned short> word;
    bool wordStarted = false;
    bool lineStarted = false;
    float wordStart = -1;
    float lineStart = -1;
    size_t glyphsOnLine = 0;
    // The line ends here: the word goes out without its surrounding white
    // space, followed by the break.
    auto breakLine = [&] {
        cc_utf8_trim_ws(&word);
        // The feed is added after the trim, which would otherwise remove it as white space.
        word.push_back('\n');
        append(&out, word);
        word.clear();
        wordStarted = lineStarted = false;
        wordStart = lineStart = -1;
        glyphsOnLine = 0;
    };
    // A white space unit (already in the word) ends the word.
    auto endWord = [&] {
        append(&out, word);
        word.clear();
        wordStarted = false;
        wordStart = -1;
    };

    size_t u = 0;
    while (u < text.size()) {
        const unsigned short c = text[u];
        if (c == '\n') {
            // A line feed already in the text ends the line just as a wrap does, and measuring
            // starts afresh.
            breakLine();
            ++u;
            continue;
        }
        CCSprite* sprite = glyphAt(u);
        if (!sprite) {
            word.push_back(c);
            if (isspace_unicode(c)) {
                endWord();
            }
            ++u;
            continue;
        }
        if (!wordStarted) {
            wordStart = getLetterPosXLeft(sprite);
            wordStarted = true;
        }
        // Widths are measured from the line's first glyph, not from zero, because the walk reads
        // an unwrapped layout. With a width of 100, a line starting at 90 still has room for a
        // glyph ending at 185, as it takes up 95.
        if (!lineStarted) {
            lineStart = wordStart;
            lineStarted = true;
        }
        // A space is never tested against the width, so one that sticks out does not cause a break
        // by itself.
        if (isspace_unicode(c)) {
            word.push_back(c);
            endWord();
            ++glyphsOnLine;
            ++u;
            continue;
        }
        if (getLetterPosXRight(sprite) - lineStart > m_fWidth) {
            // In word mode the break goes before the waiting word. If "world" overflows after
            // "hello big ", the trailing space is trimmed, a feed is added to out, and the word
            // follows it.
            if (!m_bLineBreakWithoutSpaces) {
                // The word moves whole to a new line; the line starts where it does.
                word.push_back(c);
                trimTrailingSpaces(&out);
                // With nothing before the word on its line, a break would only add an empty line,
                // so a word wider than the label stays where it is and runs over.
                if (!out.empty() && out.back() != '\n') {
                    out.push_back('\n');
                }
                // The flag is cleared but wordStart stays, so the next glyph sets lineStart to the
                // left edge of the moved word. The part already read therefore counts towards the
                // new line.
                lineStarted = false;
                lineStart = -1;
                glyphsOnLine = 1;
                ++u;
                continue;
            }
            // The index does not advance on a break, so the same glyph comes round again.
            // breakLine has set the count to zero by then, so the glyph is accepted even if it is
            // wider than the label; without this test the loop would never end.
            if (glyphsOnLine > 0) {
                // Spaces just before the break end the line, so they go too:
                // aligned lines would otherwise count them.
                if (word.empty()) {
                    trimTrailingSpaces(&out);
                }
                breakLine();
                // The same glyph again: it starts the new line.
                continue;
            }
        }
        word.push_back(c);
        ++glyphsOnLine;
        ++u;
    }
    // The text may end in the middle of a word, so what is still waiting goes out here.
    append(&out, word);
    return out;
}

void CCLabelBMFont::alignLines() {
    const std::vector<unsigned short>& text = m_sString;
    const float labelWidth = getContentSize().width;
    size_t start = 0;
    // Equality lets an empty last line through, where no glyph is found. The start then moves past
    // the size and the loop ends.
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n') {
            ++end;
        }
        CCSprite* last = nullptr;
        // Searches backwards for the last visible glyph, since a line may end in units that have
        // none. Its right edge gives the line width.
        for (size_t i = end; i > start && !last; --i) {
            last = glyphAt(i - 1);
        }
        if (last) {
            const float lineWidth = last->getPosition().x + last->getContentSize().width / 2.0f;
            float shift = 0;
            if (m_pAlignment == kCCTextAlignmentCenter) {
                shift = labelWidth / 2.0f - lineWidth / 2.0f;
            } else if (m_pAlignment == kCCTextAlignmentRight) {
                shift = labelWidth - lineWidth;
            }
            if (shift != 0) {
                for (size_t i = start; i < end; ++i) {
                    if (CCSprite* glyph = glyphAt(i)) {
                        glyph->setPosition(CCPoint(glyph->getPosition().x + shift, glyph->getPosition().y));
                    }
                }
            }
        }
        start = end + 1;
    }
}

// Rebuilds the display from the source text, so breaks put in by an earlier wrap do not pile up.
// The order matters: wrappedText measures the sprites of the first, unwrapped layout, the second
// layout places the wrapped text, and alignment shifts its finished lines.
void CCLabelBMFont::updateLabel() {
    setDisplayString(m_sInitialString);
    if (m_fWidth > 0) {
        setDisplayString(wrappedText());
    }
    // The layout already starts each line at the left, so left alignment needs no pass.
    if (m_pAlignment != kCCTextAlignmentLeft) {
        alignLines();
    }
}

void CCLabelBMFont::setAlignment(CCTextAlignment alignment) {
    m_pAlignment = alignment;
    updateLabel();
}

// Zero or a negative width turns wrapping off; the text then breaks only at its own line feeds.
void CCLabelBMFont::setWidth(float width) {
    m_fWidth = width;
    updateLabel();
}

// True lets a line break between any two glyphs, false moves whole words to the next line.
void CCLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    m_bLineBreakWithoutSpaces = breakWithoutSpace;
    updateLabel();
}

void CCLabelBMFont::setScale(float scale) {
    CCSpriteBatchNode::setScale(scale);
    updateLabel();
}

// Glyph edges are measured with the horizontal scale while the wrap width is not scaled, so a new
// scale can move the breaks. At scale 2 a line holds about half as much text.
void CCLabelBMFont::setScaleX(float scaleX) {
    CCSpriteBatchNode::setScaleX(scaleX);
    updateLabel();
}

void CCLabelBMFont::setScaleY(float scaleY) {
    CCSpriteBatchNode::setScaleY(scaleY);
    updateLabel();
}

void CCLabelBMFont::setAnchorPoint(const CCPoint& point) {
    // An unchanged anchor skips the whole layout.
    if (!point.equals(m_obAnchorPoint)) {
        CCSpriteBatchNode::setAnchorPoint(point);
        updateLabel();
    }
}

void CCLabelBMFont::setFntFile(const char* fntFile) {
    if (fntFile == nullptr || m_sFntFile == fntFile) {
        return;
    }
    CCBMFontConfiguration* newConf = FNTConfigLoadFile(fntFile);
    // Font and image are both loaded before the label changes. A missing configuration also leaves
    // the texture null, so the one check below covers both failures.
    CCTexture2D* texture = newConf ? CCTextureCache::sharedTextureCache()->addImage(newConf->getAtlasName()) : nullptr;
    // The current font stays when the new one cannot be shown.
    if (!CCCheck(texture != nullptr, "CCLabelBMFont: Impossible to create font. Please check file")) {
        return;
    }
    m_sFntFile = fntFile;
    // The new reference is taken before the old one is dropped, so the object survives even if
    // both are the same.
    newConf->retain();
    CC_SAFE_RELEASE(m_pConfiguration);
    m_pConfiguration = newConf;
    setTexture(texture);
    createFontChars();
}

// --- Colour and opacity -------------------------------------------------------------------

void CCLabelBMFont::setColor(const ccColor3B& color) {
    m_tDisplayedColor = m_tRealColor = color;
    if (m_bCascadeColorEnabled) {
        updateDisplayedColor(inheritedColor(dynamic_cast<CCRGBAProtocol*>(m_pParent)));
    }
}

// Starts from the real colour each time, so repeated calls do not darken the label step by step.
// The result is passed on as the parent colour of the glyphs.
void CCLabelBMFont::updateDisplayedColor(const ccColor3B& parentColor) {
    m_tDisplayedColor.r = scaledChannel(m_tRealColor.r, parentColor.r);
    m_tDisplayedColor.g = scaledChannel(m_tRealColor.g, parentColor.g);
    m_tDisplayedColor.b = scaledChannel(m_tRealColor.b, parentColor.b);
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            // Children that do not implement the colour protocol are passed over.
            if (auto* child = dynamic_cast<CCRGBAProtocol*>(m_pChildren->objectAtIndex(i))) {
                child->updateDisplayedColor(m_tDisplayedColor);
            }
        }
    }
}

// Follows the same scheme as setColor: the real value is kept, and the displayed one is worked out
// from it and the parent's opacity.
void CCLabelBMFont::setOpacity(unsigned char opacity) {
    m_cDisplayedOpacity = m_cRealOpacity = opacity;
    if (m_bCascadeOpacityEnabled) {
        updateDisplayedOpacity(inheritedOpacity(dynamic_cast<CCRGBAProtocol*>(m_pParent)));
    }
}

void CCLabelBMFont::updateDisplayedOpacity(unsigned char parentOpacity) {
    // Computed from the real opacity, so a parent that fades out and back to 255 restores the
    // label's own value exactly.
    m_cDisplayedOpacity = scaledChannel(m_cRealOpacity, parentOpacity);
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            if (auto* child = dynamic_cast<CCRGBAProtocol*>(m_pChildren->objectAtIndex(i))) {
                child->updateDisplayedOpacity(m_cDisplayedOpacity);
            }
        }
    }
}

void CCLabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    // Stored as well as passed on, because createFontChars hands the flag to glyph sprites made
    // later.
    m_bIsOpacityModifyRGB = isOpacityModifyRGB;
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            if (auto* child = dynamic_cast<CCRGBAProtocol*>(m_pChildren->objectAtIndex(i))) {
                child->setOpacityModifyRGB(isOpacityModifyRGB);
            }
        }
    }
}

} // namespace engine
