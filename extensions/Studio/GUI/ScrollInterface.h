// UIScrollInterface: the drag operations the scroll view and the page view
// share, called by their touch handlers and by their children's touches.
#pragma once

#include "cocoa/CCGeometry.h"

namespace engine::ui {

class Widget;

class UIScrollInterface {
public:
    virtual ~UIScrollInterface() = default;

protected:
    virtual void handlePressLogic(const CCPoint& touchPoint) = 0;
    virtual void handleMoveLogic(const CCPoint& touchPoint) = 0;
    virtual void handleReleaseLogic(const CCPoint& touchPoint) = 0;
    virtual void interceptTouchEvent(int handleState, Widget* sender, const CCPoint& touchPoint) = 0;
};

} // namespace engine::ui
