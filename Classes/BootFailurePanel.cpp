// The boot failure's panel: its text and its layout for the visible area.
#include "BootFailurePanel.h"

#include "CCDirector.h"

using namespace engine;

BootFailurePanel::BootFailurePanel(const Failure& failure) : m_message(place(failure) + ":\n" + failure.message) {}

BootFailurePanel* BootFailurePanel::create(const Failure& failure) {
    auto* panel = new BootFailurePanel(failure);
    panel->init();
    panel->autorelease();
    return panel;
}

std::string BootFailurePanel::place(const Failure& failure) {
    return failure.line > 0 ? failure.file + ", line " + std::to_string(failure.line) : failure.file;
}

void BootFailurePanel::visit() {
    if (!isVisible()) {
        return;
    }
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    // Builds on the first visible visit and again when the visible size differs from the one last
    // built for; other frames reuse the child.
    if (!m_pPanel || !visible.equals(m_builtFor)) {
        if (m_pPanel) {
            removeChild(m_pPanel, true);
            m_pPanel = nullptr;
        }
        m_builtFor = visible;
        AlertPanel::Parts parts = AlertPanel::build(title(), m_message, nullptr);
        m_layout = parts.layout;
        if (parts.root) {
            m_pPanel = parts.root;
            addChild(m_pPanel);
        }
    }
    // Comes after the rebuild, so a panel just added is drawn in the same frame.
    CCNode::visit();
}

void BootFailurePanel::onExitTransitionDidStart() {
    // While hidden, visit() returns at once, so nothing is rebuilt or drawn.
    setVisible(false);
    CCNode::onExitTransitionDidStart();
}
