// The text field widget: its renderer, the text setters through the
// maximum length and the mask, the per-frame event pump, the touch area
// and cloning.
#include "Studio/GUI/TextField.h"

#include "support/Create.h"

namespace engine::ui {

// Wraps an input renderer as a widget and keeps the widget's size and the renderer's scale in step
// with the text. Setters that change the look of the text forward to the renderer and then refit
// it, and setText also applies the length limit and the mask. Keyboard activity comes back as
// flags on the renderer, which update polls on each frame, reports to the listener and clears. The
// renderer exists only after initRenderer, so the methods that use it directly check for null or
// fall back to an empty value.
ObjectFactory::TInfo TextField::Type("TextField", &TextField::createInstance);

TextField::TextField() = default;

// The listener is not retained, so there is nothing to release.
TextField::~TextField() {
    m_pTextFieldEventListener = nullptr;
    m_pfnTextFieldEventSelector = nullptr;
}

TextField* TextField::create() {
    return createInitialised<TextField>([](TextField* field) { return field->init(); });
}

CCObject* TextField::createInstance() { return create(); }

bool TextField::init() {
    if (!Widget::init()) {
        return false;
    }
    // Needed for typing by touch, as onTouchBegan is what attaches the keyboard to a field that
    // was hit.
    setTouchEnabled(true);
    return true;
}

void TextField::initRenderer() {
    m_pTextFieldRenderer = UICCTextField::create("input words here", "Thonburi", 20);
    // If creation fails the pointer stays null, and the setters then do nothing.
    if (m_pTextFieldRenderer) {
        CCNode::addChild(m_pTextFieldRenderer, -1, -1);
    }
}

void TextField::onEnter() {
    Widget::onEnter();
    // Without this schedule update would not run, and the keyboard flags would never reach the
    // listener.
    scheduleUpdate();
}

void TextField::setTouchSize(const CCSize& size) {
    // Only stored: hitTest uses the two values while m_bUseTouchArea is set and ignores them
    // otherwise.
    m_fTouchWidth = size.width;
    m_fTouchHeight = size.height;
}

void TextField::setText(const std::string& text) {
    if (!m_pTextFieldRenderer) {
        return; // an uninitialised field has no renderer to change
    }
    // A copy, because the limit below may shorten the text while the caller's string must stay as
    // it is.
    std::string copy = text;
    if (m_pTextFieldRenderer->isMaxLengthEnabled()) {
        int keep = m_pTextFieldRenderer->getMaxLength();
        int chars = 0;
        for (size_t i = 0; i < copy.size(); ++i) {
            // UTF-8 continuation bytes have 10 as their top bits. Only the other bytes begin a
            // character, so the limit counts characters and not bytes.
            if ((static_cast<unsigned char>(copy[i]) & 0xC0) != 0x80) {
                if (chars == keep) {
                    // Cuts just before the first character over the limit and so never inside one.
                    // With a limit of 2, "aéb" takes 1 + 2 + 1 bytes and is resized to 3, leaving
                    // "aé". A limit of 0 empties the text, and a negative one never matches, so
                    // nothing is cut.
                    copy.resize(i);
                    break;
                }
                ++chars;
            }
        }
    }
    if (m_pTextFieldRenderer->isPasswordEnabled()) {
        m_pTextFieldRenderer->setPasswordText(copy.c_str());
        // Emptied first, because insertText adds to what is already there. The length passed to it
        // is in bytes.
        m_pTextFieldRenderer->setString("");
        m_pTextFieldRenderer->insertText(copy.c_str(), static_cast<int>(copy.size()));
    } else {
        m_pTextFieldRenderer->setString(copy.c_str());
    }
    // New text has a new natural size, so the scale or the widget's size has to be worked out
    // again.
    textfieldRendererScaleChangedWithSize();
}

const char* TextField::getStringValue() { return m_pTextFieldRenderer ? m_pTextFieldRenderer->getString() : ""; }

void TextField::setPlaceHolder(const std::string& value) {
    if (!m_pTextFieldRenderer) {
        return; // an uninitialised field has no renderer to change
    }
    m_pTextFieldRenderer->setPlaceHolder(value.c_str());
    textfieldRendererScaleChangedWithSize();
}

const char* TextField::getPlaceHolder() { return m_pTextFieldRenderer ? m_pTextFieldRenderer->getPlaceHolder() : ""; }

void TextField::setFontSize(int size) {
    if (!m_pTextFieldRenderer) {
        return; // an uninitialised field has no renderer to change
    }
    m_pTextFieldRenderer->setFontSize(static_cast<float>(size));
    textfieldRendererScaleChangedWithSize();
}

int TextField::getFontSize() {
    // Cuts any fraction of the renderer's float size, so a clone receives a whole number.
    return m_pTextFieldRenderer ? static_cast<int>(m_pTextFieldRenderer->getFontSize()) : 0;
}

void TextField::setFontName(const std::string& name) {
    if (!m_pTextFieldRenderer) {
        return; // an uninitialised field has no renderer to change
    }
    m_pTextFieldRenderer->setFontName(name.c_str());
    textfieldRendererScaleChangedWithSize();
}

const char* TextField::getFontName() { return m_pTextFieldRenderer ? m_pTextFieldRenderer->getFontName() : ""; }

void TextField::setTextAreaSize(const CCSize& size) {
    if (m_pTextFieldRenderer) {
        // Lasts until the next refit, which sets the dimensions again from m_size or to zero.
        m_pTextFieldRenderer->setDimensions(size);
    }
}

void TextField::setTextHorizontalAlignment(CCTextAlignment alignment) {
    if (m_pTextFieldRenderer) {
        m_pTextFieldRenderer->setHorizontalAlignment(alignment);
    }
}

void TextField::setTextVerticalAlignment(CCVerticalTextAlignment alignment) {
    if (m_pTextFieldRenderer) {
        m_pTextFieldRenderer->setVerticalAlignment(alignment);
    }
}

void TextField::setMaxLengthEnabled(bool enable) {
    if (m_pTextFieldRenderer) {
        // Does not shorten the text already shown; that happens at the next setText or
        // setMaxLength.
        m_pTextFieldRenderer->setMaxLengthEnabled(enable);
    }
}

bool TextField::isMaxLengthEnabled() { return m_pTextFieldRenderer && m_pTextFieldRenderer->isMaxLengthEnabled(); }

void TextField::setMaxLength(int length) {
    if (!m_pTextFieldRenderer) {
        return; // an uninitialised field has no renderer to change
    }
    m_pTextFieldRenderer->setMaxLength(length);
    // Sends the current text through setText again so that the new limit applies to it, provided
    // the limit is enabled. The parameter is a std::string, so the text is copied before the
    // renderer is changed.
    setText(getStringValue());
}

int TextField::getMaxLength() { return m_pTextFieldRenderer ? m_pTextFieldRenderer->getMaxLength() : 0; }

void TextField::setPasswordEnabled(bool enable) {
    if (m_pTextFieldRenderer) {
        // Only flips the switch; the text passes through the mask the next time setText runs.
        m_pTextFieldRenderer->setPasswordEnabled(enable);
    }
}

bool TextField::isPasswordEnabled() { return m_pTextFieldRenderer && m_pTextFieldRenderer->isPasswordEnabled(); }

void TextField::setPasswordStyleText(const char* styleText) {
    // The field keeps its own copy for cloning, even when there is no renderer yet. Null becomes
    // an empty string, as a std::string cannot be built from null.
    m_strPasswordStyleText = styleText ? styleText : "";
    if (!m_pTextFieldRenderer) {
        return; // an uninitialised field has no renderer to change
    }
    m_pTextFieldRenderer->setPasswordStyleText(styleText);
    // Sets the text once more so that it is shown with the new mask.
    setText(getStringValue());
}

void TextField::attachWithIME() {
    if (m_pTextFieldRenderer) {
        m_pTextFieldRenderer->attachWithIME();
    }
}

void TextField::didNotSelectSelf() {
    if (m_pTextFieldRenderer) {
        // Closes the keyboard session that attachWithIME or a touch opened.
        m_pTextFieldRenderer->detachWithIME();
    }
}

// False without a renderer, as with the three flags below, so update then sends nothing.
bool TextField::getAttachWithIME() { return m_pTextFieldRenderer && m_pTextFieldRenderer->getAttachWithIME(); }

void TextField::setAttachWithIME(bool attach) {
    if (m_pTextFieldRenderer) {
        m_pTextFieldRenderer->setAttachWithIME(attach);
    }
}

bool TextField::getDetachWithIME() { return m_pTextFieldRenderer && m_pTextFieldRenderer->getDetachWithIME(); }

void TextField::setDetachWithIME(bool detach) {
    if (m_pTextFieldRenderer) {
        m_pTextFieldRenderer->setDetachWithIME(detach);
    }
}

bool TextField::getInsertText() { return m_pTextFieldRenderer && m_pTextFieldRenderer->getInsertText(); }

void TextField::setInsertText(bool insert) {
    if (m_pTextFieldRenderer) {
        m_pTextFieldRenderer->setInsertText(insert);
    }
}

bool TextField::getDeleteBackward() { return m_pTextFieldRenderer && m_pTextFieldRenderer->getDeleteBackward(); }

void TextField::setDeleteBackward(bool deleteBackward) {
    if (m_pTextFieldRenderer) {
        m_pTextFieldRenderer->setDeleteBackward(deleteBackward);
    }
}

void TextField::addEventListenerTextField(CCObject* target, SEL_TextFieldEvent selector) {
    m_pTextFieldEventListener = target;
    m_pfnTextFieldEventSelector = selector;
}

void TextField::sendEvent(TextFiledEventType type) {
    // Both halves are needed, since calling through a null member pointer is undefined.
    if (m_pTextFieldEventListener && m_pfnTextFieldEventSelector) {
        (m_pTextFieldEventListener->*m_pfnTextFieldEventSelector)(this, type);
    }
}

void TextField::update(float) {
    // A listener may drop the last other reference to the field.
    retain();
    // The flags are plain booleans, so several characters typed within one frame give a single
    // insert event. If more than one flag is up, the order is always attach, detach, insert,
    // delete.
    if (getAttachWithIME()) {
        sendEvent(TextFieldEventAttachWithIME);
        setAttachWithIME(false);
    }
    if (getDetachWithIME()) {
        sendEvent(TextFieldEventDetachWithIME);
        setDetachWithIME(false);
    }
    if (getInsertText()) {
        sendEvent(TextFieldEventInsertText);
        setInsertText(false);
        // The keyboard changed the text without going through setText, so the refit has to be done
        // here.
        textfieldRendererScaleChangedWithSize();
    }
    if (getDeleteBackward()) {
        sendEvent(TextFieldEventDeleteBackward);
        setDeleteBackward(false);
        textfieldRendererScaleChangedWithSize();
    }
    // Must stay the last statement, because it may destroy the field.
    release();
}

void TextField::setAnchorPoint(const CCPoint& point) {
    // Both nodes get the same anchor, so the text stays lined up with the area hitTest works out
    // from it.
    CCNode::setAnchorPoint(point);
    if (m_pTextFieldRenderer) {
        m_pTextFieldRenderer->setAnchorPoint(point);
    }
}

const CCSize& TextField::getContentSize() const {
    return m_pTextFieldRenderer ? m_pTextFieldRenderer->getContentSize() : Widget::getContentSize();
}

bool TextField::hitTest(const CCPoint& pt) {
    if (!m_bUseTouchArea) {
        return Widget::hitTest(pt);
    }
    CCPoint local = convertToNodeSpace(pt);
    const CCPoint& anchor = getAnchorPoint();
    // Node space has its origin at the anchor here. A 200 by 40 area with the anchor at 0.5, 0.5
    // runs from -100 to 100 across and from -20 to 20 up.
    float x = -m_fTouchWidth * anchor.x;
    float y = -m_fTouchHeight * anchor.y;
    // Borders count as inside on all four sides.
    return local.x >= x && local.x <= x + m_fTouchWidth && local.y >= y && local.y <= y + m_fTouchHeight;
}

bool TextField::onTouchBegan(CCTouch* touch, CCEvent* event) {
    // Runs first, because it settles m_bHitted, which is read next.
    bool pass = Widget::onTouchBegan(touch, event);
    if (m_bHitted && m_pTextFieldRenderer) {
        m_pTextFieldRenderer->attachWithIME();
    }
    return pass;
}

CCNode* TextField::getVirtualRenderer() { return m_pTextFieldRenderer; }

void TextField::onSizeChanged() {
    Widget::onSizeChanged();
    textfieldRendererScaleChangedWithSize();
}

void TextField::textfieldRendererScaleChangedWithSize() {
    if (!m_pTextFieldRenderer) {
        return;
    }
    if (m_bIgnoreSize) {
        // Zero dimensions lift the fixed box, so the label takes the natural size of its text, and
        // that becomes the widget's size.
        m_pTextFieldRenderer->setDimensions(CCSize());
        m_pTextFieldRenderer->setScale(1.0f);
        m_size = getContentSize();
        return;
    }
    // Set before the size is read, since the box changes how the text is laid out and measured.
    m_pTextFieldRenderer->setDimensions(m_size);
    const CCSize& text = m_pTextFieldRenderer->getContentSize();
    // Empty text can measure zero, which would make the divisions below infinite.
    if (text.width <= 0.0f || text.height <= 0.0f) {
        m_pTextFieldRenderer->setScale(1.0f);
        return;
    }
    // Stretches the result to fill the widget exactly: a size of 200 by 40 over a label of 100 by
    // 40 gives scales of 2 and 1.
    m_pTextFieldRenderer->setScaleX(m_size.width / text.width);
    m_pTextFieldRenderer->setScaleY(m_size.height / text.height);
}

void TextField::updateTextureColor() { updateColorToRenderer(m_pTextFieldRenderer); }

void TextField::updateTextureOpacity() { updateOpacityToRenderer(m_pTextFieldRenderer); }

void TextField::updateTextureRGBA() { updateRGBAToRenderer(m_pTextFieldRenderer); }

Widget* TextField::createCloneInstance() { return TextField::create(); }

void TextField::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextField*>(widget);
    if (!model || !model->m_pTextFieldRenderer) {
        return; // ignored: only an initialised field of the same kind hands on its properties
    }
    // Set before the limit and the mask are copied; setMaxLength and setPasswordStyleText below
    // each run setText again, so both still take effect.
    setText(model->getStringValue());
    setPlaceHolder(model->getPlaceHolder());
    setFontSize(model->getFontSize());
    setFontName(model->getFontName());
    // Enabled before the length is set, so that the setText inside setMaxLength already cuts.
    setMaxLengthEnabled(model->isMaxLengthEnabled());
    setMaxLength(model->getMaxLength());
    setPasswordEnabled(model->isPasswordEnabled());
    // Follows the password switch, so that the setText it runs already sees the mask turned on.
    setPasswordStyleText(model->m_strPasswordStyleText.c_str());
    // Flags the model has not reported yet are carried over, and the clone's own update then
    // handles them.
    setAttachWithIME(model->getAttachWithIME());
    setDetachWithIME(model->getDetachWithIME());
    setInsertText(model->getInsertText());
    setDeleteBackward(model->getDeleteBackward());
}

} // namespace engine::ui
