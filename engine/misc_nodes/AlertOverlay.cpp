// The alert overlay: queue, layout, drawing and its input.
#include "misc_nodes/AlertOverlay.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "CCDirector.h"
#include "cocoa/CCSet.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "platform/CCCommon.h"
#include "platform/CCGL.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/TextRenderer.h"
#include "touch_dispatcher/CCTouch.h"

namespace engine {

namespace {

std::atomic<bool> s_shownHeadless{false};

// The device's alert font; fontconfig answers with the nearest family.
constexpr const char* kFont = "Helvetica";
// The backdrop multiplies the scene by 0.6 and leaves the frame opaque (a
// translucent black over it would lower the frame's alpha, and screenshots
// would show the scene washed out).
const ccColor4B kBackdrop = {153, 153, 153, 255};
const ccColor4B kPanel = {242, 242, 242, 255};
const ccColor4B kPressedButton = {214, 214, 214, 255};
const ccColor4B kSeparator = {190, 190, 190, 255};
const ccColor3B kText = {0, 0, 0};
const ccColor3B kButtonText = {0, 102, 230};

// The height in points of text wrapped at width points, measured as the
// label will lay it out (in pixels, at the content scale), without drawing.
float textHeight(const std::string& text, float fontSize, float width, float scale) {
    text::Font* font = text::findFont(kFont, static_cast<int>(fontSize * scale));
    if (!font) {
        return 0;
    }
    return std::ceil(text::layoutText(font, text, width * scale, 0).height / scale);
}

CCLayerColor* rectangle(CCNode* parent, const ccColor4B& colour, const CCRect& rect) {
    CCLayerColor* layer = CCLayerColor::create(colour, rect.size.width, rect.size.height);
    layer->setPosition(rect.origin);
    parent->addChild(layer);
    return layer;
}

CCLabelTTF* label(CCNode* parent, const std::string& text, float fontSize, const CCRect& box, const ccColor3B& colour,
                  CCVerticalTextAlignment vertical) {
    CCLabelTTF* node = CCLabelTTF::create(text.c_str(), kFont, fontSize, box.size, kCCTextAlignmentCenter, vertical);
    if (node) {
        node->setAnchorPoint(CCPoint(0, 0));
        node->setPosition(box.origin);
        node->setColor(colour);
        parent->addChild(node);
    }
    return node;
}

} // namespace

AlertOverlay& AlertOverlay::shared() {
    static AlertOverlay* overlay = new AlertOverlay();
    return *overlay;
}

void AlertOverlay::present(const char* message, const char* title, const char* button) {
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
    m_pButton = nullptr;
    if (m_pRoot) {
        m_pRoot->release();
        m_pRoot = nullptr;
    }
}

void AlertOverlay::build() {
    releaseNodes();
    m_layout = Layout{};
    CCDirector* director = CCDirector::sharedDirector();
    const CCSize size = director->getVisibleSize();
    const CCPoint origin = director->getVisibleOrigin();
    m_builtFor = size;
    const float u = std::min(size.width, size.height) / 320.0f;
    if (!(u > 0)) {
        return;
    }
    const float scale = director->getContentScaleFactor();
    const float margin = 8 * u;
    const float padding = 16 * u;
    const float buttonHeight = 44 * u;
    const float titleSize = std::round(17 * u);
    const float messageSize = std::round(13 * u);
    const float panelWidth = std::min(270 * u, size.width - 2 * margin);
    const float textWidth = panelWidth - 2 * padding;
    if (!(textWidth > 0)) {
        return;
    }

    // The title and the message, each cut to the room left above the button.
    float room = size.height - 2 * margin - 2 * padding - buttonHeight;
    float titleHeight =
        m_shown->title.empty() ? 0 : std::min(textHeight(m_shown->title, titleSize, textWidth, scale), room);
    room -= titleHeight;
    const float gap = m_shown->title.empty() || m_shown->message.empty() ? 0 : 4 * u;
    room -= gap;
    float messageHeight =
        m_shown->message.empty()
            ? 0
            : std::min(textHeight(m_shown->message, messageSize, textWidth, scale), std::max(0.0f, room));
    const float panelHeight = padding + titleHeight + gap + messageHeight + padding + buttonHeight;

    const float left = origin.x + (size.width - panelWidth) / 2;
    const float bottom = origin.y + (size.height - panelHeight) / 2;
    const float top = bottom + panelHeight;
    m_layout.panel = CCRect(left, bottom, panelWidth, panelHeight);
    m_layout.button = CCRect(left, bottom, panelWidth, buttonHeight);
    if (titleHeight > 0) {
        m_layout.title = CCRect(left + padding, top - padding - titleHeight, textWidth, titleHeight);
    }
    if (messageHeight > 0) {
        m_layout.message =
            CCRect(left + padding, top - padding - titleHeight - gap - messageHeight, textWidth, messageHeight);
    }

    m_pRoot = CCNode::create();
    m_pRoot->retain();
    CCLayerColor* backdrop = rectangle(m_pRoot, kBackdrop, CCRect(origin.x, origin.y, size.width, size.height));
    backdrop->setBlendFunc(ccBlendFunc{GL_ZERO, GL_SRC_COLOR});
    rectangle(m_pRoot, kPanel, m_layout.panel);
    m_pButton = rectangle(m_pRoot, kPanel, m_layout.button);
    rectangle(m_pRoot, kSeparator, CCRect(left, bottom + buttonHeight, panelWidth, std::max(u / 2, 1.0f / scale)));
    if (titleHeight > 0) {
        label(m_pRoot, m_shown->title, titleSize, m_layout.title, kText, kCCVerticalTextAlignmentTop);
    }
    if (messageHeight > 0) {
        label(m_pRoot, m_shown->message, messageSize, m_layout.message, kText, kCCVerticalTextAlignmentTop);
    }
    label(m_pRoot, m_shown->button, titleSize, m_layout.button, kButtonText, kCCVerticalTextAlignmentCenter);
}

void AlertOverlay::setPressed(bool pressed) {
    if (m_pButton) {
        const ccColor4B& colour = pressed ? kPressedButton : kPanel;
        m_pButton->setColor(ccc3(colour.r, colour.g, colour.b));
    }
}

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
