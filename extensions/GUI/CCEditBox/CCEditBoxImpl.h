// CCEditBoxImpl: what the edit box asks of the platform's text editor. The
// edit box owns one, made by __createSystemEditBox; the editor keeps the text
// and tells the box's delegate about editing.
#pragma once

#include "ccTypes.h"
#include "cocoa/CCGeometry.h"

namespace engine::extension {

class CCEditBox;
class CCEditBoxDelegate;

// How the keyboard is asked for; only stored on a desktop.
enum EditBoxInputMode {
    kEditBoxInputModeAny = 0,
    kEditBoxInputModeEmailAddr = 1,
    kEditBoxInputModeNumeric = 2,
    kEditBoxInputModePhoneNumber = 3,
    kEditBoxInputModeUrl = 4,
    kEditBoxInputModeDecimal = 5,
    kEditBoxInputModeSingleLine = 6,
};

// 0 masks the text (a password); the others only change capitals and
// corrections, stored on a desktop.
enum EditBoxInputFlag {
    kEditBoxInputFlagPassword = 0,
    kEditBoxInputFlagSensitive = 1,
    kEditBoxInputFlagInitialCapsWord = 2,
    kEditBoxInputFlagInitialCapsSentence = 3,
    kEditBoxInputFlagInitialCapsAllCharacters = 4,
};

enum KeyboardReturnType {
    kKeyboardReturnTypeDefault = 0,
    kKeyboardReturnTypeDone = 1,
    kKeyboardReturnTypeSend = 2,
    kKeyboardReturnTypeSearch = 3,
    kKeyboardReturnTypeGo = 4,
};

class CCEditBoxImpl {
public:
    explicit CCEditBoxImpl(CCEditBox* editBox) : m_pEditBox(editBox) {}
    virtual ~CCEditBoxImpl() = default;

    virtual bool initWithSize(const CCSize& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const ccColor3B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const ccColor3B& color) = 0;
    virtual void setInputMode(EditBoxInputMode inputMode) = 0;
    virtual void setInputFlag(EditBoxInputFlag inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(KeyboardReturnType returnType) = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const char* text) = 0;
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* text) = 0;
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const CCPoint& pos) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const CCSize& size) = 0;
    virtual void setAnchorPoint(const CCPoint& anchorPoint) = 0;
    virtual void visit() = 0;
    virtual void onEnter() = 0;

    CCEditBoxDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(CCEditBoxDelegate* delegate) { m_pDelegate = delegate; }
    CCEditBox* getCCEditBox() const { return m_pEditBox; }

protected:
    CCEditBoxDelegate* m_pDelegate = nullptr;
    CCEditBox* m_pEditBox;
};

// The platform's editor for a box.
CCEditBoxImpl* __createSystemEditBox(CCEditBox* editBox);

} // namespace engine::extension

namespace engine {
// The script bindings name enumerations in the engine namespace.
using extension::EditBoxInputFlag;
using extension::EditBoxInputMode;
using extension::KeyboardReturnType;
} // namespace engine
