// The text field: input text apart from what the label shows, insertion cut
// at the first line end, deletion of whole UTF-8 characters, the placeholder
// drawn in its own colour, and the keyboard opened and closed through the
// director's GL view; where a touch falls on it.
#include "text_input_node/CCTextFieldTTF.h"

#include "CCDirector.h"
#include "platform/CCEGLViewProtocol.h"
#include "support/Create.h"
#include "text_input_node/CCIMEDispatcher.h"

namespace engine {

namespace {

constexpr const char* kBullet = "\xE2\x80\xA2"; // U+2022, shown for each byte in secure mode

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Characters up to the first zero byte: every byte that does not continue one.
int countCharacters(const char* text) {
    int count = 0;
    for (const char* p = text; *p; ++p) {
        if (!isContinuationByte(*p)) {
            ++count;
        }
    }
    return count;
}

CCEGLViewProtocol* directorView() { return CCDirector::sharedDirector()->getOpenGLView(); }

} // namespace

CCTextFieldTTF::CCTextFieldTTF() = default;

CCTextFieldTTF::~CCTextFieldTTF() {
    if (m_bHoldsKeyboard) {
        // Leave the dispatcher first, so the closing notices do not reach a
        // receiver half destroyed.
        CCIMEDispatcher::sharedDispatcher()->removeDelegate(this);
        m_bHoldsKeyboard = false;
        if (CCEGLViewProtocol* view = directorView()) {
            view->setIMEKeyboardState(false);
        }
    }
}

CCTextFieldTTF* CCTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                                         CCTextAlignment alignment, const char* fontName,
                                                         float fontSize) {
    CCTextFieldTTF* field = createInitialised<CCTextFieldTTF>(
        [&](CCTextFieldTTF* f) { return f->initWithPlaceHolder("", dimensions, alignment, fontName, fontSize); });
    if (field && placeholder) {
        field->setPlaceHolder(placeholder);
    }
    return field;
}

CCTextFieldTTF* CCTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const char* fontName,
                                                         float fontSize) {
    CCTextFieldTTF* field = createInitialised<CCTextFieldTTF>(
        [&](CCTextFieldTTF* f) { return f->CCLabelTTF::initWithString("", fontName, fontSize); });
    if (field && placeholder) {
        field->setPlaceHolder(placeholder);
    }
    return field;
}

bool CCTextFieldTTF::initWithPlaceHolder(const char* placeholder, const CCSize& dimensions, CCTextAlignment alignment,
                                         const char* fontName, float fontSize) {
    if (placeholder) {
        m_placeHolder = placeholder;
    }
    return CCLabelTTF::initWithString(m_placeHolder.c_str(), fontName, fontSize, dimensions, alignment);
}

bool CCTextFieldTTF::initWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize) {
    if (placeholder) {
        m_placeHolder = placeholder;
    }
    return CCLabelTTF::initWithString(m_placeHolder.c_str(), fontName, fontSize);
}

void CCTextFieldTTF::setString(const char* text) {
    // A copy first: the text may be this field's own.
    std::string copy = text ? text : "";
    m_inputText.swap(copy);
    showInputText();
    m_nCharCount = countCharacters(m_inputText.c_str());
}

const char* CCTextFieldTTF::getString() { return m_inputText.c_str(); }

void CCTextFieldTTF::showInputText() {
    if (m_inputText.empty()) {
        CCLabelTTF::setString(m_placeHolder.c_str());
        return;
    }
    if (!m_bSecureTextEntry) {
        CCLabelTTF::setString(m_inputText.c_str());
        return;
    }
    std::string bullets;
    bullets.reserve(m_inputText.size() * 3);
    for (size_t i = 0; i < m_inputText.size(); ++i) {
        bullets += kBullet;
    }
    CCLabelTTF::setString(bullets.c_str());
}

void CCTextFieldTTF::setPlaceHolder(const char* text) {
    m_placeHolder = text ? text : "";
    if (m_inputText.empty()) {
        CCLabelTTF::setString(m_placeHolder.c_str());
    }
}

void CCTextFieldTTF::setSecureTextEntry(bool value) {
    if (m_bSecureTextEntry == value) {
        return;
    }
    m_bSecureTextEntry = value;
    setString(m_inputText.c_str());
}

void CCTextFieldTTF::draw() {
    if (m_pDelegate && m_pDelegate->onDraw(this)) {
        return;
    }
    if (!m_inputText.empty()) {
        CCLabelTTF::draw();
        return;
    }
    const ccColor3B color = getColor(); // a copy: setColor replaces what getColor refers to
    setColor(m_ColorSpaceHolder);
    CCLabelTTF::draw();
    setColor(color);
}

bool CCTextFieldTTF::attachWithIME() {
    bool attached = CCIMEDelegate::attachWithIME();
    if (attached) {
        if (CCEGLViewProtocol* view = directorView()) {
            view->setIMEKeyboardState(true);
            m_bHoldsKeyboard = true;
        }
    }
    return attached;
}

bool CCTextFieldTTF::detachWithIME() {
    bool detached = CCIMEDelegate::detachWithIME();
    if (detached) {
        if (CCEGLViewProtocol* view = directorView()) {
            view->setIMEKeyboardState(false);
        }
    }
    return detached;
}

bool CCTextFieldTTF::isShownInRunningScene() {
    if (!isRunning()) {
        return false;
    }
    for (CCNode* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

bool CCTextFieldTTF::containsTouchLocation(const CCPoint& location) {
    if (!isShownInRunningScene()) {
        return false;
    }
    const CCPoint local = convertToNodeSpace(location);
    const CCSize& size = getContentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}

void CCTextFieldTTF::didDetachWithIME() { m_bHoldsKeyboard = false; }

bool CCTextFieldTTF::canAttachWithIME() { return !m_pDelegate || !m_pDelegate->onTextFieldAttachWithIME(this); }

bool CCTextFieldTTF::canDetachWithIME() { return !m_pDelegate || !m_pDelegate->onTextFieldDetachWithIME(this); }

void CCTextFieldTTF::insertText(const char* text, int len) {
    if (!text || len < 0) {
        return;
    }
    std::string inserted(text, static_cast<size_t>(len));
    const size_t lineEnd = inserted.find('\n');
    if (lineEnd != std::string::npos) {
        inserted.resize(lineEnd); // what follows the line end is dropped
    }
    if (!inserted.empty()) {
        if (m_pDelegate &&
            m_pDelegate->onTextFieldInsertText(this, inserted.c_str(), static_cast<int>(inserted.size()))) {
            return;
        }
        setString((m_inputText + inserted).c_str());
    }
    if (lineEnd == std::string::npos) {
        return;
    }
    if (m_pDelegate && m_pDelegate->onTextFieldInsertText(this, "\n", 1)) {
        return;
    }
    detachWithIME();
}

void CCTextFieldTTF::deleteBackward() {
    const size_t n = m_inputText.size();
    if (n == 0) {
        return;
    }
    // The last character's bytes: back over continuation bytes, but never
    // before the start of the text (malformed text may have no lead byte).
    size_t k = 1;
    while (k < n && isContinuationByte(m_inputText[n - k])) {
        ++k;
    }
    if (m_pDelegate &&
        m_pDelegate->onTextFieldDeleteBackward(this, m_inputText.data() + (n - k), static_cast<int>(k))) {
        return;
    }
    if (k >= n) {
        m_inputText.clear();
        m_nCharCount = 0;
        CCLabelTTF::setString(m_placeHolder.c_str());
        return;
    }
    setString(m_inputText.substr(0, n - k).c_str());
}

} // namespace engine
