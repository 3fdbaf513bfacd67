// CCEGLViewProtocol: design resolution, viewport and scissor in points.
#include "platform/CCEGLViewProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCSet.h"
#include "platform/CCCommon.h"
#include "platform/CCGL.h"
#include "platform/Stage.h"
#include "support/Checks.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/EGLTouchDelegate.h"
#include "touch_dispatcher/ModalOverlay.h"

namespace engine {

namespace {

// The program's touch table: slot i holds the touch with engine id i (one
// reference each); a bit per taken slot; platform id -> slot index.
constexpr int kMaxTouches = 5;
// Converts between screen pixels and design points, and turns platform touches into touch objects
// for the scene or a modal overlay. setDesignResolutionSize derives the scales and viewport
// rectangle that the viewport, scissor and touch conversions share, so it comes before them. A
// beginning touch takes a slot, a route and a dictionary entry; moves find it by platform id, and
// an end or cancel frees all three. Each event sorts its touches by route before any receiver is
// called. The touch table belongs to the file, not to a view object.
CCTouch* s_pTouches[kMaxTouches] = {};
int s_indexBitsUsed = 0;

CCDictionary& touchesIntegerDict() {
    // Never destroyed: touches may still be down when the process exits.
    static CCDictionary* dict = new CCDictionary();
    return *dict;
}

// Takes the lowest free slot and marks it at once: with slots 0 and 2 taken (bits 101) it sets bit
// 1 and returns 1. With all five taken it returns -1 and changes nothing.
int getUnUsedIndex() {
    for (int i = 0; i < kMaxTouches; ++i) {
        if (!(s_indexBitsUsed & (1 << i))) {
            s_indexBitsUsed |= 1 << i;
            return i;
        }
    }
    return -1;
}

void removeUsedIndexBit(int index) {
    if (index >= 0 && index < kMaxTouches) {
        s_indexBitsUsed &= ~(1 << index);
    }
}

// Null both for a slot number out of range and for a slot that holds no touch.
CCTouch* touchForSlot(CCInteger* index) {
    int slot = index->getValue();
    return slot >= 0 && slot < kMaxTouches ? s_pTouches[slot] : nullptr;
}

} // namespace

CCEGLViewProtocol::CCEGLViewProtocol()
    : m_pDelegate(nullptr), m_fScaleX(1.0f), m_fScaleY(1.0f), m_eResolutionPolicy(kResolutionUnKnown) {
    std::memset(m_szViewName, 0, sizeof(m_szViewName));
}

CCEGLViewProtocol::~CCEGLViewProtocol() = default;

const CCSize& CCEGLViewProtocol::getFrameSize() const { return m_obScreenSize; }

// Sets the design size to the frame size too, but leaves the scales and viewport rectangle alone;
// those follow at the next setDesignResolutionSize, which divides by the design size given there.
void CCEGLViewProtocol::setFrameSize(float width, float height) {
    m_obDesignResolutionSize = m_obScreenSize = CCSize(width, height);
}

void CCEGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    CCAssert(resolutionPolicy != kResolutionUnKnown, "should set resolutionPolicy");
    // A zero side would divide by zero below; the former size, scales and policy all stay.
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    m_obDesignResolutionSize.setSize(width, height);
    m_fScaleX = m_obScreenSize.width / m_obDesignResolutionSize.width;
    m_fScaleY = m_obScreenSize.height / m_obDesignResolutionSize.height;

