// LabelBMFont: the studio text widget drawn from a bitmap font. Text given
// before any font is kept and shown once a font file arrives; every font
// file makes a new renderer in place of the old one. The widget stretches
// the renderer to its own size unless it follows the text. Registered with
// the object factory as "LabelBMFont".
#pragma once

#include "Studio/GUI/Widget.h"
#include "Studio/Trigger/ObjectFactory.h"

#include <string>

namespace engine {
class CCLabelBMFont;
}

namespace engine::ui {

using engine::extension::ObjectFactory;

class LabelBMFont : public Widget {
public:
    LabelBMFont();
    ~LabelBMFont() override;

    static LabelBMFont* create();
    static CCObject* createInstance();

    // A null or empty name changes nothing. Otherwise a new renderer with
    // that font shows the stored text; it takes the widget's colour and
    // opacity at their next change.
    void setFntFile(const char* fileName);
    // Null is ignored; the text waits for a font.
    void setText(const char* text);
    const char* getStringValue() const { return m_strStringValue.c_str(); }

    void setAnchorPoint(const CCPoint& point) override;
    const CCSize& getContentSize() const override;
    CCNode* getVirtualRenderer() override;
    const char* getDescription() const override { return "LabelBMFont"; }

    static ObjectFactory::TInfo Type;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void labelBMFontScaleChangedWithSize();

    CCLabelBMFont* m_pLabelBMFontRenderer = nullptr;
    bool m_bFntFileHasInit = false;
    std::string m_strFntFileName;
    std::string m_strStringValue;
};

} // namespace engine::ui
