// The slider: the bar and progress loads and fits, the ball, the percent
// from a touch, the nine-slice switch and cloning.
#include "Studio/GUI/Slider.h"

#include "Studio/GUI/WidgetRenderer.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Create.h"
#include "touch_dispatcher/CCTouch.h"

namespace engine::ui {

// Keeps one whole-number percent and makes three things agree with it: the ball's place, the
// visible part of the progress image and what the listener hears. Touches are turned into a
// percent by getPercentWithBallPos, while loads and size changes run the two fit methods; these
// paths meet in setPercent, which does the placing. The bar has to be fitted before the progress
// image, because the bar's fit sets m_fBarLength and, when the size follows the image, m_size, and
// the progress fit reads both. File names and texture types are remembered so that the nine-slice
// switch and cloning can load the images again.
ObjectFactory::TInfo Slider::Type("Slider", &Slider::createInstance);

namespace {
// Negative orders draw the parts behind the slider's ordinary children, with the bar lowest, the
// progress over it and the ball on top.
constexpr int kBarZ = -3;
constexpr int kProgressZ = -2;
constexpr int kBallZ = -1;
} // namespace

// A virtual call in a constructor runs this class's own version, so a subclass's initRenderer is
// not reached from here.
Slider::Slider() { initRenderer(); }

// The listener is not owned, so it is forgotten and not released.
Slider::~Slider() {
    m_pSliderEventListener = nullptr;
    m_pfnSliderEventSelector = nullptr;
}

Slider* Slider::create() {
    return createInitialised<Slider>([](Slider* slider) { return slider->init(); });
}

CCObject* Slider::createInstance() { return create(); }

bool Slider::init() {
    if (!Widget::init()) {
        return false;
    }
    // Comes after the base class has succeeded; a slider that is constructed but not initialised
    // has its renderers without this step.
    setTouchEnabled(true);
    return true;
}

void Slider::initRenderer() {
    // Made once, by the constructor.
    if (m_pBarRenderer) {
        return;
    }
    // Plain sprites, matching m_bScale9Enabled, which starts as false.
    m_pBarRenderer = renderer::make(false);
    m_pProgressBarRenderer = renderer::make(false);
    // The anchor is the middle of the left edge, so the image keeps its left end and loses width
    // on the right as the percent falls.
    m_pProgressBarRenderer->setAnchorPoint(CCPoint(0.0f, 0.5f));
    // The qualified call goes to CCNode's own addChild, past any override that treats children as
    // widgets.
    CCNode::addChild(m_pBarRenderer, kBarZ, -1);
    CCNode::addChild(m_pProgressBarRenderer, kProgressZ, -1);
    m_pSlidBallNormalRenderer = CCSprite::create();
    m_pSlidBallPressedRenderer = CCSprite::create();
    m_pSlidBallPressedRenderer->setVisible(false);
    m_pSlidBallDisabledRenderer = CCSprite::create();
    m_pSlidBallDisabledRenderer->setVisible(false);
    // One node carries the three ball images, so setPercent moves a single position and whichever
    // image is visible is already in place.
    m_pSlidBallRenderer = CCNode::create();
    m_pSlidBallRenderer->addChild(m_pSlidBallNormalRenderer);
    m_pSlidBallRenderer->addChild(m_pSlidBallPressedRenderer);
    m_pSlidBallRenderer->addChild(m_pSlidBallDisabledRenderer);
    CCNode::addChild(m_pSlidBallRenderer, kBallZ, -1);
}

// --- loads

void Slider::loadBarTexture(const char* fileName, TextureResType texType) {
    if (!fileName || !*fileName) {
        return; // ignored: no name, no texture to load
    }
    m_strTextureFile = fileName;
    m_eBarTexType = texType;
    renderer::load(m_pBarRenderer, m_strTextureFile.c_str(), texType);
    // Gives the renderer the widget's colour and opacity after the load, so that the new image
    // matches the other parts.
    updateRGBAToRenderer(m_pBarRenderer);
    // The bar goes first: the progress fit on the next line depends on the length and size this
    // one sets.
    barRendererScaleChangedWithSize();
    progressBarRendererScaleChangedWithSize();
}

void Slider::loadProgressBarTexture(const char* fileName, TextureResType texType) {
    if (!fileName || !*fileName) {
        return; // ignored: no name, no texture to load
    }
    m_strProgressBarTextureFile = fileName;
    m_eProgressBarTexType = texType;
    renderer::load(m_pProgressBarRenderer, m_strProgressBarTextureFile.c_str(), texType);
    updateRGBAToRenderer(m_pProgressBarRenderer);
    // A renderer newly made by setScale9Enabled gets its left anchor here.
    m_pProgressBarRenderer->setAnchorPoint(CCPoint(0.0f, 0.5f));
    // Records the full size before the fit leads to setPercent, which narrows the sprite. Read
    // afterwards, a bar at 50 percent would take half its width for the whole.
    m_ProgressBarTextureSize = m_pProgressBarRenderer->getContentSize();
    progressBarRendererScaleChangedWithSize();
}

// The three images share one texture type. A null or empty name leaves that image as it was, so a
// caller can replace just some of them.
void Slider::loadSlidBallTextures(const char* normal, const char* pressed, const char* disabled,
                                  TextureResType texType) {
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadSlidBallTextureNormal(const char* normal, TextureResType texType) {
    if (!normal || !*normal) {
        return; // ignored: no name, no texture to load
    }
    m_strSlidBallNormalTextureFile = normal;
    m_eBallNTexType = texType;
    renderer::load(m_pSlidBallNormalRenderer, m_strSlidBallNormalTextureFile.c_str(), texType);
    updateRGBAToRenderer(m_pSlidBallNormalRenderer);
}

void Slider::loadSlidBallTexturePressed(const char* pressed, TextureResType texType) {
    if (!pressed || !*pressed) {
        return; // ignored: no name, no texture to load
    }
    m_strSlidBallPressedTextureFile = pressed;
    m_eBallPTexType = texType;
    renderer::load(m_pSlidBallPressedRenderer, m_strSlidBallPressedTextureFile.c_str(), texType);
    updateRGBAToRenderer(m_pSlidBallPressedRenderer);
}

void Slider::loadSlidBallTextureDisabled(const char* disabled, TextureResType texType) {
    if (!disabled || !*disabled) {
        return; // ignored: no name, no texture to load
    }
    m_strSlidBallDisabledTextureFile = disabled;
    m_eBallDTexType = texType;
    renderer::load(m_pSlidBallDisabledRenderer, m_strSlidBallDisabledTextureFile.c_str(), texType);
    updateRGBAToRenderer(m_pSlidBallDisabledRenderer);
}

// --- nine-slice and insets

void Slider::setScale9Enabled(bool able) {
    if (m_bScale9Enabled == able) {
        return;
    }
    // Set before the loads below, because the fits they run choose their branch by this flag.
    m_bScale9Enabled = able;
    // The removed renderers must not be used after this; both members get new nodes before
    // anything reads them again.
    CCNode::removeChild(m_pBarRenderer, true);
    CCNode::removeChild(m_pProgressBarRenderer, true);
    m_pBarRenderer = renderer::make(able);
    m_pProgressBarRenderer = renderer::make(able);
    // Copies, because the loads assign to these same members and would otherwise be handed a
    // pointer into the string they overwrite.
    std::string bar = m_strTextureFile;
    std::string progress = m_strProgressBarTextureFile;
    loadBarTexture(bar.c_str(), m_eBarTexType);
    loadProgressBarTexture(progress.c_str(), m_eProgressBarTexType);
    // The same orders as in initRenderer put the new bars under the ball, although they are added
    // after it.
    CCNode::addChild(m_pBarRenderer, kBarZ, -1);
    CCNode::addChild(m_pProgressBarRenderer, kProgressZ, -1);
    followScale9Switch(able, m_bPrevIgnoreSize);
    // The new renderers know nothing of the stored insets, so these are applied again; with
    // nine-slice off the two calls only store them.
    setCapInsetsBarRenderer(m_capInsetsBarRenderer);
    setCapInsetProgressBarRebderer(m_capInsetsProgressBarRenderer);
}

// A nine-slice slider refuses to follow the image's size. The refused request is not remembered in
// m_bPrevIgnoreSize either.
void Slider::ignoreContentAdaptWithSize(bool ignore) {
    if (m_bScale9Enabled && ignore) {
        return;
    }
    Widget::ignoreContentAdaptWithSize(ignore);
    m_bPrevIgnoreSize = ignore;
}

void Slider::setCapInsets(const CCRect& capInsets) {
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRebderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const CCRect& capInsets) {
    // Stored even while nine-slice is off, so insets set early take effect when setScale9Enabled
    // turns it on.
    m_capInsetsBarRenderer = capInsets;
    if (m_bScale9Enabled) {
        renderer::setCapInsets(m_pBarRenderer, capInsets);
    }
}

void Slider::setCapInsetProgressBarRebderer(const CCRect& capInsets) {
    m_capInsetsProgressBarRenderer = capInsets;
    if (m_bScale9Enabled) {
        renderer::setCapInsets(m_pProgressBarRenderer, capInsets);
    }
}

// --- percent

void Slider::setPercent(int percent) {
    // Tells nobody: the listener hears only of changes that come from touches.
    percent = percent > 100 ? 100 : percent;
    percent = percent < 0 ? 0 : percent;
    m_nPercent = percent;
    float ratio = static_cast<float>(percent) * 0.01f;
    // Position 0 is the middle of the bar, hence the 0.5. With a length of 200, 25 percent puts
    // the ball at (0.25 - 0.5) * 200 = -50.
    m_pSlidBallRenderer->setPosition(CCPoint((ratio - 0.5f) * m_fBarLength, 0.0f));
    if (m_bScale9Enabled) {
        // A nine-slice image is resized and not cut, so that its end caps stay whole.
        renderer::setPreferredSize(m_pProgressBarRenderer,
                                   CCSize(m_fBarLength * ratio, m_ProgressBarTextureSize.height));
        return;
    }
    if (auto* sprite = dynamic_cast<CCSprite*>(m_pProgressBarRenderer)) {
        CCRect rect = sprite->getTextureRect();
        // Starts from the recorded full width and not from the current one, so repeated calls do
        // not add up: a width of 120 gives 30 at 25 percent and 120 again at 100.
        rect.size.width = m_ProgressBarTextureSize.width * ratio;
        sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
    }
}

int Slider::getPercentWithBallPos(float x) const {
    // A bar without length has no place for a percent: 0, not a division by 0.
    if (m_fBarLength <= 0) {
        return 0;
    }
    // The reverse of the ball placement in setPercent: with a length of 200, x = -50 gives (-50 +
    // 100) / 200, or 25 percent.
    float percent = ((x + m_fBarLength * 0.5f) / m_fBarLength) * 100.0f;
    // Clamped before the cut to an int, which a far touch would overflow;
    // setPercent clamps to the same range.
    if (!(percent > 0.0f)) {
        // The negated comparison also brings a NaN here, since a NaN compares false with
        // everything.
        return 0;
    }
    if (percent > 100.0f) {
        return 100;
    }
    // Cuts the fraction, so 99.9 becomes 99 and 100 is reached only at the right end or beyond it.
    return static_cast<int>(percent);
}

void Slider::addEventListenerSlider(CCObject* target, SEL_SlidPercentChangedEvent selector) {
    m_pSliderEventListener = target;
    m_pfnSliderEventSelector = selector;
}

void Slider::percentChangedEvent() {
    if (m_pSliderEventListener && m_pfnSliderEventSelector) {
        (m_pSliderEventListener->*m_pfnSliderEventSelector)(this, SLIDER_PERCENTCHANGED);
    }
}

// --- touches

bool Slider::onTouchBegan(CCTouch* touch, CCEvent* event) {
    // The base method runs first, because m_bHitted and m_touchStartPos are read after it. A touch
    // that misses leaves the percent alone.
    bool pass = Widget::onTouchBegan(touch, event);
    if (m_bHitted) {
        CCPoint local = convertToNodeSpace(m_touchStartPos);
        setPercent(getPercentWithBallPos(local.x));
        percentChangedEvent();
    }
    return pass;
}

void Slider::onTouchMoved(CCTouch* touch, CCEvent*) {
    // The base method is not called here. A drag that leaves the slider still counts and is held
    // at 0 or 100.
    m_touchMovePos = touch->getLocation();
    CCPoint local = convertToNodeSpace(m_touchMovePos);
    m_pSlidBallRenderer->setPosition(CCPoint(local.x, 0.0f));
    // Decides the ball's final place in whole percents: with a length of 200, a touch at x = 33
    // gives 66.5, cut to 66, and the ball goes to 32.
    setPercent(getPercentWithBallPos(local.x));
    percentChangedEvent();
}

// --- fits

const CCSize& Slider::getContentSize() const { return m_pBarRenderer->getContentSize(); }

void Slider::onSizeChanged() {
    Widget::onSizeChanged();
    barRendererScaleChangedWithSize();
    progressBarRendererScaleChangedWithSize();
}

void Slider::barRendererScaleChangedWithSize() {
    if (m_bIgnoreSize) {
        m_pBarRenderer->setScale(1.0f);
        // Here the image decides the widget's size; in the other branch the widget's size decides
        // how far the image is stretched.
        m_size = m_pBarRenderer->getContentSize();
        m_fBarLength = m_size.width;
    } else {
        m_fBarLength = m_size.width;
        if (m_bScale9Enabled) {
            renderer::setPreferredSize(m_pBarRenderer, m_size);
        } else if (!renderer::stretch(m_pBarRenderer, m_size, m_pBarRenderer->getContentSize())) {
            return;
        }
    }
    // The percent has not changed, but the ball's place and the progress width depend on the new
    // length.
    setPercent(m_nPercent);
}

void Slider::progressBarRendererScaleChangedWithSize() {
    // Even when the size follows the image, a plain progress image is stretched to m_size, which
    // by then is the size of the bar image.
    if (m_bIgnoreSize) {
        // Before a progress image is loaded its size is zero: scale 1, as
        // with a custom size, instead of an infinite scale.
        if (!m_bScale9Enabled && !renderer::stretch(m_pProgressBarRenderer, m_size, m_ProgressBarTextureSize)) {
            return;
        }
    } else if (m_bScale9Enabled) {
        renderer::setPreferredSize(m_pProgressBarRenderer, m_size);
        // Taken at full width, before setPercent narrows the renderer; setPercent uses the height
        // from it.
        m_ProgressBarTextureSize = m_pProgressBarRenderer->getContentSize();
    } else if (!renderer::stretch(m_pProgressBarRenderer, m_size, m_ProgressBarTextureSize)) {
        return;
    }
    // The left end of the bar, which is -100 for a length of 200; together with the left anchor
    // the progress starts exactly there.
    m_pProgressBarRenderer->setPosition(CCPoint(-m_fBarLength * 0.5f, 0.0f));
    setPercent(m_nPercent);
}

// --- looks

void Slider::showBall(bool normal, bool pressed, bool disabled) {
    m_pSlidBallNormalRenderer->setVisible(normal);
    m_pSlidBallPressedRenderer->setVisible(pressed);
    m_pSlidBallDisabledRenderer->setVisible(disabled);
}

void Slider::onPressStateChangedToNormal() { showBall(true, false, false); }

void Slider::onPressStateChangedToPressed() { showBall(false, true, false); }

void Slider::onPressStateChangedToDisabled() { showBall(false, false, true); }

void Slider::updateTextureColor() {
    updateColorToRenderer(m_pBarRenderer);
    updateColorToRenderer(m_pProgressBarRenderer);
    // The hidden ball images are updated too, so a later change of press state shows the right
    // colour at once.
    updateColorToRenderer(m_pSlidBallNormalRenderer);
    updateColorToRenderer(m_pSlidBallPressedRenderer);
    updateColorToRenderer(m_pSlidBallDisabledRenderer);
}

void Slider::updateTextureOpacity() {
    updateOpacityToRenderer(m_pBarRenderer);
    updateOpacityToRenderer(m_pProgressBarRenderer);
    updateOpacityToRenderer(m_pSlidBallNormalRenderer);
    updateOpacityToRenderer(m_pSlidBallPressedRenderer);
    updateOpacityToRenderer(m_pSlidBallDisabledRenderer);
}

void Slider::updateTextureRGBA() {
    updateRGBAToRenderer(m_pBarRenderer);
    updateRGBAToRenderer(m_pProgressBarRenderer);
    updateRGBAToRenderer(m_pSlidBallNormalRenderer);
    updateRGBAToRenderer(m_pSlidBallPressedRenderer);
    updateRGBAToRenderer(m_pSlidBallDisabledRenderer);
}

// --- cloning

Widget* Slider::createCloneInstance() { return Slider::create(); }

void Slider::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Slider*>(widget);
    if (!model) {
        return; // ignored: only a widget of the same kind hands on its properties
    }
    // Has to come before the switch on the next line, which reads it.
    m_bPrevIgnoreSize = model->m_bPrevIgnoreSize;
    // Switched before the loads, so that the images go straight into renderers of the final kind.
    setScale9Enabled(model->m_bScale9Enabled);
    loadBarTexture(model->m_strTextureFile.c_str(), model->m_eBarTexType);
    loadProgressBarTexture(model->m_strProgressBarTextureFile.c_str(), model->m_eProgressBarTexType);
    loadSlidBallTextureNormal(model->m_strSlidBallNormalTextureFile.c_str(), model->m_eBallNTexType);
    loadSlidBallTexturePressed(model->m_strSlidBallPressedTextureFile.c_str(), model->m_eBallPTexType);
    loadSlidBallTextureDisabled(model->m_strSlidBallDisabledTextureFile.c_str(), model->m_eBallDTexType);
    // Comes last, when the loads have set the bar length and the full progress size.
    setPercent(model->m_nPercent);
}

} // namespace engine::ui