    switch (resolutionPolicy) {
    // The larger scale covers the whole frame and lets the design overflow. A 480x360 design on a
    // 960x640 frame has scales 2 and 1.78; with 2 the viewport is 960x720 and starts at y = -40.
    case kResolutionFillFrame: m_fScaleX = m_fScaleY = std::max(m_fScaleX, m_fScaleY); break;
    // The smaller scale keeps the whole design visible and leaves bars. The same sizes with 1.78
    // give a viewport about 853 wide, starting at x = 53.
    case kResolutionFitFrame: m_fScaleX = m_fScaleY = std::min(m_fScaleX, m_fScaleY); break;
    case kResolutionKeepHeight:
        m_fScaleX = m_fScaleY;
        // The width follows the frame: a 480x320 design on 1136x640 has scale 2 and becomes 568
        // wide. Rounding up keeps the viewport from ending short of the frame's edge.
        m_obDesignResolutionSize.width = std::ceil(m_obScreenSize.width / m_fScaleX);
        break;
    case kResolutionKeepWidth:
        m_fScaleY = m_fScaleX;
        m_obDesignResolutionSize.height = std::ceil(m_obScreenSize.height / m_fScaleY);
        break;
    // Other policies keep the two scales apart, so the design fills the frame exactly but may be
    // stretched.
    default: break;
    }

    float viewPortW = m_obDesignResolutionSize.width * m_fScaleX;
    float viewPortH = m_obDesignResolutionSize.height * m_fScaleY;
    // Centred in the frame; the origin is negative on an axis where the design overflows.
    m_obViewPortRect.setRect((m_obScreenSize.width - viewPortW) / 2, (m_obScreenSize.height - viewPortH) / 2, viewPortW,
                             viewPortH);
    m_eResolutionPolicy = resolutionPolicy;

    // The scenes are laid out in the design size.
    if (Stage* stage = Stage::current()) {
        // Called last, when scales, viewport and policy are final, and with the stored size, since
        // the two keep policies may have changed the one passed in.
        stage->designSizeChanged(getDesignResolutionSize());
    }
}

const CCSize& CCEGLViewProtocol::getDesignResolutionSize() const { return m_obDesignResolutionSize; }

// Only the fill policy cuts off part of the design. In the 480x360 on 960x640 case the visible
// part is 960/2 by 640/2, so 480x320.
CCSize CCEGLViewProtocol::getVisibleSize() const {
    if (m_eResolutionPolicy == kResolutionFillFrame) {
        return CCSize(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    }
    return m_obDesignResolutionSize;
}

CCPoint CCEGLViewProtocol::getVisibleOrigin() const {
    if (m_eResolutionPolicy == kResolutionFillFrame) {
        // Half of what is cut off on each axis: (360 - 320) / 2 = 20 points at the bottom in that
        // same case.
        return CCPoint((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) / 2,
                       (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) / 2);
    }
    return CCPoint(0, 0);
}

void CCEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h) {
    // Points are scaled to pixels and shifted by the viewport's origin; the casts drop fractions
    // towards zero.
    glViewport(static_cast<GLint>(x * m_fScaleX + m_obViewPortRect.origin.x),
               static_cast<GLint>(y * m_fScaleY + m_obViewPortRect.origin.y), static_cast<GLsizei>(w * m_fScaleX),
               static_cast<GLsizei>(h * m_fScaleY));
}

void CCEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h) {
    glScissor(static_cast<GLint>(x * m_fScaleX + m_obViewPortRect.origin.x),
              static_cast<GLint>(y * m_fScaleY + m_obViewPortRect.origin.y), static_cast<GLsizei>(w * m_fScaleX),
              static_cast<GLsizei>(h * m_fScaleY));
}

bool CCEGLViewProtocol::isScissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE; }

// The inverse of setScissorInPoints, read back from GL. Since whole pixels were stored, the result
// can differ slightly from the points that were set.
CCRect CCEGLViewProtocol::getScissorRect() {
    GLfloat params[4];
    glGetFloatv(GL_SCISSOR_BOX, params);
    float x = (params[0] - m_obViewPortRect.origin.x) / m_fScaleX;
    float y = (params[1] - m_obViewPortRect.origin.y) / m_fScaleY;
    float w = params[2] / m_fScaleX;
    float h = params[3] / m_fScaleY;
    return CCRect(x, y, w, h);
}

void CCEGLViewProtocol::setViewName(const char* pszViewName) {
    if (pszViewName && pszViewName[0] != '\0') {
        // Always terminated: a name as long as the buffer is cut by one.
        std::snprintf(m_szViewName, sizeof(m_szViewName), "%s", pszViewName);
    }
}

} // namespace engine

