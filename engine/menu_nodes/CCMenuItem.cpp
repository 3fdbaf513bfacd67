// Menu items: the base's flags, target callback and script event; the label
// zoom and colours; the font defaults; image visibility; toggle cycling.
#include "menu_nodes/CCMenuItem.h"

#include "actions/CCActionInterval.h"
#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Checks.h"
#include "support/Create.h"

namespace engine {

// Inside a destructor the call resolves to this class's own version, so an override in a subclass
// does not run here. The engine is given back the handler id before the item is gone.
CCMenuItem::~CCMenuItem() { unregisterScriptTapHandler(); }

CCMenuItem* CCMenuItem::create() { return create(nullptr, nullptr); }

CCMenuItem* CCMenuItem::create(CCObject* target, SEL_MenuHandler selector) {
    return createInitialised<CCMenuItem>([&](CCMenuItem* item) { return item->initWithTarget(target, selector); });
}

// Writes the flags directly, not through setEnabled(), so no override runs while a subclass is
// still without its label or images. The enabled flag is false by default, so an item ignores
// activate() until this or setEnabled(true) has run. The centred anchor is what rect() and the
// toggle's placing of its sub-items work from.
bool CCMenuItem::initWithTarget(CCObject* target, SEL_MenuHandler selector) {
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pListener = target;
    m_pfnSelector = selector;
    m_bEnabled = true;
    m_bSelected = false;
    return true;
}

// Steps back from the position by the anchor's share of the size. At position (100, 50) with size
// 40 x 20 and anchor (0.5, 0.5) the origin is (80, 40) and the size stays 40 x 20.
CCRect CCMenuItem::rect() {
    return CCRect(m_obPosition.x - m_obContentSize.width * m_obAnchorPoint.x,
                  m_obPosition.y - m_obContentSize.height * m_obAnchorPoint.y, m_obContentSize.width,
                  m_obContentSize.height);
}

void CCMenuItem::setTarget(CCObject* target, SEL_MenuHandler selector) {
    m_pListener = target;
    m_pfnSelector = selector;
}

// Runs the two callback routes one after the other: the target first, then the script engine.
// Neither depends on the other, so an item with no target can still reach a script. Members are
// read again after the target's call returns, so the item has to outlive that call.
void CCMenuItem::activate() {
    if (!m_bEnabled) {
        return;
    }
    // Both halves are needed: a target without a selector, or a selector without a target, calls
    // nothing. The item passes itself as the sender.
    if (m_pListener && m_pfnSelector) {
        (m_pListener->*m_pfnSelector)(this);
    }
    // Depends on the item's script type, not on a stored tap handler id, so the event goes out
    // even when no handler was registered here.
    if (m_eScriptType != kScriptTypeNone) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
            engine->executeMenuItemEvent(this);
        }
    }
}

void CCMenuItem::selected() { m_bSelected = true; }

void CCMenuItem::unselected() { m_bSelected = false; }

// An item holds one handler at a time. Registering 7 while 5 is stored first has the engine remove
// 5, then stores 7.
void CCMenuItem::registerScriptTapHandler(int handler) {
    unregisterScriptTapHandler();
    m_nScriptTapHandler = handler;
}

// Zero stands for no handler, which makes a second call harmless. The id is cleared even when
// there is no script engine to tell.
void CCMenuItem::unregisterScriptTapHandler() {
    if (m_nScriptTapHandler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
            engine->removeScriptHandler(m_nScriptTapHandler);
        }
        m_nScriptTapHandler = 0;
    }
}

bool CCMenuItem::isEnabled() { return m_bEnabled; }

void CCMenuItem::setEnabled(bool enabled) { m_bEnabled = enabled; }

bool CCMenuItem::isSelected() { return m_bSelected; }

// ---- CCMenuItemLabel ----

namespace {
// Shared by selected() and unselected(), so each can find and stop the zoom the other started. It
// keeps the two scale actions from running together.
const int kZoomActionTag = 0xC0C05002;
// Marks the one sub-item that a toggle currently has as its child; setSelectedIndex() finds the
// outgoing one by it.
const int kCurrentItemTag = 0xC0C05001;
} // namespace

