// CCControlButton: the per-state tables, the layout from label, margins and
// preferred size, and the touch table with the pressed zoom.
#include "GUI/CCControlExtension/CCControlButton.h"

#include "GUI/CCControlExtension/CCControlUtils.h"
#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "actions/CCActionInterval.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "support/Retained.h"

namespace engine::extension {

namespace {

// The entry of a state in a table keyed by states: null without a table, and
// (with one log line) in a table of string keys.
template <typename T> T* entryForState(CCDictionary* table, CCControlState state) {
    if (table == nullptr) {
        return nullptr;
    }
    // The dynamic cast makes an entry of another class read as absent, so callers have just null
    // to handle.
    return dynamic_cast<T*>(table->objectForKey(static_cast<int>(state)));
}

// The entry of a state, else of the normal state.
template <typename T> T* entryOrNormal(CCDictionary* table, CCControlState state) {
    // With no highlighted entry, a lookup for that state returns the normal one, stored under key
    // 1. The result is null when the normal entry is missing as well.
    T* found = entryForState<T>(table, state);
    return found != nullptr ? found : entryForState<T>(table, CCControlStateNormal);
}

// A table a script cleared takes no entries.
bool tableTakesEntries(CCDictionary* table) {
    return CCCheck(table != nullptr, "the button's table for this state was cleared");
}

// Measures the bounding box rather than the content size, so the node's own scale counts.
CCSize boundingSize(CCNode* node) { return node != nullptr ? node->boundingBox().size : CCSizeZero; }

} // namespace

CCControlButton::CCControlButton()
    : m_titleDispatchTable(new CCDictionary()), m_titleColorDispatchTable(new CCDictionary()),
      m_titleLabelDispatchTable(new CCDictionary()), m_backgroundSpriteDispatchTable(new CCDictionary()) {}

CCControlButton::~CCControlButton() {
    // Each of these members holds its own reference, apart from the one the node tree has on a
    // child. A member may be null, as the setters accept null.
    for (CCObject* held :
         {static_cast<CCObject*>(m_currentTitle), static_cast<CCObject*>(m_titleLabel),
          static_cast<CCObject*>(m_backgroundSprite), static_cast<CCObject*>(m_titleDispatchTable),
          static_cast<CCObject*>(m_titleColorDispatchTable), static_cast<CCObject*>(m_titleLabelDispatchTable),
          static_cast<CCObject*>(m_backgroundSpriteDispatchTable)}) {
        if (held != nullptr) {
            held->release();
        }
    }
}

CCControlButton* CCControlButton::create() {
    return createInitialised<CCControlButton>([](CCControlButton* b) { return b->init(); });
}

CCControlButton* CCControlButton::create(CCNode* label, CCScale9Sprite* backgroundSprite) {
    return createInitialised<CCControlButton>(
        [&](CCControlButton* button) { button->initWithLabelAndBackgroundSprite(label, backgroundSprite); });
}

CCControlButton* CCControlButton::create(std::string title, const char* fontName, float fontSize) {
    return createInitialised<CCControlButton>([&](CCControlButton* button) {
        button->initWithTitleAndFontNameAndFontSize(std::move(title), fontName, fontSize);
    });
}

CCControlButton* CCControlButton::create(CCScale9Sprite* sprite) {
    return createInitialised<CCControlButton>(
        [&](CCControlButton* button) { button->initWithBackgroundSprite(sprite); });
}

bool CCControlButton::init() {
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create("", "Helvetica", 12), CCScale9Sprite::create());
}