namespace engine {

// The pointer is only stored, so the delegate has to outlive its use here or be reset to null;
// with null, touches still reach the overlays.
void CCEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* pDelegate) { m_pDelegate = pDelegate; }

namespace {

// Where a slot's touch goes for its whole life: the scene (the delegate), the
// modal overlay it began on (Overlay + its layer), or nowhere (a scene touch
// cut off by an overlay that opened while it was down).
enum TouchRoute : unsigned char { kRouteScene = 0, kRouteNowhere = 1, kRouteOverlay = 2 };
unsigned char s_routes[kMaxTouches] = {};

// The route of a touch that begins now.
unsigned char routeForNewTouch() {
    ModalOverlay* top = ModalOverlay::topOpen();
    if (!top) {
        return kRouteScene;
    }
    for (int layer = 0; layer < ModalOverlay::kLayerCount; ++layer) {
        if (ModalOverlay::at(static_cast<ModalOverlay::Layer>(layer)) == top) {
            // Overlay routes are numbered upwards from kRouteOverlay, so layer 1 is stored as 3;
            // add subtracts the same base to find the set.
            return static_cast<unsigned char>(kRouteOverlay + layer);
        }
    }
    return kRouteNowhere;
}

// One event's touches by receiver.
struct RoutedTouches {
    CCSet scene;
    CCSet overlay[ModalOverlay::kLayerCount];
    CCSet cancelled; // scene touches an open overlay cuts off: the scene sees them cancelled once
    bool anyOverlay() const {
        for (const CCSet& set : overlay) {
            if (set.count() > 0) {
                return true;
            }
        }
        return false;
    }
    bool empty() const { return scene.count() == 0 && !anyOverlay() && cancelled.count() == 0; }

    void add(CCTouch* touch, int slot) {
        // A reference, so the change to kRouteNowhere below outlasts this event. That is what
        // makes the cancel happen once: later events of the touch match no branch and add it to no
        // set.
        unsigned char& route = s_routes[slot];
        if (route == kRouteScene && ModalOverlay::anyOpen()) {
            cancelled.addObject(touch);
            route = kRouteNowhere;
        } else if (route == kRouteScene) {
            scene.addObject(touch);
        } else if (route >= kRouteOverlay) {
            overlay[route - kRouteOverlay].addObject(touch);
        }
    }

    // Hands each set on; the scene's set also goes when nothing else got a
    // touch (ends and cancels reach the delegate even when empty).
    void deliver(EGLTouchDelegate* delegate, void (EGLTouchDelegate::*phase)(CCSet*, CCEvent*)) {
        if (delegate && cancelled.count() > 0) {
            delegate->touchesCancelled(&cancelled, nullptr);
        }
        const bool toOverlays = anyOverlay();
        for (int layer = 0; layer < ModalOverlay::kLayerCount; ++layer) {
            ModalOverlay* modal = ModalOverlay::at(static_cast<ModalOverlay::Layer>(layer));
            if (modal && overlay[layer].count() > 0) {
                (modal->*phase)(&overlay[layer], nullptr);
            }
        }
        // The second condition covers an end whose touches were all routed nowhere: the sets are
        // empty, and the delegate still gets its call with an empty set.
        if (delegate && (scene.count() > 0 || (!toOverlays && cancelled.count() == 0))) {
            (delegate->*phase)(&scene, nullptr);
        }
    }
};

} // namespace