CCMenuItemLabel::~CCMenuItemLabel() = default;

CCMenuItemLabel* CCMenuItemLabel::create(CCNode* label, CCObject* target, SEL_MenuHandler selector) {
    return createInitialised<CCMenuItemLabel>(
        [&](CCMenuItemLabel* item) { return item->initWithLabel(label, target, selector); });
}

CCMenuItemLabel* CCMenuItemLabel::create(CCNode* label) { return create(label, nullptr, nullptr); }

// The order matters: initWithTarget() sets the enabled flag, then the scale and colours get their
// starting values, and the label goes in last.
bool CCMenuItemLabel::initWithLabel(CCNode* label, CCObject* target, SEL_MenuHandler selector) {
    initWithTarget(target, selector);
    // activate() writes this value back to the node, and its default of 0 would shrink the item to
    // nothing if it were activated before it was ever selected.
    m_fOriginalScale = 1.0f;
    m_tColorBackup = ccWHITE;
    setDisabledColor(ccc3(126, 126, 126));
    setLabel(label);
    // With cascading on, a colour or opacity set on the item also reaches the label, which is its
    // child.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Swaps the label and takes over its size; the corner anchor makes the label cover the item's box
// exactly. A null label removes the old one and leaves the content size as it was. The item takes
// no reference of its own on the label: being a child is what keeps it alive.
void CCMenuItemLabel::setLabel(CCNode* label) {
    if (label) {
        addChild(label);
        label->setAnchorPoint(CCPoint(0, 0));
        setContentSize(label->getContentSize());
    }
    if (m_pLabel) {
        removeChild(m_pLabel, true);
    }
    m_pLabel = label;
}

// Does nothing when there is no label or the label takes no text, since the cast then gives null.
// The size is read again because new text changes the label's extent, and rect() is computed from
// the item's size.
void CCMenuItemLabel::setString(const char* text) {
    if (auto* label = dynamic_cast<CCLabelProtocol*>(m_pLabel)) {
        label->setString(text);
        setContentSize(m_pLabel->getContentSize());
    }
}

void CCMenuItemLabel::activate() {
    if (m_bEnabled) {
        // Stops every action on the item, not just the zoom, so movement or fading started
        // elsewhere ends here too. The scale is then put back at once, since a stopped zoom would
        // leave it partway.
        stopAllActions();
        setScale(m_fOriginalScale);
        CCMenuItem::activate();
    }
}

// Remembers the resting scale only when no zoom is running, so a scale set on the item between
// touches is picked up as the new resting size.
void CCMenuItemLabel::selected() {
    if (!m_bEnabled) {
        return;
    }
    CCMenuItem::selected();
    if (CCAction* running = getActionByTag(kZoomActionTag)) {
        // The resting scale stays: re-reading it mid-zoom would let it creep up.
        stopAction(running);
    } else {
        m_fOriginalScale = getScale();
    }
    // The target is always computed from the resting scale. With a resting scale of 1.0 and a new
    // touch at 1.1 on the way back, the goal is still 1.2; taking 1.1 as the base would give 1.32.
    CCAction* zoom = CCScaleTo::create(0.1f, m_fOriginalScale * 1.2f);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void CCMenuItemLabel::unselected() {
    if (!m_bEnabled) {
        return;
    }
    CCMenuItem::unselected();
    // The growing zoom must go first, or both actions would set the scale on each frame. The
    // return starts from whatever scale was reached and ends at the resting one.
    stopActionByTag(kZoomActionTag);
    CCAction* zoom = CCScaleTo::create(0.1f, m_fOriginalScale);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void CCMenuItemLabel::setEnabled(bool enabled) {
    // Acts only on a real change. A red label that is disabled has red backed up and turns to the
    // disabled colour; without this test a second disable would back up the disabled colour, and
    // enabling would never bring red back.
    if (m_bEnabled != enabled) {
        if (auto* label = dynamic_cast<CCRGBAProtocol*>(m_pLabel)) {
            if (!enabled) {
                m_tColorBackup = label->getColor();
                label->setColor(m_tDisabledColor);
            } else {
                label->setColor(m_tColorBackup);
            }
        }
    }
    // Comes last because the test above compares against the old flag. A label without colour
    // support still has its flag changed.
    CCMenuItem::setEnabled(enabled);
}

// ---- CCMenuItemAtlasFont ----

CCMenuItemAtlasFont* CCMenuItemAtlasFont::create(const char* value, const char* charMapFile, int itemWidth,
                                                 int itemHeight, char startCharMap) {
    return create(value, charMapFile, itemWidth, itemHeight, startCharMap, nullptr, nullptr);
}

CCMenuItemAtlasFont* CCMenuItemAtlasFont::create(const char* value, const char* charMapFile, int itemWidth,
                                                 int itemHeight, char startCharMap, CCObject* target,
                                                 SEL_MenuHandler selector) {
    return createInitialised<CCMenuItemAtlasFont>([&](CCMenuItemAtlasFont* item) {
        return item->initWithString(value, charMapFile, itemWidth, itemHeight, startCharMap, target, selector);
    });
}

bool CCMenuItemAtlasFont::initWithString(const char* value, const char* charMapFile, int itemWidth, int itemHeight,
                                         char startCharMap, CCObject* target, SEL_MenuHandler selector) {
    CCAssert(value != nullptr && value[0] != '\0', "value length must be greater than 0");
    auto* label = createInitialised<CCLabelAtlas>([&](CCLabelAtlas* atlas) {
        atlas->initWithString(value, charMapFile, static_cast<unsigned int>(itemWidth),
                              static_cast<unsigned int>(itemHeight), static_cast<unsigned int>(startCharMap));
    });
    return initWithLabel(label, target, selector);
}

// ---- CCMenuItemFont ----

namespace {
unsigned int g_fontSize = 32;
std::string g_fontName = "Marker Felt";
} // namespace

void CCMenuItemFont::setFontSize(unsigned int s) { g_fontSize = s; }

unsigned int CCMenuItemFont::fontSize() { return g_fontSize; }

// A null name becomes an empty string, because assigning a null pointer to a std::string is
// undefined.
void CCMenuItemFont::setFontName(const char* name) { g_fontName = name ? name : ""; }

// The pointer refers to the shared string's own buffer, so copy the text if it must outlast the
// next setFontName().
const char* CCMenuItemFont::fontName() { return g_fontName.c_str(); }

CCMenuItemFont* CCMenuItemFont::create(const char* value) {
    return createInitialised<CCMenuItemFont>(
        [&](CCMenuItemFont* item) { return item->initWithString(value, nullptr, nullptr); });
}

bool CCMenuItemFont::initWithString(const char* value, CCObject* target, SEL_MenuHandler selector) {
    CCAssert(value != nullptr && value[0] != '\0', "Value length must be greater than 0");
    // The item keeps its own copies of the defaults, so recreateLabel() can later change the size
    // or the name and keep the other.
    m_strFontName = g_fontName;
    m_uFontSize = g_fontSize;
    CCLabelTTF* label = CCLabelTTF::create(value ? value : "", m_strFontName.c_str(), static_cast<float>(m_uFontSize));
    return initWithLabel(label, target, selector);
}

// Reads the text from the old label while it is still a child, builds the new one, and only then
// lets setLabel() drop the old. Without a text label the new one is empty. The zoom survives the
// swap because it scales the item, not the label.
void CCMenuItemFont::recreateLabel() {
    auto* current = dynamic_cast<CCLabelProtocol*>(m_pLabel);
    CCLabelTTF* label =
        CCLabelTTF::create(current ? current->getString() : "", m_strFontName.c_str(), static_cast<float>(m_uFontSize));
    setLabel(label);
}

// Rebuilds the label even when the value is unchanged, so setting both size and name builds it
// twice.
void CCMenuItemFont::setFontSizeObj(unsigned int s) {
    m_uFontSize = s;
    recreateLabel();
}

unsigned int CCMenuItemFont::fontSizeObj() { return m_uFontSize; }

void CCMenuItemFont::setFontNameObj(const char* name) {
    m_strFontName = name ? name : "";
    recreateLabel();
}

const char* CCMenuItemFont::fontNameObj() { return m_strFontName.c_str(); }

// ---- CCMenuItemSprite ----

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normal, CCNode* selected, CCNode* disabled) {
    return create(normal, selected, disabled, nullptr, nullptr);
}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normal, CCNode* selected, CCObject* target,
                                           SEL_MenuHandler selector) {
    return create(normal, selected, nullptr, target, selector);
}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normal, CCNode* selected, CCNode* disabled, CCObject* target,
                                           SEL_MenuHandler selector) {
    return createInitialised<CCMenuItemSprite>([&](CCMenuItemSprite* item) {
        return item->initWithNormalSprite(normal, selected, disabled, target, selector);
    });
}

