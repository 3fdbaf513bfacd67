// CCTextFieldTTF: the engine's editable one-line text, a TrueType label that
// is also a text-input receiver. It keeps the text typed so far apart from
// what the label shows: the placeholder in its own colour while the text is
// empty, one bullet per byte in secure mode, the text otherwise. Attaching
// it opens the keyboard through the director's GL view; typed text arrives
// from the IME dispatcher and is cut at the first line end, which ends the
// editing. An optional CCTextFieldDelegate may refuse each step. Main thread
// only, as the dispatcher that calls it.
#pragma once

#include <string>

#include "ccTypes.h"
#include "label_nodes/CCLabelTTF.h"
#include "text_input_node/CCIMEDelegate.h"

namespace engine {

class CCTextFieldTTF;

// Each answer true means the delegate has handled the step and the field
// skips its own.
class CCTextFieldDelegate {
public:
    virtual ~CCTextFieldDelegate() = default;

    // True: the field must not attach to the keyboard.
    virtual bool onTextFieldAttachWithIME(CCTextFieldTTF* sender) {
        (void)sender;
        return false;
    }
    // True: the field must not detach.
    virtual bool onTextFieldDetachWithIME(CCTextFieldTTF* sender) {
        (void)sender;
        return false;
    }
    // True: the bytes (or the line end "\n") are not inserted.
    virtual bool onTextFieldInsertText(CCTextFieldTTF* sender, const char* text, int nLen) {
        (void)sender;
        (void)text;
        (void)nLen;
        return false;
    }
    // delText: the bytes of the last character, not terminated. True: it stays.
    virtual bool onTextFieldDeleteBackward(CCTextFieldTTF* sender, const char* delText, int nLen) {
        (void)sender;
        (void)delText;
        (void)nLen;
        return false;
    }
    // True: the delegate has drawn and the field draws nothing.
    virtual bool onDraw(CCTextFieldTTF* sender) {
        (void)sender;
        return false;
    }
};

class CCTextFieldTTF : public CCLabelTTF, public CCIMEDelegate {
public:
    // Not initialised as a label: empty text and placeholder, grey (127, 127,
    // 127) placeholder colour, secure entry off, no delegate.
    CCTextFieldTTF();
    // A field destroyed while it holds the keyboard closes the keyboard.
    ~CCTextFieldTTF() override;

    // Initialised with empty text, then the placeholder set: a field from a
    // factory starts empty and shows its placeholder. Null on failure.
    static CCTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                                    CCTextAlignment alignment, const char* fontName, float fontSize);
    static CCTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize);

    // A non-null placeholder replaces the stored one; the label is then
    // initialised with the placeholder's text, which becomes the input text.
    bool initWithPlaceHolder(const char* placeholder, const CCSize& dimensions, CCTextAlignment alignment,
                             const char* fontName, float fontSize);
    bool initWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize);

    // The input text (null empties it); shown masked in secure mode, or the
    // placeholder while it is empty.
    void setString(const char* text) override;
    // The input text, not what is shown.
    const char* getString() override;

    void draw() override;

    // The keyboard opens (closes) on the director's GL view when the
    // dispatcher agrees; the dispatcher's answer is returned.
    bool attachWithIME() override;
    bool detachWithIME() override;

    CCTextFieldDelegate* getDelegate() { return m_pDelegate; }
    // Not retained.
    void setDelegate(CCTextFieldDelegate* delegate) { m_pDelegate = delegate; }
    // UTF-8 characters of the input text.
    int getCharCount() { return m_nCharCount; }
    // Takes effect at the next draw.
    const ccColor3B& getColorSpaceHolder() { return m_ColorSpaceHolder; }
    void setColorSpaceHolder(const ccColor3B& color) { m_ColorSpaceHolder = color; }
    // Null empties it; shown at once while the input text is empty.
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() { return m_placeHolder.c_str(); }
    // A change shows the input text again, masked or plain.
    void setSecureTextEntry(bool value);
    bool isSecureTextEntry() { return m_bSecureTextEntry; }

    // The receiver's side, called by the IME dispatcher while attached.
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void insertText(const char* text, int len) override;
    // Removes the last UTF-8 character.
    void deleteBackward() override;
    const char* getContentText() override { return m_inputText.c_str(); }
    // On the field's own box while it is shown in the running scene.
    bool containsTouchLocation(const CCPoint& location) override;

protected:
    void didDetachWithIME() override;
    // In the running scene, itself and every parent visible.
    bool isShownInRunningScene();

    CCTextFieldDelegate* m_pDelegate = nullptr;
    int m_nCharCount = 0;
    std::string m_inputText;
    std::string m_placeHolder;
    ccColor3B m_ColorSpaceHolder = {127, 127, 127};
    bool m_bSecureTextEntry = false;

private:
    // The label shows the placeholder or the (masked) input text.
    void showInputText();

    // From this field's own attach, which opened the keyboard, to its detach:
    // a field destroyed in between closes the keyboard, or the view would
    // stay open for a receiver that no longer exists.
    bool m_bHoldsKeyboard = false;
};

} // namespace engine
