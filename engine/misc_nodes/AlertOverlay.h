// AlertOverlay: the platform alert (CCMessageBox) on Linux, a modal panel
// drawn over the running scene in the GL view: a dimmed backdrop, the title,
// the message wrapped to the panel's width by the text renderer (CJK text
// included), and one button along the bottom that closes it on a click or
// tap released on it, or on Return. While it is open no touch reaches the
// scene or a movie beneath (the GL view routes them here, see ModalOverlay).
//
// Alerts queue first in, first out: each shows once the one before it has
// been closed, as they were asked for. CCMessageBox posts from any thread;
// the director takes the next one when it draws. The overlay shows when the
// director's view is a window; a headless view keeps the log line alone and
// drops the alert, unless a test has asked for alerts in the headless view
// (setShownHeadless).
//
// Its drawing and layout are AlertPanel's.
#pragma once

#include "cocoa/CCGeometry.h"
#include "misc_nodes/AlertPanel.h"
#include "platform/MainThreadQueue.h"
#include "touch_dispatcher/ModalOverlay.h"

#include <optional>
#include <string>

namespace engine {

class CCLayerColor;
class CCNode;
class CCTouch;

class AlertOverlay final : public ModalOverlay {
public:
    struct Alert {
        std::string title;
        std::string message;
        std::string button;
    };
    // Where the open alert's parts lie, in design points (GL coordinates);
    // an empty title or message has a zero rectangle.
    using Layout = AlertPanel::Layout;

    // The one alert overlay, which the scene layer's registration puts at
    // the alert layer (never destroyed: alerts may be posted while the
    // process ends).
    static AlertOverlay& shared();

    // Any thread: queues an alert (CCMessageBox's presenter).
    static void present(const char* message, const char* title, const char* button);
    // Whether alerts show in a headless view too (render tests; the
    // client's headless runs never set it).
    static void setShownHeadless(bool shown);

    // Main thread, after the scene each frame (the director draws the
    // overlays): shows the next queued alert when none is open, then draws
    // the open one.
    void visit() override;
    // Drops the open alert, everything queued and the nodes (the director's
    // purge: their textures go before the GL context does).
    void clear() override;

    // The open alert, or null; its layout (zero while none is open).
    const Alert* shown() const { return m_shown ? &*m_shown : nullptr; }
    const Layout& layout() const { return m_layout; }
    // Alerts waiting behind the open one (a hint off the main thread).
    size_t queued() const { return m_pending.size(); }

    // ModalOverlay
    bool isOpen() const override { return m_shown.has_value(); }
    void confirmKey() override;
    void touchesBegan(CCSet* touches, CCEvent* event) override;
    void touchesMoved(CCSet* touches, CCEvent* event) override;
    void touchesEnded(CCSet* touches, CCEvent* event) override;
    void touchesCancelled(CCSet* touches, CCEvent* event) override;

private:
    AlertOverlay() = default;
    // Whether the director's view shows alerts.
    static bool viewShowsAlerts();
    void close();
    // Builds the nodes of the open alert for the visible area.
    void build();
    void releaseNodes();
    void setPressed(bool pressed);
    bool onButton(CCTouch* touch) const;

    MainThreadQueue<Alert> m_pending;
    std::optional<Alert> m_shown;
    Layout m_layout;
    CCSize m_builtFor;
    CCNode* m_pRoot = nullptr;         // retained while an alert is open
    CCLayerColor* m_pButton = nullptr; // a child of the root
    int m_nPressedTouch = -1;          // the touch that went down on the button
};

} // namespace engine
