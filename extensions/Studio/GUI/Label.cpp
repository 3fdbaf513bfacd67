// The TrueType label widget: its renderer, the fit to the widget's size, the
// pressed growth and cloning.
#include "Studio/GUI/Label.h"

#include "label_nodes/CCLabelTTF.h"
#include "support/Create.h"

#include <cstring>

namespace engine::ui {

// Draws a widget's text through one TrueType label node that the widget keeps as a renderer child.
// Most setters change that node and then run labelScaleChangedWithSize, which either lets the
// widget take the text's size or stretches the node to the widget's size. The fit also records the
// scale it chose, and the press handlers start from that record when they grow the label or put it
// back. Without a renderer the setters return early and the getters fall back to defaults, so init
// has to run before text or alignment can be kept.
ObjectFactory::TInfo Label::Type("Label", &Label::createInstance);

Label::Label() = default;

Label::~Label() = default;

Label* Label::create() {
    return createInitialised<Label>([](Label* label) { return label->init(); });
}

CCObject* Label::createInstance() { return create(); }

bool Label::init() { return Widget::init(); }

// The qualified call goes straight to CCNode and past any addChild override. The order of -1 draws
// the text behind children added at 0 or above. The node tree holds the renderer; the member is a
// plain pointer to it.
void Label::initRenderer() {
    m_pLabelRenderer = CCLabelTTF::create();
    CCNode::addChild(m_pLabelRenderer, -1, -1);
}

void Label::setText(const std::string& text) {
    if (!m_pLabelRenderer) {
        return; // an uninitialised label has no renderer to change
    }
    m_pLabelRenderer->setString(text.c_str());
    labelScaleChangedWithSize();
}

const char* Label::getStringValue() { return m_pLabelRenderer ? m_pLabelRenderer->getString() : ""; }

int Label::getStringLength() { return static_cast<int>(std::strlen(getStringValue())); }

// The number is stored even without a renderer, so getFontSize answers with it although nothing
// was drawn at that size.
void Label::setFontSize(int size) {
    m_nFontSize = size;
    if (!m_pLabelRenderer) {
        return; // an uninitialised label has no renderer to change
    }
    m_pLabelRenderer->setFontSize(static_cast<float>(size));
    labelScaleChangedWithSize();
}

void Label::setFontName(const std::string& name) {
    m_sFontName = name;
    if (!m_pLabelRenderer) {
        return; // an uninitialised label has no renderer to change
    }
    m_pLabelRenderer->setFontName(name.c_str());
    labelScaleChangedWithSize();
}

void Label::setTextAreaSize(const CCSize& size) {
    if (!m_pLabelRenderer) {
        return; // an uninitialised label has no renderer to change
    }
    m_pLabelRenderer->setDimensions(size);
    labelScaleChangedWithSize();
}

CCSize Label::getTextAreaSize() { return m_pLabelRenderer ? m_pLabelRenderer->getDimensions() : CCSize(); }

void Label::setTextHorizontalAlignment(CCTextAlignment alignment) {
    if (!m_pLabelRenderer) {
        return; // an uninitialised label has no renderer to change
    }
    m_pLabelRenderer->setHorizontalAlignment(alignment);
    labelScaleChangedWithSize();
}

CCTextAlignment Label::getTextHorizontalAlignment() {
    return m_pLabelRenderer ? m_pLabelRenderer->getHorizontalAlignment() : kCCTextAlignmentCenter;
}

void Label::setTextVerticalAlignment(CCVerticalTextAlignment alignment) {
    if (!m_pLabelRenderer) {
        return; // an uninitialised label has no renderer to change
    }
    m_pLabelRenderer->setVerticalAlignment(alignment);
    labelScaleChangedWithSize();
}

CCVerticalTextAlignment Label::getTextVerticalAlignment() {
    return m_pLabelRenderer ? m_pLabelRenderer->getVerticalAlignment() : kCCVerticalTextAlignmentTop;
}

// The renderer gets the same anchor, so that it is scaled and placed about the same point of the
// text as the widget.
void Label::setAnchorPoint(const CCPoint& point) {
    CCNode::setAnchorPoint(point);
    if (m_pLabelRenderer) {
        m_pLabelRenderer->setAnchorPoint(point);
    }
}

// Answers with the renderer's own size before scaling, which can differ from m_size when the
// widget does not follow its text.
const CCSize& Label::getContentSize() const {
    return m_pLabelRenderer ? m_pLabelRenderer->getContentSize() : Widget::getContentSize();
}

CCNode* Label::getVirtualRenderer() { return m_pLabelRenderer; }

void Label::onSizeChanged() {
    Widget::onSizeChanged();
    labelScaleChangedWithSize();
}

// Run after a change of text, font, alignment or size, since each can alter what the renderer
// measures.
void Label::labelScaleChangedWithSize() {
    if (!m_pLabelRenderer) {
        return;
    }
    // A zero area lets the renderer measure the text freely. It has to be set before the content
    // size is read into m_size, or an area left from a fixed size would be measured instead.
    if (m_bIgnoreSize) {
        m_pLabelRenderer->setDimensions(CCSize());
        m_pLabelRenderer->setScale(1.0f);
        m_size = m_pLabelRenderer->getContentSize();
        m_fNormalScaleValueX = 1.0f;
        m_fNormalScaleValueY = 1.0f;
        return;
    }
    m_pLabelRenderer->setDimensions(m_size);
    const CCSize& text = m_pLabelRenderer->getContentSize();
    // A side of zero would make the divisions below give an infinite or undefined scale.
    if (text.width <= 0.0f || text.height <= 0.0f) {
        m_pLabelRenderer->setScale(1.0f);
        return;
    }
    // If the renderer measures 100 by 25 in a widget of 200 by 50, both scales come to 2.
    float scaleX = m_size.width / text.width;
    float scaleY = m_size.height / text.height;
    m_pLabelRenderer->setScaleX(scaleX);
    m_pLabelRenderer->setScaleY(scaleY);
    // Kept for the press handlers, which need the fitted scale and not 1 as their base.
    m_fNormalScaleValueX = scaleX;
    m_fNormalScaleValueY = scaleY;
}

void Label::onPressStateChangedToNormal() {
    if (!m_bTouchScaleChangeEnabled || !m_pLabelRenderer) {
        return;
    }
    m_pLabelRenderer->setScaleX(m_fNormalScaleValueX);
    m_pLabelRenderer->setScaleY(m_fNormalScaleValueY);
}

// Works from the stored fit and not from the current scale, so repeated presses do not add up.
// With the default offset a fit of 1 grows to 1.5 and a fit of 2 to 2.5.
void Label::onPressStateChangedToPressed() {
    if (!m_bTouchScaleChangeEnabled || !m_pLabelRenderer) {
        return;
    }
    // The offset is added to the scale, not multiplied.
    m_pLabelRenderer->setScaleX(m_fNormalScaleValueX + m_fOnSelectedScaleOffset);
    m_pLabelRenderer->setScaleY(m_fNormalScaleValueY + m_fOnSelectedScaleOffset);
}

void Label::updateTextureColor() { updateColorToRenderer(m_pLabelRenderer); }

void Label::updateTextureOpacity() { updateOpacityToRenderer(m_pLabelRenderer); }

void Label::updateTextureRGBA() { updateRGBAToRenderer(m_pLabelRenderer); }

void Label::updateFlippedX() {
    if (m_pLabelRenderer) {
        m_pLabelRenderer->setFlipX(m_bFlippedX);
    }
}

void Label::updateFlippedY() {
    if (m_pLabelRenderer) {
        m_pLabelRenderer->setFlipY(m_bFlippedY);
    }
}

Widget* Label::createCloneInstance() { return Label::create(); }

// Each setter refits the clone. The font size is read from the model's renderer, where it is a
// float, and loses its fraction on the way: 12.7 arrives as 12.
void Label::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Label*>(widget);
    if (!model || !model->m_pLabelRenderer) {
        return; // ignored: only an initialised label of the same kind hands on its properties
    }
    setFontName(model->m_sFontName);
    setFontSize(static_cast<int>(model->m_pLabelRenderer->getFontSize()));
    setText(model->getStringValue());
    setTouchScaleChangeEnabled(model->m_bTouchScaleChangeEnabled);
    setTextHorizontalAlignment(model->m_pLabelRenderer->getHorizontalAlignment());
    setTextVerticalAlignment(model->m_pLabelRenderer->getVerticalAlignment());
    setTextAreaSize(model->m_pLabelRenderer->getDimensions());
}

} // namespace engine::ui
