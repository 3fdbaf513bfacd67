// The network dialog.
#include "VCheckNetworkDialog.h"

#include "platform/CCCommon.h"
#include "support/Create.h"

using namespace engine;

VCheckNetworkDialog* VCheckNetworkDialog::create(const char* title, const char* message, float fontSize) {
    return createInitialised<VCheckNetworkDialog>(
        [&](VCheckNetworkDialog* d) { return d->init(title, message, fontSize); });
}

// The title is ignored. The button is bound to this object, so a press arrives at sureCallback().
bool VCheckNetworkDialog::init(const char*, const char* message, float fontSize) {
    if (!CCNode::init()) {
        return false;
    }
    m_pDelegate = nullptr;
    update_ui::buildDialog(this, message, fontSize, "update_ui/ui_retry_btn.png", "重试",
                           menu_selector(VCheckNetworkDialog::sureCallback));
    return true;
}

void VCheckNetworkDialog::sureCallback(CCObject*) {
    CCLog("sure callback");
    // The dialog does not remove itself here; taking it off the scene is left to the receiver, and
    // without one a press changes nothing.
    if (m_pDelegate) {
        m_pDelegate->onRetryCheckNetwork();
    }
}
