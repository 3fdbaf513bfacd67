// The BMFont text reader and the configuration cache.
#include "label_nodes/CCBMFontConfiguration.h"

#include "CCConfiguration.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/Checks.h"
#include "support/Create.h"

#include <charconv>
#include <cstring>

namespace engine {

namespace {

// Null until the first FNTConfigLoadFile and again after FNTConfigRemoveCache. Keys are file names
// as the caller wrote them, so two spellings of one path are loaded separately.
CCDictionary* s_pConfigurations = nullptr;

// The token of a key: from the key's first occurrence in the line up to the
// next space or the end of the line, without the key itself. Empty view with
// found=false when the key is absent.
std::string_view tokenAfter(std::string_view line, std::string_view key, bool* found) {
    // A plain substring search, so a key must not occur earlier in the line as the tail of a
    // longer name. In "kerning first=65 second=86 amount=-2" the key "second=" gives "86".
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
    // Without a digit, as in an empty token or a lone sign, neither text nor out is changed.
    if (i == digits) {
        return false;
    }
    const long long signedValue = static_cast<long long>(value);
    *out = negative ? -signedValue : signedValue;
    text.remove_prefix(i);
    return true;
}

// Writes out only on success, so a caller's field keeps its earlier value when the token is no
// number.
bool readFloat(std::string_view text, float* out) {
    size_t i = 0;
    // from_chars skips no white space and accepts no plus sign, so both are passed over here.
    while (i < text.size() && (text[i] == '\t' || text[i] == '\r')) {
        ++i;
    }
    if (i < text.size() && text[i] == '+') {
        ++i;
    }
    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    float value = 0;
    // Reads independently of the locale, always with a point as the decimal mark, and stops at the
    // first character that does not fit.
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

// Tells a missing or unreadable number from a real 0 by its result. Values wrap to 32 bits:
// 4294967295 becomes -1.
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

// Leaves the field alone when the key is absent or has no number, so defaults set beforehand
// survive. The cast to T narrows without a range check.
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

// Packs the pair into one integer, the first character in the upper 16 bits and the second in the
// lower: 65 and 86 give 65 * 65536 + 86 = 4259926. Lookups must build their key the same way, in
// the same order.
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
    // parseConfigText has already stored this same pointer in the member; on an open error the
    // member becomes null and the initialisation fails.
    m_pCharacterSet = parseConfigFile(fntFile);
    return m_pCharacterSet != nullptr;
}

CCBMFontConfiguration::~CCBMFontConfiguration() {
    purgeFontDefDictionary();
    purgeKerningDictionary();
    m_sAtlasName.clear();
    // The set is held by a plain pointer that this object owns, so nothing else may delete it.
    delete m_pCharacterSet;
    m_pCharacterSet = nullptr;
}

void CCBMFontConfiguration::purgeFontDefDictionary() { m_pFontDefDictionary.clear(); }

void CCBMFontConfiguration::purgeKerningDictionary() { m_pKerningDictionary.clear(); }

std::set<unsigned int>* CCBMFontConfiguration::parseConfigFile(const char* controlFile) {
    CCString* contents = nullptr;
    // A null name skips the lookup and takes the same error path as a file that cannot be read.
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

// Splits the text into lines and hands each to a parser by its opening words; other lines are
// skipped. The returned set belongs to this object and lives until the next parse or the
// destructor. The kerning and character tables are not cleared here, so entries from an earlier
// text stay unless overwritten.
std::set<unsigned int>* CCBMFontConfiguration::parseConfigText(std::string_view text, const char* controlFile) {
    // Like the file read, the text ends at its first zero byte.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }
    // Allocated before the old set is deleted, so a failed allocation cannot leave the member
    // pointing to freed memory.
    auto* characterSet = new std::set<unsigned int>();
    delete m_pCharacterSet;
    m_pCharacterSet = characterSet;
    while (!text.empty()) {
        const size_t feed = text.find('\n');
        // When no line feed is left, feed is npos and the line is all the remaining text, so a
        // last line without a line feed is still parsed.
        std::string_view line = text.substr(0, feed);
        text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);

        // The order of these tests matters: "chars count=" also begins with "char" and has to be
        // caught before the character branch. The prefixes include the first key, so a line whose
        // keys come in another order is not recognised.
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
            // A repeated character id replaces the earlier definition, while the set keeps a
            // single entry for it.
            m_pFontDefDictionary[definition.charID] = definition;
            characterSet->insert(definition.charID);
        } else if (line.starts_with("kerning first")) {
            parseKerningEntry(line);
        }
    }
    return characterSet;
}

// "padding=1,2,3,4" sets top 1, right 2, bottom 3 and left 4. The log line below prints left
// first, so it shows 4,1,2,3.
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
            // A comma must follow directly for the next side to be read: "padding=1,2" sets top
            // and right, then stops and leaves the other two as they were.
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

// Only the line height is kept. The page size and page count are merely checked, and a key that is
// missing skips its check.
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
    // The name is taken between the first two quotation marks, so it may contain spaces, which
    // tokenAfter would cut at. Without both marks the atlas name stays as it was.
    const size_t open = line.find('"');
    if (open == std::string_view::npos) {
        return;
    }
    const size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) {
        return;
    }
    const std::string fileName(line.substr(open + 1, close - open - 1));
    // The image is looked up relative to the .fnt file that names it.
    m_sAtlasName = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(fileName.c_str(), controlFile);
}

// Each key is searched for on its own, so their order after "char" does not matter, and a missing
// one leaves its field as the definition was constructed.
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

// Missing numbers count as 0. "kerning first=65 second=86 amount=-2" stores -2 under 4259926, and
// a later line for the same pair replaces it.
void CCBMFontConfiguration::parseKerningEntry(std::string_view line) {
    int first = 0;
    int second = 0;
    int amount = 0;
    intValue(line, "first=", &first);
    intValue(line, "second=", &second);
    intValue(line, "amount=", &amount);
    m_pKerningDictionary[kerningKey(first, second)] = amount;
}

// Returns the cached configuration for the name, or loads and caches it. The result may be null,
// and callers who want to keep it beyond the cache's life must retain it.
CCBMFontConfiguration* FNTConfigLoadFile(const char* file) {
    if (s_pConfigurations == nullptr) {
        s_pConfigurations = new CCDictionary();
    }
    // A null name shares the key of the empty name.
    const std::string key = file ? file : "";
    if (auto* found = static_cast<CCBMFontConfiguration*>(s_pConfigurations->objectForKey(key))) {
        return found;
    }
    CCBMFontConfiguration* configuration = CCBMFontConfiguration::create(file);
    // A failed load is not cached, so the next call with that name tries the file again.
    if (configuration) {
        s_pConfigurations->setObject(configuration, key);
    }
    return configuration;
}

void FNTConfigRemoveCache() {
    if (s_pConfigurations) {
        s_pConfigurations->removeAllObjects();
        s_pConfigurations->release();
        // Cleared so that the next FNTConfigLoadFile makes a new dictionary instead of using the
        // released one.
        s_pConfigurations = nullptr;
    }
}

} // namespace engine
