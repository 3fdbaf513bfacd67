// CCMenuItem: the base of a menu's buttons. It keeps the enabled and selected
// flags and, on activation, calls its target's selector and then the script
// engine's menu-item event, so a button made by a script reaches its callback.
#pragma once

#include "base_nodes/CCNodeRGBA.h"
#include "cocoa/CCObject.h"

namespace engine {

class CCMenuItem : public CCNodeRGBA {
public:
    CCMenuItem() = default;
    ~CCMenuItem() override;

    static CCMenuItem* create();
    static CCMenuItem* create(CCObject* target, SEL_MenuHandler selector);
    bool initWithTarget(CCObject* target, SEL_MenuHandler selector);

    // The item's rectangle in its parent's space, without scale or rotation.
    CCRect rect();

    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void registerScriptTapHandler(int handler);
    virtual void unregisterScriptTapHandler();
    virtual bool isEnabled();
    virtual void setEnabled(bool value);
    virtual bool isSelected();

    int getScriptTapHandler() const { return m_nScriptTapHandler; }
    // The target is not retained.
    void setTarget(CCObject* target, SEL_MenuHandler selector);

protected:
    bool m_bSelected = false;
    bool m_bEnabled = false;
    CCObject* m_pListener = nullptr;
    SEL_MenuHandler m_pfnSelector = nullptr;
    int m_nScriptTapHandler = 0;
};

} // namespace engine
