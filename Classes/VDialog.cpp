// The confirm dialog and the layout of both update dialogs, with the plain
// stand-ins drawn when the bundle lacks a dialog's pictures.
#include "VDialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "draw_nodes/CCDrawNode.h"
#include "label_nodes/CCLabelTTF.h"
#include "menu_nodes/CCMenu.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Create.h"
#include "textures/CCTextureCache.h"

using namespace engine;

namespace {

const char* const kBackground = "update_ui/ui_message_bg.png";
// The stand-in panel: 522 wide, so the message at x 261 and the button at
// (261, 50) stand on its centre line, and tall enough for both.
const CCSize kPanelSize(522, 260);
const CCSize kButtonSize(180, 64);

// Where a picture that did not load was looked for, for its log line: the
// search paths, a relative one inside the bundle.
std::string whereLookedFor(const char* picture) {
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string found = files->fullPathForFilename(picture);
    if (files->isAbsolutePath(found)) {
        return std::string(picture) + " (" + found + ") cannot be read as a picture";
    }
    std::vector<std::string> searched;
    for (const std::string& path : files->getSearchPaths()) {
        const std::string full = files->isAbsolutePath(path) ? path : FileUtilsLinux::getResourceDirectory() + path;
        if (std::find(searched.begin(), searched.end(), full) == searched.end()) {
            searched.push_back(full);
        }
    }
    if (searched.empty()) {
        searched.push_back(FileUtilsLinux::getResourceDirectory());
    }
    std::string paths;
    for (size_t i = 0; i < searched.size(); ++i) {
        paths += (i == 0 ? "" : i + 1 == searched.size() ? " or " : ", ") + searched[i];
    }
    return std::string("no ") + picture + " in " + paths;
}

// A rectangle of size with a border, drawn in a node of that content size
// (its children draw over it).
CCDrawNode* plainRectangle(const CCSize& size, const ccColor4F& fill, const ccColor4F& border) {
    CCDrawNode* node = CCDrawNode::create();
    const CCPoint corners[] = {CCPoint(0, 0), CCPoint(size.width, 0), CCPoint(size.width, size.height),
                               CCPoint(0, size.height)};
    node->drawPolygon(corners, 4, fill, 2, border);
    node->setContentSize(size);
    return node;
}

CCNode* plainButtonFace(const char* caption, const ccColor4F& fill, float fontSize) {
    CCDrawNode* face = plainRectangle(kButtonSize, fill, ccc4f(0.85f, 0.9f, 1.0f, 1.0f));
    if (CCLabelTTF* label = CCLabelTTF::create(caption, "Verdana", fontSize)) {
        label->setPosition(CCPoint(kButtonSize.width / 2, kButtonSize.height / 2));
        label->setColor(ccWHITE);
        face->addChild(label);
    }
    return face;
}

} // namespace

void update_ui::buildDialog(CCNode* dialog, const char* message, float fontSize, const char* buttonImage,
                            const char* caption, SEL_MenuHandler handler) {
    CCNode* background = CCSprite::create(kBackground);
    if (!background) {
        CCLog("update dialog: %s; a plain panel stands in", whereLookedFor(kBackground).c_str());
        background = plainRectangle(kPanelSize, ccc4f(0.08f, 0.1f, 0.17f, 1.0f), ccc4f(0.6f, 0.66f, 0.8f, 1.0f));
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

    // Without its picture the button would have no size, so no click could
    // reach it and the player would be stuck: a drawn one stands in.
    CCMenuItem* button = nullptr;
    if (CCTextureCache::sharedTextureCache()->addImage(buttonImage)) {
        button = CCMenuItemImage::create(buttonImage, buttonImage, dialog, handler);
    } else {
        CCLog("update dialog: %s; a plain drawn button stands in", whereLookedFor(buttonImage).c_str());
        button = CCMenuItemSprite::create(plainButtonFace(caption, ccc4f(0.2f, 0.42f, 0.78f, 1.0f), fontSize),
                                          plainButtonFace(caption, ccc4f(0.12f, 0.26f, 0.52f, 1.0f), fontSize), dialog,
                                          handler);
    }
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
    update_ui::buildDialog(this, message, fontSize, "update_ui/ui_select_btn.png", "确定",
                           menu_selector(VDialog::sureCallback));
    return true;
}

void VDialog::sureCallback(CCObject*) {
    CCLog("sure callback");
    if (m_pDelegate) {
        m_pDelegate->onSure();
    }
}
