// The check box: the five loads and fits, its looks, the toggle on a touch
// that ends on it, and cloning.
#include "Studio/GUI/CheckBox.h"

#include "Studio/GUI/WidgetRenderer.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Create.h"
#include "touch_dispatcher/CCTouch.h"

namespace engine::ui {

// Registers the check box with the object factory and implements it as five sprites that are
// switched on and off, not redrawn. Every image goes through loadInto, which stores its name and
// type, loads it, fits it and reapplies the widget's anchor, flips and colour. The press state
// picks the visible background, while m_bIsSelected decides whether a cross goes with it. A touch
// flips that flag and then calls the listener. The constructor must make the sprites first, since
// nearly all other methods use them without a null test.
ObjectFactory::TInfo CheckBox::Type("CheckBox", &CheckBox::createInstance);

namespace {
// Below zero, so the renderers draw before children of the widget that have the default order of
// 0.
constexpr int kCheckBoxZ = -1;
}

// A virtual call made in a constructor reaches the class under construction, so this runs
// CheckBox::initRenderer and not that of a subclass.
CheckBox::CheckBox() { initRenderer(); }

CheckBox::~CheckBox() {
    m_pSelectedStateEventListener = nullptr;
    m_pfnSelectedStateEventSelector = nullptr;
}

CheckBox* CheckBox::create() {
    return createInitialised<CheckBox>([](CheckBox* box) { return box->init(); });
}

CCObject* CheckBox::createInstance() { return create(); }

// m_bIsSelected starts as true, so setSelectedState(false) counts as a change and hides the front
// cross. Were the field to start as false, the equal-value test would return early and this call
// would leave the cross as it was.
bool CheckBox::init() {
    if (!Widget::init()) {
        return false;
    }
    setSelectedState(false);
    setTouchEnabled(true);
    return true;
}

void CheckBox::initRenderer() {
    // Made once, by the constructor.
    if (m_pBackGroundBoxRenderer) {
        return;
    }
    // The sprites start without a texture, so sizes, flips and visibility can be set before any
    // image is loaded.
    m_pBackGroundBoxRenderer = CCSprite::create();
    m_pBackGroundSelectedBoxRenderer = CCSprite::create();
    m_pFrontCrossRenderer = CCSprite::create();
    m_pBackGroundBoxDisabledRenderer = CCSprite::create();
    m_pFrontCrossDisabledRenderer = CCSprite::create();
    // The qualified call goes straight to CCNode's addChild, past any override in Widget. The node
    // retains its children, which keeps these raw pointers valid while the sprites stay attached.
    // All five share one order value, so they draw in the order they are added: each cross has to
    // follow its background to appear on top of it.
    CCNode::addChild(m_pBackGroundBoxRenderer, kCheckBoxZ, -1);
    CCNode::addChild(m_pBackGroundSelectedBoxRenderer, kCheckBoxZ, -1);
    CCNode::addChild(m_pFrontCrossRenderer, kCheckBoxZ, -1);
    CCNode::addChild(m_pBackGroundBoxDisabledRenderer, kCheckBoxZ, -1);
    CCNode::addChild(m_pFrontCrossDisabledRenderer, kCheckBoxZ, -1);
}

// --- loads

void CheckBox::loadTextures(const char* backGround, const char* backGroundSelected, const char* cross,
                            const char* backGroundDisabled, const char* frontCrossDisabled, TextureResType texType) {
    // The loads are independent: a null or empty name skips that one image and the others still go
    // ahead.
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

void CheckBox::loadInto(CCSprite* sprite, std::string& storedName, TextureResType& storedKind, const char* name,
                        TextureResType kind, bool background) {
    if (!name || !*name) {
        return; // ignored: no name, no texture to load
    }
    // Name and type are stored because copySpecialProperties later reads them to repeat the load
    // on a clone.
    storedName = name;
    storedKind = kind;
    renderer::load(sprite, storedName.c_str(), kind);
    // The fit has to follow the load, because it reads the sprite's content size, which comes from
    // the new texture.
    fit(sprite, background);
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    // Colour and opacity go to the loaded sprite alone, while the two flip calls above run over
    // all five.
    updateRGBAToRenderer(sprite);
}

void CheckBox::loadTextureBackGround(const char* name, TextureResType kind) {
    // The single load that passes true: when the widget ignores its set size, this image decides
    // how large the widget is.
    loadInto(m_pBackGroundBoxRenderer, m_strBackGroundFileName, m_eBackGroundTexType, name, kind, true);
}

void CheckBox::loadTextureBackGroundSelected(const char* name, TextureResType kind) {
    loadInto(m_pBackGroundSelectedBoxRenderer, m_strBackGroundSelectedFileName, m_eBackGroundSelectedTexType, name,
             kind, false);
}

void CheckBox::loadTextureFrontCross(const char* name, TextureResType kind) {
    loadInto(m_pFrontCrossRenderer, m_strFrontCrossFileName, m_eFrontCrossTexType, name, kind, false);
}

void CheckBox::loadTextureBackGroundDisabled(const char* name, TextureResType kind) {
    loadInto(m_pBackGroundBoxDisabledRenderer, m_strBackGroundDisabledFileName, m_eBackGroundDisabledTexType, name,
             kind, false);
}

void CheckBox::loadTextureFrontCrossDisabled(const char* name, TextureResType kind) {
    loadInto(m_pFrontCrossDisabledRenderer, m_strFrontCrossDisabledFileName, m_eFrontCrossDisabledTexType, name, kind,
             false);
}

// --- fits

void CheckBox::fit(CCSprite* sprite, bool background) {
    if (m_bIgnoreSize) {
        sprite->setScale(1.0f);
        if (background) {
            m_size = sprite->getContentSize();
        }
        return;
    }
    // A sprite's content size does not include its scale, so repeated fits start from the same
    // figures and do not build up.
    renderer::stretch(sprite, m_size, sprite->getContentSize());
}

void CheckBox::onSizeChanged() {
    Widget::onSizeChanged();
    // While the size is ignored, this fit writes the background's own size back into m_size,
    // replacing whatever was set there.
    fit(m_pBackGroundBoxRenderer, true);
    fit(m_pBackGroundSelectedBoxRenderer, false);
    fit(m_pFrontCrossRenderer, false);
    fit(m_pBackGroundBoxDisabledRenderer, false);
    fit(m_pFrontCrossDisabledRenderer, false);
}

// Reports the background's unscaled size, not m_size: a 40 by 40 image stretched to 80 by 40 still
// answers 40 by 40.
const CCSize& CheckBox::getContentSize() const { return m_pBackGroundBoxRenderer->getContentSize(); }

// --- looks and state

void CheckBox::onPressStateChangedToNormal() {
    m_pBackGroundBoxRenderer->setVisible(true);
    m_pBackGroundSelectedBoxRenderer->setVisible(false);
    m_pBackGroundBoxDisabledRenderer->setVisible(false);
    // The cross follows the flag, so coming back from the disabled look restores it for a selected
    // box.
    m_pFrontCrossRenderer->setVisible(m_bIsSelected);
    m_pFrontCrossDisabledRenderer->setVisible(false);
}

// Leaves m_pFrontCrossRenderer alone, so a cross that was showing in the normal look stays visible
// over the pressed background.
void CheckBox::onPressStateChangedToPressed() {
    m_pBackGroundBoxRenderer->setVisible(false);
    m_pBackGroundSelectedBoxRenderer->setVisible(true);
    m_pBackGroundBoxDisabledRenderer->setVisible(false);
    m_pFrontCrossDisabledRenderer->setVisible(false);
}

void CheckBox::onPressStateChangedToDisabled() {
    m_pBackGroundBoxRenderer->setVisible(false);
    m_pBackGroundSelectedBoxRenderer->setVisible(false);
    m_pBackGroundBoxDisabledRenderer->setVisible(true);
    // The two crosses trade places: the normal one is hidden whatever the flag says, and the
    // disabled one takes over showing it.
    m_pFrontCrossRenderer->setVisible(false);
    m_pFrontCrossDisabledRenderer->setVisible(m_bIsSelected);
}

void CheckBox::setSelectedState(bool selected) {
    if (selected == m_bIsSelected) {
        return;
    }
    m_bIsSelected = selected;
    m_pFrontCrossRenderer->setVisible(selected);
}

void CheckBox::onTouchEnded(CCTouch* touch, CCEvent*) {
    // Stored before anything else, because the parent is handed this position at the end.
    m_touchEndPos = touch->getLocation();
    // The toggle depends on the box still having focus when the touch ends; without it the flag
    // stays as it was and no event is sent.
    if (m_bFocus) {
        // Sent before the flip, so code run by this call still reads the old selected state.
        releaseUpEvent();
        if (m_bIsSelected) {
            // Flag and cross change before the event, so a listener that calls getSelectedState
            // gets the new value.
            m_bIsSelected = false;
            m_pFrontCrossRenderer->setVisible(false);
            unSelectedEvent();
        } else {
            m_bIsSelected = true;
            m_pFrontCrossRenderer->setVisible(true);
            selectedEvent();
        }
    }
    // Comes after the focus test above, which needs the value from before the touch ended. This
    // and the report to the parent run whether or not the box toggled.
    setFocused(false);
    if (Widget* parent = getWidgetParent()) {
        parent->checkChildInfo(2, this, m_touchEndPos);
    }
}

// Passing null for either argument silences the events, since both are tested before a call.
void CheckBox::addEventListenerCheckBox(CCObject* target, SEL_SelectedStateEvent selector) {
    m_pSelectedStateEventListener = target;
    m_pfnSelectedStateEventSelector = selector;
}

void CheckBox::selectedEvent() {
    // The box passes itself as the sender, so one target can serve several boxes and tell them
    // apart.
    if (m_pSelectedStateEventListener && m_pfnSelectedStateEventSelector) {
        (m_pSelectedStateEventListener->*m_pfnSelectedStateEventSelector)(this, CHECKBOX_STATE_EVENT_SELECTED);
    }
}

void CheckBox::unSelectedEvent() {
    if (m_pSelectedStateEventListener && m_pfnSelectedStateEventSelector) {
        (m_pSelectedStateEventListener->*m_pfnSelectedStateEventSelector)(this, CHECKBOX_STATE_EVENT_UNSELECTED);
    }
}

CCNode* CheckBox::getVirtualRenderer() { return m_pBackGroundBoxRenderer; }

// The five sprites get the same anchor as the node, so the picture does not jump when another look
// is shown.
void CheckBox::setAnchorPoint(const CCPoint& point) {
    CCNode::setAnchorPoint(point);
    m_pBackGroundBoxRenderer->setAnchorPoint(point);
    m_pBackGroundSelectedBoxRenderer->setAnchorPoint(point);
    m_pFrontCrossRenderer->setAnchorPoint(point);
    m_pBackGroundBoxDisabledRenderer->setAnchorPoint(point);
    m_pFrontCrossDisabledRenderer->setAnchorPoint(point);
}

// Hidden sprites are flipped too, so a later change of look needs no flip of its own; the colour
// and opacity updates below work the same way.
void CheckBox::updateFlippedX() {
    m_pBackGroundBoxRenderer->setFlipX(m_bFlippedX);
    m_pBackGroundSelectedBoxRenderer->setFlipX(m_bFlippedX);
    m_pFrontCrossRenderer->setFlipX(m_bFlippedX);
    m_pBackGroundBoxDisabledRenderer->setFlipX(m_bFlippedX);
    m_pFrontCrossDisabledRenderer->setFlipX(m_bFlippedX);
}

void CheckBox::updateFlippedY() {
    m_pBackGroundBoxRenderer->setFlipY(m_bFlippedY);
    m_pBackGroundSelectedBoxRenderer->setFlipY(m_bFlippedY);
    m_pFrontCrossRenderer->setFlipY(m_bFlippedY);
    m_pBackGroundBoxDisabledRenderer->setFlipY(m_bFlippedY);
    m_pFrontCrossDisabledRenderer->setFlipY(m_bFlippedY);
}

void CheckBox::updateTextureColor() {
    updateColorToRenderer(m_pBackGroundBoxRenderer);
    updateColorToRenderer(m_pBackGroundSelectedBoxRenderer);
    updateColorToRenderer(m_pFrontCrossRenderer);
    updateColorToRenderer(m_pBackGroundBoxDisabledRenderer);
    updateColorToRenderer(m_pFrontCrossDisabledRenderer);
}

void CheckBox::updateTextureOpacity() {
    updateOpacityToRenderer(m_pBackGroundBoxRenderer);
    updateOpacityToRenderer(m_pBackGroundSelectedBoxRenderer);
    updateOpacityToRenderer(m_pFrontCrossRenderer);
    updateOpacityToRenderer(m_pBackGroundBoxDisabledRenderer);
    updateOpacityToRenderer(m_pFrontCrossDisabledRenderer);
}

void CheckBox::updateTextureRGBA() {
    updateRGBAToRenderer(m_pBackGroundBoxRenderer);
    updateRGBAToRenderer(m_pBackGroundSelectedBoxRenderer);
    updateRGBAToRenderer(m_pFrontCrossRenderer);
    updateRGBAToRenderer(m_pBackGroundBoxDisabledRenderer);
    updateRGBAToRenderer(m_pFrontCrossDisabledRenderer);
}

// --- cloning

Widget* CheckBox::createCloneInstance() { return CheckBox::create(); }

// Copies by repeating the model's loads, so the clone's sprites are fitted and coloured by its own
// settings. An image the model never loaded has an empty name, which loadInto skips. The listener
// pair is not copied here.
void CheckBox::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<CheckBox*>(widget);
    if (!model) {
        return; // ignored: only a widget of the same kind hands on its properties
    }
    loadTextureBackGround(model->m_strBackGroundFileName.c_str(), model->m_eBackGroundTexType);
    loadTextureBackGroundSelected(model->m_strBackGroundSelectedFileName.c_str(), model->m_eBackGroundSelectedTexType);
    loadTextureFrontCross(model->m_strFrontCrossFileName.c_str(), model->m_eFrontCrossTexType);
    loadTextureBackGroundDisabled(model->m_strBackGroundDisabledFileName.c_str(), model->m_eBackGroundDisabledTexType);
    loadTextureFrontCrossDisabled(model->m_strFrontCrossDisabledFileName.c_str(), model->m_eFrontCrossDisabledTexType);
    setSelectedState(model->m_bIsSelected);
}

} // namespace engine::ui
