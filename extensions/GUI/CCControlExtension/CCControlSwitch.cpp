// CCControlSwitch and CCControlSwitchSprite: the slider position rule, the
// masked drawing, and the tap and drag table.
#include "GUI/CCControlExtension/CCControlSwitch.h"

#include <cstddef>

#include "label_nodes/CCLabelTTF.h"
#include "misc_nodes/CCRenderTexture.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccShaders.h"
#include "support/Create.h"
#include "support/Retained.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "touch_dispatcher/CCTouch.h"

namespace engine::extension {

// Shows an on side and an off side as one strip that slides behind a mask, with a thumb on the
// seam. The control keeps the on state and handles touches, while its sprite keeps the strip's x
// offset. A change of the offset goes through setSliderXPosition to needsLayout, which renders the
// strip into a texture, and draw then combines that texture with the mask in a shader. Drags set
// the offset directly, and setOn sets it at once or through a tween. The sprite has to be
// initialised before the control can use it.
CCControlSwitchSprite::CCControlSwitchSprite() = default;

CCControlSwitchSprite::~CCControlSwitchSprite() {
    assignRetained<CCSprite>(m_onSprite, nullptr);
    assignRetained<CCSprite>(m_offSprite, nullptr);
    assignRetained<CCSprite>(m_thumbSprite, nullptr);
    assignRetained<CCLabelTTF>(m_onLabel, nullptr);
    assignRetained<CCLabelTTF>(m_offLabel, nullptr);
    assignRetained<CCTexture2D>(m_maskTexture, nullptr);
}

// The setters here change the held reference alone; needsLayout has to run before a new sprite,
// label or mask shows.
void CCControlSwitchSprite::setMaskTexture(CCTexture2D* texture) { assignRetained(m_maskTexture, texture); }
void CCControlSwitchSprite::setOnSprite(CCSprite* sprite) { assignRetained(m_onSprite, sprite); }
void CCControlSwitchSprite::setOffSprite(CCSprite* sprite) { assignRetained(m_offSprite, sprite); }
void CCControlSwitchSprite::setThumbSprite(CCSprite* sprite) { assignRetained(m_thumbSprite, sprite); }
void CCControlSwitchSprite::setOnLabel(CCLabelTTF* label) { assignRetained(m_onLabel, label); }
void CCControlSwitchSprite::setOffLabel(CCLabelTTF* label) { assignRetained(m_offLabel, label); }

bool CCControlSwitchSprite::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                               CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel) {
    if (maskSprite == nullptr || onSprite == nullptr || offSprite == nullptr || thumbSprite == nullptr ||
        maskSprite->getTexture() == nullptr) {
        return false; // a switch needs all four sprites and the mask texture
    }
    if (!CCSprite::initWithTexture(maskSprite->getTexture())) {
        return false;
    }
    m_onPosition = 0;
    // At the off position the thumb's left edge sits at x 0. With an on side 100 wide and a thumb
    // 40 wide the offset is -80, and needsLayout puts the thumb's centre at 100 - 80 = 20.
    m_offPosition = -onSprite->getContentSize().width + thumbSprite->getContentSize().width / 2;
    m_sliderXPosition = m_onPosition;
    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);
    // The thumb is added as a child and so is drawn over the masked strip. The two sides and the
    // labels are not children; needsLayout visits them itself.
    addChild(m_thumbSprite);
    // The mask needs its own reference, because needsLayout replaces this sprite's texture with
    // the rendered strip.
    setMaskTexture(maskSprite->getTexture());

    auto* program = new CCGLProgram();
    program->initWithVertexShaderByteArray(ccPositionTextureColor_vert, ccExSwitchMask_frag);
    setShaderProgram(program);
    // Gives up the construction reference; the calls below rely on the one that setShaderProgram
    // took.
    program->release();
    // Attribute locations take effect at the link, so they have to be bound before it, while
    // uniform locations can be asked for only after it.
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    program->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    program->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    program->link();
    program->updateUniforms();
    // A missing uniform gives -1, which survives the cast to unsigned and back in draw, and OpenGL
    // ignores a uniform set at -1.
    m_textureLocation = static_cast<unsigned int>(program->getUniformLocationForName("u_texture"));
    m_maskLocation = static_cast<unsigned int>(program->getUniformLocationForName("u_mask"));

    setContentSize(m_maskTexture->getContentSize());
    // Comes last because it needs the sprites, the mask and the start offset, and it produces the
    // first strip texture.
    needsLayout();
    return true;
}

