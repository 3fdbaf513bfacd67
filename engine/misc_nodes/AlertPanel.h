// AlertPanel: the platform alert's drawing, for the alert itself
// (AlertOverlay) and for a notice that a scene shows the same way: a dimmed
// backdrop over the visible area, a centred panel with the title above the
// message, each wrapped to the panel's width by the text renderer (CJK text
// included), and, for an alert, one button along the bottom.
//
// Layout, in design points of the visible area, with u = its shorter side /
// 320 (the device's alert on its 320-point screen): a panel 270u wide at
// most (8u margin), title 17u, message 13u, a 44u button; centred. A title
// or message taller than the room the screen leaves is cut to the lines that
// fit, its last line ending in an ellipsis within the panel's width: the
// button, the title and the message's first line always show, and nothing
// is drawn outside the panel.
#pragma once

#include "cocoa/CCGeometry.h"

#include <string>

namespace engine {

class CCLayerColor;
class CCNode;

class AlertPanel {
public:
    // Where the parts lie, in design points (GL coordinates); an empty title
    // or message, or no button, has a zero rectangle.
    struct Layout {
        CCRect panel;
        CCRect title;
        CCRect message;
        CCRect button;
    };
    // The nodes of a built panel: the root (autoreleased; null when the
    // visible area leaves no room) and the button's background (null
    // without a button).
    struct Parts {
        CCNode* root = nullptr;
        CCLayerColor* button = nullptr;
        Layout layout;
    };

    // Builds the panel for the director's visible area as it is now; with a
    // null button, the panel ends below the message.
    static Parts build(const std::string& title, const std::string& message, const std::string* button);
    // Shows a button's background pressed or not.
    static void setPressed(CCLayerColor* button, bool pressed);
};

} // namespace engine
