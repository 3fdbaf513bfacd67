// JSStudioEventListenerWrapper: the native listener that turns a studio
// widget's events (touch, scroll view, list view, page view, text field) into calls of
// a script function with the `this` given at registration, passing the
// widget's script object and the event number. Listeners live in the
// widget's bindings holder, one per kind, apart from its user object, so a
// script's setUserObject drops none; registering a kind again replaces it.
#pragma once

#include "Studio/GUI/CheckBox.h"
#include "Studio/GUI/ListView.h"
#include "Studio/GUI/PageView.h"
#include "Studio/GUI/Slider.h"
#include "Studio/GUI/TextField.h"
#include "js_bindings_core.h"

class JSStudioEventListenerWrapper : public JSCallbackWrapper {
public:
    // The listener of that kind (key) for the widget, made from the
    // registration's (callback, this) and stored in the widget's holder;
    // registeredBy is the registering function's script name.
    static JSStudioEventListenerWrapper* replace(JSContext* cx, engine::ui::Widget* widget, const char* key,
                                                 JS::CallArgs& args, const char* registeredBy);

    void eventCallbackFunc(engine::CCObject* sender, int eventType);
    void touchEvent(engine::CCObject* sender, engine::ui::TouchEventType type) { eventCallbackFunc(sender, type); }
    void scrollViewEvent(engine::CCObject* sender, engine::ui::ScrollviewEventType type) {
        eventCallbackFunc(sender, type);
    }
    void listViewEvent(engine::CCObject* sender, engine::ui::ListViewEventType type) {
        eventCallbackFunc(sender, type);
    }
    void pageViewEvent(engine::CCObject* sender, engine::ui::PageViewEventType type) {
        eventCallbackFunc(sender, type);
    }
    void checkBoxEvent(engine::CCObject* sender, engine::ui::CheckBoxEventType type) {
        eventCallbackFunc(sender, type);
    }
    void sliderEvent(engine::CCObject* sender, engine::ui::SliderEventType type) { eventCallbackFunc(sender, type); }
    void textFieldEvent(engine::CCObject* sender, engine::ui::TextFiledEventType type) {
        eventCallbackFunc(sender, type);
    }
};
