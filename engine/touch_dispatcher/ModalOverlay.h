// ModalOverlay: what is drawn over the running scene and takes the input
// while it is open (the platform alert). The GL view asks it before the
// scene's touch dispatcher: a touch that begins while it is open goes to it
// for its whole life, a touch of the scene that moves or ends while it is
// open reaches the scene as cancelled, and Return goes to it instead of a
// text field. Seen from below the scene, as the stage is: the scene layer
// registers the one overlay. Main thread.
#pragma once

#include "touch_dispatcher/EGLTouchDelegate.h"

namespace engine {

class ModalOverlay : public EGLTouchDelegate {
public:
    // The registered overlay, or null.
    static ModalOverlay* current();
    static void setCurrent(ModalOverlay* overlay);
    // Whether an overlay is registered and open.
    static bool anyOpen();

    virtual bool isOpen() const = 0;
    // Return or keypad Enter was pressed while it is open.
    virtual void confirmKey() = 0;
};

} // namespace engine
