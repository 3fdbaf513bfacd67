// CCEditBox: a single-line text input drawn as a button with a nine-slice
// background. A tap opens the platform's editor at the box; when editing
// ends the text (or the placeholder) is drawn by labels inside the box. The
// box hears the keyboard's notices as an input-method receiver and, while it
// is the box being edited, moves the GL view up when the keyboard would
// cover it, and back when the keyboard goes.
#pragma once

#include <string>

#include "GUI/CCControlExtension/CCControlButton.h"
#include "GUI/CCEditBox/CCEditBoxImpl.h"
#include "text_input_node/CCIMEDelegate.h"

namespace engine::extension {

class CCEditBox;
class CCScale9Sprite;

class CCEditBoxDelegate {
public:
    virtual ~CCEditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(CCEditBox*) {}
    virtual void editBoxEditingDidEnd(CCEditBox*) {}
    virtual void editBoxTextChanged(CCEditBox*, const std::string&) {}
    virtual void editBoxReturn(CCEditBox* editBox) = 0;
};

class CCEditBox : public CCControlButton, public CCIMEDelegate {
public:
    CCEditBox();
    ~CCEditBox() override;

    // pressed and disabled may be null.
    static CCEditBox* create(const CCSize& size, CCScale9Sprite* normalSprite, CCScale9Sprite* pressedSprite = nullptr,
                             CCScale9Sprite* disabledSprite = nullptr);
    bool initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* normal9SpriteBg);

    void setDelegate(CCEditBoxDelegate* delegate);
    CCEditBoxDelegate* getDelegate() const { return m_pDelegate; }

    void setText(const char* text);
    // The editor's text; "" without an editor.
    const char* getText();
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const { return m_strPlaceHolder.c_str(); }

    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    void setFontColor(const ccColor3B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const ccColor3B& color);
    void setInputMode(EditBoxInputMode inputMode);
    void setInputFlag(EditBoxInputFlag inputFlag);
    void setReturnType(KeyboardReturnType returnType);
    void setMaxLength(int maxLength);
    int getMaxLength() const { return m_nMaxLength; }

    void setPosition(const CCPoint& pos) override;
    void setVisible(bool visible) override;
    void setContentSize(const CCSize& size) override;
    void setAnchorPoint(const CCPoint& anchorPoint) override;
    void visit() override;
    void onEnter() override;
    void onExit() override;

    void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(CCIMEKeyboardNotificationInfo&) override {}
    void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(CCIMEKeyboardNotificationInfo&) override {}

    // The tap's action: opens the editor.
    void touchDownAction(CCObject* sender, CCControlEvent controlEvent);

    CCEditBoxImpl* getEditBoxImpl() const { return m_pEditBoxImpl; }

protected:
    CCEditBoxImpl* m_pEditBoxImpl = nullptr;
    CCEditBoxDelegate* m_pDelegate = nullptr;
    EditBoxInputMode m_eEditBoxInputMode = kEditBoxInputModeSingleLine;
    EditBoxInputFlag m_eEditBoxInputFlag = kEditBoxInputFlagInitialCapsAllCharacters;
    KeyboardReturnType m_eKeyboardReturnType = kKeyboardReturnTypeDefault;
    std::string m_strPlaceHolder;
    std::string m_strFontName;
    std::string m_strPlaceholderFontName;
    int m_nFontSize = -1;
    int m_nPlaceholderFontSize = -1;
    ccColor3B m_colText = {255, 255, 255};
    ccColor3B m_colPlaceHolder = {128, 128, 128};
    int m_nMaxLength = 0;
    float m_fAdjustHeight = 0;
};

} // namespace engine::extension
