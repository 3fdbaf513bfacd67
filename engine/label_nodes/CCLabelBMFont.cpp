// The BMFont text reader, the configuration cache and the bitmap-font label.
#include "label_nodes/CCLabelBMFont.h"

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "support/ccUTF8.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

#include <charconv>
#include <cstring>

namespace engine {

namespace {

CCDictionary* s_pConfigurations = nullptr;

// The token of a key: from the key's first occurrence in the line up to the
// next space or the end of the line, without the key itself. Empty view with
// found=false when the key is absent.
std::string_view tokenAfter(std::string_view line, std::string_view key, bool* found) {
    const size_t at = line.find(key);
    *found = at != std::string_view::npos;
    if (!*found) {
        return {};
    }
    std::string_view rest = line.substr(at + key.size());
    const size_t space = rest.find(' ');
    return space == std::string_view::npos ? rest : rest.substr(0, space);
}

// Reads a decimal integer at the front of text the way "%d" does (leading
// white space and a sign allowed, trailing text ignored), wrapping to 32 bits.
// Advances text past the number.
bool readInteger(std::string_view& text, long long* out) {
    size_t i = 0;
    while (i < text.size() &&
           (text[i] == '\t' || text[i] == '\r' || text[i] == '\n' || text[i] == '\v' || text[i] == '\f')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t digits = i;
    unsigned long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Saturates instead of overflowing; the callers keep the low bits.
        if (value < (1ULL << 40)) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        ++i;
    }
    if (i == digits) {
        return false;
    }
    const long long signedValue = static_cast<long long>(value);
    *out = negative ? -signedValue : signedValue;
    text.remove_prefix(i);
    return true;
}

bool readFloat(std::string_view text, float* out) {
    size_t i = 0;
    while (i < text.size() && (text[i] == '\t' || text[i] == '\r')) {
        ++i;
    }
    if (i < text.size() && text[i] == '+') {
        ++i;
    }
    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    float value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        return false;
    }
    if (ptr == begin || ec != std::errc()) {
        return false;
    }
    *out = value;
    return true;
}

bool intValue(std::string_view line, std::string_view key, int* out) {
    bool found = false;
    std::string_view token = tokenAfter(line, key, &found);
    long long value = 0;
    if (!found || !readInteger(token, &value)) {
        return false;
    }
    *out = static_cast<int>(static_cast<uint32_t>(value));
    return true;
}

template <typename T> void setInt(std::string_view line, std::string_view key, T* field) {
    int value = 0;
    if (intValue(line, key, &value)) {
        *field = static_cast<T>(value);
    }
}

void setFloat(std::string_view line, std::string_view key, float* field) {
    bool found = false;
    std::string_view token = tokenAfter(line, key, &found);
    if (found) {
        readFloat(token, field);
    }
}

} // namespace

int CCBMFontConfiguration::kerningKey(int first, int second) {
    return static_cast<int>((static_cast<uint32_t>(first) << 16) | (static_cast<uint32_t>(second) & 0xFFFFu));
}

CCBMFontConfiguration* CCBMFontConfiguration::create(const char* fntFile) {
    return createInitialised<CCBMFontConfiguration>(
        [&](CCBMFontConfiguration* configuration) { return configuration->initWithFNTfile(fntFile); });
}

bool CCBMFontConfiguration::initWithFNTfile(const char* fntFile) {
    m_pKerningDictionary.clear();
    m_pFontDefDictionary.clear();
    m_pCharacterSet = parseConfigFile(fntFile);
    return m_pCharacterSet != nullptr;
}

CCBMFontConfiguration::~CCBMFontConfiguration() {
    purgeFontDefDictionary();
    purgeKerningDictionary();
    m_sAtlasName.clear();
    delete m_pCharacterSet;
    m_pCharacterSet = nullptr;
}

void CCBMFontConfiguration::purgeFontDefDictionary() { m_pFontDefDictionary.clear(); }

void CCBMFontConfiguration::purgeKerningDictionary() { m_pKerningDictionary.clear(); }