bool CCControlButton::initWithLabelAndBackgroundSprite(CCNode* label, CCScale9Sprite* backgroundSprite) {
    // The base init calls setters that this class overrides, and they end in needsLayout.
    // m_parentInited is still false then, so those layouts return at once.
    if (!CCControl::init()) {
        return false;
    }
    // From here on each setter that calls needsLayout really lays the button out, even while parts
    // of it are not set yet.
    m_parentInited = true;
    // Fresh tables, so a second init does not carry over titles, colours, labels or sprites from
    // the first.
    assignRetained(m_titleDispatchTable, CCDictionary::create());
    assignRetained(m_titleColorDispatchTable, CCDictionary::create());
    assignRetained(m_titleLabelDispatchTable, CCDictionary::create());
    assignRetained(m_backgroundSpriteDispatchTable, CCDictionary::create());

    setTouchEnabled(true);
    m_isPushed = false;
    m_zoomOnTouchDown = true;
    assignRetained<CCString>(m_currentTitle, nullptr);
    setAdjustBackgroundImage(true);
    setPreferredSize(CCSizeZero);
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(CCPoint(0.5f, 0.5f));

    setTitleLabel(label);
    setBackgroundSprite(backgroundSprite);
    setColor(ccc3(255, 255, 255));
    setOpacity(255);
    setOpacityModifyRGB(true);

    // The label may be any node: one without text starts with an empty title, and one without a
    // colour starts with white.
    auto* text = dynamic_cast<CCLabelProtocol*>(label);
    auto* rgba = dynamic_cast<CCRGBAProtocol*>(label);
    const char* initial = text != nullptr && text->getString() != nullptr ? text->getString() : "";
    // The state is already normal, so this lays out at once. The label and sprite tables are still
    // empty, so that layout sets m_titleLabel and m_backgroundSprite to null; the per-state
    // setters below bring them back. The label and sprite must therefore stay alive by another
    // reference until then.
    setTitleForState(CCString::create(initial), CCControlStateNormal);
    setTitleColorForState(rgba != nullptr ? rgba->getColor() : ccWHITE, CCControlStateNormal);
    setTitleLabelForState(label, CCControlStateNormal);
    setBackgroundSpriteForState(backgroundSprite, CCControlStateNormal);

    setLabelAnchorPoint(CCPoint(0.5f, 0.5f));
    needsLayout();
    return true;
}

bool CCControlButton::initWithTitleAndFontNameAndFontSize(std::string title, const char* fontName, float fontSize) {
    CCLabelTTF* label = CCLabelTTF::create(title.c_str(), fontName, fontSize);
    return initWithLabelAndBackgroundSprite(label, CCScale9Sprite::create());
}

bool CCControlButton::initWithBackgroundSprite(CCScale9Sprite* sprite) {
    CCLabelTTF* label = CCLabelTTF::create("", "Arial", 30);
    return initWithLabelAndBackgroundSprite(label, sprite);
}

// Replaces just the current label. The next layout overwrites it from the label table, so a
// lasting change has to go through setTitleLabelForState.
void CCControlButton::setTitleLabel(CCNode* label) { assignRetained(m_titleLabel, label); }

// As with the label, the next layout replaces this from the sprite table;
// setBackgroundSpriteForState makes the change last.
void CCControlButton::setBackgroundSprite(CCScale9Sprite* sprite) { assignRetained(m_backgroundSprite, sprite); }

// Null is accepted: getTitleForState then returns an empty string and setTitleForState stores
// nothing. The swap itself does not lay the button out.
void CCControlButton::setTitleDispatchTable(CCDictionary* table) { assignRetained(m_titleDispatchTable, table); }

void CCControlButton::setTitleColorDispatchTable(CCDictionary* table) {
    assignRetained(m_titleColorDispatchTable, table);
}

void CCControlButton::setTitleLabelDispatchTable(CCDictionary* table) {
    assignRetained(m_titleLabelDispatchTable, table);
}

void CCControlButton::setBackgroundSpriteDispatchTable(CCDictionary* table) {
    assignRetained(m_backgroundSpriteDispatchTable, table);
}

