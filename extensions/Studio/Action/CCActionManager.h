// ActionManager: the store of the animations read with the studio UI files,
// by file name (without its directories) and animation name. The UI reader
// hands it each file's "animation" object and root widget after building
// the tree; scripts play the animations by file and animation name. Not the
// engine's action manager. A singleton.
#pragma once

#include "Studio/Json/RapidJson.h"
#include "cocoa/CCObject.h"

namespace engine {
class CCCallFunc;
class CCDictionary;
} // namespace engine

namespace engine::extension {

class ActionObject;

class ActionManager : public CCObject {
public:
    ActionManager();
    ~ActionManager() override;

    // The one manager, made empty on first use.
    static ActionManager* shareManager();
    // Deletes it with every stored animation.
    static void purge();

    // Reads the animations of dic (a UI file's "animation" value; null gives
    // none) for the widgets below root, and stores them under the part of
    // jsonName after its last "/", replacing a list stored for that name.
    void initWithDictionary(const char* jsonName, const rapidjson::Value& dic, CCObject* root);
    // The first animation named actionName of the list stored under jsonName
    // exactly as given; null when either is missing.
    ActionObject* getActionByName(const char* jsonName, const char* actionName);
    // Plays the animation found as by getActionByName and gives it (null and
    // nothing played when not found).
    ActionObject* playActionByName(const char* jsonName, const char* actionName);
    // As above, func becoming its finish callback.
    ActionObject* playActionByName(const char* jsonName, const char* actionName, CCCallFunc* func);
    // Drops every stored list.
    void releaseActions();

private:
    CCDictionary* m_pActionDic = nullptr;
};

} // namespace engine::extension
