// Label: the studio text widget drawn by one TrueType label. The text, its
// font and its alignments are the renderer's; the widget stretches the
// renderer to its own size unless it follows the text, and while touch scale
// change is on it grows by half while pressed. The stored font name and size
// start as "Thonburi" and 10 while the renderer keeps its own defaults until
// the font setters run. A label made by new (no init) has no renderer: it
// answers with empty values and dies cleanly. Registered with the object
// factory as "Label".
#pragma once

#include "Studio/GUI/Widget.h"
#include "Studio/Trigger/ObjectFactory.h"

#include <string>

namespace engine {
class CCLabelTTF;
}

namespace engine::ui {

using engine::extension::ObjectFactory;

class Label : public Widget {
public:
    Label();
    ~Label() override;

    static Label* create();
    static CCObject* createInstance();

    bool init() override;

    // The renderer's text, then the fit.
    void setText(const std::string& text);
    const char* getStringValue();
    // Bytes of the renderer's text.
    int getStringLength();
    void setFontSize(int size);
    int getFontSize() const { return m_nFontSize; }
    void setFontName(const std::string& name);
    const char* getFontName() const { return m_sFontName.c_str(); }
    // The fit replaces the area at once: the zero size while the widget
    // follows its text, the widget's size otherwise.
    void setTextAreaSize(const CCSize& size);
    CCSize getTextAreaSize();
    void setTextHorizontalAlignment(CCTextAlignment alignment);
    CCTextAlignment getTextHorizontalAlignment();
    void setTextVerticalAlignment(CCVerticalTextAlignment alignment);
    CCVerticalTextAlignment getTextVerticalAlignment();
    // Takes effect at the next press or release.
    void setTouchScaleChangeEnabled(bool enabled) { m_bTouchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return m_bTouchScaleChangeEnabled; }

    void setAnchorPoint(const CCPoint& point) override;
    const CCSize& getContentSize() const override;
    CCNode* getVirtualRenderer() override;
    const char* getDescription() const override { return "Label"; }

    static ObjectFactory::TInfo Type;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override {}
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void labelScaleChangedWithSize();

    bool m_bTouchScaleChangeEnabled = false;
    float m_fNormalScaleValueX = 1;
    float m_fNormalScaleValueY = 1;
    std::string m_sFontName = "Thonburi";
    int m_nFontSize = 10;
    float m_fOnSelectedScaleOffset = 0.5f;
    CCLabelTTF* m_pLabelRenderer = nullptr;
};

} // namespace engine::ui