void CCControlButton::setPreferredSize(CCSize size) {
    // Zero in both directions means that the background fits the label plus margins. A single
    // non-zero side, such as 100 by 0, already turns that fitting off.
    if (size.width == 0 && size.height == 0) {
        m_doesAdjustBackgroundImage = true;
    } else {
        m_doesAdjustBackgroundImage = false;
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(m_backgroundSpriteDispatchTable, element) {
            if (auto* sprite = dynamic_cast<CCScale9Sprite*>(element->getObject())) {
                sprite->setPreferredSize(size);
            }
        }
    }
    // Kept for sprites registered later, which setBackgroundSpriteForState brings to this size.
    m_preferredSize = size;
    needsLayout();
}

void CCControlButton::setAdjustBackgroundImage(bool adjust) {
    m_doesAdjustBackgroundImage = adjust;
    needsLayout();
}

void CCControlButton::setMargins(int marginH, int marginV) {
    // The margins count just while the background adjusts to the label; with a preferred size set,
    // the layout does not read them.
    m_marginV = marginV;
    m_marginH = marginH;
    needsLayout();
}

void CCControlButton::setLabelAnchorPoint(CCPoint point) {
    m_labelAnchorPoint = point;
    if (m_titleLabel != nullptr) {
        m_titleLabel->setAnchorPoint(point);
    }
}

void CCControlButton::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    needsLayout();
}

void CCControlButton::setSelected(bool selected) {
    CCControl::setSelected(selected);
    needsLayout();
}

void CCControlButton::setHighlighted(bool highlighted) {
    // Set before the base call, because that call reaches needsLayout, which picks title, colour,
    // label and sprite by m_eState.
    m_eState = highlighted ? CCControlStateHighlighted : CCControlStateNormal;
    CCControl::setHighlighted(highlighted);
    // A zoom still running from the last change would compete with the new one over the scale.
    if (getActionByTag(kButtonZoomActionTag) != nullptr) {
        stopActionByTag(kButtonZoomActionTag);
    }
    needsLayout();
    if (m_zoomOnTouchDown) {
        // Grows just for a highlighted, enabled and unselected button; any other case goes back to
        // 1. CCScaleTo aims at an absolute scale, so a scale the button was given before is
        // replaced, not multiplied.
        float scale = isHighlighted() && isEnabled() && !isSelected() ? 1.1f : 1.0f;
        CCAction* zoom = CCScaleTo::create(0.05f, scale);
        zoom->setTag(kButtonZoomActionTag);
        runAction(zoom);
    }
}

CCString* CCControlButton::getTitleForState(CCControlState state) {
    if (m_titleDispatchTable == nullptr) {
        return CCString::create("");
    }
    return entryOrNormal<CCString>(m_titleDispatchTable, state);
}

void CCControlButton::setTitleForState(CCString* title, CCControlState state) {
    if (!tableTakesEntries(m_titleDispatchTable)) {
        return;
    }
    m_titleDispatchTable->removeObjectForKey(static_cast<int>(state));
    // A null title leaves the entry removed, so the state falls back to the normal title.
    if (title != nullptr) {
        m_titleDispatchTable->setObject(title, static_cast<int>(state));
    }
    // Another state's entry does not need a layout now: needsLayout reads the tables afresh when
    // the state changes.
    if (getState() == state) {
        needsLayout();
    }
}

const ccColor3B CCControlButton::getTitleColorForState(CCControlState state) {
    CCColor3bObject* colour = entryOrNormal<CCColor3bObject>(m_titleColorDispatchTable, state);
    return colour != nullptr ? colour->value : ccWHITE;
}

void CCControlButton::setTitleColorForState(ccColor3B color, CCControlState state) {
    if (!tableTakesEntries(m_titleColorDispatchTable)) {
        return;
    }
    auto* colour = new CCColor3bObject(color);
    // The table keeps its own reference, so the one from new goes to the pool.
    colour->autorelease();
    m_titleColorDispatchTable->removeObjectForKey(static_cast<int>(state));
    m_titleColorDispatchTable->setObject(colour, static_cast<int>(state));
    if (getState() == state) {
        needsLayout();
    }
}