void CCEGLViewProtocol::handleTouchesBegin(int num, int ids[], float xs[], float ys[]) {
    RoutedTouches sets;
    // Chosen once, before any receiver runs, so all touches beginning in one event share a route.
    const unsigned char newRoute = routeForNewTouch();
    for (int i = 0; i < num; ++i) {
        if (touchesIntegerDict().objectForKey(ids[i])) {
            continue; // already down
        }
        int unusedIndex = getUnUsedIndex();
        if (unusedIndex == -1) {
            CCLog("The touches is more than MAX_TOUCHES, nUnusedIndex = %d", unusedIndex);
            continue;
        }
        // This first reference belongs to the slot and is dropped in endOrCancelTouches.
        CCTouch* touch = s_pTouches[unusedIndex] = new CCTouch();
        // From pixels to points: with a viewport starting at y = -40 and scale 2, pixel 100
        // becomes (100 + 40) / 2 = 70.
        touch->setTouchInfo(unusedIndex, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                            (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        auto* interObj = new CCInteger(unusedIndex);
        touchesIntegerDict().setObject(interObj, ids[i]);
        // The dictionary holds its own reference, so the creator's is given up.
        interObj->release();
        // Must be set before add, which sorts by the slot's route.
        s_routes[unusedIndex] = newRoute;
        sets.add(touch, unusedIndex);
    }
    if (sets.empty()) {
        CCLog("touchesBegan: count = 0");
        return;
    }
    sets.deliver(m_pDelegate, &EGLTouchDelegate::touchesBegan);
}

void CCEGLViewProtocol::handleTouchesMove(int num, int ids[], float xs[], float ys[]) {
    RoutedTouches sets;
    for (int i = 0; i < num; ++i) {
        auto* index = static_cast<CCInteger*>(touchesIntegerDict().objectForKey(ids[i]));
        if (!index) {
            CCLog("if the index doesn't exist, it is an error");
            continue;
        }
        CCTouch* touch = touchForSlot(index);
        if (!touch) {
            CCLog("Moving touches with id: %d error", ids[i]);
            // Drops the whole event, including touches already sorted; they stay in the table, and
            // their next move is delivered as usual.
            return;
        }
        touch->setTouchInfo(index->getValue(), (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                            (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        sets.add(touch, index->getValue());
    }
    if (sets.empty()) {
        CCLog("touchesMoved: count = 0");
        return;
    }
    sets.deliver(m_pDelegate, &EGLTouchDelegate::touchesMoved);
}

void CCEGLViewProtocol::endOrCancelTouches(bool cancel, int num, int ids[], float xs[], float ys[]) {
    RoutedTouches sets;
    bool any = false;
    bool broken = false;
    for (int i = 0; i < num; ++i) {
        auto* index = static_cast<CCInteger*>(touchesIntegerDict().objectForKey(ids[i]));
        if (!index) {
            CCLog("if the index doesn't exist, it is an error");
            continue;
        }
        CCTouch* touch = touchForSlot(index);
        if (!touch) {
            CCLog("Ending touches with id: %d error", ids[i]);
            broken = true;
            // Stops reading but still delivers what was collected: those touches have already left
            // the table, so their receivers would get no other end.
            break;
        }
        int slot = index->getValue();
        touch->setTouchInfo(slot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                            (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        // Comes before the release and the route reset below: the set has to hold the touch first,
        // and sorting needs the route it had while down.
        sets.add(touch, slot);
        any = true;
        // The sets keep the touch alive for the receivers.
        touch->release();
        s_pTouches[slot] = nullptr;
        // The slot's next touch gets its own route when it begins.
        s_routes[slot] = kRouteScene;
        removeUsedIndexBit(slot);
        touchesIntegerDict().removeObjectForKey(ids[i]);
    }
    if (!any && !broken) {
        CCLog("touchesEnded or touchesCancel: count = 0");
    }
    // The slots and ids are free by now, so the table no longer lists these touches while the
    // receivers run.
    sets.deliver(m_pDelegate, cancel ? &EGLTouchDelegate::touchesCancelled : &EGLTouchDelegate::touchesEnded);
}

void CCEGLViewProtocol::handleTouchesEnd(int num, int ids[], float xs[], float ys[]) {
    endOrCancelTouches(false, num, ids, xs, ys);
}

void CCEGLViewProtocol::handleTouchesCancel(int num, int ids[], float xs[], float ys[]) {
    endOrCancelTouches(true, num, ids, xs, ys);
}

} // namespace engine
