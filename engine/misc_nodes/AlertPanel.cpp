// The platform alert's layout and nodes.
#include "misc_nodes/AlertPanel.h"

#include <algorithm>
#include <cmath>

#include "CCDirector.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "platform/CCGL.h"
#include "platform/linux/TextRenderer.h"

namespace engine {

namespace {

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

// A text as the panel shows it: cut to the lines that fit its room, with an
// ellipsis where more would follow, and the height in points of those lines.
struct Fitted {
    std::string text;
    float height = 0;
};

// Wraps text at width points and keeps at most the lines that fit room
// points (at least one with atLeastOne), measured as the label will lay
// them out: in pixels at the content scale, within the label's whole-pixel
// width, so the label wraps the cut text into the same lines.
Fitted fit(const std::string& text, float fontSize, float width, float room, float scale, bool atLeastOne) {
    Fitted fitted;
    text::Font* font = text::findFont(kFont, static_cast<int>(fontSize * scale));
    if (!font || text.empty()) {
        return fitted;
    }
    const float pixels = std::floor(width * scale);
    auto lines = static_cast<size_t>(std::max(0.0f, std::floor(room * scale / text::lineHeight(font))));
    if (atLeastOne) {
        lines = std::max<size_t>(lines, 1);
    }
    if (lines == 0) {
        return fitted;
    }
    fitted.text = text::fitText(font, text, pixels, lines);
    fitted.height = std::ceil(text::layoutText(font, fitted.text, pixels, 0).height / scale);
    return fitted;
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

AlertPanel::Parts AlertPanel::build(const std::string& title, const std::string& message, const std::string* button) {
    Parts parts;
    CCDirector* director = CCDirector::sharedDirector();
    const CCSize size = director->getVisibleSize();
    const CCPoint origin = director->getVisibleOrigin();
    const float u = std::min(size.width, size.height) / 320.0f;
    if (!(u > 0)) {
        return parts;
    }
    const float scale = director->getContentScaleFactor();
    const float margin = 8 * u;
    const float padding = 16 * u;
    const float buttonHeight = button ? 44 * u : 0;
    const float titleSize = std::round(17 * u);
    const float messageSize = std::round(13 * u);
    const float panelWidth = std::min(270 * u, size.width - 2 * margin);
    const float textWidth = panelWidth - 2 * padding;
    if (!(textWidth > 0)) {
        return parts;
    }

    // The title and the message, each cut to the room left above the button;
    // the title leaves the message's first line (the boot panel's file and
    // line) its room.
    float room = size.height - 2 * margin - 2 * padding - buttonHeight;
    const float gap = title.empty() || message.empty() ? 0 : 4 * u;
    float firstMessageLine = 0;
    if (!message.empty()) {
        if (text::Font* font = text::findFont(kFont, static_cast<int>(messageSize * scale))) {
            firstMessageLine = text::lineHeight(font) / scale;
        }
    }
    const Fitted titleText = fit(title, titleSize, textWidth, room - gap - firstMessageLine, scale, true);
    const float titleHeight = titleText.height;
    room -= titleHeight + gap;
    const Fitted messageText = fit(message, messageSize, textWidth, room, scale, false);
    const float messageHeight = messageText.height;
    const float panelHeight = padding + titleHeight + gap + messageHeight + padding + buttonHeight;

    const float left = origin.x + (size.width - panelWidth) / 2;
    const float bottom = origin.y + (size.height - panelHeight) / 2;
    const float top = bottom + panelHeight;
    Layout& layout = parts.layout;
    layout.panel = CCRect(left, bottom, panelWidth, panelHeight);
    if (button) {
        layout.button = CCRect(left, bottom, panelWidth, buttonHeight);
    }
    if (titleHeight > 0) {
        layout.title = CCRect(left + padding, top - padding - titleHeight, textWidth, titleHeight);
    }
    if (messageHeight > 0) {
        layout.message =
            CCRect(left + padding, top - padding - titleHeight - gap - messageHeight, textWidth, messageHeight);
    }

    parts.root = CCNode::create();
    CCLayerColor* backdrop = rectangle(parts.root, kBackdrop, CCRect(origin.x, origin.y, size.width, size.height));
    backdrop->setBlendFunc(ccBlendFunc{GL_ZERO, GL_SRC_COLOR});
    rectangle(parts.root, kPanel, layout.panel);
    if (button) {
        parts.button = rectangle(parts.root, kPanel, layout.button);
        rectangle(parts.root, kSeparator,
                  CCRect(left, bottom + buttonHeight, panelWidth, std::max(u / 2, 1.0f / scale)));
    }
    if (titleHeight > 0) {
        label(parts.root, titleText.text, titleSize, layout.title, kText, kCCVerticalTextAlignmentTop);
    }
    if (messageHeight > 0) {
        label(parts.root, messageText.text, messageSize, layout.message, kText, kCCVerticalTextAlignmentTop);
    }
    if (button) {
        label(parts.root, *button, titleSize, layout.button, kButtonText, kCCVerticalTextAlignmentCenter);
    }
    return parts;
}

void AlertPanel::setPressed(CCLayerColor* button, bool pressed) {
    if (button) {
        const ccColor4B& colour = pressed ? kPressedButton : kPanel;
        button->setColor(ccc3(colour.r, colour.g, colour.b));
    }
}

} // namespace engine
