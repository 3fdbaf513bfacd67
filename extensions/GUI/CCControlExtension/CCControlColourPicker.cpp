// CCControlColourPicker: building the parts from the sheet, and keeping the
// colour, the parts and the events in step.
#include "GUI/CCControlExtension/CCControlColourPicker.h"

#include "GUI/CCControlExtension/CCControlHuePicker.h"
#include "GUI/CCControlExtension/CCControlSaturationBrightnessPicker.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CCPointExtension.h"
#include "support/Create.h"
#include "support/Retained.h"
#include "textures/CCTextureCache.h"

namespace engine::extension {

namespace {
// Turns a choice of hue on one part and of saturation and brightness on the other into a single
// colour. init loads the sprite sheet, places the background and both parts on it, and connects
// their value-changed events to the two handlers. A move on a part runs its handler, which copies
// the part's values into m_hsv, sets the node colour from it and sends the event on. In the other
// direction setColor derives m_hsv from a colour and pushes it into the parts. m_hsv is the state
// both directions share.
constexpr const char* kSheetPlist = "extensions/CCControlColourPickerSpriteSheet.plist";
constexpr const char* kSheetTexture = "extensions/CCControlColourPickerSpriteSheet.png";

// Each component has to lie in 0 to 1, since a wider value does not fit a byte. The cast cuts the
// fraction off: 0.5 gives 127.5 and so 127.
ccColor3B bytesOf(const RGBA& rgb) {
    return ccc3(static_cast<GLubyte>(rgb.r * 255.0f), static_cast<GLubyte>(rgb.g * 255.0f),
                static_cast<GLubyte>(rgb.b * 255.0f));
}
} // namespace

CCControlColourPicker::CCControlColourPicker() = default;

CCControlColourPicker::~CCControlColourPicker() {
    // The parts leave their parents first, while the references held here still keep them alive;
    // the releases follow.
    for (CCNode* part : {static_cast<CCNode*>(m_background), static_cast<CCNode*>(m_huePicker),
                         static_cast<CCNode*>(m_colourPicker)}) {
        if (part != nullptr) {
            part->removeFromParentAndCleanup(true);
        }
    }
    assignRetained<CCSprite>(m_background, nullptr);
    assignRetained<CCControlHuePicker>(m_huePicker, nullptr);
    assignRetained<CCControlSaturationBrightnessPicker>(m_colourPicker, nullptr);
}

CCControlColourPicker* CCControlColourPicker::create() {
    return createInitialised<CCControlColourPicker>([](CCControlColourPicker* p) { return p->init(); });
}

bool CCControlColourPicker::init() {
    if (!CCControl::init()) {
        return false;
    }
    setTouchEnabled(true);
    // The frames go into the shared cache first because the parts look their sprites up there by
    // frame name. The batch node then draws them all from the one texture.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kSheetPlist);
    CCSpriteBatchNode* spriteSheet = CCSpriteBatchNode::create(kSheetTexture, 29);
    if (spriteSheet == nullptr) {
        return false;
    }
    addChild(spriteSheet);

    m_hsv = HSV{0, 0, 0};
    setBackground(CCControlUtils::addSpriteToTargetWithPosAndAnchor("menuColourPanelBackground.png", spriteSheet,
                                                                    CCPointZero, CCPoint(0.5f, 0.5f)));
    if (m_background == nullptr) {
        return false; // the sheet lacks its frames: nothing to place the parts on
    }
    // The background is anchored at its middle, so half its size is taken off to get its lower
    // left corner. With a 200 by 200 background at (0, 0) the corner is (-100, -100), the hue
    // picker starts at (-92, -92) and the colour box at (-72, -72).
    CCPoint backgroundPointZero =
        ccpSub(m_background->getPosition(),
               CCPoint(m_background->getContentSize().width / 2, m_background->getContentSize().height / 2));

    float hueShift = 8;
    float colourShift = 28;
    auto* huePicker = new CCControlHuePicker();
    huePicker->initWithTargetAndPos(spriteSheet,
                                    CCPoint(backgroundPointZero.x + hueShift, backgroundPointZero.y + hueShift));
    auto* colourPicker = new CCControlSaturationBrightnessPicker();
    colourPicker->initWithTargetAndPos(
        spriteSheet, CCPoint(backgroundPointZero.x + colourShift, backgroundPointZero.y + colourShift));
    // Anything held from before is released, and the new parts are then stored directly: going
    // through the setters would add a second reference to each and leak them.
    assignRetained<CCControlHuePicker>(m_huePicker, nullptr);
    assignRetained<CCControlSaturationBrightnessPicker>(m_colourPicker, nullptr);
    m_huePicker = huePicker; // the construction references are ours
    m_colourPicker = colourPicker;
    // A null background tells of a failed part, whether its base initialisation failed or its
    // frame was not found. The members are set by now, so the destructor releases both parts on
    // this path too.
    if (huePicker->getBackground() == nullptr || colourPicker->getBackground() == nullptr) {
        return false;
    }

    m_huePicker->addTargetWithActionForControlEvents(
        this, cccontrol_selector(CCControlColourPicker::hueSliderValueChanged), kControlEventValueChanged);
    m_colourPicker->addTargetWithActionForControlEvents(
        this, cccontrol_selector(CCControlColourPicker::colourSliderValueChanged), kControlEventValueChanged);

    updateHueAndControlPicker();
    // The sprites of the parts already hang in the sheet. The controls themselves become children
    // here, so that they enter the scene and get touches along with the picker.
    addChild(m_huePicker);
    addChild(m_colourPicker);
    setContentSize(m_background->getContentSize());
    return true;
}

// Swaps the held reference only. Adding the part as a child and connecting its event happen in
// init, so a part set here needs both from the caller.
void CCControlColourPicker::setcolourPicker(CCControlSaturationBrightnessPicker* picker) {
    assignRetained(m_colourPicker, picker);
}

void CCControlColourPicker::setHuePicker(CCControlHuePicker* picker) { assignRetained(m_huePicker, picker); }

void CCControlColourPicker::setBackground(CCSprite* sprite) { assignRetained(m_background, sprite); }

// The base setColor stores the node colour; the parts are then moved through calls that send no
// event, so a listener may call this without starting a loop.
void CCControlColourPicker::setColor(const ccColor3B& color) {
    CCLayerRGBA::setColor(color);
    RGBA rgba{};
    rgba.r = static_cast<double>(color.r * (1.0f / 255.0f));
    rgba.g = static_cast<double>(color.g * (1.0f / 255.0f));
    rgba.b = static_cast<double>(color.b * (1.0f / 255.0f));
    rgba.a = 1.0;
    m_hsv = CCControlUtils::HSVfromRGB(rgba);
    updateHueAndControlPicker();
}

void CCControlColourPicker::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    if (m_huePicker != nullptr) {
        m_huePicker->setEnabled(enabled);
    }
    if (m_colourPicker != nullptr) {
        m_colourPicker->setEnabled(enabled);
    }
}

