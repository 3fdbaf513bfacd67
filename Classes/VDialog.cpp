// The confirm dialog and the layout of both update dialogs.
#include "VDialog.h"

#include "label_nodes/CCLabelTTF.h"
#include "menu_nodes/CCMenu.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Create.h"

using namespace engine;

void update_ui::buildDialog(CCNode* dialog, const char* message, float fontSize, const char* buttonImage,
                            SEL_MenuHandler handler) {
    CCNode* background = CCSprite::create("update_ui/ui_message_bg.png");
    if (!background) {
        // The message and the button keep their places without it.
        background = CCNode::create();
    }
    background->setAnchorPoint(CCPoint(0.5f, 0.5f));
    background->setPosition(CCPointZero);
    dialog->addChild(background);

    CCLabelTTF* label =
        CCLabelTTF::create(message ? message : "", "Verdana", fontSize, CCSize(412, 0), kCCTextAlignmentCenter);
    if (label) {
        label->setPosition(CCPoint(261, 200));
        label->setColor(ccWHITE);
        label->enableStroke(ccWHITE, 1, true);
        label->setAnchorPoint(CCPoint(0.5f, 1.0f));
        background->addChild(label);
    }

    CCMenuItemImage* button = CCMenuItemImage::create(buttonImage, buttonImage, dialog, handler);
    if (button) {
        button->setPosition(CCPoint(261, 50));
        CCMenu* menu = CCMenu::create(button, nullptr);
        menu->setPosition(CCPointZero);
        background->addChild(menu);
    }
}

VDialog* VDialog::create(const char* title, const char* message, float fontSize) {
    return createInitialised<VDialog>([&](VDialog* d) { return d->init(title, message, fontSize); });
}

bool VDialog::init(const char*, const char* message, float fontSize) {
    if (!CCNode::init()) {
        return false;
    }
    m_pDelegate = nullptr;
    update_ui::buildDialog(this, message, fontSize, "update_ui/ui_select_btn.png",
                           menu_selector(VDialog::sureCallback));
    return true;
}

void VDialog::sureCallback(CCObject*) {
    CCLog("sure callback");
    if (m_pDelegate) {
        m_pDelegate->onSure();
    }
}
