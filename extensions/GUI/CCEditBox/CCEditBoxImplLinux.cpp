// CCEditBoxImplLinux: labels, the editing cycle over the GL view's text
// input, the maximum length in UTF-16 units and the password mask.
#include "GUI/CCEditBox/CCEditBoxImplLinux.h"

#include "GUI/CCEditBox/CCEditBox.h"
#include "actions/CCActionInterval.h"
#include "draw_nodes/CCDrawNode.h"
#include "label_nodes/CCLabelTTF.h"

namespace engine::extension {

namespace {

constexpr int kLabelZOrder = 9999;
constexpr const char* kBullet = "\xE2\x97\x8F"; // U+25CF
constexpr float kLabelInset = 5;

// The length of a well-formed UTF-8 sequence starting at text[at], or 0 when
// none starts there (a stray continuation byte, a cut sequence, an overlong
// form, a surrogate, a code point past U+10FFFF).
size_t sequenceLength(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    size_t length = 0;
    unsigned low = 0x80; // the second byte's range
    unsigned high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

} // namespace

unsigned long CCEditBoxImplLinux::lengthInUnits(const std::string& text) {
    unsigned long units = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t length = sequenceLength(text, at);
        if (length == 0) {
            units += 1; // a byte that starts no character stands for one
            at += 1;
        } else {
            units += length == 4 ? 2 : 1; // past U+FFFF: a surrogate pair
            at += length;
        }
    }
    return units;
}

namespace {

// UIKit's keyboard type for an input mode.
int keyboardTypeFor(EditBoxInputMode mode) {
    switch (mode) {
    case kEditBoxInputModeEmailAddr: return 7;
    case kEditBoxInputModeNumeric: return 2;
    case kEditBoxInputModePhoneNumber: return 5;
    case kEditBoxInputModeUrl: return 3;
    case kEditBoxInputModeDecimal: return 8;
    default: return 0;
    }
}

int returnKeyTypeFor(KeyboardReturnType type) {
    switch (type) {
    case kKeyboardReturnTypeDone: return 9;
    case kKeyboardReturnTypeSend: return 7;
    case kKeyboardReturnTypeSearch: return 6;
    case kKeyboardReturnTypeGo: return 1;
    default: return 0;
    }
}

CCEGLView* glView() { return CCEGLView::sharedOpenGLView(); }

} // namespace

CCEditBoxImpl* __createSystemEditBox(CCEditBox* editBox) { return new CCEditBoxImplLinux(editBox); }

CCEditBoxImplLinux::CCEditBoxImplLinux(CCEditBox* editBox) : CCEditBoxImpl(editBox) {}

CCEditBoxImplLinux::~CCEditBoxImplLinux() {
    CCEGLView* view = glView();
    if (view->getTextInputReceiver() == this) {
        view->setKeyboardTouchHook(nullptr);
        view->setTextInputReceiver(nullptr);
    }
}

bool CCEditBoxImplLinux::initWithSize(const CCSize& size) {
    initInactiveLabels(size);
    setContentSize(size);
    return true;
}

void CCEditBoxImplLinux::initInactiveLabels(const CCSize& size) {
    m_pLabel = CCLabelTTF::create();
    m_pLabel->setAnchorPoint(CCPoint(0, 0.5f));
    m_pLabel->setColor(ccWHITE);
    m_pLabel->setVisible(false);
    m_pEditBox->addChild(m_pLabel, kLabelZOrder);

    m_pLabelPlaceHolder = CCLabelTTF::create();
    m_pLabelPlaceHolder->setAnchorPoint(CCPoint(0, 0.5f));
    m_pLabelPlaceHolder->setColor(ccGRAY);
    m_pEditBox->addChild(m_pLabelPlaceHolder, kLabelZOrder);

    m_pActiveLabel = CCLabelTTF::create();
    m_pActiveLabel->setAnchorPoint(CCPoint(0, 0.5f));
    m_pActiveLabel->setColor(ccWHITE);
    m_pActiveLabel->setVisible(false);
    m_pEditBox->addChild(m_pActiveLabel, kLabelZOrder);

    m_pCaret = CCDrawNode::create();
    m_pCaret->setVisible(false);
    m_pEditBox->addChild(m_pCaret, kLabelZOrder);

    const int fontSize = static_cast<int>(size.height * 0.6666667f);
    const std::string fontName = m_pLabel->getFontName(); // the labels' default font
    setFont(fontName.c_str(), fontSize);
    setPlaceholderFont(fontName.c_str(), fontSize);
}

void CCEditBoxImplLinux::setFont(const char* fontName, int fontSize) {
    for (CCLabelTTF* label : {m_pLabel, m_pLabelPlaceHolder, m_pActiveLabel}) {
        if (label == nullptr) {
            continue;
        }
        if (fontName != nullptr && fontName[0] != '\0') {
            label->setFontName(fontName);
        }
        label->setFontSize(static_cast<float>(fontSize));
    }
    refreshActiveText();
}

void CCEditBoxImplLinux::setFontColor(const ccColor3B& color) {
    m_pLabel->setColor(color);
    m_pActiveLabel->setColor(color);
}

void CCEditBoxImplLinux::setPlaceholderFont(const char*, int) {}

void CCEditBoxImplLinux::setPlaceholderFontColor(const ccColor3B& color) { m_pLabelPlaceHolder->setColor(color); }

void CCEditBoxImplLinux::setInputMode(EditBoxInputMode inputMode) { m_nKeyboardType = keyboardTypeFor(inputMode); }

void CCEditBoxImplLinux::setInputFlag(EditBoxInputFlag inputFlag) {
    switch (inputFlag) {
    case kEditBoxInputFlagPassword: m_bSecure = true; break;
    case kEditBoxInputFlagSensitive: m_nAutocorrection = 1; break;
    case kEditBoxInputFlagInitialCapsWord: m_nAutocapitalization = 1; break;
    case kEditBoxInputFlagInitialCapsSentence: m_nAutocapitalization = 2; break;
    case kEditBoxInputFlagInitialCapsAllCharacters: m_nAutocapitalization = 3; break;
    default: break;
    }
    // Both labels at once: a text already in the box is masked now, not at
    // its next edit.
    setInactiveText(m_strText.c_str());
    refreshActiveText();
}

void CCEditBoxImplLinux::setReturnType(KeyboardReturnType returnType) {
    m_nReturnKeyType = returnKeyTypeFor(returnType);
}

std::string CCEditBoxImplLinux::shownText(const std::string& text) const {
    if (!m_bSecure) {
        return text;
    }
    std::string bullets;
    for (size_t i = 0; i < text.size(); ++i) {
        bullets += kBullet; // one per byte, as a phone's field masks
    }
    return bullets;
}

void CCEditBoxImplLinux::setInactiveText(const char* text) {
    m_pLabel->setString(shownText(text != nullptr ? text : "").c_str());
    const float maxWidth = m_tContentSize.width - 2 * kLabelInset;
    const CCRect clip = m_pLabel->getTextureRect();
    if (clip.size.width > maxWidth) {
        m_pLabel->setTextureRect(CCRect(clip.origin.x, clip.origin.y, maxWidth, clip.size.height));
    }
}

void CCEditBoxImplLinux::refreshActiveText() {
    if (m_pActiveLabel == nullptr || !m_bEditState) {
        return;
    }
    m_pActiveLabel->setString(shownText(m_strText).c_str());
    // The caret: a thin bar after the text.
    const float height = m_pActiveLabel->getFontSize();
    const float x = kLabelInset + m_pActiveLabel->getContentSize().width + 1;
    const float y = m_tContentSize.height / 2;
    m_pCaret->clear();
    CCPoint bar[4] = {CCPoint(x, y - height / 2), CCPoint(x + 2, y - height / 2), CCPoint(x + 2, y + height / 2),
                      CCPoint(x, y + height / 2)};
    const ccColor3B& c = m_pActiveLabel->getColor();
    const ccColor4F colour = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
    m_pCaret->drawPolygon(bar, 4, colour, 0, colour);
}

void CCEditBoxImplLinux::setText(const char* text) {
    m_strText = text != nullptr ? text : "";
    if (m_bEditState) {
        refreshActiveText();
        return;
    }
    setInactiveText(m_strText.c_str());
    m_pLabel->setVisible(!m_strText.empty());
    m_pLabelPlaceHolder->setVisible(m_strText.empty());
}

void CCEditBoxImplLinux::setPlaceHolder(const char* text) {
    m_strPlaceHolder = text != nullptr ? text : "";
    m_pLabelPlaceHolder->setString(m_strPlaceHolder.c_str());
}

void CCEditBoxImplLinux::setContentSize(const CCSize& size) {
    m_tContentSize = size;
    for (CCLabelTTF* label : {m_pLabel, m_pLabelPlaceHolder, m_pActiveLabel}) {
        if (label != nullptr) {
            label->setPosition(CCPoint(kLabelInset, size.height / 2));
        }
    }
    refreshActiveText();
}

void CCEditBoxImplLinux::onEnter() {
    if (!m_strText.empty()) {
        setInactiveText(m_strText.c_str());
    }
}

void CCEditBoxImplLinux::doAnimationWhenKeyboardMove(float duration, float distance) {
    if (m_bEditState || distance < 0) {
        glView()->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
    }
}

void CCEditBoxImplLinux::openKeyboard() {
    if (m_bEditState) {
        return;
    }
    CCEGLView* view = glView();
    // Another box that edits ends first; the keyboard stays up for this one.
    if (auto* other = dynamic_cast<CCEditBoxImplLinux*>(view->getTextInputReceiver())) {
        other->endEditing(false);
    }
    const bool keyboardWasShown = view->isKeyboardShown();
    m_pLabel->setVisible(false);
    m_pLabelPlaceHolder->setVisible(false);
    m_pActiveLabel->setVisible(true);
    m_pCaret->setVisible(true);
    m_pCaret->stopAllActions();
    m_pCaret->runAction(CCRepeatForever::create(CCBlink::create(1.0f, 1)));
    m_bEditState = true;
    refreshActiveText();
    if (m_pDelegate != nullptr) {
        m_pDelegate->editBoxEditingDidBegin(m_pEditBox);
    }
    // A touch while the keyboard is up ends the editing.
    view->setKeyboardTouchHook([this] { closeKeyboard(); });
    view->setTextInputReceiver(this);
    if (keyboardWasShown) {
        // The keyboard did not come up again: tell every box where it is.
        view->doAnimationWhenAnotherEditBeClicked();
    }
}

void CCEditBoxImplLinux::closeKeyboard() {
    if (m_bEditState) {
        endEditing(true);
    }
}

void CCEditBoxImplLinux::endEditing(bool release) {
    m_bEditState = false;
    setText(m_strText.c_str());
    if (m_pDelegate != nullptr) {
        m_pDelegate->editBoxEditingDidEnd(m_pEditBox);
        m_pDelegate->editBoxReturn(m_pEditBox);
    }
    onEndEditing();
    CCEGLView* view = glView();
    if (release && view->getTextInputReceiver() == this) {
        view->setKeyboardTouchHook(nullptr);
        view->setTextInputReceiver(nullptr);
    }
}

void CCEditBoxImplLinux::onEndEditing() {
    m_pActiveLabel->setVisible(false);
    m_pCaret->stopAllActions();
    m_pCaret->setVisible(false);
    if (!m_strText.empty()) {
        m_pLabel->setVisible(true);
        m_pLabelPlaceHolder->setVisible(false);
        setInactiveText(m_strText.c_str());
    } else {
        m_pLabel->setVisible(false);
        m_pLabelPlaceHolder->setVisible(true);
    }
}

void CCEditBoxImplLinux::textChanged() {
    refreshActiveText();
    if (m_pDelegate != nullptr) {
        m_pDelegate->editBoxTextChanged(m_pEditBox, m_strText);
    }
}

void CCEditBoxImplLinux::insertText(const char* text, int len) {
    if (!m_bEditState || text == nullptr || len <= 0) {
        return; // ignored: text arrives only while editing, and an empty one adds nothing
    }
    const std::string inserted(text, static_cast<size_t>(len));
    if (inserted == "\n") {
        closeKeyboard(); // the return key
        return;
    }
    // Judged on the length the edit would leave, unsigned as a phone does:
    // the joined text is measured, since bytes of the old text and the
    // insert may join into one character.
    if (m_nMaxTextLength >= 0 && lengthInUnits(m_strText + inserted) > static_cast<unsigned long>(m_nMaxTextLength)) {
        return; // ignored: the text would pass the maximum length
    }
    m_strText += inserted;
    textChanged();
}

void CCEditBoxImplLinux::deleteBackward() {
    if (!m_bEditState || m_strText.empty()) {
        return;
    }
    // Drops the last character: its continuation bytes and its lead byte.
    size_t end = m_strText.size();
    while (end > 0 && (static_cast<unsigned char>(m_strText[end - 1]) & 0xC0) == 0x80) {
        --end;
    }
    m_strText.erase(end > 0 ? end - 1 : 0);
    textChanged();
}

} // namespace engine::extension