std::set<unsigned int>* CCBMFontConfiguration::parseConfigFile(const char* controlFile) {
    CCString* contents = nullptr;
    if (controlFile != nullptr) {
        const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(controlFile);
        contents = CCString::createWithContentsOfFile(fullPath.c_str());
    }
    if (contents == nullptr) {
        CCCheck(false, "CCBMFontConfiguration::parseConfigFile | Open file error.");
        CCLog("engine: Error parsing FNTfile %s", controlFile ? controlFile : "");
        return nullptr;
    }
    return parseConfigText(contents->getCString(), controlFile);
}

std::set<unsigned int>* CCBMFontConfiguration::parseConfigText(std::string_view text, const char* controlFile) {
    // Like the file read, the text ends at its first zero byte.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }
    auto* characterSet = new std::set<unsigned int>();
    delete m_pCharacterSet;
    m_pCharacterSet = characterSet;
    while (!text.empty()) {
        const size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);

        if (line.starts_with("info face")) {
            parseInfoArguments(line);
        } else if (line.starts_with("common lineHeight")) {
            parseCommonArguments(line);
        } else if (line.starts_with("page id")) {
            parseImageFileName(line, controlFile ? controlFile : "");
        } else if (line.starts_with("chars c")) {
            // The character count: not a definition.
        } else if (line.starts_with("char")) {
            ccBMFontDef definition;
            parseCharacterDefinition(line, &definition);
            m_pFontDefDictionary[definition.charID] = definition;
            characterSet->insert(definition.charID);
        } else if (line.starts_with("kerning first")) {
            parseKerningEntry(line);
        }
    }
    return characterSet;
}

void CCBMFontConfiguration::parseInfoArguments(std::string_view line) {
    bool found = false;
    std::string_view token = tokenAfter(line, "padding=", &found);
    if (found) {
        // Read as top, right, bottom, left; a short list fills what it can.
        int* order[] = {&m_tPadding.top, &m_tPadding.right, &m_tPadding.bottom, &m_tPadding.left};
        for (size_t i = 0; i < 4; ++i) {
            long long value = 0;
            if (!readInteger(token, &value)) {
                break;
            }
            *order[i] = static_cast<int>(static_cast<uint32_t>(value));
            if (i < 3) {
                if (token.empty() || token.front() != ',') {
                    break;
                }
                token.remove_prefix(1);
            }
        }
    }
    CCLog("engine: padding: %d,%d,%d,%d", m_tPadding.left, m_tPadding.top, m_tPadding.right, m_tPadding.bottom);
}

void CCBMFontConfiguration::parseCommonArguments(std::string_view line) {
    setInt(line, "lineHeight=", &m_nCommonHeight);
    const int maxTextureSize = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    int value = 0;
    if (intValue(line, "scaleW=", &value)) {
        CCCheck(value <= maxTextureSize, "CCLabelBMFont: page can't be larger than supported");
    }
    if (intValue(line, "scaleH=", &value)) {
        CCCheck(value <= maxTextureSize, "CCLabelBMFont: page can't be larger than supported");
    }
    if (intValue(line, "pages=", &value)) {
        CCCheck(value == 1, "CCBitfontAtlas: only supports 1 page");
    }
}

void CCBMFontConfiguration::parseImageFileName(std::string_view line, const char* controlFile) {
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos) {
        std::string_view token = line.substr(equals + 1);
        token = token.substr(0, token.find(' '));
        long long pageId = 0;
        if (readInteger(token, &pageId)) {
            CCCheck(pageId == 0, "LabelBMFont file could not be found");
        }
    }
    const size_t open = line.find('"');
    if (open == std::string_view::npos) {
        return;
    }
    const size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) {
        return;
    }
    const std::string fileName(line.substr(open + 1, close - open - 1));
    m_sAtlasName = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(fileName.c_str(), controlFile);
}

void CCBMFontConfiguration::parseCharacterDefinition(std::string_view line, ccBMFontDef* characterDefinition) {
    setInt(line, "id=", &characterDefinition->charID);
    setFloat(line, "x=", &characterDefinition->rect.origin.x);
    setFloat(line, "y=", &characterDefinition->rect.origin.y);
    setFloat(line, "width=", &characterDefinition->rect.size.width);
    setFloat(line, "height=", &characterDefinition->rect.size.height);
    setInt(line, "xoffset=", &characterDefinition->xOffset);
    setInt(line, "yoffset=", &characterDefinition->yOffset);
    setInt(line, "xadvance=", &characterDefinition->xAdvance);
}