// initWithTarget() has to come first: each image setter refreshes visibility from the enabled
// flag. The normal image goes in before the others because their setters compare against it.
bool CCMenuItemSprite::initWithNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled, CCObject* target,
                                            SEL_MenuHandler selector) {
    initWithTarget(target, selector);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    if (m_pNormalImage) {
        setContentSize(m_pNormalImage->getContentSize());
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Puts image in the role held by slot: added under the role's tag, anchored at
// its corner, the old image removed. False when the role already holds it.
bool CCMenuItemSprite::replaceImage(CCNode*& slot, CCNode* image, int tag) {
    // Without this test the same node would be added a second time and then removed as the old
    // image, leaving the slot pointing at a node that is no longer a child.
    if (image == slot) {
        return false;
    }
    if (image) {
        addChild(image, 0, tag);
        image->setAnchorPoint(CCPoint(0, 0));
    }
    // For a moment the old and new images are both children under the same tag, so the old one is
    // removed by pointer and not by tag.
    if (slot) {
        removeChild(slot, true);
    }
    slot = image;
    return true;
}

void CCMenuItemSprite::setNormalImage(CCNode* image) {
    if (!replaceImage(m_pNormalImage, image, kCCNormalTag)) {
        return;
    }
    // Only the normal image sizes the item; larger selected or disabled images do not change what
    // rect() returns.
    if (image) {
        setContentSize(image->getContentSize());
    }
    updateImagesVisibility();
}

void CCMenuItemSprite::setSelectedImage(CCNode* image) {
    // A node already used as the normal image is refused, since one node cannot be a child twice
    // or carry two role tags.
    if (image != m_pNormalImage && replaceImage(m_pSelectedImage, image, kCCSelectedTag)) {
        updateImagesVisibility();
    }
}

void CCMenuItemSprite::setDisabledImage(CCNode* image) {
    if (image != m_pNormalImage && replaceImage(m_pDisabledImage, image, kCCDisableTag)) {
        updateImagesVisibility();
    }
}

// Changes pictures only when there is a normal image; otherwise just the flag moves. Without a
// selected image the normal one stays on show, so the item never goes blank when touched.
void CCMenuItemSprite::selected() {
    CCMenuItem::selected();
    if (m_pNormalImage) {
        if (m_pDisabledImage) {
            m_pDisabledImage->setVisible(false);
        }
        if (m_pSelectedImage) {
            m_pNormalImage->setVisible(false);
            m_pSelectedImage->setVisible(true);
        } else {
            m_pNormalImage->setVisible(true);
        }
    }
}

void CCMenuItemSprite::unselected() {
    CCMenuItem::unselected();
    if (m_pNormalImage) {
        m_pNormalImage->setVisible(true);
        if (m_pSelectedImage) {
            m_pSelectedImage->setVisible(false);
        }
        if (m_pDisabledImage) {
            m_pDisabledImage->setVisible(false);
        }
    }
}

void CCMenuItemSprite::setEnabled(bool enabled) {
    // The test also protects a touch in progress: a repeated setEnabled(true) would otherwise
    // refresh visibility and swap the selected image back to the normal one.
    if (m_bEnabled != enabled) {
        CCMenuItem::setEnabled(enabled);
        updateImagesVisibility();
    }
}

// Chooses by the enabled flag and by whether a disabled image exists, and takes no account of the
// selected flag, so replacing an image during a touch returns the item to its normal look. A
// disabled item without a disabled image shows the normal one.
void CCMenuItemSprite::updateImagesVisibility() {
    if (m_bEnabled) {
        if (m_pNormalImage) {
            m_pNormalImage->setVisible(true);
        }
        if (m_pSelectedImage) {
            m_pSelectedImage->setVisible(false);
        }
        if (m_pDisabledImage) {
            m_pDisabledImage->setVisible(false);
        }
    } else if (m_pDisabledImage) {
        if (m_pNormalImage) {
            m_pNormalImage->setVisible(false);
        }
        if (m_pSelectedImage) {
            m_pSelectedImage->setVisible(false);
        }
        m_pDisabledImage->setVisible(true);
    } else {
        if (m_pNormalImage) {
            m_pNormalImage->setVisible(true);
        }
        if (m_pSelectedImage) {
            m_pSelectedImage->setVisible(false);
        }
    }
}

// ---- CCMenuItemImage ----

CCMenuItemImage* CCMenuItemImage::create() {
    return createInitialised<CCMenuItemImage>([&](CCMenuItemImage* item) { return item->init(); });
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage) {
    return create(normalImage, selectedImage, nullptr, nullptr, nullptr);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage, CCObject* target,
                                         SEL_MenuHandler selector) {
    return create(normalImage, selectedImage, nullptr, target, selector);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage,
                                         const char* disabledImage) {
    return create(normalImage, selectedImage, disabledImage, nullptr, nullptr);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage, const char* disabledImage,
                                         CCObject* target, SEL_MenuHandler selector) {
    return createInitialised<CCMenuItemImage>([&](CCMenuItemImage* item) {
        return item->initWithNormalImage(normalImage, selectedImage, disabledImage, target, selector);
    });
}

// Makes a working item with no images, which can be supplied afterwards through the sprite frame
// setters.
bool CCMenuItemImage::init() { return initWithNormalImage(nullptr, nullptr, nullptr, nullptr, nullptr); }

bool CCMenuItemImage::initWithNormalImage(const char* normalImage, const char* selectedImage, const char* disabledImage,
                                          CCObject* target, SEL_MenuHandler selector) {
    CCNode* normal = normalImage ? CCSprite::create(normalImage) : nullptr;
    CCNode* selected = selectedImage ? CCSprite::create(selectedImage) : nullptr;
    CCNode* disabled = disabledImage ? CCSprite::create(disabledImage) : nullptr;
    return initWithNormalSprite(normal, selected, disabled, target, selector);
}

// Each call makes a new sprite, so passing the same frame twice still replaces the node and drops
// anything done to the old one, such as a tint.
void CCMenuItemImage::setNormalSpriteFrame(CCSpriteFrame* frame) {
    setNormalImage(CCSprite::createWithSpriteFrame(frame));
}

void CCMenuItemImage::setSelectedSpriteFrame(CCSpriteFrame* frame) {
    setSelectedImage(CCSprite::createWithSpriteFrame(frame));
}

void CCMenuItemImage::setDisabledSpriteFrame(CCSpriteFrame* frame) {
    setDisabledImage(CCSprite::createWithSpriteFrame(frame));
}

// ---- CCMenuItemToggle ----

CCMenuItemToggle::~CCMenuItemToggle() { CC_SAFE_RELEASE(m_pSubItems); }

CCMenuItemToggle* CCMenuItemToggle::create() {
    return createInitialised<CCMenuItemToggle>([&](CCMenuItemToggle* item) { return item->initWithItem(nullptr); });
}

bool CCMenuItemToggle::initWithItem(CCMenuItem* item) {
    initWithTarget(nullptr, nullptr);
    setSubItems(CCArray::create());
    if (item) {
        m_pSubItems->addObject(item);
    }
    // The index is 0 by default, so setSelectedIndex(0) would see no change and never add the
    // first sub-item. UINT_MAX forces the change through; when no item was given, it remains as
    // the mark of no selection.
    m_uSelectedIndex = UINT_MAX;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void CCMenuItemToggle::setSubItems(CCArray* items) {
    // Retaining before releasing keeps the array alive when the one passed in is the one already
    // held.
    CC_SAFE_RETAIN(items);
    CC_SAFE_RELEASE(m_pSubItems);
    m_pSubItems = items;
}

// A toggle made without initWithItem has no sub-item array yet: the first
// sub-item makes one, and until then there is no selected item.
void CCMenuItemToggle::addSubItem(CCMenuItem* item) {
    if (!m_pSubItems) {
        m_pSubItems = CCArray::create();
        // create() returns an autoreleased array; this reference is the one the destructor or
        // setSubItems() releases.
        m_pSubItems->retain();
    }
    m_pSubItems->addObject(item);
}

// Covers no array, an empty one and the UINT_MAX mark with one range check, so callers need only
// test for null.
CCMenuItem* CCMenuItemToggle::selectedItem() {
    if (!m_pSubItems || m_uSelectedIndex >= m_pSubItems->count()) {
        return nullptr;
    }
    return static_cast<CCMenuItem*>(m_pSubItems->objectAtIndex(m_uSelectedIndex));
}

void CCMenuItemToggle::setSelectedIndex(unsigned int index) {
    // An index past the sub-items selects nothing (and reads no element).
    if (index == m_uSelectedIndex || m_pSubItems == nullptr || index >= m_pSubItems->count()) {
        return;
    }
    m_uSelectedIndex = index;
    // The outgoing sub-item is found by tag, not by the old index, so this works even if the array
    // changed in between. The array's own reference keeps the removed sub-item alive for its next
    // turn.
    if (CCNode* current = getChildByTag(kCurrentItemTag)) {
        // Without cleanup: the sub-item's actions and timers survive.
        removeChild(current, false);
    }
    CCMenuItem* item = static_cast<CCMenuItem*>(m_pSubItems->objectAtIndex(m_uSelectedIndex));
    addChild(item, 0, kCurrentItemTag);
    const CCSize size = item->getContentSize();
    setContentSize(size);
    // The toggle takes the size of the sub-item shown and centres it: 80 x 30 puts it at (40, 15).
    // This fits the centred anchor that initWithTarget() gives a menu item.
    item->setPosition(CCPoint(size.width / 2, size.height / 2));
}

void CCMenuItemToggle::selected() {
    CCMenuItem::selected();
    if (CCMenuItem* item = selectedItem()) {
        item->selected();
    }
}

void CCMenuItemToggle::unselected() {
    CCMenuItem::unselected();
    if (CCMenuItem* item = selectedItem()) {
        item->unselected();
    }
}

// Only the toggle's own callback runs; the sub-items' activate() is not called, so targets set on
// them stay silent.
void CCMenuItemToggle::activate() {
    if (!m_bEnabled) {
        return;
    }
    const unsigned int count = m_pSubItems ? m_pSubItems->count() : 0;
    if (count > 0) {
        // From no selection (UINT_MAX) the next index is 0.
        const unsigned int next = m_uSelectedIndex == UINT_MAX ? 0 : (m_uSelectedIndex + 1) % count;
        setSelectedIndex(next);
    } else {
        CCLog("CCMenuItemToggle: no sub-items to advance to");
    }
    CCMenuItem::activate();
}

void CCMenuItemToggle::setEnabled(bool enabled) {
    if (m_bEnabled != enabled) {
        CCMenuItem::setEnabled(enabled);
        // Reaches the hidden sub-items too, so whichever is shown next already has the right state
        // and look.
        for (unsigned int i = 0; m_pSubItems && i < m_pSubItems->count(); ++i) {
            static_cast<CCMenuItem*>(m_pSubItems->objectAtIndex(i))->setEnabled(enabled);
        }
    }
}

} // namespace engine
