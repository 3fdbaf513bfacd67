// LoadingBar: a bar image of which 0 to 100 percent is shown, growing from
// the left or from the right end, as a plain sprite cut by its texture rect
// or a nine-slice sprite sized by the percent. Not touchable. Its renderer
// is made by the constructor, so a bar that was never initialised still
// answers and dies cleanly. Registered with the object factory as
// "LoadingBar".
#pragma once

#include "Studio/GUI/Widget.h"
#include "Studio/Trigger/ObjectFactory.h"

namespace engine::ui {

using engine::extension::ObjectFactory;

enum LoadingBarType : int { LoadingBarTypeLeft = 0, LoadingBarTypeRight = 1 };

class LoadingBar : public Widget {
public:
    LoadingBar();
    ~LoadingBar() override;

    static LoadingBar* create();
    static CCObject* createInstance();

    const CCSize& getContentSize() const override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    CCNode* getVirtualRenderer() override { return m_pBarRenderer; }
    const char* getDescription() const override { return "LoadingBar"; }

    void setDirection(LoadingBarType direction);
    LoadingBarType getDirection() const { return m_nBarType; }
    void loadTexture(const char* texture, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return m_bScale9Enabled; }
    void setCapInsets(const CCRect& capInsets);
    const CCRect& getCapInsets() const { return m_capInsets; }
    // Values outside 0..100, and any before the bar has a length, are ignored.
    void setPercent(int percent);
    int getPercent() const { return m_nPercent; }

    float getTotalLength() const { return m_fTotalLength; }

    static ObjectFactory::TInfo Type;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void barRendererScaleChangedWithSize();
    // The anchor, the mirror and the place of the bar for a direction.
    void placeByDirection(bool position);

    LoadingBarType m_nBarType = LoadingBarTypeLeft;
    int m_nPercent = 100;
    float m_fTotalLength = 0;
    CCNode* m_pBarRenderer = nullptr;
    TextureResType m_eRenderBarTexType = UI_TEX_TYPE_LOCAL;
    CCSize m_barRendererTextureSize;
    bool m_bScale9Enabled = false;
    bool m_bPrevIgnoreSize = true;
    CCRect m_capInsets;
    std::string m_strTextureFile;
};

} // namespace engine::ui

// The script bindings name the enumeration as engine's.
namespace engine {
using ui::LoadingBarType;
} // namespace engine