void CCBMFontConfiguration::parseKerningEntry(std::string_view line) {
    int first = 0;
    int second = 0;
    int amount = 0;
    intValue(line, "first=", &first);
    intValue(line, "second=", &second);
    intValue(line, "amount=", &amount);
    m_pKerningDictionary[kerningKey(first, second)] = amount;
}

CCBMFontConfiguration* FNTConfigLoadFile(const char* file) {
    if (s_pConfigurations == nullptr) {
        s_pConfigurations = new CCDictionary();
    }
    const std::string key = file ? file : "";
    if (auto* found = static_cast<CCBMFontConfiguration*>(s_pConfigurations->objectForKey(key))) {
        return found;
    }
    CCBMFontConfiguration* configuration = CCBMFontConfiguration::create(file);
    if (configuration) {
        s_pConfigurations->setObject(configuration, key);
    }
    return configuration;
}

void FNTConfigRemoveCache() {
    if (s_pConfigurations) {
        s_pConfigurations->removeAllObjects();
        s_pConfigurations->release();
        s_pConfigurations = nullptr;
    }
}

// --- The bitmap-font label ---------------------------------------------------------

namespace {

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

CCLabelBMFont::~CCLabelBMFont() { CC_SAFE_RELEASE(m_pConfiguration); }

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
    return create(str, fntFile, -1.0f, kCCTextAlignmentLeft, CCPointZero);
}

void CCLabelBMFont::purgeCachedData() { FNTConfigRemoveCache(); }

bool CCLabelBMFont::init() { return initWithString(nullptr, nullptr, -1.0f, kCCTextAlignmentLeft, CCPointZero); }

bool CCLabelBMFont::initWithString(const char* theString, const char* fntFile, float width, CCTextAlignment alignment,
                                   CCPoint imageOffset) {
    CCAssert(!m_pConfiguration, "re-init is no longer supported");
    CCAssert((theString && fntFile) || (theString == nullptr && fntFile == nullptr),
             "Invalid params for CCLabelBMFont");

    CCTexture2D* texture = nullptr;
    if (fntFile) {
        CCBMFontConfiguration* newConf = FNTConfigLoadFile(fntFile);
        if (!newConf) {
            CCLog("engine: WARNING. CCLabelBMFont: Impossible to create font. Please check file: '%s'", fntFile);
            return false;
        }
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
        texture = new CCTexture2D();
        texture->autorelease();
    }
    if (theString == nullptr) {
        theString = "";
    }
    if (!CCSpriteBatchNode::initWithTexture(texture, static_cast<unsigned int>(std::strlen(theString)))) {
        return false;
    }

    m_fWidth = width;
    m_pAlignment = alignment;
    m_cDisplayedOpacity = m_cRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = ccWHITE;
    m_bCascadeOpacityEnabled = true;
    m_bCascadeColorEnabled = true;
    m_obContentSize = CCSizeZero;
    m_bIsOpacityModifyRGB = m_pobTextureAtlas->getTexture()->hasPremultipliedAlpha();
    CCNode::setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_tImageOffset = imageOffset;

    setString(theString, true);
    return true;
}

// --- Text -----------------------------------------------------------------------------

void CCLabelBMFont::setString(const char* newString) { setString(newString, true); }

void CCLabelBMFont::setCString(const char* label) { setString(label); }

void CCLabelBMFont::setString(const char* newString, bool needUpdateLabel) {
    if (newString == nullptr) {
        newString = "";
    }
    if (needUpdateLabel) {
        m_sInitialStringUTF8 = newString;
    }
    unsigned short* utf16 = cc_utf8_to_utf16(newString);
    setString(utf16, needUpdateLabel);
    delete[] utf16;
}

void CCLabelBMFont::setString(unsigned short* newString, bool needUpdateLabel) {
    std::vector<unsigned short> copy;
    if (newString) {
        copy = cc_utf16_vec_from_utf16_str(newString);
    }
    if (needUpdateLabel) {
        m_sInitialString = std::move(copy);
        updateLabel();
    } else {
        setDisplayString(std::move(copy));
    }
}

