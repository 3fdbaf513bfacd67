// The bitmap-font label widget: a renderer per font file, the text kept
// until a font arrives, the fit to the widget's size and cloning.
#include "Studio/GUI/LabelBMFont.h"

#include "label_nodes/CCLabelBMFont.h"
#include "support/Create.h"

namespace engine::ui {

// Shows text with a bitmap font and replaces the renderer node whenever a font file is set. The
// text lives in the widget, so it outlasts the renderers and is handed to the new one by
// setFntFile. Until a font has been set, setText just stores. After a change of font, text or
// size, the fit either gives the widget the text's size or stretches the renderer to the widget's.
ObjectFactory::TInfo LabelBMFont::Type("LabelBMFont", &LabelBMFont::createInstance);

LabelBMFont::LabelBMFont() = default;

LabelBMFont::~LabelBMFont() = default;

LabelBMFont* LabelBMFont::create() {
    return createInitialised<LabelBMFont>([](LabelBMFont* label) { return label->init(); });
}

CCObject* LabelBMFont::createInstance() { return create(); }

void LabelBMFont::initRenderer() {
    m_pLabelBMFontRenderer = CCLabelBMFont::create();
    CCNode::addChild(m_pLabelBMFontRenderer, -1, -1);
}

void LabelBMFont::setFntFile(const char* fileName) {
    if (!fileName || fileName[0] == '\0') {
        return; // ignored: no name, no font to load
    }
    m_strFntFileName = fileName;
    // The old node has to leave the tree before initRenderer overwrites the pointer; otherwise it
    // would stay a child and go on drawing beside the new one.
    if (m_pLabelBMFontRenderer) {
        CCNode::removeChild(m_pLabelBMFontRenderer, true);
    }
    initRenderer();
    // Starts with no text, because the stored text follows through setText below.
    m_pLabelBMFontRenderer->initWithString("", m_strFntFileName.c_str(), -1.0f, kCCTextAlignmentLeft, CCPointZero);
    updateAnchorPoint();
    labelBMFontScaleChangedWithSize();
    // Has to be set before setText, which would otherwise return without touching the new
    // renderer.
    m_bFntFileHasInit = true;
    setText(m_strStringValue.c_str());
}

// An empty string is accepted and clears the label; a null one is not.
void LabelBMFont::setText(const char* text) {
    if (!text) {
        return; // ignored: a null text keeps the current one
    }
    m_strStringValue = text;
    if (!m_bFntFileHasInit || !m_pLabelBMFontRenderer) {
        return; // the text shows once a font file is set
    }
    m_pLabelBMFontRenderer->setString(m_strStringValue.c_str());
    labelBMFontScaleChangedWithSize();
}

void LabelBMFont::setAnchorPoint(const CCPoint& point) {
    CCNode::setAnchorPoint(point);
    if (m_pLabelBMFontRenderer) {
        m_pLabelBMFontRenderer->setAnchorPoint(point);
    }
}

const CCSize& LabelBMFont::getContentSize() const {
    return m_pLabelBMFontRenderer ? m_pLabelBMFontRenderer->getContentSize() : Widget::getContentSize();
}

CCNode* LabelBMFont::getVirtualRenderer() { return m_pLabelBMFontRenderer; }

void LabelBMFont::onSizeChanged() {
    Widget::onSizeChanged();
    labelBMFontScaleChangedWithSize();
}

// Following the text, the widget takes the renderer's size at scale 1. Otherwise each axis is
// stretched by itself: text of 50 by 20 in a widget of 100 by 60 gets the scales 2 and 3.
void LabelBMFont::labelBMFontScaleChangedWithSize() {
    if (!m_pLabelBMFontRenderer) {
        return;
    }
    if (m_bIgnoreSize) {
        m_pLabelBMFontRenderer->setScale(1.0f);
        m_size = m_pLabelBMFontRenderer->getContentSize();
        return;
    }
    const CCSize& text = m_pLabelBMFontRenderer->getContentSize();
    // Empty text can measure zero, and dividing by it would give no usable scale.
    if (text.width <= 0.0f || text.height <= 0.0f) {
        m_pLabelBMFontRenderer->setScale(1.0f);
        return;
    }
    m_pLabelBMFontRenderer->setScaleX(m_size.width / text.width);
    m_pLabelBMFontRenderer->setScaleY(m_size.height / text.height);
}

void LabelBMFont::updateTextureColor() { updateColorToRenderer(m_pLabelBMFontRenderer); }

void LabelBMFont::updateTextureOpacity() { updateOpacityToRenderer(m_pLabelBMFontRenderer); }

void LabelBMFont::updateTextureRGBA() { updateRGBAToRenderer(m_pLabelBMFontRenderer); }

Widget* LabelBMFont::createCloneInstance() { return LabelBMFont::create(); }

// The font goes first so that the text can show at once. A model without a font passes an empty
// name, which is ignored, and its text is then just stored in the clone.
void LabelBMFont::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<LabelBMFont*>(widget);
    if (!model) {
        return; // ignored: only a widget of the same kind hands on its properties
    }
    setFntFile(model->m_strFntFileName.c_str());
    setText(model->m_strStringValue.c_str());
}

} // namespace engine::ui