CCNode* CCControlButton::getTitleLabelForState(CCControlState state) {
    return entryOrNormal<CCNode>(m_titleLabelDispatchTable, state);
}

void CCControlButton::setTitleLabelForState(CCNode* label, CCControlState state) {
    if (!tableTakesEntries(m_titleLabelDispatchTable)) {
        return;
    }
    if (label != nullptr) {
        label->retain(); // it may be the entry about to go
    }
    if (CCNode* previous = entryForState<CCNode>(m_titleLabelDispatchTable, state)) {
        // Takes the old label out of the node tree as well as the table; otherwise it would stay
        // behind as a hidden child.
        removeChild(previous, true);
        m_titleLabelDispatchTable->removeObjectForKey(static_cast<int>(state));
    }
    if (label != nullptr) {
        m_titleLabelDispatchTable->setObject(label, static_cast<int>(state));
        // Labels of all states are children at the same time. They stay hidden, and needsLayout
        // shows the one for the current state.
        label->setVisible(false);
        label->setAnchorPoint(CCPoint(0.5f, 0.5f));
        // A label already registered for another state is a child already, and adding a node that
        // has a parent is an error. If the same label was passed again for this state, the removal
        // above cleared its parent and it is added anew. Order 1 draws it over a background of
        // order 0.
        if (label->getParent() != this) {
            addChild(label, 1);
        }
        label->release();
    }
    if (getState() == state) {
        needsLayout();
    }
}

void CCControlButton::setTitleTTFForState(const char* fntFile, CCControlState state) {
    CCString* title = getTitleForState(state);
    const char* text = title != nullptr ? title->getCString() : "";
    // Builds a new label of size 12 with the state's title, so a size set earlier is lost. Call
    // setTitleTTFSizeForState after this, not before.
    setTitleLabelForState(CCLabelTTF::create(text, fntFile != nullptr ? fntFile : "", 12), state);
}

const char* CCControlButton::getTitleTTFForState(CCControlState state) {
    if (auto* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state))) {
        return label->getFontName();
    }
    return "";
}

void CCControlButton::setTitleTTFSizeForState(float size, CCControlState state) {
    // The lookup falls back to the normal label. For a state without its own label, this resizes
    // the normal one, and with it every state that shares it.
    if (auto* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state))) {
        label->setFontSize(size);
    }
}

float CCControlButton::getTitleTTFSizeForState(CCControlState state) {
    // Zero stands for no label at all as well as for a label that is not a CCLabelTTF.
    if (auto* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state))) {
        return label->getFontSize();
    }
    return 0;
}

void CCControlButton::setTitleBMFontForState(const char* fntFile, CCControlState state) {
    CCString* title = getTitleForState(state);
    const char* text = title != nullptr ? title->getCString() : "";
    // Replaces whatever label the state had, whether TTF or bitmap font; the title text itself
    // stays in the title table.
    setTitleLabelForState(CCLabelBMFont::create(text, fntFile != nullptr ? fntFile : ""), state);
}

const char* CCControlButton::getTitleBMFontForState(CCControlState state) {
    if (auto* label = dynamic_cast<CCLabelBMFont*>(getTitleLabelForState(state))) {
        return label->getFntFile();
    }
    return "";
}

CCScale9Sprite* CCControlButton::getBackgroundSpriteForState(CCControlState state) {
    return entryOrNormal<CCScale9Sprite>(m_backgroundSpriteDispatchTable, state);
}