const char* CCLabelBMFont::getString() { return m_sInitialStringUTF8.c_str(); }

void CCLabelBMFont::setDisplayString(std::vector<unsigned short> text) {
    m_sString = std::move(text);
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->setVisible(false);
        }
    }
    createFontChars();
}

int CCLabelBMFont::kerningAmountForFirst(unsigned short first, unsigned short second) {
    if (!m_pConfiguration || m_pConfiguration->m_pKerningDictionary.empty()) {
        return 0;
    }
    auto found = m_pConfiguration->m_pKerningDictionary.find(CCBMFontConfiguration::kerningKey(first, second));
    return found == m_pConfiguration->m_pKerningDictionary.end() ? 0 : found->second;
}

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
    for (size_t i = 0; i + 1 < n; ++i) {
        if (m_sString[i] == '\n') {
            ++lines;
        }
    }
    const float totalHeight = static_cast<float>(commonHeight) * static_cast<float>(lines);
    int nextFontPositionY = commonHeight * static_cast<int>(lines) - commonHeight;
    int nextFontPositionX = 0;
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
        if (characters.find(c) == characters.end()) {
            CCString* message = CCString::createWithFormat(
                "engine::CCLabelBMFont: Attempted to use character not defined in this bitmap: %d", c);
            CCLog("%s : %s", "createFontChars", message->getCString());
            continue;
        }
        const int kerning = kerningAmountForFirst(prev, c);
        auto found = m_pConfiguration->m_pFontDefDictionary.find(c);
        if (found == m_pConfiguration->m_pFontDefDictionary.end()) {
            CCString* message = CCString::createWithFormat("engine::CCLabelBMFont: characer not found %d", c);
            CCLog("%s : %s", "createFontChars", message->getCString());
            continue;
        }
        const ccBMFontDef& definition = found->second;

        CCRect rect = definition.rect;
        rect.origin.x = rect.origin.x / scale + m_tImageOffset.x;
        rect.origin.y = rect.origin.y / scale + m_tImageOffset.y;
        rect.size.width /= scale;
        rect.size.height /= scale;

        const int tag = static_cast<int>(i);
        auto* fontChar = static_cast<CCSprite*>(getChildByTag(tag));
        if (fontChar) {
            fontChar->setVisible(true);
        } else {
            fontChar = new CCSprite();
            fontChar->initWithTexture(m_pobTextureAtlas->getTexture(), rect);
            addChild(fontChar, tag, tag);
            fontChar->release();
            fontChar->setOpacityModifyRGB(m_bIsOpacityModifyRGB);
            fontChar->updateDisplayedColor(m_tDisplayedColor);
            fontChar->updateDisplayedOpacity(m_cDisplayedOpacity);
        }
        fontChar->setTextureRect(rect, false, rect.size);

        const int yOffset = commonHeight - definition.yOffset;
        CCPoint fontPos(static_cast<float>(nextFontPositionX + definition.xOffset) + definition.rect.size.width * 0.5f +
                            static_cast<float>(kerning),
                        static_cast<float>(nextFontPositionY + yOffset) - rect.size.height * 0.5f * scale);
        fontChar->setPosition(CCPoint(fontPos.x / scale, fontPos.y / scale));

        nextFontPositionX += definition.xAdvance + kerning;
        prev = c;
        if (longestLine < nextFontPositionX) {
            longestLine = nextFontPositionX;
        }
        lastDefinition = definition;
    }

    float width = static_cast<float>(longestLine);
    if (lastDefinition.xAdvance < lastDefinition.rect.size.width) {
        width = static_cast<float>(longestLine) + lastDefinition.rect.size.width - lastDefinition.xAdvance;
    }
    setContentSize(CCSize(width / scale, totalHeight / scale));
}

float CCLabelBMFont::getLetterPosXLeft(CCSprite* sp) {
    return sp->getPosition().x * m_fScaleX - (sp->getContentSize().width * m_fScaleX * sp->getAnchorPoint().x);
}

float CCLabelBMFont::getLetterPosXRight(CCSprite* sp) {
    return sp->getPosition().x * m_fScaleX + (sp->getContentSize().width * m_fScaleX * sp->getAnchorPoint().x);
}

