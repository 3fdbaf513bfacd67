/*
 * Turns the script callbacks it overrides into lines of text in one list, in the order they
 * arrive, so that a test can compare the list or filter it by prefix. The answers are fixed, or
 * come from public fields that the test sets beforehand. Pointers are written through ptr(), which
 * a test also uses to build the line it expects.
 */
#include "RecordingScriptEngine.h"

#include <cstdio>

namespace engine::test {

std::string ptr(const void* p) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%p", p);
    return buffer;
}

RecordingScriptEngine* RecordingScriptEngine::install(ccScriptType type) {
    auto* engine = new RecordingScriptEngine(type);
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    return engine;
}

RecordingScriptEngine::~RecordingScriptEngine() {
    // The flag belongs to the test and must outlive the engine, which writes to it as its last
    // act.
    if (destroyedFlag) {
        *destroyedFlag = true;
    }
}

void RecordingScriptEngine::removeScriptObjectByCCObject(CCObject* object) {
    // A first report starts from 0, so a count of 2 means the object was reported twice. The
    // pointer serves as a key and is not followed.
    ++removedObjects[object];
    record("removeObject " + ptr(object));
}

void RecordingScriptEngine::removeScriptHandler(int handler) { record("removeHandler " + std::to_string(handler)); }

int RecordingScriptEngine::executeString(const char* code) {
    record(std::string("string ") + code);
    return 0;
}

int RecordingScriptEngine::executeScriptFile(const char* filename) {
    record(std::string("file ") + filename);
    return 0;
}

int RecordingScriptEngine::executeGlobalFunction(const char* functionName) {
    record(std::string("global ") + functionName);
    return 0;
}

int RecordingScriptEngine::executeNodeEvent(CCNode* node, int kind) {
    record("nodeEvent " + ptr(node) + " " + std::to_string(kind));
    return 0;
}

int RecordingScriptEngine::executeMenuItemEvent(CCMenuItem* item) {
    record("menuItem " + ptr(item));
    return 0;
}

int RecordingScriptEngine::executeNotificationEvent(CCNotificationCenter*, const char* name) {
    record(std::string("notification ") + name);
    return 0;
}

int RecordingScriptEngine::executeCallFuncActionEvent(CCCallFunc* action, CCObject* target) {
    record("callFunc " + ptr(action) + " " + ptr(target));
    return 0;
}

int RecordingScriptEngine::executeSchedule(int handler, float dt, CCNode* node) {
    char buffer[64];
    // %g drops trailing zeros: a dt of 0.5 is logged as "0.5" and 1 as "1", where std::to_string
    // would give "0.500000".
    std::snprintf(buffer, sizeof(buffer), "%g", dt);
    record("schedule " + std::to_string(handler) + " " + buffer + " " + ptr(node));
    return 0;
}

int RecordingScriptEngine::executeLayerTouchesEvent(CCLayer* layer, int phase, CCSet*) {
    record("layerTouches " + ptr(layer) + " " + std::to_string(phase));
    return 0;
}

int RecordingScriptEngine::executeLayerTouchEvent(CCLayer* layer, int phase, CCTouch*) {
    record("layerTouch " + ptr(layer) + " " + std::to_string(phase));
    // The test decides through touchResult what the layer is told about the touch.
    return touchResult;
}

int RecordingScriptEngine::executeLayerKeypadEvent(CCLayer* layer, int kind) {
    record("layerKeypad " + ptr(layer) + " " + std::to_string(kind));
    return 0;
}

int RecordingScriptEngine::executeAccelerometerEvent(CCLayer* layer, CCAcceleration*) {
    record("accelerometer " + ptr(layer));
    return 0;
}

int RecordingScriptEngine::executeEvent(int handler, const char* eventName, CCObject*, const char*) {
    // A null name leaves the line ending in a space, as in "event 7 ".
    record("event " + std::to_string(handler) + " " + (eventName ? eventName : ""));
    return 0;
}

bool RecordingScriptEngine::handleAssert(const char* message) {
    record(std::string("assert ") + (message ? message : ""));
    return handleAssertResult;
}

bool RecordingScriptEngine::parseConfig(ConfigType kind, const std::string& text) {
    record("config " + std::to_string(static_cast<int>(kind)) + " " + text);
    return false;
}

std::vector<std::string> RecordingScriptEngine::callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
        // A line shorter than the prefix does not match, and an empty prefix matches each line.
        // The prefix "layerTouch" also finds "layerTouches" lines; end it with a space to keep
        // them apart.
        if (c.compare(0, prefix.size(), prefix) == 0) {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace engine::test
