// The loading bar: the load, the fit and the cut by percent in either
// direction, the nine-slice switch and cloning.
#include "Studio/GUI/LoadingBar.h"

#include "Studio/GUI/WidgetRenderer.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Create.h"

namespace engine::ui {

// Shows a share of a bar image by cutting a plain sprite's texture rect or by setting the width of
// a nine-slice sprite. Loading an image records its full size, and barRendererScaleChangedWithSize
// then derives the bar's total length from that size or from the widget's size. setPercent and the
// placement by direction both work from this length, so the image or size has to come before the
// percent. Switching between the two renderer kinds replaces the node and applies the stored
// texture, cap insets and percent again.
ObjectFactory::TInfo LoadingBar::Type("LoadingBar", &LoadingBar::createInstance);

namespace {
constexpr int kLoadingBarZ = -1;
}

LoadingBar::LoadingBar() { initRenderer(); }

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create() {
    return createInitialised<LoadingBar>([](LoadingBar* bar) { return bar->init(); });
}

CCObject* LoadingBar::createInstance() { return create(); }

void LoadingBar::initRenderer() {
    // Made once, by the constructor.
    if (m_pBarRenderer) {
        return;
    }
    m_pBarRenderer = renderer::make(false);
    CCNode::addChild(m_pBarRenderer, kLoadingBarZ, -1);
    // The anchor at the middle of the left edge matches the default direction, so the bar keeps
    // its left end fixed as it grows.
    m_pBarRenderer->setAnchorPoint(CCPoint(0.0f, 0.5f));
}

// Anchors the bar at the end it grows from. With a total length of 200, a left bar is placed at x
// -100 and a right bar at x 100. Only a plain sprite is mirrored; for a nine-slice renderer the
// sprite pointer stays null.
void LoadingBar::placeByDirection(bool position) {
    auto* sprite = renderer::isScale9(m_pBarRenderer) ? nullptr : dynamic_cast<CCSprite*>(m_pBarRenderer);
    switch (m_nBarType) {
    case LoadingBarTypeLeft:
        m_pBarRenderer->setAnchorPoint(CCPoint(0.0f, 0.5f));
        if (position) {
            m_pBarRenderer->setPosition(CCPoint(-m_fTotalLength * 0.5f, 0.0f));
        }
        if (sprite) {
            sprite->setFlipX(false);
        }
        break;
    case LoadingBarTypeRight:
        m_pBarRenderer->setAnchorPoint(CCPoint(1.0f, 0.5f));
        if (position) {
            m_pBarRenderer->setPosition(CCPoint(m_fTotalLength * 0.5f, 0.0f));
        }
        if (sprite) {
            sprite->setFlipX(true);
        }
        break;
    default: break;
    }
}

void LoadingBar::setDirection(LoadingBarType direction) {
    if (m_nBarType == direction) {
        return;
    }
    m_nBarType = direction;
    placeByDirection(true);
}

void LoadingBar::loadTexture(const char* texture, TextureResType texType) {
    if (!texture || !*texture) {
        return; // ignored: no name, no texture to load
    }
    m_strTextureFile = texture;
    m_eRenderBarTexType = texType;
    if (renderer::load(m_pBarRenderer, m_strTextureFile.c_str(), texType)) {
        renderer::setCapInsets(m_pBarRenderer, m_capInsets);
    }
    updateRGBAToRenderer(m_pBarRenderer);
    m_barRendererTextureSize = m_pBarRenderer->getContentSize();
    // Position is left out here because the new total length is not known yet; the next call works
    // it out and places the bar.
    placeByDirection(false);
    barRendererScaleChangedWithSize();
}

void LoadingBar::setScale9Enabled(bool enabled) {
    if (m_bScale9Enabled == enabled) {
        return;
    }
    // The flag must change before loadTexture runs, because the fitting code called from there
    // reads it to choose between preferred size and scale.
    m_bScale9Enabled = enabled;
    CCNode::removeChild(m_pBarRenderer, true);
    m_pBarRenderer = renderer::make(enabled);
    // Copied because loadTexture assigns to m_strTextureFile, and its argument should not point
    // into that same string.
    std::string name = m_strTextureFile;
    loadTexture(name.c_str(), m_eRenderBarTexType);
    CCNode::addChild(m_pBarRenderer, kLoadingBarZ, -1);
    followScale9Switch(enabled, m_bPrevIgnoreSize);
    setCapInsets(m_capInsets);
    // The new renderer has not been cut yet, so the stored percent is applied again.
    setPercent(m_nPercent);
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore) {
    // While nine-slice is on, a request to ignore the size is dropped and the remembered setting
    // stays unchanged.
    if (m_bScale9Enabled && ignore) {
        return;
    }
    Widget::ignoreContentAdaptWithSize(ignore);
    m_bPrevIgnoreSize = ignore;
}

void LoadingBar::setCapInsets(const CCRect& capInsets) {
    m_capInsets = capInsets;
    if (m_bScale9Enabled) {
        renderer::setCapInsets(m_pBarRenderer, capInsets);
    }
}

// The two renderer kinds show the same share by different means. At 25 percent, a nine-slice bar
// with a total length of 200 becomes 50 wide, while a plain image 80 wide has its rect cut to 20
// and keeps its scale.
void LoadingBar::setPercent(int percent) {
    if (percent < 0 || percent > 100) {
        return; // ignored: a percent outside 0 to 100 keeps the current one
    }
    // No image and no size yet: nothing to cut.
    if (m_fTotalLength <= 0) {
        return;
    }
    m_nPercent = percent;
    float ratio = static_cast<float>(percent) * 0.01f;
    if (m_bScale9Enabled) {
        renderer::setPreferredSize(m_pBarRenderer, CCSize(m_fTotalLength * ratio, m_size.height));
        return;
    }
    if (auto* sprite = dynamic_cast<CCSprite*>(m_pBarRenderer)) {
        CCRect rect = sprite->getTextureRect();
        // The width is taken from the full image size, not from the current rect, so repeated
        // calls do not shrink an already cut bar further.
        rect.size.width = m_barRendererTextureSize.width * ratio;
        sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
    }
}

// Reports the image size recorded at load, which does not shrink with the percent.
const CCSize& LoadingBar::getContentSize() const { return m_barRendererTextureSize; }

void LoadingBar::onSizeChanged() {
    Widget::onSizeChanged();
    barRendererScaleChangedWithSize();
}

// Settles the total length, fits the renderer to it and then moves the bar to its starting end.
// When a plain sprite cannot be stretched, it returns early and the position stays as it was.
void LoadingBar::barRendererScaleChangedWithSize() {
    if (m_bIgnoreSize) {
        if (!m_bScale9Enabled) {
            m_fTotalLength = m_barRendererTextureSize.width;
            m_pBarRenderer->setScale(1.0f);
            m_size = m_barRendererTextureSize;
        }
    } else {
        m_fTotalLength = m_size.width;
        if (m_bScale9Enabled) {
            float ratio = static_cast<float>(m_nPercent) * 0.01f;
            renderer::setPreferredSize(m_pBarRenderer, CCSize(m_fTotalLength * ratio, m_size.height));
        } else if (!renderer::stretch(m_pBarRenderer, m_size, m_barRendererTextureSize)) {
            return;
        }
    }
    switch (m_nBarType) {
    case LoadingBarTypeLeft: m_pBarRenderer->setPosition(CCPoint(-m_fTotalLength * 0.5f, 0.0f)); break;
    case LoadingBarTypeRight: m_pBarRenderer->setPosition(CCPoint(m_fTotalLength * 0.5f, 0.0f)); break;
    default: break;
    }
}

void LoadingBar::updateTextureColor() { updateColorToRenderer(m_pBarRenderer); }

void LoadingBar::updateTextureOpacity() { updateOpacityToRenderer(m_pBarRenderer); }

void LoadingBar::updateTextureRGBA() { updateRGBAToRenderer(m_pBarRenderer); }

Widget* LoadingBar::createCloneInstance() { return LoadingBar::create(); }

void LoadingBar::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<LoadingBar*>(widget);
    if (!model) {
        return; // ignored: only a widget of the same kind hands on its properties
    }
    // Set before the nine-slice switch, which hands this value to followScale9Switch.
    m_bPrevIgnoreSize = model->m_bPrevIgnoreSize;
    setScale9Enabled(model->m_bScale9Enabled);
    loadTexture(model->m_strTextureFile.c_str(), model->m_eRenderBarTexType);
    setCapInsets(model->m_capInsets);
    // Comes after the texture, since setPercent ignores calls while the total length is still 0.
    setPercent(model->m_nPercent);
    setDirection(model->m_nBarType);
}

} // namespace engine::ui