void CCControlButton::setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state) {
    if (!tableTakesEntries(m_backgroundSpriteDispatchTable)) {
        return;
    }
    if (sprite != nullptr) {
        // The sprite may be the very entry removed below, and without this reference it could be
        // freed before it is stored again.
        sprite->retain();
    }
    if (CCScale9Sprite* previous = entryForState<CCScale9Sprite>(m_backgroundSpriteDispatchTable, state)) {
        removeChild(previous, true);
        m_backgroundSpriteDispatchTable->removeObjectForKey(static_cast<int>(state));
    }
    if (sprite != nullptr) {
        m_backgroundSpriteDispatchTable->setObject(sprite, static_cast<int>(state));
        sprite->setVisible(false);
        sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
        if (sprite->getParent() != this) {
            addChild(sprite);
        }
        // Brings a sprite added after setPreferredSize to the stored size: for 100 by 40 it is
        // given 101 by 41, then 100 by 40.
        if (m_preferredSize.width != 0 || m_preferredSize.height != 0) {
            // Another size first, so that the sprite lays itself out again.
            sprite->setPreferredSize(CCSize(m_preferredSize.width + 1, m_preferredSize.height + 1));
            sprite->setPreferredSize(m_preferredSize);
        }
        sprite->release();
    }
    if (getState() == state) {
        needsLayout();
    }
}

void CCControlButton::setBackgroundSpriteFrameForState(CCSpriteFrame* spriteFrame, CCControlState state) {
    setBackgroundSpriteForState(CCScale9Sprite::createWithSpriteFrame(spriteFrame), state);
}

void CCControlButton::needsLayout() {
    // Calls made while the base init is still running must not touch labels and sprites yet.
    if (!m_parentInited) {
        return;
    }
    // Hides the outgoing label and sprite before the members point to those of the new state.
    // Without this, the old state's nodes would stay visible beside the new ones.
    if (m_titleLabel != nullptr) {
        m_titleLabel->setVisible(false);
    }
    if (m_backgroundSprite != nullptr) {
        m_backgroundSprite->setVisible(false);
    }
    setLabelAnchorPoint(m_labelAnchorPoint);

    // From here the current members are copies of what the tables give for m_eState, with the
    // normal entry as fallback.
    assignRetained(m_currentTitle, getTitleForState(m_eState));
    m_currentTitleColor = getTitleColorForState(m_eState);
    setTitleLabel(getTitleLabelForState(m_eState));

    CCSize size = getContentSize();
    // A provisional centre from the old content size; the final one is worked out after the button
    // has been resized.
    CCPoint centre(size.width / 2, size.height / 2);
    // Several states may share one label through the fallback, so its text and colour are written
    // on each layout rather than once at registration.
    if (auto* text = dynamic_cast<CCLabelProtocol*>(m_titleLabel); text != nullptr && m_currentTitle != nullptr) {
        text->setString(m_currentTitle->getCString());
    }
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(m_titleLabel)) {
        rgba->setColor(m_currentTitleColor);
    }
    if (m_titleLabel != nullptr) {
        m_titleLabel->setPosition(centre);
    }

    setBackgroundSprite(getBackgroundSpriteForState(m_eState));
    if (m_backgroundSprite != nullptr) {
        m_backgroundSprite->setPosition(centre);
    }

    // Measured after the text is set, because the new string changes the label's box.
    CCSize titleLabelSize = boundingSize(m_titleLabel);
    if (m_backgroundSprite != nullptr) {
        if (m_doesAdjustBackgroundImage) {
            // A label of 60 by 20 with margins of 10 and 5 gives a background of 80 by 30.
            m_backgroundSprite->setContentSize(
                CCSize(titleLabelSize.width + m_marginH * 2, titleLabelSize.height + m_marginV * 2));
        } else {
            CCSize preferred = m_backgroundSprite->getPreferredSize();
            // A side without a preferred length takes the label's: a preferred size of 100 by 0
            // over a label 20 high becomes 100 by 20.
            if (preferred.width <= 0) {
                preferred.width = titleLabelSize.width;
            }
            if (preferred.height <= 0) {
                preferred.height = titleLabelSize.height;
            }
            m_backgroundSprite->setContentSize(preferred);
        }
    }

    CCRect labelBox = m_titleLabel != nullptr ? m_titleLabel->boundingBox() : CCRectZero;
    CCRect backgroundBox = m_backgroundSprite != nullptr ? m_backgroundSprite->boundingBox() : CCRectZero;
    // Both boxes are placed around the same point. With centred anchors, a label of 60 by 20 on a
    // background of 80 by 30 makes the button 80 by 30; a label larger than its background widens
    // the button instead.
    CCRect maxRect = CCControlUtils::CCRectUnion(labelBox, backgroundBox);
    setContentSize(CCSize(maxRect.size.width, maxRect.size.height));

    // The content size has just changed, so the earlier centre no longer holds and both nodes are
    // moved before they are shown.
    CCPoint newCentre(getContentSize().width / 2, getContentSize().height / 2);
    if (m_titleLabel != nullptr) {
        m_titleLabel->setPosition(newCentre);
        m_titleLabel->setVisible(true);
    }
    if (m_backgroundSprite != nullptr) {
        m_backgroundSprite->setPosition(newCentre);
        m_backgroundSprite->setVisible(true);
    }
}