CCSprite* CCLabelBMFont::glyphAt(size_t index) {
    if (index > static_cast<size_t>(INT32_MAX)) {
        return nullptr;
    }
    auto* sprite = dynamic_cast<CCSprite*>(getChildByTag(static_cast<int>(index)));
    return sprite && sprite->isVisible() ? sprite : nullptr;
}

// Wrapping walks the display text unit by unit, each glyph measured by its
// sprite (the child tagged with its index). Units without a glyph take no
// room and are carried through as they are, so every line feed survives,
// and a glyph that does not fit even at the start of a line stays there
// alone: the walk always ends.
std::vector<unsigned short> CCLabelBMFont::wrappedText() {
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
        if (!lineStarted) {
            lineStart = wordStart;
            lineStarted = true;
        }
        if (isspace_unicode(c)) {
            word.push_back(c);
            endWord();
            ++glyphsOnLine;
            ++u;
            continue;
        }
        if (getLetterPosXRight(sprite) - lineStart > m_fWidth) {
            if (!m_bLineBreakWithoutSpaces) {
                // The word moves whole to a new line; the line starts where it does.
                word.push_back(c);
                trimTrailingSpaces(&out);
                if (!out.empty() && out.back() != '\n') {
                    out.push_back('\n');
                }
                lineStarted = false;
                lineStart = -1;
                glyphsOnLine = 1;
                ++u;
                continue;
            }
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
    append(&out, word);
    return out;
}

void CCLabelBMFont::alignLines() {
    const std::vector<unsigned short>& text = m_sString;
    const float labelWidth = getContentSize().width;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n') {
            ++end;
        }
        CCSprite* last = nullptr;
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

void CCLabelBMFont::updateLabel() {
    setDisplayString(m_sInitialString);
    if (m_fWidth > 0) {
        setDisplayString(wrappedText());
    }
    if (m_pAlignment != kCCTextAlignmentLeft) {
        alignLines();
    }
}

void CCLabelBMFont::setAlignment(CCTextAlignment alignment) {
    m_pAlignment = alignment;
    updateLabel();
}

void CCLabelBMFont::setWidth(float width) {
    m_fWidth = width;
    updateLabel();
}

void CCLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    m_bLineBreakWithoutSpaces = breakWithoutSpace;
    updateLabel();
}

void CCLabelBMFont::setScale(float scale) {
    CCSpriteBatchNode::setScale(scale);
    updateLabel();
}

void CCLabelBMFont::setScaleX(float scaleX) {
    CCSpriteBatchNode::setScaleX(scaleX);
    updateLabel();
}

void CCLabelBMFont::setScaleY(float scaleY) {
    CCSpriteBatchNode::setScaleY(scaleY);
    updateLabel();
}

void CCLabelBMFont::setAnchorPoint(const CCPoint& point) {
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
    CCTexture2D* texture = newConf ? CCTextureCache::sharedTextureCache()->addImage(newConf->getAtlasName()) : nullptr;
    // The current font stays when the new one cannot be shown.
    if (!CCCheck(texture != nullptr, "CCLabelBMFont: Impossible to create font. Please check file")) {
        return;
    }
    m_sFntFile = fntFile;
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

void CCLabelBMFont::updateDisplayedColor(const ccColor3B& parentColor) {
    m_tDisplayedColor.r = scaledChannel(m_tRealColor.r, parentColor.r);
    m_tDisplayedColor.g = scaledChannel(m_tRealColor.g, parentColor.g);
    m_tDisplayedColor.b = scaledChannel(m_tRealColor.b, parentColor.b);
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            if (auto* child = dynamic_cast<CCRGBAProtocol*>(m_pChildren->objectAtIndex(i))) {
                child->updateDisplayedColor(m_tDisplayedColor);
            }
        }
    }
}

void CCLabelBMFont::setOpacity(unsigned char opacity) {
    m_cDisplayedOpacity = m_cRealOpacity = opacity;
    if (m_bCascadeOpacityEnabled) {
        updateDisplayedOpacity(inheritedOpacity(dynamic_cast<CCRGBAProtocol*>(m_pParent)));
    }
}

void CCLabelBMFont::updateDisplayedOpacity(unsigned char parentOpacity) {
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
