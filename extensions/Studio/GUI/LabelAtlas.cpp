// The character-map label widget: the stored map values, the renderer they
// initialise, the fit to the widget's size and cloning.
#include "Studio/GUI/LabelAtlas.h"

#include "support/Create.h"

namespace engine::ui {

ObjectFactory::TInfo LabelAtlas::Type("LabelAtlas", &LabelAtlas::createInstance);

LabelAtlas::LabelAtlas() = default;

LabelAtlas::~LabelAtlas() = default;

LabelAtlas* LabelAtlas::create() {
    return createInitialised<LabelAtlas>([](LabelAtlas* label) { return label->init(); });
}

CCObject* LabelAtlas::createInstance() { return create(); }

void LabelAtlas::initRenderer() {
    m_pLabelAtlasRenderer = UICCLabelAtlas::create();
    CCNode::addChild(m_pLabelAtlasRenderer, -1, -1);
}

void LabelAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap) {
    m_strStringValue = stringValue;
    m_strCharMapFileName = charMapFile;
    m_nItemWidth = itemWidth;
    m_nItemHeight = itemHeight;
    m_strStartCharMap = startCharMap;
    applyProperty();
}

void LabelAtlas::applyProperty() {
    if (!m_pLabelAtlasRenderer) {
        return; // an uninitialised label has no renderer to change
    }
    if (m_nItemWidth <= 0 || m_nItemHeight <= 0) {
        // No cell of a map has a size of 0 or less (a negative size would
        // become a huge unsigned one): the label keeps no map, and a map
        // given before is dropped with its renderer.
        if (m_pLabelAtlasRenderer->getTextureAtlas()) {
            CCNode::removeChild(m_pLabelAtlasRenderer, true);
            initRenderer();
            updateRGBAToRenderer(m_pLabelAtlasRenderer);
        }
        m_pLabelAtlasRenderer->setString(m_strStringValue.c_str());
    } else {
        int start = m_strStartCharMap.empty() ? 0 : static_cast<signed char>(m_strStartCharMap[0]);
        m_pLabelAtlasRenderer->initWithString(
            m_strStringValue.c_str(), m_strCharMapFileName.c_str(), static_cast<unsigned int>(m_nItemWidth),
            static_cast<unsigned int>(m_nItemHeight), static_cast<unsigned int>(start));
    }
    updateAnchorPoint();
    labelAtlasScaleChangedWithSize();
}

void LabelAtlas::setStringValue(const std::string& value) {
    m_strStringValue = value;
    if (!m_pLabelAtlasRenderer) {
        return; // an uninitialised label has no renderer to change
    }
    m_pLabelAtlasRenderer->setString(value.c_str());
    labelAtlasScaleChangedWithSize();
}

const char* LabelAtlas::getStringValue() {
    return m_pLabelAtlasRenderer ? m_pLabelAtlasRenderer->getString() : m_strStringValue.c_str();
}

void LabelAtlas::setAnchorPoint(const CCPoint& point) {
    CCNode::setAnchorPoint(point);
    if (m_pLabelAtlasRenderer) {
        m_pLabelAtlasRenderer->setAnchorPoint(point);
    }
}

const CCSize& LabelAtlas::getContentSize() const {
    return m_pLabelAtlasRenderer ? m_pLabelAtlasRenderer->getContentSize() : Widget::getContentSize();
}

CCNode* LabelAtlas::getVirtualRenderer() { return m_pLabelAtlasRenderer; }

void LabelAtlas::onSizeChanged() {
    Widget::onSizeChanged();
    labelAtlasScaleChangedWithSize();
}

void LabelAtlas::labelAtlasScaleChangedWithSize() {
    if (!m_pLabelAtlasRenderer) {
        return;
    }
    if (m_bIgnoreSize) {
        m_pLabelAtlasRenderer->setScale(1.0f);
        m_size = m_pLabelAtlasRenderer->getContentSize();
        return;
    }
    const CCSize& text = m_pLabelAtlasRenderer->getContentSize();
    if (text.width <= 0.0f || text.height <= 0.0f) {
        m_pLabelAtlasRenderer->setScale(1.0f);
        return;
    }
    m_pLabelAtlasRenderer->setScaleX(m_size.width / text.width);
    m_pLabelAtlasRenderer->setScaleY(m_size.height / text.height);
}

void LabelAtlas::updateTextureColor() { updateColorToRenderer(m_pLabelAtlasRenderer); }

void LabelAtlas::updateTextureOpacity() { updateOpacityToRenderer(m_pLabelAtlasRenderer); }

void LabelAtlas::updateTextureRGBA() { updateRGBAToRenderer(m_pLabelAtlasRenderer); }

Widget* LabelAtlas::createCloneInstance() { return LabelAtlas::create(); }

void LabelAtlas::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<LabelAtlas*>(widget);
    if (!model) {
        return; // ignored: only a widget of the same kind hands on its properties
    }
    m_strStringValue = model->m_strStringValue;
    m_strCharMapFileName = model->m_strCharMapFileName;
    m_nItemWidth = model->m_nItemWidth;
    m_nItemHeight = model->m_nItemHeight;
    m_strStartCharMap = model->m_strStartCharMap;
    applyProperty();
}

} // namespace engine::ui
