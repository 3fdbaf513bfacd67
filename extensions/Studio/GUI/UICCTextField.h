// UICCTextField: the engine text field that the text field widget draws
// and types with. It is its own delegate (from its first entering on): each
// keyboard step raises one of four flags that the widget polls once a frame.
// It holds typed text to a maximum length counted in UTF-8 characters,
// cutting between whole characters, and in password mode draws its style
// text once for each byte of the input while the input itself is kept.
// Nothing it receives is logged. A touch lies on it where it would attach
// the widget: the widget's own hit test.
#pragma once

#include "text_input_node/CCTextFieldTTF.h"

#include <string>

namespace engine::ui {

class UICCTextField : public CCTextFieldTTF, public CCTextFieldDelegate {
public:
    UICCTextField();
    ~UICCTextField() override;

    // Empty text in that font; a non-null placeholder is set. Null when the
    // label cannot be made.
    static UICCTextField* create(const char* placeHolder, const char* fontName, float fontSize);

    void onEnter() override;
    // Keyboard input: cut to the maximum length, then masked in password
    // mode. At the limit nothing is inserted.
    void insertText(const char* text, int len) override;
    // The input text; in password mode the mask is drawn for it (one style
    // character per byte), the placeholder while it is empty.
    void setString(const char* text) override;
    // Where a touch reaches its widget (the touch area when one is set);
    // without a widget, its own box.
    bool containsTouchLocation(const CCPoint& location) override;

    bool onTextFieldAttachWithIME(CCTextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(CCTextFieldTTF* sender) override;
    bool onTextFieldInsertText(CCTextFieldTTF* sender, const char* text, int nLen) override;
    bool onTextFieldDeleteBackward(CCTextFieldTTF* sender, const char* delText, int nLen) override;

    void setMaxLengthEnabled(bool enable) { m_bMaxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return m_bMaxLengthEnabled; }
    void setMaxLength(int length) { m_nMaxLength = length; }
    int getMaxLength() const { return m_nMaxLength; }
    // Characters (not bytes) of the text.
    static int getCharCount(const char* text);
    // Draws the text again at once, masked or plain.
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const { return m_bPasswordEnabled; }
    // Taken only when it is one printable ASCII character, "!" to "~".
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const { return m_strPasswordStyleText.c_str(); }
    // Draws the style text once for each byte of text; the input is kept.
    void setPasswordText(const char* text);

    void setAttachWithIME(bool attach) { m_bAttachWithIME = attach; }
    bool getAttachWithIME() const { return m_bAttachWithIME; }
    void setDetachWithIME(bool detach) { m_bDetachWithIME = detach; }
    bool getDetachWithIME() const { return m_bDetachWithIME; }
    void setInsertText(bool insert) { m_bInsertText = insert; }
    bool getInsertText() const { return m_bInsertText; }
    void setDeleteBackward(bool deleteBackward) { m_bDeleteBackward = deleteBackward; }
    bool getDeleteBackward() const { return m_bDeleteBackward; }

    using CCTextFieldTTF::getCharCount;

protected:
    bool m_bMaxLengthEnabled = false;
    int m_nMaxLength = 0;
    bool m_bPasswordEnabled = false;
    std::string m_strPasswordStyleText = "*";
    bool m_bAttachWithIME = false;
    bool m_bDetachWithIME = false;
    bool m_bInsertText = false;
    bool m_bDeleteBackward = false;
};

} // namespace engine::ui
