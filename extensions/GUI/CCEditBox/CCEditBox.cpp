// CCEditBox: the button part, the settings passed on to the editor, and the
// keyboard avoidance.
#include "GUI/CCEditBox/CCEditBox.h"

#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "support/Create.h"

namespace engine::extension {

namespace {

// The node's own rectangle in world space.
CCRect worldRectOf(CCNode* node) {
    const CCSize& size = node->getContentSize();
    // The rectangle starts at 0,0 because the transform already carries the node's position,
    // anchor and scale, along with those of its parents. For a rotated node the result is the
    // upright box around it.
    return CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), node->nodeToWorldTransform());
}

} // namespace

CCEditBox::CCEditBox() = default;

CCEditBox::~CCEditBox() {
    // Gone before the editor goes: closing may send the keyboard's notices
    // back to this box.
    CCEditBoxImpl* impl = m_pEditBoxImpl;
    m_pEditBoxImpl = nullptr;
    // The editor's base class has a virtual destructor, so this runs the platform editor's own. On
    // a box that never got an editor the pointer is null and the delete does nothing.
    delete impl;
}

CCEditBox* CCEditBox::create(const CCSize& size, CCScale9Sprite* normalSprite, CCScale9Sprite* pressedSprite,
                             CCScale9Sprite* disabledSprite) {
    return createInitialised<CCEditBox>([&](CCEditBox* box) {
        if (!box->initWithSizeAndBackgroundSprite(size, normalSprite)) {
            return false;
        }
        if (pressedSprite != nullptr) {
            box->setBackgroundSpriteForState(pressedSprite, CCControlStateHighlighted);
        }
        if (disabledSprite != nullptr) {
            box->setBackgroundSpriteForState(disabledSprite, CCControlStateDisabled);
        }
        return true;
    });
}

// The button part must be ready first, since the editor may add children to this box: the Linux
// one adds its labels and caret.
bool CCEditBox::initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* normal9SpriteBg) {
    if (!CCControlButton::initWithBackgroundSprite(normal9SpriteBg)) {
        return false;
    }
    // A repeated call keeps the editor it finds, and with it the text already entered.
    if (m_pEditBoxImpl == nullptr) {
        m_pEditBoxImpl = __createSystemEditBox(this);
        // The Linux editor takes its first font size from the height, two thirds cut to a whole
        // number: a height of 40 gives 26.
        m_pEditBoxImpl->initWithSize(size);
        // A delegate set before the editor existed was only stored, so it is handed over here.
        m_pEditBoxImpl->setDelegate(m_pDelegate);
    }
    setZoomOnTouchDown(false);
    setPreferredSize(size);
    // Runs the override below, which moves the button and the editor together; it therefore comes
    // after the editor is made.
    setPosition(CCPoint(0, 0));
    // Despite the action's name, the editor opens when the touch is lifted inside the box, not
    // when it lands.
    addTargetWithActionForControlEvents(this, cccontrol_selector(CCEditBox::touchDownAction),
                                        kControlEventTouchUpInside);
    return true;
}

void CCEditBox::touchDownAction(CCObject*, CCControlEvent) {
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->openKeyboard();
    }
}

// The delegate is a plain pointer that is not owned. It must outlive the box or be replaced with
// null first, because closing the editor calls it.
void CCEditBox::setDelegate(CCEditBoxDelegate* delegate) {
    m_pDelegate = delegate;
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->setDelegate(delegate);
    }
}

// The text lives in the editor alone, so without one the call has no effect. Null keeps the
// current text, while "" clears it.
void CCEditBox::setText(const char* text) {
    if (text != nullptr && m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->setText(text);
    }
}

const char* CCEditBox::getText() {
    if (m_pEditBoxImpl != nullptr) {
        const char* text = m_pEditBoxImpl->getText();
        // A null from the editor also becomes "", so callers can use the result without a test.
        if (text != nullptr) {
            return text;
        }
    }
    return "";
}

void CCEditBox::setPlaceHolder(const char* text) {
    if (text == nullptr) {
        return; // ignored: a null text keeps the placeholder
    }
    m_strPlaceHolder = text;
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->setPlaceHolder(text);
    }
}

// The size is stored even when the name is null. After setFont(nullptr, 20), setFontName("Arial")
// sends the editor Arial at 20.
void CCEditBox::setFont(const char* fontName, int fontSize) {
    m_nFontSize = fontSize;
    if (fontName != nullptr) {
        m_strFontName = fontName;
        if (m_pEditBoxImpl != nullptr) {
            m_pEditBoxImpl->setFont(fontName, fontSize);
        }
    }
}

void CCEditBox::setFontName(const char* fontName) {
    if (fontName == nullptr) {
        return; // ignored: a null name keeps the font
    }
    m_strFontName = fontName;
    // The editor takes name and size together, and -1 means that no size has been given yet. The
    // name then waits in its field until setFontSize sends both.
    if (m_pEditBoxImpl != nullptr && m_nFontSize != -1) {
        m_pEditBoxImpl->setFont(fontName, m_nFontSize);
    }
}

void CCEditBox::setFontSize(int fontSize) {
    m_nFontSize = fontSize;
    // The other half of the pairing: a size given before any name is only stored.
    if (m_pEditBoxImpl != nullptr && !m_strFontName.empty()) {
        m_pEditBoxImpl->setFont(m_strFontName.c_str(), fontSize);
    }
}

