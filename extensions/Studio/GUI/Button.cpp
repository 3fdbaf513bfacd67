// The button: state loads and fits, the nine-slice switch, the press
// feedback, the title and cloning.
#include "Studio/GUI/Button.h"

#include "Studio/GUI/WidgetRenderer.h"
#include "actions/CCActionInterval.h"
#include "label_nodes/CCLabelTTF.h"
#include "support/Create.h"

namespace engine::ui {

// Draws a button from three overlapping image renderers, one each for the normal, pressed and
// disabled state, with a title label above them. A load stores the file name, type and texture
// size, then fits the image to the widget; the fit records the scale factors that the press states
// later zoom from and return to. Switching nine-slice mode replaces the image renderers and
// replays the stored loads, insets and brightness, so those fields have to stay current. The
// renderers must exist before other methods run, which is why the constructor makes them.
ObjectFactory::TInfo Button::Type("Button", &Button::createInstance);

namespace {

// Both values are below the default child order of 0, so ordinary children draw over the button's
// own parts, and the title draws over the images.
constexpr int kImageZ = -2;
constexpr int kTitleZ = -1;
// The press zoom adds this to the scale factors and takes this long.
constexpr float kZoomAdd = 0.1f;
constexpr float kZoomTime = 0.05f;

// CCScaleTo starts from the scale the renderer has when the action begins, so the caller decides
// the starting size by what it set before.
void zoom(CCNode* renderer, float scaleX, float scaleY) {
    renderer->runAction(CCScaleTo::create(kZoomTime, scaleX, scaleY));
}

// Takes effect at once. A scale action still running on the renderer would overwrite these values
// on its next step, so the press states stop actions first.
void setScales(CCNode* renderer, float scaleX, float scaleY) {
    renderer->setScaleX(scaleX);
    renderer->setScaleY(scaleY);
}

} // namespace

// A virtual call made in a constructor resolves to this class, so it is Button's initRenderer that
// runs here, even for a derived button.
Button::Button() { initRenderer(); }

Button::~Button() = default;

Button* Button::create() {
    return createInitialised<Button>([](Button* button) { return button->init(); });
}

CCObject* Button::createInstance() { return create(); }

// Touch is switched on only after the base init has succeeded; a false result makes the whole
// creation fail.
bool Button::init() {
    if (!Widget::init()) {
        return false;
    }
    setTouchEnabled(true);
    return true;
}

void Button::initRenderer() {
    // Made once, by the constructor; the widget's init finds them there.
    if (m_pButtonNormalRenderer) {
        return;
    }
    m_pButtonNormalRenderer = renderer::make(false);
    m_pButtonClickedRenderer = renderer::make(false);
    m_pButtonDisableRenderer = renderer::make(false);
    m_pTitleRenderer = CCLabelTTF::create();
    // The CCNode qualifier bypasses overrides of addChild, so these parts are attached as plain
    // nodes. setScale9Enabled removes and adds the images in the same way.
    CCNode::addChild(m_pButtonNormalRenderer, kImageZ, -1);
    CCNode::addChild(m_pButtonClickedRenderer, kImageZ, -1);
    CCNode::addChild(m_pButtonDisableRenderer, kImageZ, -1);
    CCNode::addChild(m_pTitleRenderer, kTitleZ, -1);
}

// --- nine-slice switch

void Button::setScale9Enabled(bool able) {
    // Without a change of mode the renderers and their running actions are left alone.
    if (able == m_bScale9Enabled) {
        return;
    }
    m_eBrightStyle = BRIGHT_NONE;
    // The flag has to change before the loads below, because their fits read it to choose between
    // preferred size and scaling.
    m_bScale9Enabled = able;
    CCNode::removeChild(m_pButtonNormalRenderer, true);
    CCNode::removeChild(m_pButtonClickedRenderer, true);
    CCNode::removeChild(m_pButtonDisableRenderer, true);
    // The new renderers start without a texture. A state that never had a file name stays that
    // way, as its load ignores the empty string.
    m_pButtonNormalRenderer = renderer::make(able);
    m_pButtonClickedRenderer = renderer::make(able);
    m_pButtonDisableRenderer = renderer::make(able);
    // Copies: the loads store the names they are given.
    std::string normal = m_strNormalFileName;
    std::string pressed = m_strClickedFileName;
    std::string disabled = m_strDisabledFileName;
    loadTextureNormal(normal.c_str(), m_eNormalTexType);
    loadTexturePressed(pressed.c_str(), m_ePressedTexType);
    loadTextureDisabled(disabled.c_str(), m_eDisabledTexType);
    CCNode::addChild(m_pButtonNormalRenderer, kImageZ, -1);
    CCNode::addChild(m_pButtonClickedRenderer, kImageZ, -1);
    CCNode::addChild(m_pButtonDisableRenderer, kImageZ, -1);
    // m_bPrevIgnoreSize holds the last ignore setting that ignoreContentAdaptWithSize accepted, so
    // the choice made before nine-slice mode is at hand when the mode changes.
    followScale9Switch(able, m_bPrevIgnoreSize);
    setCapInsetsNormalRenderer(m_capInsetsNormal);
    setCapInsetsPressedRenderer(m_capInsetsPressed);
    setCapInsetsDisabledRenderer(m_capInsetsDisabled);
    // Comes last so that the brightness is applied to the renderers just attached, not to the
    // removed ones.
    setBright(m_bBright);
}

// In nine-slice mode a request to ignore the set size is dropped entirely, and m_bPrevIgnoreSize
// keeps its value. A request for false is accepted in both modes.
void Button::ignoreContentAdaptWithSize(bool ignore) {
    if (m_bScale9Enabled && ignore) {
        return;
    }
    Widget::ignoreContentAdaptWithSize(ignore);
    m_bPrevIgnoreSize = ignore;
}

// --- loads

void Button::loadTextures(const char* normal, const char* selected, const char* disabled, TextureResType texType) {
    // Each state is loaded on its own, so a null or empty name skips that state and keeps its
    // earlier texture while the others still change.
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const char* normal, TextureResType texType) {
    if (!normal || !*normal) {
        return; // ignored: no name, no texture to load
    }
    m_strNormalFileName = normal;
    m_eNormalTexType = texType;
    renderer::load(m_pButtonNormalRenderer, m_strNormalFileName.c_str(), texType);
    renderer::setCapInsets(m_pButtonNormalRenderer, m_capInsetsNormal);
    // The size must be read after the load and before the fit, which uses it as the unscaled size.
    // The anchor, flips and colour are then applied again for the new texture.
    m_normalTextureSize = m_pButtonNormalRenderer->getContentSize();
    normalTextureScaleChangedWithSize();
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(m_pButtonNormalRenderer);
    m_bNormalTextureLoaded = true;
}

// Works like the normal load, but its fit never changes the widget's size. Once this has run with
// a name, pressing shows this image instead of enlarging the normal one.
void Button::loadTexturePressed(const char* selected, TextureResType texType) {
    if (!selected || !*selected) {
        return; // ignored: no name, no texture to load
    }
    m_strClickedFileName = selected;
    m_ePressedTexType = texType;
    renderer::load(m_pButtonClickedRenderer, m_strClickedFileName.c_str(), texType);
    renderer::setCapInsets(m_pButtonClickedRenderer, m_capInsetsPressed);
    m_pressedTextureSize = m_pButtonClickedRenderer->getContentSize();
    pressedTextureScaleChangedWithSize();
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(m_pButtonClickedRenderer);
    m_bPressedTextureLoaded = true;
}

// The disabled image keeps its own texture size for the fit, so the three images may differ in
// size and still fill the same widget.
void Button::loadTextureDisabled(const char* disabled, TextureResType texType) {
    if (!disabled || !*disabled) {
        return; // ignored: no name, no texture to load
    }
    m_strDisabledFileName = disabled;
    m_eDisabledTexType = texType;
    renderer::load(m_pButtonDisableRenderer, m_strDisabledFileName.c_str(), texType);
    renderer::setCapInsets(m_pButtonDisableRenderer, m_capInsetsDisabled);
    m_disabledTextureSize = m_pButtonDisableRenderer->getContentSize();
    disabledTextureScaleChangedWithSize();
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(m_pButtonDisableRenderer);
    m_bDisabledTextureLoaded = true;
}

// --- cap insets

void Button::setCapInsets(const CCRect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

// The insets are stored in both modes but reach the renderer only in nine-slice mode. Values set
// earlier are therefore not lost: the switch and the next load apply them.
void Button::setCapInsetsNormalRenderer(const CCRect& capInsets) {
    m_capInsetsNormal = capInsets;
    if (m_bScale9Enabled) {
        renderer::setCapInsets(m_pButtonNormalRenderer, capInsets);
    }
}

void Button::setCapInsetsPressedRenderer(const CCRect& capInsets) {
    m_capInsetsPressed = capInsets;
    if (m_bScale9Enabled) {
        renderer::setCapInsets(m_pButtonClickedRenderer, capInsets);
    }
}

void Button::setCapInsetsDisabledRenderer(const CCRect& capInsets) {
    m_capInsetsDisabled = capInsets;
    if (m_bScale9Enabled) {
        renderer::setCapInsets(m_pButtonDisableRenderer, capInsets);
    }
}

// --- fits

void Button::onSizeChanged() {
    // All three images are fitted again, including the hidden ones, so a later state change shows
    // the right size without another fit.
    Widget::onSizeChanged();
    normalTextureScaleChangedWithSize();
    pressedTextureScaleChangedWithSize();
    disabledTextureScaleChangedWithSize();
}

// When the set size is ignored, the widget takes its size from this texture: a 120 by 40 image
// gives a 120 by 40 widget at scale 1. Otherwise the image is made to fit m_size. In nine-slice
// mode with the size ignored, nothing changes.
void Button::normalTextureScaleChangedWithSize() {
    if (m_bIgnoreSize) {
        if (!m_bScale9Enabled) {
            m_pButtonNormalRenderer->setScale(1.0f);
            m_fNormalTextureScaleXInSize = m_fNormalTextureScaleYInSize = 1.0f;
            m_size = m_normalTextureSize;
        }
        return;
    }
    if (m_bScale9Enabled) {
        renderer::setPreferredSize(m_pButtonNormalRenderer, m_size);
        // The preferred size already does the fitting, so the scale to rest at is 1, and a press
        // zoom goes to 1.1.
        m_fNormalTextureScaleXInSize = m_fNormalTextureScaleYInSize = 1.0f;
        return;
    }
    CCPoint scales;
    // The factors are kept for the press states. When stretch returns false, the previous ones
    // stay in place.
    if (renderer::stretch(m_pButtonNormalRenderer, m_size, m_normalTextureSize, &scales)) {
        m_fNormalTextureScaleXInSize = scales.x;
        m_fNormalTextureScaleYInSize = scales.y;
    }
}

// Follows the normal fit except that it leaves m_size alone: the normal image alone decides the
// size of a button that ignores its set size.
void Button::pressedTextureScaleChangedWithSize() {
    if (m_bIgnoreSize) {
        if (!m_bScale9Enabled) {
            m_pButtonClickedRenderer->setScale(1.0f);
            m_fPressedTextureScaleXInSize = m_fPressedTextureScaleYInSize = 1.0f;
        }
        return;
    }
    if (m_bScale9Enabled) {
        renderer::setPreferredSize(m_pButtonClickedRenderer, m_size);
        m_fPressedTextureScaleXInSize = m_fPressedTextureScaleYInSize = 1.0f;
        return;
    }
    CCPoint scales;
    if (renderer::stretch(m_pButtonClickedRenderer, m_size, m_pressedTextureSize, &scales)) {
        m_fPressedTextureScaleXInSize = scales.x;
        m_fPressedTextureScaleYInSize = scales.y;
    }
}

// No factors are recorded here, because the press zoom is not applied to the disabled image.
void Button::disabledTextureScaleChangedWithSize() {
    if (m_bIgnoreSize) {
        if (!m_bScale9Enabled) {
            m_pButtonDisableRenderer->setScale(1.0f);
        }
        return;
    }
    if (m_bScale9Enabled) {
        renderer::setPreferredSize(m_pButtonDisableRenderer, m_size);
        return;
    }
    renderer::stretch(m_pButtonDisableRenderer, m_size, m_disabledTextureSize);
}

// Reports the normal texture's own size, not m_size. For a 100 by 50 texture stretched to 200 by
// 100 it still gives 100 by 50.
const CCSize& Button::getContentSize() const { return m_normalTextureSize; }

// --- looks

void Button::onPressStateChangedToNormal() {
    m_pButtonNormalRenderer->setVisible(true);
    m_pButtonClickedRenderer->setVisible(false);
    m_pButtonDisableRenderer->setVisible(false);
    if (m_bPressedTextureLoaded) {
        if (m_bPressedActionEnabled) {
            m_pButtonNormalRenderer->stopAllActions();
            m_pButtonClickedRenderer->stopAllActions();
            // The press left the normal image enlarged, so this shrinks it back to its fit, while
            // the hidden pressed image jumps to its fit, ready to grow on the next press.
            zoom(m_pButtonNormalRenderer, m_fNormalTextureScaleXInSize, m_fNormalTextureScaleYInSize);
            setScales(m_pButtonClickedRenderer, m_fPressedTextureScaleXInSize, m_fPressedTextureScaleYInSize);
        }
        return;
    }
    m_pButtonNormalRenderer->stopAllActions();
    setScales(m_pButtonNormalRenderer, m_fNormalTextureScaleXInSize, m_fNormalTextureScaleYInSize);
}

void Button::onPressStateChangedToPressed() {
    if (m_bPressedTextureLoaded) {
        m_pButtonNormalRenderer->setVisible(false);
        m_pButtonClickedRenderer->setVisible(true);
        m_pButtonDisableRenderer->setVisible(false);
        if (m_bPressedActionEnabled) {
            m_pButtonNormalRenderer->stopAllActions();
            m_pButtonClickedRenderer->stopAllActions();
            // The zoom is added, not multiplied: a fit of 1.0 goes to 1.1, but a fit of 2.0 goes
            // to 2.1, which is only 5 percent larger.
            float scaleX = m_fPressedTextureScaleXInSize + kZoomAdd;
            float scaleY = m_fPressedTextureScaleYInSize + kZoomAdd;
            zoom(m_pButtonClickedRenderer, scaleX, scaleY);
            // The hidden normal image gets the enlarged scale at once, so that on release its
            // shrinking starts from the size the pressed image had.
            setScales(m_pButtonNormalRenderer, scaleX, scaleY);
        }
        return;
    }
    // Without a pressed image the normal one zooms, whatever the flag.
    m_pButtonNormalRenderer->setVisible(true);
    m_pButtonClickedRenderer->setVisible(true);
    m_pButtonDisableRenderer->setVisible(false);
    m_pButtonNormalRenderer->stopAllActions();
    setScales(m_pButtonNormalRenderer, m_fNormalTextureScaleXInSize + kZoomAdd,
              m_fNormalTextureScaleYInSize + kZoomAdd);
}

void Button::onPressStateChangedToDisabled() {
    m_pButtonNormalRenderer->setVisible(false);
    m_pButtonClickedRenderer->setVisible(false);
    m_pButtonDisableRenderer->setVisible(true);
    // Puts both hidden images back to their fits, so a button disabled during a press does not
    // come back with an enlarged scale.
    setScales(m_pButtonNormalRenderer, m_fNormalTextureScaleXInSize, m_fNormalTextureScaleYInSize);
    setScales(m_pButtonClickedRenderer, m_fPressedTextureScaleXInSize, m_fPressedTextureScaleYInSize);
}

// Disabled wins over the bright style. The result is null while the style is neither normal nor
// highlight, as setScale9Enabled leaves it for a time, so callers must allow for that.
CCNode* Button::getVirtualRenderer() {
    if (!m_bBright) {
        return m_pButtonDisableRenderer;
    }
    switch (m_eBrightStyle) {
    case BRIGHT_NORMAL: return m_pButtonNormalRenderer;
    case BRIGHT_HIGHLIGHT: return m_pButtonClickedRenderer;
    default: return nullptr;
    }
}

// The images share the widget's anchor, but the title is moved instead. With a size of 200 by 80,
// anchor (0, 0) puts it at (100, 40) and anchor (0.5, 0.5) at (0, 0).
void Button::setAnchorPoint(const CCPoint& point) {
    CCNode::setAnchorPoint(point);
    m_pButtonNormalRenderer->setAnchorPoint(point);
    m_pButtonClickedRenderer->setAnchorPoint(point);
    m_pButtonDisableRenderer->setAnchorPoint(point);
    // The title sits at the widget's centre.
    m_pTitleRenderer->setPosition(CCPoint(m_size.width * (0.5f - point.x), m_size.height * (0.5f - point.y)));
}

// The title is mirrored along with the images, unlike the colour and opacity updates below, which
// leave it out.
void Button::updateFlippedX() {
    m_pTitleRenderer->setFlipX(m_bFlippedX);
    renderer::flipX(m_pButtonNormalRenderer, m_bFlippedX);
    renderer::flipX(m_pButtonClickedRenderer, m_bFlippedX);
    renderer::flipX(m_pButtonDisableRenderer, m_bFlippedX);
}

void Button::updateFlippedY() {
    m_pTitleRenderer->setFlipY(m_bFlippedY);
    renderer::flipY(m_pButtonNormalRenderer, m_bFlippedY);
    renderer::flipY(m_pButtonClickedRenderer, m_bFlippedY);
    renderer::flipY(m_pButtonDisableRenderer, m_bFlippedY);
}

void Button::updateTextureColor() {
    updateColorToRenderer(m_pButtonNormalRenderer);
    updateColorToRenderer(m_pButtonClickedRenderer);
    updateColorToRenderer(m_pButtonDisableRenderer);
}

void Button::updateTextureOpacity() {
    updateOpacityToRenderer(m_pButtonNormalRenderer);
    updateOpacityToRenderer(m_pButtonClickedRenderer);
    updateOpacityToRenderer(m_pButtonDisableRenderer);
}

void Button::updateTextureRGBA() {
    updateRGBAToRenderer(m_pButtonNormalRenderer);
    updateRGBAToRenderer(m_pButtonClickedRenderer);
    updateRGBAToRenderer(m_pButtonDisableRenderer);
}

// --- title

void Button::setTitleText(const std::string& text) { m_pTitleRenderer->setString(text.c_str()); }

const char* Button::getTitleText() const { return m_pTitleRenderer->getString(); }

// Kept in m_titleColor, apart from the widget's colour, so the title can differ from the images.
void Button::setTitleColor(const ccColor3B& color) {
    m_titleColor = color;
    m_pTitleRenderer->updateDisplayedColor(color);
}

void Button::setTitleFontSize(float size) { m_pTitleRenderer->setFontSize(size); }

float Button::getTitleFontSize() const { return m_pTitleRenderer->getFontSize(); }

void Button::setTitleFontName(const char* fontName) { m_pTitleRenderer->setFontName(fontName); }

const char* Button::getTitleFontName() const { return m_pTitleRenderer->getFontName(); }

// --- cloning

Widget* Button::createCloneInstance() { return Button::create(); }

void Button::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Button*>(widget);
    if (!model) {
        return; // ignored: only a widget of the same kind hands on its properties
    }
    // Copied before the mode switch, which reads it. The switch comes ahead of the loads because
    // it replaces the renderers they fill.
    m_bPrevIgnoreSize = model->m_bPrevIgnoreSize;
    setScale9Enabled(model->m_bScale9Enabled);
    // A state the model has no file for is skipped, so this button keeps what it had there.
    loadTextureNormal(model->m_strNormalFileName.c_str(), model->m_eNormalTexType);
    loadTexturePressed(model->m_strClickedFileName.c_str(), model->m_ePressedTexType);
    loadTextureDisabled(model->m_strDisabledFileName.c_str(), model->m_eDisabledTexType);
    setCapInsetsNormalRenderer(model->m_capInsetsNormal);
    setCapInsetsPressedRenderer(model->m_capInsetsPressed);
    setCapInsetsDisabledRenderer(model->m_capInsetsDisabled);
    setTitleText(model->getTitleText());
    setTitleFontName(model->getTitleFontName());
    setTitleFontSize(model->getTitleFontSize());
    setTitleColor(model->getTitleColor());
    setPressedActionEnabled(model->m_bPressedActionEnabled);
}

} // namespace engine::ui
