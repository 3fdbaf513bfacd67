// The menu item base: flags, target callback and the script event.
#include "menu_nodes/CCMenuItem.h"

#include "script_support/CCScriptSupport.h"

namespace engine {

CCMenuItem::~CCMenuItem() { unregisterScriptTapHandler(); }

CCMenuItem* CCMenuItem::create() { return create(nullptr, nullptr); }

CCMenuItem* CCMenuItem::create(CCObject* target, SEL_MenuHandler selector) {
    auto* item = new CCMenuItem();
    item->initWithTarget(target, selector);
    item->autorelease();
    return item;
}

bool CCMenuItem::initWithTarget(CCObject* target, SEL_MenuHandler selector) {
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pListener = target;
    m_pfnSelector = selector;
    m_bEnabled = true;
    m_bSelected = false;
    return true;
}

CCRect CCMenuItem::rect() {
    return CCRect(m_obPosition.x - m_obContentSize.width * m_obAnchorPoint.x,
                  m_obPosition.y - m_obContentSize.height * m_obAnchorPoint.y, m_obContentSize.width,
                  m_obContentSize.height);
}

void CCMenuItem::setTarget(CCObject* target, SEL_MenuHandler selector) {
    m_pListener = target;
    m_pfnSelector = selector;
}

void CCMenuItem::activate() {
    if (!m_bEnabled) {
        return;
    }
    if (m_pListener && m_pfnSelector) {
        (m_pListener->*m_pfnSelector)(this);
    }
    if (m_eScriptType != kScriptTypeNone) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
            engine->executeMenuItemEvent(this);
        }
    }
}

void CCMenuItem::selected() { m_bSelected = true; }

void CCMenuItem::unselected() { m_bSelected = false; }

void CCMenuItem::registerScriptTapHandler(int handler) {
    unregisterScriptTapHandler();
    m_nScriptTapHandler = handler;
}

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

} // namespace engine
