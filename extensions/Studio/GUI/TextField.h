// TextField: the studio text entry widget. Its renderer takes the keyboard
// when the widget is touched (or asked), holds the text to a maximum length
// in UTF-8 characters, can mask it, and raises a flag at each keyboard step;
// once a frame, while the widget runs, each raised flag becomes one event
// for the listener (attached, detached, text inserted, deleted backward).
// An optional touch area of its own size replaces the widget's hit test.
// Nothing typed is logged. A field made by new (no init) has no renderer:
// it answers with empty values and dies cleanly. Registered with the object
// factory as "TextField".
#pragma once

#include "Studio/GUI/UICCTextField.h"
#include "Studio/GUI/Widget.h"
#include "Studio/Trigger/ObjectFactory.h"

#include <string>

namespace engine::ui {

using engine::extension::ObjectFactory;

enum TextFiledEventType {
    TextFieldEventAttachWithIME = 0,
    TextFieldEventDetachWithIME = 1,
    TextFieldEventInsertText = 2,
    TextFieldEventDeleteBackward = 3,
};

using SEL_TextFieldEvent = void (CCObject::*)(CCObject*, TextFiledEventType);
#define textfieldeventselector(_SELECTOR) static_cast<::engine::ui::SEL_TextFieldEvent>(&_SELECTOR)

class TextField : public Widget {
public:
    TextField();
    ~TextField() override;

    static TextField* create();
    static CCObject* createInstance();

    bool init() override;
    void onEnter() override;
    // Sends the events of the flags raised since the last frame.
    void update(float dt) override;

    // Cut to the maximum length when it is on; in password mode the text is
    // typed in again, so the listener hears an insertion next frame.
    void setText(const std::string& text);
    const char* getStringValue();
    void setPlaceHolder(const std::string& value);
    const char* getPlaceHolder();
    void setFontSize(int size);
    int getFontSize();
    void setFontName(const std::string& name);
    const char* getFontName();
    // The next fit replaces it.
    void setTextAreaSize(const CCSize& size);
    void setTextHorizontalAlignment(CCTextAlignment alignment);
    void setTextVerticalAlignment(CCVerticalTextAlignment alignment);
    // Does not cut the present text.
    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled();
    // Cuts the present text when the limit is on.
    void setMaxLength(int length);
    int getMaxLength();
    // The display changes at the next text change.
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled();
    // Kept as given; the renderer takes only one printable ASCII character.
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const { return m_strPasswordStyleText.c_str(); }
    void setTouchSize(const CCSize& size);
    CCSize getTouchSize() const { return CCSize(m_fTouchWidth, m_fTouchHeight); }
    void setTouchAreaEnabled(bool enable) { m_bUseTouchArea = enable; }
    // Opens the keyboard for the field.
    void attachWithIME();
    // Closes it.
    virtual void didNotSelectSelf();

    bool getAttachWithIME();
    void setAttachWithIME(bool attach);
    bool getDetachWithIME();
    void setDetachWithIME(bool detach);
    bool getInsertText();
    void setInsertText(bool insert);
    bool getDeleteBackward();
    void setDeleteBackward(bool deleteBackward);

    // The target is not retained; a later pair replaces this one.
    void addEventListenerTextField(CCObject* target, SEL_TextFieldEvent selector);

    void setAnchorPoint(const CCPoint& point) override;
    const CCSize& getContentSize() const override;
    bool hitTest(const CCPoint& pt) override;
    bool onTouchBegan(CCTouch* touch, CCEvent* event) override;
    CCNode* getVirtualRenderer() override;
    const char* getDescription() const override { return "TextField"; }

    static ObjectFactory::TInfo Type;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void textfieldRendererScaleChangedWithSize();
    // Calls the listener when both halves are set.
    void sendEvent(TextFiledEventType type);

    UICCTextField* m_pTextFieldRenderer = nullptr;
    float m_fTouchWidth = 0;
    float m_fTouchHeight = 0;
    bool m_bUseTouchArea = false;
    CCObject* m_pTextFieldEventListener = nullptr;
    SEL_TextFieldEvent m_pfnTextFieldEventSelector = nullptr;
    std::string m_strPasswordStyleText;
};

} // namespace engine::ui

namespace engine {
using ui::TextFiledEventType;
} // namespace engine
