// The animation store and its lookups.
#include "Studio/Action/CCActionManager.h"

#include "Studio/Action/CCActionObject.h"
#include "Studio/GUI/Widget.h"
#include "Studio/Json/DictionaryHelper.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "platform/CCFileUtils.h"
#include "support/InputRefusal.h"

#include <cstring>
#include <string>

namespace engine::extension {

namespace {
// Keeps one list of animations per UI file and finds, plays or drops them by name. Loading strips
// the directories from the file name and stores the list under the rest, and the play methods go
// through getActionByName and leave the playing to the animation itself. The singleton pointer is
// shared by shareManager, purge and the destructor, which keep it null whenever no shared manager
// exists.
ActionManager* g_sharedManager = nullptr;
}

ActionManager::ActionManager() {
    m_pActionDic = CCDictionary::create();
    // The dictionary comes from create() autoreleased, so it needs this reference to outlive the
    // current frame.
    m_pActionDic->retain();
}

ActionManager::~ActionManager() {
    m_pActionDic->removeAllObjects();
    m_pActionDic->release();
    // A shared manager released by some route other than purge must not leave a dangling pointer
    // behind.
    if (g_sharedManager == this) {
        g_sharedManager = nullptr;
    }
}

ActionManager* ActionManager::shareManager() {
    if (g_sharedManager == nullptr) {
        g_sharedManager = new ActionManager();
    }
    return g_sharedManager;
}

void ActionManager::purge() {
    ActionManager* manager = g_sharedManager;
    // The pointer is cleared before the release, so a shareManager call made during the teardown
    // gets a new manager instead of the dying one.
    g_sharedManager = nullptr;
    CC_SAFE_RELEASE(manager);
}

void ActionManager::initWithDictionary(const char* jsonName, const rapidjson::Value& dic, CCObject* root) {
    std::string fileName = jsonName ? jsonName : "";
    const size_t slash = fileName.rfind('/');
    if (slash != std::string::npos) {
        // "ui/menu/Main.json" is stored as "Main.json", so files of the same name in different
        // directories share one entry and the later load wins.
        fileName = fileName.substr(slash + 1);
    }
    CCArray* actions = CCArray::create();
    const int count = DictionaryHelper::getArrayCount_json(dic, "actionlist", 0);
    for (int i = 0; i < count; ++i) {
        auto* action = new ActionObject();
        action->autorelease();
        action->initWithDictionary(DictionaryHelper::getDictionaryFromArray_json(dic, "actionlist", i), root);
        actions->addObject(action);
        // Over a file's widget tree, a time line for a tag no widget has
        // plays and moves nothing: say which.
        if (dynamic_cast<ui::Widget*>(root) == nullptr) {
            continue;
        }
        for (int tag : action->tagsWithoutWidget()) {
            ccRefuseInput(CCFileUtils::sharedFileUtils()->fullPathForFilename(jsonName ? jsonName : ""),
                          std::string("the animation \"") + action->getName() +
                              "\" has a time line for the action tag " + std::to_string(tag) +
                              ", which no widget of the file has; it moves nothing");
        }
    }
    m_pActionDic->setObject(actions, fileName);
}

ActionObject* ActionManager::getActionByName(const char* jsonName, const char* actionName) {
    if (jsonName == nullptr || actionName == nullptr) {
        return nullptr; // no file or no action named: no action
    }
    // The name is not stripped here: "ui/Main.json" finds nothing where "Main.json" does.
    auto* actions = dynamic_cast<CCArray*>(m_pActionDic->objectForKey(std::string(jsonName)));
    if (actions == nullptr) {
        return nullptr; // no actions were read from that file
    }
    for (unsigned int i = 0; i < actions->count(); ++i) {
        auto* action = static_cast<ActionObject*>(actions->objectAtIndex(i));
        if (std::strcmp(actionName, action->getName()) == 0) {
            return action;
        }
    }
    return nullptr;
}

// A finish callback set by an earlier play stays in place and runs again, since play() does not
// touch it.
ActionObject* ActionManager::playActionByName(const char* jsonName, const char* actionName) {
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action != nullptr) {
        action->play();
    }
    return action;
}

ActionObject* ActionManager::playActionByName(const char* jsonName, const char* actionName, CCCallFunc* func) {
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action != nullptr) {
        // When no animation is found, func is neither kept nor run.
        action->play(func);
    }
    return action;
}

// Pointers handed out earlier stay valid only while something else holds the animation, such as
// the scheduler during play.
void ActionManager::releaseActions() { m_pActionDic->removeAllObjects(); }

} // namespace engine::extension
