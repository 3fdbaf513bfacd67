// LabelAtlas: the studio text widget drawn from a character map, one image
// of equal cells. It draws nothing until setProperty has given its renderer
// a map with a positive item size (a size of 0 or less leaves it without a
// map, so no cell arithmetic runs on it); the widget stretches the renderer
// to its own size unless it follows the text. Registered with the object
// factory as "LabelAtlas".
#pragma once

#include "Studio/GUI/UICCLabelAtlas.h"
#include "Studio/GUI/Widget.h"
#include "Studio/Trigger/ObjectFactory.h"

#include <string>

namespace engine::ui {

using engine::extension::ObjectFactory;

class LabelAtlas : public Widget {
public:
    LabelAtlas();
    ~LabelAtlas() override;

    static LabelAtlas* create();
    static CCObject* createInstance();

    // Stores the five values and gives the renderer the map; the first byte
    // of startCharMap, a signed character, is the first cell's code (0 for
    // an empty text).
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    // Stored also while the renderer has no map, which then draws nothing.
    void setStringValue(const std::string& value);
    const char* getStringValue();

    void setAnchorPoint(const CCPoint& point) override;
    const CCSize& getContentSize() const override;
    CCNode* getVirtualRenderer() override;
    const char* getDescription() const override { return "LabelAtlas"; }

    static ObjectFactory::TInfo Type;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    // The renderer from the stored values, the anchor and the fit.
    void applyProperty();
    void labelAtlasScaleChangedWithSize();

    UICCLabelAtlas* m_pLabelAtlasRenderer = nullptr;
    std::string m_strStringValue;
    std::string m_strCharMapFileName;
    int m_nItemWidth = 0;
    int m_nItemHeight = 0;
    std::string m_strStartCharMap;
};

} // namespace engine::ui
