// ImageView: one image, as a plain sprite or a nine-slice sprite, fitted to
// the widget's size or giving it its own. Its renderer is made by the
// constructor, so an image view that was never initialised still answers
// and dies cleanly. Registered with the object factory as "ImageView".
#pragma once

#include "Studio/GUI/Widget.h"
#include "Studio/Trigger/ObjectFactory.h"

namespace engine::ui {

using engine::extension::ObjectFactory;

class ImageView : public Widget {
public:
    ImageView();
    ~ImageView() override;

    static ImageView* create();
    static CCObject* createInstance();

    void setAnchorPoint(const CCPoint& point) override;
    const CCSize& getContentSize() const override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    CCNode* getVirtualRenderer() override { return m_pImageRenderer; }
    const char* getDescription() const override { return "ImageView"; }

    void loadTexture(const char* fileName, TextureResType texType = UI_TEX_TYPE_LOCAL);
    // Plain sprites only; the sizes are not fitted again.
    void setTextureRect(const CCRect& rect);
    void setScale9Enabled(bool able);
    bool isScale9Enabled() const { return m_bScale9Enabled; }
    void setCapInsets(const CCRect& capInsets);
    const CCRect& getCapInsets() const { return m_capInsets; }

    const std::string& getFileName() const { return m_strTextureFile; }

    static ObjectFactory::TInfo Type;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void imageTextureScaleChangedWithSize();

    bool m_bScale9Enabled = false;
    bool m_bPrevIgnoreSize = true;
    CCRect m_capInsets;
    CCNode* m_pImageRenderer = nullptr;
    std::string m_strTextureFile;
    TextureResType m_eImageTexType = UI_TEX_TYPE_LOCAL;
    CCSize m_imageTextureSize;
};

} // namespace engine::ui