// Called by the tween with each value on its way. The key is ignored, as the slider offset is the
// one property tweened here.
void CCControlSwitchSprite::updateTweenAction(float value, const char*) { setSliderXPosition(value); }

// Keeps the offset between the off position, which is negative, and 0. With limits of -80 and 0, a
// drag to -95 stops at -80. The strip is rendered again even if the offset did not change.
void CCControlSwitchSprite::setSliderXPosition(float sliderXPosition) {
    if (sliderXPosition <= m_offPosition) {
        sliderXPosition = m_offPosition;
    } else if (sliderXPosition >= m_onPosition) {
        sliderXPosition = m_onPosition;
    }
    m_sliderXPosition = sliderXPosition;
    needsLayout();
}

float CCControlSwitchSprite::onSideWidth() { return m_onSprite->getContentSize().width; }

float CCControlSwitchSprite::offSideWidth() { return m_offSprite->getContentSize().height; }

void CCControlSwitchSprite::needsLayout() {
    if (m_onSprite == nullptr || m_offSprite == nullptr || m_thumbSprite == nullptr || m_maskTexture == nullptr) {
        return; // an uninitialised switch has nothing to lay out
    }
    CCSize on = m_onSprite->getContentSize();
    CCSize off = m_offSprite->getContentSize();
    CCSize thumb = m_thumbSprite->getContentSize();
    CCSize mask = m_maskTexture->getContentSize();
    // The on side starts at the offset and the off side follows it directly. At offset -80 with
    // sides 100 wide they cover -80 to 20 and 20 to 120, with the thumb centred on the seam at 20.
    m_onSprite->setPosition(CCPoint(on.width / 2 + m_sliderXPosition, on.height / 2));
    m_offSprite->setPosition(CCPoint(on.width + off.width / 2 + m_sliderXPosition, off.height / 2));
    m_thumbSprite->setPosition(CCPoint(on.width + m_sliderXPosition, mask.height / 2));
    if (m_onLabel != nullptr) {
        // Each label is moved away from the seam by a sixth of the thumb's width, so that the
        // thumb covers less of it.
        m_onLabel->setPosition(CCPoint(m_onSprite->getPosition().x - thumb.width / 6, on.height / 2));
    }
    if (m_offLabel != nullptr) {
        m_offLabel->setPosition(CCPoint(m_offSprite->getPosition().x + thumb.width / 6, off.height / 2));
    }

    // The texture has the size of the mask, so the parts of the strip that slide beyond it are cut
    // off. If it cannot be created, the last strip texture stays in use.
    CCRenderTexture* rt = CCRenderTexture::create(static_cast<int>(mask.width), static_cast<int>(mask.height));
    if (rt == nullptr) {
        return;
    }
    // Between begin and end the visits draw into the texture and not onto the screen. The labels
    // come after the sides so that they lie on top.
    rt->begin();
    m_onSprite->visit();
    m_offSprite->visit();
    if (m_onLabel != nullptr) {
        m_onLabel->visit();
    }
    if (m_offLabel != nullptr) {
        m_offLabel->visit();
    }
    rt->end();
    setTexture(rt->getSprite()->getTexture());
    // A render texture holds its picture upside down for a sprite, so the sprite is flipped to
    // show it upright.
    setFlipY(true);
}

void CCControlSwitchSprite::draw() {
    CCGLProgram* program = getShaderProgram();
    if (program == nullptr || m_maskTexture == nullptr) {
        return; // nothing to draw without the mask shader and texture
    }
    ccGLEnable(m_eGLServerState);
    program->use();
    program->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The strip goes to texture unit 0 and the mask to unit 1, and each sampler uniform receives
    // the number of its unit, not the texture name.
    glActiveTexture(GL_TEXTURE0);
    ccGLBindTexture2DN(0, getTexture() != nullptr ? getTexture()->getName() : 0);
    glUniform1i(static_cast<GLint>(m_textureLocation), 0);
    glActiveTexture(GL_TEXTURE1);
    ccGLBindTexture2DN(1, m_maskTexture->getName());
    glUniform1i(static_cast<GLint>(m_maskLocation), 1);

    // The attributes are interleaved in m_sQuad, so all three pointers share one stride and differ
    // in their offsets. The colour bytes are normalised from 0 to 255 into 0 to 1.
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    auto base = reinterpret_cast<const char*>(&m_sQuad);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, texCoords));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV3F_C4B_T2F, colors));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Makes unit 0 active again, so that later code that binds a texture without choosing a unit
    // does not replace the one on unit 1.
    glActiveTexture(GL_TEXTURE0);
    g_uNumberOfDraws++;
}

