// The keyboard's notices as the text receivers get them: the rectangles the
// platform reports (view points, origin top-left, on the device's portrait
// axes) turned by the interface orientation, taken to pixels on a view of
// content scale 2, corrected for a viewport that starts below the frame, and
// divided by the GL view's scales into design points with the origin at the
// bottom left. Also the caret rectangle after the keyboard has appeared and
// the distance the view moves out of the keyboard's way. Pure arithmetic, so
// the tables can be tested without a keyboard.
#pragma once

#include "cocoa/CCGeometry.h"
#include "text_input_node/CCIMEDelegate.h"

namespace engine {

// One notice as the platform gives it.
struct KeyboardFrames {
    CCRect begin;
    CCRect end;
    double duration = 0; // seconds
};

// What the conversion reads of the views.
struct KeyboardViewMetrics {
    CCSize viewSize;              // the platform view's frame, points
    int orientation = 1;          // the interface orientation (1 to 4; others turn nothing)
    float contentScaleFactor = 1; // the platform view's own, not the engine's
    float scaleX = 1;             // the GL view's scales
    float scaleY = 1;
    float viewPortY = 0; // the GL view's viewport origin y, pixels
};

struct KeyboardNotice {
    CCIMEKeyboardNotificationInfo info;
    CCSize viewSize; // the view's size as the orientation turned it
};

KeyboardNotice convertKeyboardFrames(const KeyboardFrames& frames, const KeyboardViewMetrics& metrics);

// The caret once the keyboard is up: along the keyboard's top edge, a line of
// the small system font above it, zero height.
CCRect caretRectAfterShow(const CCRect& end, const CCSize& viewSize, float smallSystemFontSize);

// How far (view points, upwards in the interface) the view moves for a
// request of distance design points: a negative distance means back to rest,
// and an unknown orientation does not move.
float keyboardMoveDistance(float distance, const KeyboardViewMetrics& metrics);

} // namespace engine
