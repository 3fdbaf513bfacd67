// Connects the platform keyboard to the text receivers: a list of every
// receiver (newest first) and the one attached to the keyboard, which changes
// only with both receivers' consent. A desktop draws no keyboard to close,
// so a touch on the view beside the attached receiver lets it go.
#pragma once

#include "text_input_node/CCIMEDelegate.h"

namespace engine {

class CCIMEDispatcher {
public:
    ~CCIMEDispatcher();

    // The process-wide dispatcher, made on first use and destroyed at exit;
    // after that every operation does nothing.
    static CCIMEDispatcher* sharedDispatcher();

    // To the attached receiver; text with a length of 0 or less is dropped.
    void dispatchInsertText(const char* text, int len);
    void dispatchDeleteBackward();

    // To every receiver, newest registration first. A receiver made during
    // the walk is not told; one destroyed during it is skipped.
    void dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info);

    // Null or known receivers are ignored.
    void addDelegate(CCIMEDelegate* delegate);
    // Removing the attached receiver leaves none attached and calls nothing.
    void removeDelegate(CCIMEDelegate* delegate);
    bool attachDelegateWithIME(CCIMEDelegate* delegate);
    bool detachDelegateWithIME(CCIMEDelegate* delegate);
    // A touch at the location (scene points) while a receiver is attached:
    // when it falls outside that receiver, the receiver's own detachWithIME
    // runs (its consent may refuse; no line end is typed). Returns whether
    // it went.
    bool detachForTouchAt(const CCPoint& location);

private:
    CCIMEDispatcher();
    class Impl;
    Impl* m_pImpl;

    template <typename Fn> void notifyAll(Fn&& fn);
};

} // namespace engine
