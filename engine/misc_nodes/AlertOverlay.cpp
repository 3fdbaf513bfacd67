// The alert overlay: queue, layout, drawing and its input.
#include "misc_nodes/AlertOverlay.h"

#include <atomic>

#include "CCDirector.h"
#include "cocoa/CCSet.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "platform/linux/CCEGLView.h"
#include "touch_dispatcher/CCTouch.h"

namespace engine {

namespace {

// Takes alerts posted from any thread, shows them one at a time and closes them on a touch or a
// key. present() fills m_pending; visit() moves one alert into m_shown, has AlertPanel build its
// nodes and draws them. A release on the button or confirmKey() ends in close(), which empties
// m_shown so that a later visit() can take the next alert.
std::atomic<bool> s_shownHeadless{false};

} // namespace

AlertOverlay& AlertOverlay::shared() {
    static AlertOverlay* overlay = new AlertOverlay();
    return *overlay;
}

void AlertOverlay::present(const char* message, const char* title, const char* button) {
    // Null arguments are replaced before they reach std::string, which cannot be built from null;
    // an empty button text is kept, since only null turns into OK.
    shared().m_pending.post(Alert{title ? title : "", message ? message : "", button ? button : "OK"});
}

void AlertOverlay::setShownHeadless(bool shown) { s_shownHeadless.store(shown); }

bool AlertOverlay::viewShowsAlerts() {
    auto* view = dynamic_cast<CCEGLView*>(CCDirector::sharedDirector()->getOpenGLView());
    return view && (!view->isHeadless() || s_shownHeadless.load());
}

void AlertOverlay::visit() {
    if (!m_shown) {
        if (m_pending.empty()) {
            return;
        }
        if (!viewShowsAlerts()) {
            // No window: the log line was the alert.
            m_pending.drain([](Alert&&) {});
            return;
        }
        m_shown = m_pending.take();
        build();
    } else if (!CCDirector::sharedDirector()->getVisibleSize().equals(m_builtFor)) {
        // A new visible size moves the button's rectangle too; m_nPressedTouch is kept, so a
        // finger already down can still finish its tap on the rebuilt button.
        build();
    }
    if (m_pRoot) {
        m_pRoot->visit();
    }
}

void AlertOverlay::clear() {
    m_pending.drain([](Alert&&) {});
    close();
}

void AlertOverlay::close() {
    m_shown.reset();
    m_nPressedTouch = -1;
    m_layout = Layout{};
    releaseNodes();
}

void AlertOverlay::releaseNodes() {
    // The button is not retained and goes with the root, so its pointer is cleared first.
    m_pButton = nullptr;
    if (m_pRoot) {
        m_pRoot->release();
        m_pRoot = nullptr;
    }
}

void AlertOverlay::build() {
    releaseNodes();
    m_builtFor = CCDirector::sharedDirector()->getVisibleSize();
    AlertPanel::Parts parts = AlertPanel::build(m_shown->title, m_shown->message, &m_shown->button);
    m_layout = parts.layout;
    m_pRoot = parts.root;
    m_pButton = parts.button;
    if (m_pRoot) {
        // The root arrives autoreleased; without this it would be freed when the pool drains,
        // while later frames still draw it.
        m_pRoot->retain();
    }
}

void AlertOverlay::setPressed(bool pressed) { AlertPanel::setPressed(m_pButton, pressed); }

bool AlertOverlay::onButton(CCTouch* touch) const {
    return m_pButton && m_layout.button.containsPoint(touch->getLocation());
}

void AlertOverlay::confirmKey() {
    if (m_shown) {
        close();
    }
}

void AlertOverlay::touchesBegan(CCSet* touches, CCEvent*) {
    for (CCObject* object : *touches) {
        auto* touch = static_cast<CCTouch*>(object);
        // The first finger on the button owns the press; another one is ignored until that touch
        // ends, is cancelled or the alert closes.
        if (m_shown && m_nPressedTouch < 0 && onButton(touch)) {
            m_nPressedTouch = touch->getID();
            setPressed(true);
        }
    }
}

void AlertOverlay::touchesMoved(CCSet* touches, CCEvent*) {
    for (CCObject* object : *touches) {
        auto* touch = static_cast<CCTouch*>(object);
        if (touch->getID() == m_nPressedTouch) {
            setPressed(onButton(touch));
        }
    }
}

void AlertOverlay::touchesEnded(CCSet* touches, CCEvent*) {
    for (CCObject* object : *touches) {
        auto* touch = static_cast<CCTouch*>(object);
        if (touch->getID() == m_nPressedTouch) {
            m_nPressedTouch = -1;
            // Released on the button: the alert's one answer.
            if (onButton(touch)) {
                // close() zeroes the layout and forgets the touch, so the remaining touches have
                // nothing left to answer.
                close();
                return;
            }
            setPressed(false);
        }
    }
}

void AlertOverlay::touchesCancelled(CCSet* touches, CCEvent*) {
    for (CCObject* object : *touches) {
        if (static_cast<CCTouch*>(object)->getID() == m_nPressedTouch) {
            m_nPressedTouch = -1;
            setPressed(false);
        }
    }
}

} // namespace engine
