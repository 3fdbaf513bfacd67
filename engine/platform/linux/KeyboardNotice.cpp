// The keyboard notices' conversion into design points, the caret and the
// view's move distance.
#include "platform/linux/KeyboardNotice.h"

#include <utility>

#include "platform/CCCommon.h"
#include "platform/linux/CCAccelerometer.h"
#include "support/Numbers.h"

namespace engine {

namespace {

void scaleRect(CCRect& rect, float sx, float sy) {
    rect.origin.x *= sx;
    rect.origin.y *= sy;
    rect.size.width *= sx;
    rect.size.height *= sy;
}

void swapSize(CCSize& size) { std::swap(size.width, size.height); }

} // namespace

KeyboardNotice convertKeyboardFrames(const KeyboardFrames& frames, const KeyboardViewMetrics& metrics) {
    CCRect begin = frames.begin;
    CCRect end = frames.end;
    CCSize viewSize = metrics.viewSize;

    // To view points with the origin at the bottom left of the interface.
    switch (metrics.orientation) {
    case kCCInterfaceOrientationPortrait:
        begin.origin.y = viewSize.height - begin.origin.y - begin.size.height;
        end.origin.y = viewSize.height - end.origin.y - end.size.height;
        break;
    case kCCInterfaceOrientationPortraitUpsideDown:
        begin.origin.x = viewSize.width - (begin.origin.x + begin.size.width);
        end.origin.x = viewSize.width - (end.origin.x + end.size.width);
        break;
    case kCCInterfaceOrientationLandscapeRight:
        swapSize(begin.size);
        swapSize(end.size);
        swapSize(viewSize);
        std::swap(begin.origin.x, begin.origin.y);
        std::swap(end.origin.x, end.origin.y);
        break;
    case kCCInterfaceOrientationLandscapeLeft: {
        swapSize(begin.size);
        swapSize(end.size);
        swapSize(viewSize);
        const CCPoint b = begin.origin;
        begin.origin.x = b.y;
        begin.origin.y = viewSize.height - b.x - begin.size.height;
        const CCPoint e = end.origin;
        end.origin.x = e.y;
        end.origin.y = viewSize.height - e.x - end.size.height;
        break;
    }
    default: break;
    }

    // Only a view of content scale 2 counts in pixels here, as on the device.
    if (metrics.contentScaleFactor == 2.0f) {
        scaleRect(begin, 2, 2);
        scaleRect(end, 2, 2);
    }

    const float offsetY = metrics.viewPortY;
    {
        CLocaleScope cLocale;
        CCLog("offestY = %f", offsetY);
    }
    if (offsetY < 0) {
        // A viewport starting below the frame: the keyboard covers that much
        // more of it. The end's origin stays where it is.
        begin.origin.y += offsetY;
        begin.size.height -= offsetY;
        end.size.height -= offsetY;
    }

    scaleRect(begin, 1.0f / metrics.scaleX, 1.0f / metrics.scaleY);
    scaleRect(end, 1.0f / metrics.scaleX, 1.0f / metrics.scaleY);

    KeyboardNotice notice;
    notice.info.begin = begin;
    notice.info.end = end;
    notice.info.duration = static_cast<float>(frames.duration);
    notice.viewSize = viewSize;
    return notice;
}

CCRect caretRectAfterShow(const CCRect& end, const CCSize& viewSize, float smallSystemFontSize) {
    CCRect caret = end;
    caret.origin.y = viewSize.height - (end.origin.y + end.size.height + smallSystemFontSize);
    caret.size.height = 0;
    return caret;
}

float keyboardMoveDistance(float distance, const KeyboardViewMetrics& metrics) {
    float d = distance < 0 ? 0 : distance;
    d *= metrics.scaleY;
    if (metrics.contentScaleFactor == 2.0f) {
        d /= 2;
    }
    switch (metrics.orientation) {
    case kCCInterfaceOrientationPortrait:
    case kCCInterfaceOrientationPortraitUpsideDown:
    case kCCInterfaceOrientationLandscapeRight:
    case kCCInterfaceOrientationLandscapeLeft: return d;
    default: return 0;
    }
}

} // namespace engine
