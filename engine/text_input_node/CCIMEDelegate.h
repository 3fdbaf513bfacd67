// The interface of text-input receivers. Every receiver registers itself with
// the IME dispatcher when constructed and unregisters when destroyed; all of
// them get the keyboard's show and hide notices, and only the one attached to
// the keyboard gets typed text and backspaces. A receiver drawn on the
// screen tells where it lies, so that a touch elsewhere can let it go.
#pragma once

#include "cocoa/CCGeometry.h"

namespace engine {

// Where the keyboard starts and ends its animation, in design points with the
// origin at the bottom left, and how long it takes (seconds).
struct CCIMEKeyboardNotificationInfo {
    CCRect begin;
    CCRect end;
    float duration;
};

class CCIMEDelegate {
public:
    virtual ~CCIMEDelegate();

    // Ask the shared dispatcher to attach or detach this receiver.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class CCIMEDispatcher;

    CCIMEDelegate();

    // Consent: a receiver that wants the keyboard answers true.
    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}

    virtual void insertText(const char* text, int len) {
        (void)text;
        (void)len;
    }
    virtual void deleteBackward() {}
    virtual const char* getContentText() { return nullptr; }
    // Whether a touch at the location (scene points, as a touch's
    // getLocation) falls on the receiver; one not drawn has no place.
    virtual bool containsTouchLocation(const CCPoint& location) {
        (void)location;
        return false;
    }

    virtual void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidShow(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidHide(CCIMEKeyboardNotificationInfo& info) { (void)info; }
};

} // namespace engine
