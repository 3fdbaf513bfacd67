// ModalOverlay: what is drawn over the running scene and takes the input
// while it is open: what a platform service shows over the whole view, and
// above it the platform alert. The GL view
// asks the overlays before the scene's touch dispatcher: a touch that begins
// while one is open goes to the topmost open one for its whole life, a touch
// of the scene that moves or ends while one is open reaches the scene as
// cancelled, and Return goes to the topmost open one instead of a text
// field. Each layer holds at most one overlay, which lives as long as the
// process; the director draws them after the scene, lowest layer first, and
// clears them when it ends. Seen from below the scene, as the stage is.
// Main thread, but for registering.
#pragma once

#include "touch_dispatcher/EGLTouchDelegate.h"

namespace engine {

class ModalOverlay : public EGLTouchDelegate {
public:
    // Stacking order, lowest first: a platform service's overlay that fills
    // the view, then the alert, which shows over it as the device's alert
    // window stands above any view.
    enum Layer { kFullViewLayer = 0, kAlertLayer = 1, kLayerCount = 2 };

    // The overlay of a layer, or null.
    static ModalOverlay* at(Layer layer);
    // Any thread; the overlay must outlive every use (null unregisters).
    static void setAt(Layer layer, ModalOverlay* overlay);
    // The topmost open overlay, or null.
    static ModalOverlay* topOpen();
    static bool anyOpen() { return topOpen() != nullptr; }
    // The director's frame: each overlay draws what it shows, lowest first.
    static void visitAll();
    // The director's end: each overlay drops what it shows and its nodes
    // (their textures go before the GL context does).
    static void clearAll();

    virtual bool isOpen() const = 0;
    // Return or keypad Enter was pressed while it is the topmost open one.
    virtual void confirmKey() = 0;
    virtual void visit() = 0;
    virtual void clear() = 0;
};

} // namespace engine