bool CCControlButton::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // Returning false leaves the touch unclaimed. Parents are checked too, because a button under
    // a hidden parent still reports itself visible. Selection is not tested, so a selected button
    // claims the touch.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) {
        return false;
    }
    // The flags change before the event goes out, so handlers already see the pressed button.
    m_isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(kControlEventTouchDown);
    return true;
}

void CCControlButton::ccTouchMoved(CCTouch* touch, CCEvent*) {
    // If a handler disables or selects the button during the touch, the highlight is dropped and
    // no drag events are sent.
    if (!isEnabled() || !isPushed() || isSelected()) {
        if (isHighlighted()) {
            setHighlighted(false);
        }
        return;
    }
    // The highlight records whether the last move was inside. Starting highlighted, moves outside,
    // outside, inside and inside send drag exit, drag outside, drag enter and drag inside.
    bool inside = isTouchInside(touch);
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(kControlEventTouchDragEnter);
    } else if (inside && isHighlighted()) {
        sendActionsForControlEvents(kControlEventTouchDragInside);
    } else if (!inside && isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(kControlEventTouchDragExit);
    } else {
        sendActionsForControlEvents(kControlEventTouchDragOutside);
    }
}

void CCControlButton::ccTouchEnded(CCTouch* touch, CCEvent*) {
    m_isPushed = false;
    setHighlighted(false);
    // Tested after the highlight is cleared, so the box is that of the layout just made. The zoom
    // back has only been started, so the scale does not jump to 1 before the test.
    sendActionsForControlEvents(isTouchInside(touch) ? kControlEventTouchUpInside : kControlEventTouchUpOutside);
}

void CCControlButton::ccTouchCancelled(CCTouch*, CCEvent*) {
    m_isPushed = false;
    setHighlighted(false);
    // A cancelled touch sends this event alone, wherever the finger was, so neither touch-up event
    // follows.
    sendActionsForControlEvents(kControlEventTouchCancel);
}

unsigned char CCControlButton::getOpacity() { return _realOpacity; }

void CCControlButton::setOpacity(unsigned char opacity) {
    CCLayerRGBA::setOpacity(opacity);
    CCDictElement* element = nullptr;
    // Covers the sprites of all states, not just the visible one, so a later state change does not
    // show an old opacity.
    CCDICT_FOREACH(m_backgroundSpriteDispatchTable, element) {
        if (auto* sprite = dynamic_cast<CCScale9Sprite*>(element->getObject())) {
            sprite->setOpacity(opacity);
        }
    }
}

const ccColor3B& CCControlButton::getColor() { return _realColor; }

void CCControlButton::setColor(const ccColor3B& color) {
    CCLayerRGBA::setColor(color);
    CCDictElement* element = nullptr;
    // As with opacity, hidden states' sprites are coloured too. The label is left out: its colour
    // comes from the title colour table on each layout.
    CCDICT_FOREACH(m_backgroundSpriteDispatchTable, element) {
        if (auto* sprite = dynamic_cast<CCScale9Sprite*>(element->getObject())) {
            sprite->setColor(color);
        }
    }
}

} // namespace engine::extension