// Used after a hue change: the disc gets its new tint, but its slider stays, because saturation
// and brightness have not changed.
void CCControlColourPicker::updateControlPicker() {
    if (m_huePicker != nullptr) {
        m_huePicker->setHue(static_cast<float>(m_hsv.h));
    }
    if (m_colourPicker != nullptr) {
        m_colourPicker->updateWithHSV(m_hsv);
    }
}

void CCControlColourPicker::updateHueAndControlPicker() {
    if (m_huePicker != nullptr) {
        m_huePicker->setHue(static_cast<float>(m_hsv.h));
    }
    if (m_colourPicker != nullptr) {
        m_colourPicker->updateWithHSV(m_hsv);
        m_colourPicker->updateDraggerWithHSV(m_hsv);
    }
}

void CCControlColourPicker::hueSliderValueChanged(CCObject* sender, CCControlEvent) {
    auto* picker = dynamic_cast<CCControlHuePicker*>(sender);
    if (picker == nullptr) {
        return; // ignored: only the picker's own hue picker sends this
    }
    m_hsv.h = picker->getHue();
    // The base setColor is called, not the override, which would work the HSV out again from
    // rounded bytes. At brightness 0 each hue gives black, and the chosen hue would be lost on the
    // way back.
    CCLayerRGBA::setColor(bytesOf(CCControlUtils::RGBfromHSV(m_hsv)));
    // Listeners run before the disc is tinted again, but m_hsv and the node colour are already the
    // new ones.
    sendActionsForControlEvents(kControlEventValueChanged);
    updateControlPicker();
}

void CCControlColourPicker::colourSliderValueChanged(CCObject* sender, CCControlEvent) {
    auto* picker = dynamic_cast<CCControlSaturationBrightnessPicker*>(sender);
    if (picker == nullptr) {
        return; // ignored: only the picker's own colour box sends this
    }
    // Only these two change and the hue stays, so neither part needs an update afterwards.
    m_hsv.s = picker->getSaturation();
    m_hsv.v = picker->getBrightness();
    CCLayerRGBA::setColor(bytesOf(CCControlUtils::RGBfromHSV(m_hsv)));
    sendActionsForControlEvents(kControlEventValueChanged);
}

bool CCControlColourPicker::ccTouchBegan(CCTouch*, CCEvent*) { return false; }

} // namespace engine::extension
