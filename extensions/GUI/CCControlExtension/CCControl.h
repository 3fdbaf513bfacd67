// CCControl: the base of the GUI controls. A touch-enabled RGBA layer with a
// control state, the enabled, selected and highlighted flags and a
// target-action event model: any number of (target, action) pairs per event
// bit, called in registration order by sendActionsForControlEvents, lowest
// bit first. Subclasses enable touches; the control claims them through the
// targeted dispatch with its priority, swallowing what it claims.
#pragma once

#include "GUI/CCControlExtension/CCInvocation.h"
#include "cocoa/CCGeometry.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

namespace engine {
class CCArray;
class CCDictionary;
class CCTouch;
} // namespace engine

namespace engine::extension {

enum {
    kControlEventTouchDown = 1 << 0,
    kControlEventTouchDragInside = 1 << 1,
    kControlEventTouchDragOutside = 1 << 2,
    kControlEventTouchDragEnter = 1 << 3,
    kControlEventTouchDragExit = 1 << 4,
    kControlEventTouchUpInside = 1 << 5,
    kControlEventTouchUpOutside = 1 << 6,
    kControlEventTouchCancel = 1 << 7,
    kControlEventValueChanged = 1 << 8,
};
// The number of dispatched event bits.
inline constexpr int kControlEventTotalNumber = 9;

using CCControlState = unsigned int;
enum {
    CCControlStateNormal = 1 << 0,
    CCControlStateHighlighted = 1 << 1,
    CCControlStateDisabled = 1 << 2,
    CCControlStateSelected = 1 << 3,
};

class CCControl : public CCLayerRGBA {
public:
    // The event table exists from construction, so a control that never ran
    // init (made by a script's constructor) can be asked to send events.
    CCControl();
    ~CCControl() override;
    static CCControl* create();

    virtual CCControlState getState() { return m_eState; }
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() { return m_bEnabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() { return m_bSelected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() { return m_bHighlighted; }
    // Lays the control out again after a change; nothing here.
    virtual void needsLayout() {}
    virtual void sendActionsForControlEvents(CCControlEvent controlEvents);
    // One invocation per event bit of the mask; the pair may be added twice
    // and is then called twice.
    virtual void addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                     CCControlEvent controlEvents);
    // For each bit: with neither target nor action, empties the bit's list;
    // else removes every invocation matching the given target and action.
    virtual void removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                        CCControlEvent controlEvents);
    // The touch's location in the control's node space.
    virtual CCPoint getTouchLocation(CCTouch* touch);
    // The touch, in the parent's space, lies in the control's bounding box.
    virtual bool isTouchInside(CCTouch* touch);

    void addTargetWithActionForControlEvent(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent);
    void removeTargetWithActionForControlEvent(CCObject* target, SEL_CCControlHandler action,
                                               CCControlEvent controlEvent);
    // Every ancestor is visible.
    bool hasVisibleParents();
    // The invocations of one event bit (created empty on first use).
    CCArray* dispatchListforControlEvent(CCControlEvent controlEvent);

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void registerWithTouchDispatcher() override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override { return m_bIsOpacityModifyRGB; }

protected:
    bool m_bIsOpacityModifyRGB = false;
    CCControlState m_eState = CCControlStateNormal;
    bool m_bEnabled = false;
    bool m_bSelected = false;
    bool m_bHighlighted = false;
    CCDictionary* m_pDispatchTable = nullptr;
};

} // namespace engine::extension
