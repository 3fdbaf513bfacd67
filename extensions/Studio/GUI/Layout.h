// Layout: the container widget. It places its widget children absolutely,
// in a vertical or horizontal line, or relative to itself and to each other
// by the layout parameters they carry; it can clip them to its rectangle
// with a stencil bit of its own (nested layouts take the next bits; with no
// bit free, or no stencil buffer, they draw unclipped) or with the scissor
// box; and it draws an optional background colour (solid or gradient) and
// image (plain or nine-slice). Layout runs lazily, once per drawn frame in
// which something changed. Registered with the object factory as "Layout".
#pragma once

#include "Studio/GUI/Widget.h"
#include "Studio/Trigger/ObjectFactory.h"

namespace engine {
class CCDrawNode;
class CCLayerColor;
class CCLayerGradient;
} // namespace engine

namespace engine::ui {

using engine::extension::ObjectFactory;

enum LayoutBackGroundColorType { LAYOUT_COLOR_NONE = 0, LAYOUT_COLOR_SOLID = 1, LAYOUT_COLOR_GRADIENT = 2 };
enum LayoutType { LAYOUT_ABSOLUTE = 0, LAYOUT_LINEAR_VERTICAL = 1, LAYOUT_LINEAR_HORIZONTAL = 2, LAYOUT_RELATIVE = 3 };
enum LayoutClippingType { LAYOUT_CLIPPING_STENCIL = 0, LAYOUT_CLIPPING_SCISSOR = 1 };

class Layout : public Widget {
public:
    Layout();
    ~Layout() override;

    static Layout* create();
    static CCObject* createInstance();

    bool init() override;

    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    void removeChild(CCNode* child) override;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    void onEnter() override;
    void onExit() override;
    void visit() override;
    // The clipping stencil, drawn and told of enter and exit by the layout.
    void appendHeldNodes(std::vector<CCNode*>& held) const override;
    bool hitTest(const CCPoint& pt) override;
    const char* getDescription() const override { return "Layout"; }

    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() { return m_bClippingEnabled; }
    void setClippingType(LayoutClippingType type);
    LayoutClippingType getClippingType() const { return m_eClippingType; }
    virtual void setLayoutType(LayoutType type);
    virtual LayoutType getLayoutType() const { return m_eLayoutType; }
    void requestDoLayout() { m_bDoLayoutDirty = true; }
    // Runs the layout when something changed since the last run.
    virtual void doLayout();

    void setBackGroundImage(const char* fileName, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return m_bBackGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const CCRect& capInsets);
    const CCRect& getBackGroundImageCapInsets() const { return m_backGroundImageCapInsets; }
    void removeBackGroundImage();
    const CCSize& getBackGroundImageTextureSize() const { return m_backGroundImageTextureSize; }
    void setBackGroundImageColor(const ccColor3B& color);
    const ccColor3B& getBackGroundImageColor() const { return m_backGroundImageColor; }
    void setBackGroundImageOpacity(GLubyte opacity);
    GLubyte getBackGroundImageOpacity() const { return m_nBackGroundImageOpacity; }

    void setBackGroundColorType(LayoutBackGroundColorType type);
    LayoutBackGroundColorType getBackGroundColorType() const { return m_colorType; }
    void setBackGroundColor(const ccColor3B& color);
    const ccColor3B& getBackGroundColor() const { return m_cBackGroundColor; }
    void setBackGroundColor(const ccColor3B& startColor, const ccColor3B& endColor);
    const ccColor3B& getBackGroundStartColor() const { return m_gStartColor; }
    const ccColor3B& getBackGroundEndColor() const { return m_gEndColor; }
    void setBackGroundColorOpacity(GLubyte opacity);
    GLubyte getBackGroundColorOpacity() const { return m_nCOpacity; }
    void setBackGroundColorVector(const CCPoint& vector);
    const CCPoint& getBackGroundColorVector() const { return m_AlongVector; }

    // The scissor box in world points (cached until the next enter or size
    // change).
    const CCRect& getClippingRect();
    CCNode* getBackGroundImageRenderer() { return m_pBackGroundImage; }
    CCNode* getColorRenderer();
    CCDrawNode* getClippingStencil() { return m_pClippingStencil; }

    // The stencil bits read at the last enabling (-1 before), and a reset
    // to the unread state, for tests that change the view.
    static int stencilBits();
    static void resetStencilState();

    static ObjectFactory::TInfo Type;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    bool clipsChildren() override { return m_bClippingEnabled; }
    void supplyTheLayoutParameterLackToChild(Widget* child);
    void setStencilClippingSize(const CCSize& size);
    void stencilClippingVisit();
    void scissorClippingVisit();
    void doLinearVertical();
    void doLinearHorizontal();
    void doRelative();
    void addBackGroundImage();
    void updateRGBAOfBackGround();

    bool m_bClippingEnabled = false;
    bool m_bBackGroundScale9Enabled = false;
    CCNode* m_pBackGroundImage = nullptr;
    std::string m_strBackGroundImageFileName;
    CCRect m_backGroundImageCapInsets;
    LayoutBackGroundColorType m_colorType = LAYOUT_COLOR_NONE;
    TextureResType m_eBGImageTexType = UI_TEX_TYPE_LOCAL;
    CCLayerColor* m_pColorRender = nullptr;
    CCLayerGradient* m_pGradientRender = nullptr;
    ccColor3B m_cBackGroundColor = {255, 255, 255};
    ccColor3B m_gStartColor = {255, 255, 255};
    ccColor3B m_gEndColor = {255, 255, 255};
    CCPoint m_AlongVector = CCPoint(0.0f, -1.0f);
    GLubyte m_nCOpacity = 255;
    CCSize m_backGroundImageTextureSize;
    LayoutType m_eLayoutType = LAYOUT_ABSOLUTE;
    LayoutClippingType m_eClippingType = LAYOUT_CLIPPING_STENCIL;
    CCDrawNode* m_pClippingStencil = nullptr;
    bool m_bHandleScissor = false;
    CCRect m_clippingRect;
    Layout* m_pClippingParent = nullptr;
    bool m_bDoLayoutDirty = true;
    bool m_bClippingRectDirty = true;
    ccColor3B m_backGroundImageColor = {255, 255, 255};
    GLubyte m_nBackGroundImageOpacity = 255;
};

} // namespace engine::ui

// The script bindings name the enumerations as engine's.
namespace engine {
using ui::LayoutBackGroundColorType;
using ui::LayoutClippingType;
using ui::LayoutType;
} // namespace engine
