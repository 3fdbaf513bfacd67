// The text field widget's renderer: the four keyboard flags, the maximum
// length in whole UTF-8 characters and the password mask. The mask is drawn
// wherever the input text is shown (every change of it goes through
// setString), so a password is never drawn in clear, whatever bytes it
// holds and whenever the mode was turned on.
#include "Studio/GUI/UICCTextField.h"

#include "Studio/GUI/TextField.h"
#include "support/Create.h"

#include <cstring>

namespace engine::ui {

namespace {

bool isUtf8ContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Bytes of the first count characters of text (a character starts at each
// byte that does not continue one).
size_t bytesOfCharacters(const std::string& text, int count) {
    int seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isUtf8ContinuationByte(text[i])) {
            if (seen == count) {
                return i;
            }
            ++seen;
        }
    }
    return text.size();
}

} // namespace

UICCTextField::UICCTextField() = default;

UICCTextField::~UICCTextField() = default;

UICCTextField* UICCTextField::create(const char* placeHolder, const char* fontName, float fontSize) {
    auto* field = createInitialised<UICCTextField>(
        [&](UICCTextField* made) { return made->CCLabelTTF::initWithString("", fontName, fontSize); });
    if (field && placeHolder) {
        field->setPlaceHolder(placeHolder);
    }
    return field;
}

void UICCTextField::onEnter() {
    CCTextFieldTTF::onEnter();
    setDelegate(this);
}

bool UICCTextField::containsTouchLocation(const CCPoint& location) {
    auto* widget = dynamic_cast<TextField*>(getParent());
    if (!widget) {
        return CCTextFieldTTF::containsTouchLocation(location);
    }
    return isShownInRunningScene() && widget->hitTest(location) && widget->clippingParentAreaContainPoint(location);
}

int UICCTextField::getCharCount(const char* text) {
    int count = 0;
    for (const char* p = text; p && *p; ++p) {
        if (!isUtf8ContinuationByte(*p)) {
            ++count;
        }
    }
    return count;
}

void UICCTextField::insertText(const char* text, int len) {
    if (!text || len < 0) {
        return; // ignored: no text, nothing to insert
    }
    std::string input(text, static_cast<size_t>(len));
    if (input != "\n" && m_bMaxLengthEnabled) {
        int present = getCharCount(getString());
        if (present >= m_nMaxLength) {
            // The mask again; an empty text keeps its placeholder.
            if (m_bPasswordEnabled && !m_inputText.empty()) {
                setPasswordText(getString());
            }
            return;
        }
        int typed = getCharCount(input.c_str());
        if (present + typed > m_nMaxLength) {
            input.resize(bytesOfCharacters(input, m_nMaxLength - present));
        }
    }
    CCTextFieldTTF::insertText(input.c_str(), static_cast<int>(input.size()));
}

void UICCTextField::setString(const char* text) {
    CCTextFieldTTF::setString(text);
    // Judged on the bytes, not the character count: a text of continuation
    // bytes alone counts no character yet is shown.
    if (m_bPasswordEnabled && !m_inputText.empty()) {
        setPasswordText(m_inputText.c_str());
    }
}

void UICCTextField::setPasswordEnabled(bool enable) {
    if (enable == m_bPasswordEnabled) {
        return;
    }
    m_bPasswordEnabled = enable;
    // Shown again at once: a text typed before the mode was set is masked
    // now, not at its next change.
    setString(getString());
}

bool UICCTextField::onTextFieldAttachWithIME(CCTextFieldTTF*) {
    m_bAttachWithIME = true;
    return false;
}

bool UICCTextField::onTextFieldDetachWithIME(CCTextFieldTTF*) {
    m_bDetachWithIME = true;
    return false;
}

bool UICCTextField::onTextFieldInsertText(CCTextFieldTTF*, const char* text, int nLen) {
    // The line end is let through: the field then leaves the keyboard.
    if (nLen == 1 && std::strcmp(text, "\n") == 0) {
        return false;
    }
    m_bInsertText = true;
    return m_bMaxLengthEnabled && CCTextFieldTTF::getCharCount() >= m_nMaxLength;
}

bool UICCTextField::onTextFieldDeleteBackward(CCTextFieldTTF*, const char*, int) {
    m_bDeleteBackward = true;
    return false;
}

void UICCTextField::setPasswordStyleText(const char* styleText) {
    if (!styleText || std::strlen(styleText) > 1) {
        return; // ignored: the style is a single character
    }
    auto value = static_cast<signed char>(styleText[0]);
    if (value < 33 || value == 127) {
        return; // ignored: the style character must be printable
    }
    // One character by now; assigning it as such also keeps GCC's optimiser
    // from a false overlap warning on the string copy.
    m_strPasswordStyleText.assign(1, styleText[0]);
}

void UICCTextField::setPasswordText(const char* text) {
    std::string mask;
    for (size_t i = 0, n = text ? std::strlen(text) : 0; i < n; ++i) {
        mask += m_strPasswordStyleText;
    }
    CCLabelTTF::setString(mask.c_str());
}

} // namespace engine::ui
