// Fuzz target: the "animation" object of a studio UI file, as a downloaded
// update could deliver it, stored by the action manager for a small widget
// tree; then each animation read again on its own, jumped to a few times,
// played for a few steps of the engine's actions and its completion check,
// and stopped. Nothing here needs GL.
#include "FuzzSupport.h"

#include "CCDirector.h"
#include "Studio/Action/CCActionManager.h"
#include "Studio/Action/CCActionObject.h"
#include "Studio/GUI/Layout.h"
#include "Studio/GUI/Widget.h"
#include "Studio/Json/DictionaryHelper.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCAutoreleasePool.h"

using namespace engine;
using namespace engine::extension;

namespace {

// A root with action tag 1 and children tagged 2 to 4, the last one nested.
ui::Widget* fuzzTree() {
    ui::Layout* root = ui::Layout::create();
    root->setActionTag(1);
    ui::Widget* parent = root;
    for (int tag = 2; tag <= 4; ++tag) {
        ui::Widget* child = ui::Widget::create();
        child->setActionTag(tag);
        parent->addChild(child);
        if (tag == 3) {
            parent = child;
        }
    }
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    rapidjson::Document doc;
    DictionaryHelper::parse(doc, reinterpret_cast<const char*>(data), size);
    const rapidjson::Value& animation = DictionaryHelper::getSubDictionary_json(doc, "animation");

    ui::Widget* root = fuzzTree();
    root->retain();
    root->onEnter();
    ActionManager::shareManager()->initWithDictionary("fuzz/ui.json", animation, root);

    CCActionManager* actions = CCDirector::sharedDirector()->getActionManager();
    const int count = DictionaryHelper::getArrayCount_json(animation, "actionlist", 0);
    for (int i = 0; i < count && i < 4; ++i) {
        auto* action = new ActionObject();
        action->initWithDictionary(DictionaryHelper::getDictionaryFromArray_json(animation, "actionlist", i), root);
        for (float time : {0.0f, 0.35f, 1.0f, 100.0f}) {
            action->updateToFrameByTime(time);
        }
        action->play();
        for (int step = 0; step < 4; ++step) {
            actions->update(0.25f);
            action->simulationActionUpdate(0.25f);
        }
        action->stop();
        action->release();
    }
    // Played once more by name after the tree is gone: nothing moves.
    ActionObject* first = ActionManager::shareManager()->getActionByName(
        "ui.json", DictionaryHelper::getStringValue_json(
                       DictionaryHelper::getDictionaryFromArray_json(animation, "actionlist", 0), "name", ""));
    root->onExit();
    root->cleanup();
    root->release();
    CCPoolManager::sharedPoolManager()->pop();
    if (first != nullptr) {
        first->play();
        first->updateToFrameByTime(0.5f);
        first->stop();
    }
    ActionManager::purge();
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}