void CCEditBox::setFontColor(const ccColor3B& color) {
    m_colText = color;
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->setFontColor(color);
    }
}

// Follows the same pairing rules as the text font, with a name and size of its own.
void CCEditBox::setPlaceholderFont(const char* fontName, int fontSize) {
    m_nPlaceholderFontSize = fontSize;
    if (fontName != nullptr) {
        m_strPlaceholderFontName = fontName;
        if (m_pEditBoxImpl != nullptr) {
            m_pEditBoxImpl->setPlaceholderFont(fontName, fontSize);
        }
    }
}

void CCEditBox::setPlaceholderFontName(const char* fontName) {
    if (fontName == nullptr) {
        return; // ignored: a null name keeps the font
    }
    m_strPlaceholderFontName = fontName;
    if (m_pEditBoxImpl != nullptr && m_nPlaceholderFontSize != -1) {
        m_pEditBoxImpl->setPlaceholderFont(fontName, m_nPlaceholderFontSize);
    }
}

void CCEditBox::setPlaceholderFontSize(int fontSize) {
    m_nPlaceholderFontSize = fontSize;
    if (m_pEditBoxImpl != nullptr && !m_strPlaceholderFontName.empty()) {
        m_pEditBoxImpl->setPlaceholderFont(m_strPlaceholderFontName.c_str(), fontSize);
    }
}

void CCEditBox::setPlaceholderFontColor(const ccColor3B& color) {
    m_colPlaceHolder = color;
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->setPlaceholderFontColor(color);
    }
}

void CCEditBox::setInputMode(EditBoxInputMode inputMode) {
    m_eEditBoxInputMode = inputMode;
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->setInputMode(inputMode);
    }
}

void CCEditBox::setInputFlag(EditBoxInputFlag inputFlag) {
    m_eEditBoxInputFlag = inputFlag;
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->setInputFlag(inputFlag);
    }
}

void CCEditBox::setReturnType(KeyboardReturnType returnType) {
    m_eKeyboardReturnType = returnType;
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->setReturnType(returnType);
    }
}

// The field's initial 0 is not sent to the editor; a limit goes there only through this call. The
// Linux editor checks it as text is typed and does not shorten what setText passes.
void CCEditBox::setMaxLength(int maxLength) {
    m_nMaxLength = maxLength;
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->setMaxLength(maxLength);
    }
}

void CCEditBox::setPosition(const CCPoint& pos) {
    CCControlButton::setPosition(pos);
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->setPosition(pos);
    }
}

void CCEditBox::setVisible(bool visible) {
    CCControlButton::setVisible(visible);
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->setVisible(visible);
    }
}

// Can run before the editor exists, while the button part is being initialised; the size then
// reaches the button only.
void CCEditBox::setContentSize(const CCSize& size) {
    CCControlButton::setContentSize(size);
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->setContentSize(size);
    }
}

void CCEditBox::setAnchorPoint(const CCPoint& anchorPoint) {
    CCControlButton::setAnchorPoint(anchorPoint);
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->setAnchorPoint(anchorPoint);
    }
}

// The Linux editor's labels are children of this box, so they are drawn with the button's visit.
void CCEditBox::visit() {
    CCControlButton::visit();
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->visit();
    }
}

void CCEditBox::onEnter() {
    CCControlButton::onEnter();
    if (m_pEditBoxImpl != nullptr) {
        m_pEditBoxImpl->onEnter();
    }
}

void CCEditBox::onExit() {
    CCControlButton::onExit();
    if (m_pEditBoxImpl != nullptr) {
        // Ends any editing while the box leaves the stage, so the keyboard does not go on feeding
        // a box that is no longer shown. On Linux this also sends the delegate its end and return
        // calls.
        m_pEditBoxImpl->closeKeyboard();
    }
}

void CCEditBox::keyboardWillShow(CCIMEKeyboardNotificationInfo& info) {
    CCRect rectTracked = worldRectOf(this);
    rectTracked.origin.y -= 4; // a little room below the box
    if (!rectTracked.intersectsRect(info.end)) {
        return;
    }
    // The distance that brings the lowered bottom edge level with the keyboard's top. With the
    // keyboard's top at 200 and the box's bottom at 150, the edge is at 146 and the view moves 54.
    m_fAdjustHeight = info.end.getMaxY() - rectTracked.getMinY();
    if (m_pEditBoxImpl != nullptr) {
        // Boxes that are not being edited may get here too; the Linux editor drops an upward move
        // unless its own box is being edited.
        m_pEditBoxImpl->doAnimationWhenKeyboardMove(info.duration, m_fAdjustHeight);
    }
}

void CCEditBox::keyboardWillHide(CCIMEKeyboardNotificationInfo& info) {
    if (m_pEditBoxImpl != nullptr) {
        // The same distance negated, so 54 up becomes -54. The Linux editor lets a negative
        // distance through even when editing has already ended, and a height still at 0 moves
        // nothing then.
        m_pEditBoxImpl->doAnimationWhenKeyboardMove(info.duration, -m_fAdjustHeight);
    }
}

} // namespace engine::extension
