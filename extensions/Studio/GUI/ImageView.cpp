// The image view: the load, the fit, the nine-slice switch and cloning.
#include "Studio/GUI/ImageView.h"

#include "Studio/GUI/WidgetRenderer.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Create.h"

namespace engine::ui {

// Registers the image view with the object factory and implements it around a single renderer,
// either a plain sprite or a nine-slice one. Loading stores the file name and type, records the
// texture's size and then fits image and widget to each other. Switching between the two kinds
// replaces the renderer and replays the load from the stored values, so those fields, not the
// renderer, hold the lasting state.
ObjectFactory::TInfo ImageView::Type("ImageView", &ImageView::createInstance);

namespace {
constexpr int kImageViewZ = -1;
}

ImageView::ImageView() { initRenderer(); }

ImageView::~ImageView() = default;

ImageView* ImageView::create() {
    return createInitialised<ImageView>([](ImageView* view) { return view->init(); });
}

CCObject* ImageView::createInstance() { return create(); }

void ImageView::initRenderer() {
    // Made once, by the constructor.
    if (m_pImageRenderer) {
        return;
    }
    // Starts as a plain sprite, in step with m_bScale9Enabled, which the fit reads to choose its
    // method.
    m_pImageRenderer = renderer::make(false);
    CCNode::addChild(m_pImageRenderer, kImageViewZ, -1);
}

void ImageView::loadTexture(const char* fileName, TextureResType texType) {
    if (!fileName || !*fileName) {
        return; // ignored: no name, no texture to load
    }
    m_strTextureFile = fileName;
    m_eImageTexType = texType;
    if (renderer::load(m_pImageRenderer, m_strTextureFile.c_str(), texType)) {
        renderer::setCapInsets(m_pImageRenderer, m_capInsets);
    }
    // Recorded before the fit, which copies this size into m_size when the widget ignores its set
    // size.
    m_imageTextureSize = m_pImageRenderer->getContentSize();
    imageTextureScaleChangedWithSize();
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(m_pImageRenderer);
}

void ImageView::setTextureRect(const CCRect& rect) {
    if (m_bScale9Enabled) {
        return; // ignored: a nine-patch image keeps its whole texture
    }
    if (auto* sprite = dynamic_cast<CCSprite*>(m_pImageRenderer)) {
        sprite->setTextureRect(rect);
    }
}

void ImageView::setScale9Enabled(bool able) {
    if (able == m_bScale9Enabled) {
        return;
    }
    // Set before the reload, because the fit inside loadTexture branches on it.
    m_bScale9Enabled = able;
    CCNode::removeChild(m_pImageRenderer, true);
    m_pImageRenderer = renderer::make(able);
    // A copy, because loadTexture assigns to m_strTextureFile and would otherwise be handed a
    // pointer into that same string. With no image loaded yet the name is empty and the reload
    // does nothing.
    std::string name = m_strTextureFile;
    loadTexture(name.c_str(), m_eImageTexType);
    CCNode::addChild(m_pImageRenderer, kImageViewZ, -1);
    followScale9Switch(able, m_bPrevIgnoreSize);
    setCapInsets(m_capInsets);
}

void ImageView::ignoreContentAdaptWithSize(bool ignore) {
    // A nine-slice view refuses to ignore its size, and the refused request does not reach
    // m_bPrevIgnoreSize either.
    if (m_bScale9Enabled && ignore) {
        return;
    }
    Widget::ignoreContentAdaptWithSize(ignore);
    m_bPrevIgnoreSize = ignore;
}

void ImageView::setCapInsets(const CCRect& capInsets) {
    // Kept in plain mode too, so that a later switch to nine-slice can apply it.
    m_capInsets = capInsets;
    if (m_bScale9Enabled) {
        renderer::setCapInsets(m_pImageRenderer, capInsets);
    }
}

void ImageView::setAnchorPoint(const CCPoint& point) {
    CCNode::setAnchorPoint(point);
    m_pImageRenderer->setAnchorPoint(point);
}

// The size recorded by the last load, which stays the same when the widget is stretched.
const CCSize& ImageView::getContentSize() const { return m_imageTextureSize; }

void ImageView::onSizeChanged() {
    Widget::onSizeChanged();
    imageTextureScaleChangedWithSize();
}

void ImageView::imageTextureScaleChangedWithSize() {
    if (m_bIgnoreSize) {
        // A nine-slice view can get here with the size still ignored, as setScale9Enabled reloads
        // before followScale9Switch runs; renderer and m_size are then left alone.
        if (!m_bScale9Enabled) {
            m_pImageRenderer->setScale(1.0f);
            m_size = m_imageTextureSize;
        }
        return;
    }
    if (m_bScale9Enabled) {
        // A nine-slice image takes the target as its preferred size instead of a scale, so its
        // corners are not stretched.
        renderer::setPreferredSize(m_pImageRenderer, m_size);
        return;
    }
    // The renderer's current size, so a texture rect set since the load counts.
    renderer::stretch(m_pImageRenderer, m_size, m_pImageRenderer->getContentSize());
}

void ImageView::updateFlippedX() { renderer::flipX(m_pImageRenderer, m_bFlippedX); }

void ImageView::updateFlippedY() { renderer::flipY(m_pImageRenderer, m_bFlippedY); }

void ImageView::updateTextureColor() { updateColorToRenderer(m_pImageRenderer); }

void ImageView::updateTextureOpacity() { updateOpacityToRenderer(m_pImageRenderer); }

void ImageView::updateTextureRGBA() { updateRGBAToRenderer(m_pImageRenderer); }

Widget* ImageView::createCloneInstance() { return ImageView::create(); }

void ImageView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ImageView*>(widget);
    if (!model) {
        return; // ignored: only a widget of the same kind hands on its properties
    }
    // Order matters: setScale9Enabled passes this value on, and it must choose the renderer before
    // the image is loaded into it.
    m_bPrevIgnoreSize = model->m_bPrevIgnoreSize;
    setScale9Enabled(model->m_bScale9Enabled);
    loadTexture(model->m_strTextureFile.c_str(), model->m_eImageTexType);
    setCapInsets(model->m_capInsets);
}

} // namespace engine::ui
