// A script engine for tests: answers like the script host (JavaScript type,
// never handles an assertion) and records every call the engine makes.
#pragma once

#include "script_support/CCScriptSupport.h"

#include <map>
#include <string>
#include <vector>

namespace engine::test {

class RecordingScriptEngine : public CCScriptEngineProtocol {
public:
    // Installs a new recorder in the manager (which owns it) and returns it.
    static RecordingScriptEngine* install(ccScriptType type = kScriptTypeJavascript);

    explicit RecordingScriptEngine(ccScriptType type = kScriptTypeJavascript) : m_type(type) {}
    ~RecordingScriptEngine() override;

    // One line per call, such as "nodeEvent 0x... 0" or "removeHandler 7".
    std::vector<std::string> calls;
    // How often each object was reported destroyed.
    std::map<const CCObject*, int> removedObjects;
    // Set by the destructor, so a test can see the engine go.
    bool* destroyedFlag = nullptr;
    bool handleAssertResult = false;
    int touchResult = 0;

    ccScriptType getScriptType() override { return m_type; }
    void removeScriptObjectByCCObject(CCObject* object) override;
    void removeScriptHandler(int handler) override;
    int executeString(const char* code) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* functionName) override;
    int executeNodeEvent(CCNode* node, int kind) override;
    int executeMenuItemEvent(CCMenuItem* item) override;
    int executeNotificationEvent(CCNotificationCenter* center, const char* name) override;
    int executeCallFuncActionEvent(CCCallFunc* action, CCObject* target) override;
    int executeSchedule(int handler, float dt, CCNode* node) override;
    int executeLayerTouchesEvent(CCLayer* layer, int phase, CCSet* touches) override;
    int executeLayerTouchEvent(CCLayer* layer, int phase, CCTouch* touch) override;
    int executeLayerKeypadEvent(CCLayer* layer, int kind) override;
    int executeAccelerometerEvent(CCLayer* layer, CCAcceleration* value) override;
    int executeEvent(int handler, const char* eventName, CCObject* source, const char* sourceClassName) override;
    bool handleAssert(const char* message) override;
    bool parseConfig(ConfigType kind, const std::string& text) override;

    // Calls whose line starts with the prefix.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;

private:
    void record(const std::string& line) { calls.push_back(line); }
    ccScriptType m_type;
};

// Formats a pointer the way the recorder writes it.
std::string ptr(const void* p);

} // namespace engine::test
