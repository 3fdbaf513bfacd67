// CCEditBoxImplLinux: the edit box's editor on the desktop. There is no
// native text field: the engine draws the text. Idle, two labels inside the
// box show the text or the placeholder; while editing, a third label with a
// blinking caret shows the text being typed, which arrives from the GL
// view's text input (the view's edit-box receiver). A password is masked by
// one bullet per byte, while editing too. The maximum length counts UTF-16
// units of the text the edit would leave (a byte that starts no character
// counts one). Typed text is never logged.
//
// The keyboard's settings (mode, flag, return key) are kept as the values a
// phone's text field would be given, apart from the password flag, which
// masks; the view's keyboard notices and its move come from the GL view.
#pragma once

#include <string>

#include "GUI/CCEditBox/CCEditBoxImpl.h"
#include "platform/linux/CCEGLView.h"

namespace engine {
class CCDrawNode;
class CCLabelTTF;
} // namespace engine

namespace engine::extension {

class CCEditBoxImplLinux : public CCEditBoxImpl, public TextInputReceiver {
public:
    explicit CCEditBoxImplLinux(CCEditBox* editBox);
    ~CCEditBoxImplLinux() override;

    bool initWithSize(const CCSize& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const ccColor3B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const ccColor3B& color) override;
    void setInputMode(EditBoxInputMode inputMode) override;
    void setInputFlag(EditBoxInputFlag inputFlag) override;
    void setMaxLength(int maxLength) override { m_nMaxTextLength = maxLength; }
    int getMaxLength() override { return m_nMaxTextLength; }
    void setReturnType(KeyboardReturnType returnType) override;
    bool isEditing() override { return m_bEditState; }
    void setText(const char* text) override;
    const char* getText() override { return m_strText.c_str(); }
    void setPlaceHolder(const char* text) override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const CCPoint& pos) override { m_obPosition = pos; }
    void setVisible(bool) override {}
    void setContentSize(const CCSize& size) override;
    void setAnchorPoint(const CCPoint& anchorPoint) override { m_obAnchorPoint = anchorPoint; }
    void visit() override {}
    void onEnter() override;
    void onEndEditing();

    // The view's typed text and backspace while this box edits.
    void insertText(const char* text, int len) override;
    void deleteBackward() override;

    // What a phone's field would be set to (keyboard type, return key type,
    // secure entry, autocapitalisation type, autocorrection type).
    int getKeyboardType() const { return m_nKeyboardType; }
    int getReturnKeyType() const { return m_nReturnKeyType; }
    bool isSecureTextEntry() const { return m_bSecure; }
    int getAutocapitalizationType() const { return m_nAutocapitalization; }
    int getAutocorrectionType() const { return m_nAutocorrection; }

    // The box's measure of a text, in UTF-16 units: each well-formed
    // character counts its units, each byte that starts none counts one, so
    // a text measures the sum of its pieces cut between characters.
    static unsigned long lengthInUnits(const std::string& text);

    CCLabelTTF* getTextLabel() const { return m_pLabel; }
    CCLabelTTF* getPlaceholderLabel() const { return m_pLabelPlaceHolder; }
    CCLabelTTF* getActiveLabel() const { return m_pActiveLabel; }

private:
    void initInactiveLabels(const CCSize& size);
    void setInactiveText(const char* text);
    // The text as drawn: bullets for a password.
    std::string shownText(const std::string& text) const;
    void refreshActiveText();
    // Ends editing: the delegate hears end and return; the view's receiver
    // is let go when it is this editor and release is true.
    void endEditing(bool release);
    void textChanged();

    CCLabelTTF* m_pLabel = nullptr;
    CCLabelTTF* m_pLabelPlaceHolder = nullptr;
    CCLabelTTF* m_pActiveLabel = nullptr;
    CCDrawNode* m_pCaret = nullptr;
    CCSize m_tContentSize;
    CCPoint m_obPosition;
    CCPoint m_obAnchorPoint = CCPoint(0.5f, 0.5f);
    int m_nMaxTextLength = -1;
    bool m_bEditState = false;
    std::string m_strText;
    std::string m_strPlaceHolder;
    int m_nKeyboardType = 0;
    int m_nReturnKeyType = 0;
    bool m_bSecure = false;
    int m_nAutocapitalization = 0;
    int m_nAutocorrection = 0;
};

} // namespace engine::extension
