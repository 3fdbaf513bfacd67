// The bitmap-font configuration: glyph rectangles and metrics, kerning pairs,
// line height, padding and atlas path read from a BMFont text file (.fnt),
// and the process-wide cache that shares one configuration per file name.
// Font files also arrive in downloaded updates, so the reader takes any
// text without reading past it.
#pragma once

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

// One glyph: its rectangle in the atlas image and its placement, in pixels.
typedef struct _BMFontDef {
    unsigned int charID = 0;
    CCRect rect;
    short xOffset = 0;
    short yOffset = 0;
    short xAdvance = 0;
} ccBMFontDef;

typedef struct _BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
} ccBMFontPadding;

class CCBMFontConfiguration : public CCObject {
public:
    CCBMFontConfiguration() = default;
    ~CCBMFontConfiguration() override;

    static CCBMFontConfiguration* create(const char* fntFile);
    bool initWithFNTfile(const char* fntFile);

    // Every code that has a definition; null until a file was read.
    std::set<unsigned int>* getCharacterSet() const { return m_pCharacterSet; }
    const char* getAtlasName() const { return m_sAtlasName.c_str(); }

    // The key of a kerning pair: (first << 16) | (second & 0xFFFF), in 32 bits.
    static int kerningKey(int first, int second);

    // A repeated character id or kerning pair keeps the last one read.
    std::unordered_map<unsigned int, ccBMFontDef> m_pFontDefDictionary;
    std::unordered_map<int, int> m_pKerningDictionary;
    int m_nCommonHeight = 0;
    ccBMFontPadding m_tPadding;

    // Reads the file's text (see parseConfigText); null when it cannot be read.
    std::set<unsigned int>* parseConfigFile(const char* controlFile);
    // Parses the text of a .fnt file named controlFile into this
    // configuration and returns the new character set.
    std::set<unsigned int>* parseConfigText(std::string_view text, const char* controlFile);

private:
    void parseInfoArguments(std::string_view line);
    void parseCommonArguments(std::string_view line);
    void parseImageFileName(std::string_view line, const char* controlFile);
    void parseCharacterDefinition(std::string_view line, ccBMFontDef* characterDefinition);
    void parseKerningEntry(std::string_view line);
    void purgeKerningDictionary();
    void purgeFontDefDictionary();

    std::string m_sAtlasName;
    std::set<unsigned int>* m_pCharacterSet = nullptr;
};

// The shared configuration for the name as given; reads the file on the
// first request and caches nothing on failure.
CCBMFontConfiguration* FNTConfigLoadFile(const char* file);
// Empties and drops the cache; configurations labels still hold stay valid.
void FNTConfigRemoveCache();

} // namespace engine