CCControlSwitch::CCControlSwitch() = default;

CCControlSwitch::~CCControlSwitch() {
    // Gives back the construction reference kept by initWithMaskSprite.
    if (m_switchSprite != nullptr) {
        m_switchSprite->release();
    }
}

CCControlSwitch* CCControlSwitch::create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite) {
    return create(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

CCControlSwitch* CCControlSwitch::create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel) {
    return createInitialised<CCControlSwitch>([&](CCControlSwitch* s) {
        return s->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

bool CCControlSwitch::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite) {
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool CCControlSwitch::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel) {
    if (!CCControl::init()) {
        return false;
    }
    // The new sprite is initialised before the old one is touched, so a failed second
    // initialisation leaves the existing switch sprite in place.
    auto* sprite = new CCControlSwitchSprite();
    if (!sprite->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel)) {
        sprite->release();
        return false;
    }
    setTouchEnabled(true);
    // Matches the sprite, whose offset starts at the on position.
    m_on = true;
    if (m_switchSprite != nullptr) {
        removeChild(m_switchSprite, true);
        m_switchSprite->release();
    }
    m_switchSprite = sprite; // the construction reference is the switch's
    m_switchSprite->setPosition(
        CCPoint(m_switchSprite->getContentSize().width / 2, m_switchSprite->getContentSize().height / 2));
    addChild(m_switchSprite);
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setContentSize(m_switchSprite->getContentSize());
    return true;
}

void CCControlSwitch::setOn(bool isOn) { setOn(isOn, false); }

// The state changes and the event goes out at once, even when animated, so a handler reads the new
// state while the thumb still has its 0.2 s slide ahead. The event is sent even if the state stays
// the same.
void CCControlSwitch::setOn(bool isOn, bool animated) {
    m_on = isOn;
    if (m_switchSprite != nullptr) {
        float target = m_on ? m_switchSprite->getOnPosition() : m_switchSprite->getOffPosition();
        if (animated) {
            m_switchSprite->runAction(
                CCActionTween::create(0.2f, "sliderXPosition", m_switchSprite->getSliderXPosition(), target));
        } else {
            m_switchSprite->setSliderXPosition(target);
        }
    }
    sendActionsForControlEvents(kControlEventValueChanged);
}

void CCControlSwitch::setEnabled(bool enabled) {
    m_bEnabled = enabled; // the state stays as it is
    if (m_switchSprite != nullptr) {
        m_switchSprite->setOpacity(enabled ? 255 : 128);
    }
}

CCPoint CCControlSwitch::locationFromTouch(CCTouch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool CCControlSwitch::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || m_switchSprite == nullptr) {
        return false;
    }
    m_moved = false;
    CCPoint location = locationFromTouch(touch);
    // Keeps the distance between finger and offset so that the strip does not jump on the first
    // move. A touch at 70 with offset 0 stores 70, and moving to 40 gives an offset of -30.
    m_initialTouchXPosition = location.x - m_switchSprite->getSliderXPosition();
    m_switchSprite->getThumbSprite()->setColor(ccGRAY);
    // Renders the strip again at the unchanged offset.
    m_switchSprite->needsLayout();
    return true;
}

void CCControlSwitch::ccTouchMoved(CCTouch* touch, CCEvent*) {
    CCPoint location = locationFromTouch(touch);
    m_switchSprite->setSliderXPosition(location.x - m_initialTouchXPosition);
    // A single move event, however small, makes the release count as a drag and not as a tap.
    m_moved = true;
}

void CCControlSwitch::touchFinished(CCTouch* touch) {
    CCPoint location = locationFromTouch(touch);
    m_switchSprite->getThumbSprite()->setColor(ccWHITE);
    if (hasMoved()) {
        // After a drag, the half of the switch where the touch ends decides: with a width of 120,
        // x at 60 or more turns it on and anything less turns it off. A tap flips the state
        // wherever it lands.
        setOn(!(location.x < m_switchSprite->getContentSize().width / 2), true);
    } else {
        setOn(!m_on, true);
    }
}

void CCControlSwitch::ccTouchEnded(CCTouch* touch, CCEvent*) { touchFinished(touch); }

// A cancelled touch settles the switch just as a release does, with the state change and the
// event.
void CCControlSwitch::ccTouchCancelled(CCTouch* touch, CCEvent*) { touchFinished(touch); }

} // namespace engine::extension
