/*
 * Builds one quad per text byte from an image of equal cells. The overloads that load a property
 * list or an image narrow down to the texture overload, which creates the atlas through the base
 * class, stores the first character code and then sets the text. Setting a text makes room in the
 * atlas first, then has the quads rewritten from the stored string, and last updates the content
 * size and the number of quads to draw. The quad writer reads the string, item size and first code
 * from the members, so these must be in place before it runs.
 */
#include "label_nodes/CCLabelAtlas.h"

#include "CCDirector.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCFileUtils.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

namespace engine {

CCLabelAtlas::CCLabelAtlas() : m_uMapStartChar(0) {}

CCLabelAtlas::~CCLabelAtlas() { m_sString.clear(); }

CCLabelAtlas* CCLabelAtlas::create(const char* string, const char* charMapFile, unsigned int itemWidth,
                                   unsigned int itemHeight, unsigned int startCharMap) {
    return createInitialised<CCLabelAtlas>([&](CCLabelAtlas* label) {
        return label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

CCLabelAtlas* CCLabelAtlas::create(const char* string, const char* fntFile) {
    return createInitialised<CCLabelAtlas>([&](CCLabelAtlas* label) { return label->initWithString(string, fntFile); });
}

bool CCLabelAtlas::initWithString(const char* string, const char* charMapFile, unsigned int itemWidth,
                                  unsigned int itemHeight, unsigned int startCharMap) {
    if (charMapFile == nullptr) {
        return false;
    }
    // A map that cannot be loaded fails the label instead of giving it no texture.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(charMapFile);
    if (texture == nullptr) {
        return false;
    }
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool CCLabelAtlas::initWithString(const char* string, CCTexture2D* texture, unsigned int itemWidth,
                                  unsigned int itemHeight, unsigned int startCharMap) {
    CCAssert(string != nullptr, "");
    // The capacity counts bytes, not characters: a UTF-8 character of two bytes takes two quads
    // and shows two cells.
    if (!CCAtlasNode::initWithTexture(texture, itemWidth, itemHeight,
                                      static_cast<unsigned int>(std::string(string).size()))) {
        return false;
    }
    // Must precede setString, whose call to updateAtlasValues subtracts this code from each byte.
    m_uMapStartChar = startCharMap;
    setString(string);
    return true;
}

bool CCLabelAtlas::initWithString(const char* string, const char* fntFile) {
    if (fntFile == nullptr) {
        return false;
    }
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(fntFile);
    size_t slash = fullPath.find_last_of('/');
    std::string directory = slash == std::string::npos ? fullPath + "/" : fullPath.substr(0, slash + 1);

    CCDictionary* dict = CCDictionary::createWithContentsOfFile(fullPath.c_str());
    const char* keys[] = {"version", "textureFilename", "itemWidth", "itemHeight", "firstChar"};
    if (dict == nullptr) {
        return false;
    }
    // All five keys are checked before one is used, so a list lacking an entry fails the label
    // before a texture is loaded.
    for (const char* key : keys) {
        if (dict->objectForKey(key) == nullptr) {
            return false;
        }
    }
    // Application content, not a programming error: reported, and reading goes on.
    CCCheck(dict->valueForKey("version")->intValue() == 1, "Unsupported version. Upgrade engine version");

    // The texture name is taken relative to the directory of the property list.
    std::string textureFilename = directory + dict->valueForKey("textureFilename")->getCString();
    float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // The list gives cell sizes in pixels while the label keeps points: 32 pixels at a content
    // scale of 2 become 16 points. The cast drops any fraction.
    auto width = static_cast<unsigned int>(static_cast<float>(dict->valueForKey("itemWidth")->intValue()) / scale);
    auto height = static_cast<unsigned int>(static_cast<float>(dict->valueForKey("itemHeight")->intValue()) / scale);
    auto startChar = static_cast<unsigned int>(dict->valueForKey("firstChar")->intValue());
    return initWithString(string, textureFilename.c_str(), width, height, startChar);
}

void CCLabelAtlas::updateAtlasValues() {
    size_t n = m_sString.size();
    // A label made without init has no atlas (nor texture) to fill.
    CCTexture2D* texture = m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr;
    if (texture == nullptr) {
        return;
    }
    auto textureWide = static_cast<float>(texture->getPixelsWide());
    auto textureHigh = static_cast<float>(texture->getPixelsHigh());
    // Texture coordinates are fractions of the pixel size, so the item size in points is turned
    // back into pixels unless the label ignores the content scale.
    float scale = m_bIgnoreContentScaleFactor ? 1.0f : CCDirector::sharedDirector()->getContentScaleFactor();
    float itemWidthInPixels = static_cast<float>(m_uItemWidth) * scale;
    float itemHeightInPixels = static_cast<float>(m_uItemHeight) * scale;

    CCAssert(n <= m_pTextureAtlas->getCapacity(), "updateAtlasValues: Invalid String length");
    ccV3F_C4B_T2F_Quad* quads = m_pTextureAtlas->getQuads();
    ccColor4B color = {_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity};
    for (size_t i = 0; i < n; ++i) {
        // The cell number is the byte's distance from the first code. With a first code of 32 and
        // 16 cells per row, 'A' (65) is cell 33, which is row 2, column 1. The outer cast keeps
        // the result within 0 to 255, so a byte below the first code wraps round: 30 gives 254.
        auto cell = static_cast<unsigned char>(static_cast<unsigned char>(m_sString[i]) - m_uMapStartChar);
        // A texture narrower than one cell has no cells per row: every
        // character shows the first cell instead of dividing by zero.
        unsigned int row = m_uItemsPerRow ? cell / m_uItemsPerRow : 0;
        unsigned int column = m_uItemsPerRow ? cell % m_uItemsPerRow : 0;

        // In a texture 256 pixels wide with 16-pixel cells, column 1 spans 0.0625 to 0.125.
        float left = static_cast<float>(column) * itemWidthInPixels / textureWide;
        float right = left + itemWidthInPixels / textureWide;
        float top = static_cast<float>(row) * itemHeightInPixels / textureHigh;
        float bottom = top + itemHeightInPixels / textureHigh;

        auto x0 = static_cast<float>(i * m_uItemWidth);
        auto x1 = static_cast<float>((i + 1) * m_uItemWidth);
        auto y1 = static_cast<float>(m_uItemHeight);
        ccV3F_C4B_T2F_Quad& q = quads[i];
        // Rows count downwards from the top of the image while the quad's y grows upwards, so the
        // lower corners take the larger texture coordinate.
        q.bl = {{x0, 0, 0}, color, {left, bottom}};
        q.br = {{x1, 0, 0}, color, {right, bottom}};
        q.tl = {{x0, y1, 0}, color, {left, top}};
        q.tr = {{x1, y1, 0}, color, {right, top}};
    }
    if (n > 0) {
        // The quads were written straight through the pointer, so the atlas has to be told that
        // its data changed.
        m_pTextureAtlas->setDirty(true);
        unsigned int total = m_pTextureAtlas->getTotalQuads();
        // The total only grows here: 5 bytes over a total of 3 add 2, and a shorter text leaves it
        // alone.
        if (n > total) {
            m_pTextureAtlas->increaseTotalQuadsWith(static_cast<unsigned int>(n - total));
        }
    }
}

void CCLabelAtlas::setString(const char* label) {
    if (label == nullptr) {
        return;
    }
    size_t n = std::string(label).size();
    if (m_pTextureAtlas == nullptr) {
        // Not initialised: the text is kept, there is nothing to draw it with.
        m_sString = label;
        return;
    }
    if (n > m_pTextureAtlas->getTotalQuads()) {
        // Room comes first, because updateAtlasValues writes one quad per byte into the array it
        // gets from the atlas.
        m_pTextureAtlas->resizeCapacity(static_cast<unsigned int>(n));
    }
    m_sString = label;
    updateAtlasValues();
    setContentSize(CCSize(static_cast<float>(n * m_uItemWidth), static_cast<float>(m_uItemHeight)));
    // A shorter text leaves old quads behind in the atlas, so the number to draw is set to the
    // length of this one.
    m_uQuadsToDraw = static_cast<unsigned int>(n);
}

} // namespace engine
