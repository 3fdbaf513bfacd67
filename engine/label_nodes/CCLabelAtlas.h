// CCLabelAtlas: text from a character map, one image divided into equal cells
// (one per character code from a first code, row by row from the top left).
// Every byte of the text becomes one quad of the item width, side by side on
// one line, all drawn in one call by the atlas node. The map is an image with
// the cell size and first code, or a char-map property list naming them.
#pragma once

#include <string>

#include "CCProtocols.h"
#include "base_nodes/CCAtlasNode.h"

namespace engine {

class CCLabelAtlas : public CCAtlasNode, public CCLabelProtocol {
public:
    CCLabelAtlas();
    ~CCLabelAtlas() override;

    static CCLabelAtlas* create(const char* string, const char* charMapFile, unsigned int itemWidth,
                                unsigned int itemHeight, unsigned int startCharMap);
    static CCLabelAtlas* create(const char* string, const char* fntFile);

    bool initWithString(const char* string, const char* charMapFile, unsigned int itemWidth, unsigned int itemHeight,
                        unsigned int startCharMap);
    // Item size in points; the atlas holds as many quads as the text has bytes.
    bool initWithString(const char* string, CCTexture2D* texture, unsigned int itemWidth, unsigned int itemHeight,
                        unsigned int startCharMap);
    // Reads "version", "textureFilename", "itemWidth", "itemHeight" and
    // "firstChar" from the property list; fails when it cannot be read.
    bool initWithString(const char* string, const char* fntFile);

    void updateAtlasValues() override;
    // Grows the atlas when the text is longer than any before it.
    void setString(const char* label) override;
    const char* getString() override { return m_sString.c_str(); }

protected:
    std::string m_sString;
    unsigned int m_uMapStartChar;
};

} // namespace engine
