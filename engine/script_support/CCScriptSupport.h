// The engine's only door to a script engine: the protocol one installed engine
// implements, the manager that owns it, and the handler-entry records that
// hold a script function handle and give it back when destroyed.
#pragma once

#include "cocoa/CCObject.h"

#include <string>

namespace engine {

class CCArray;
class CCCallFunc;
class CCLayer;
class CCMenuItem;
class CCNotificationCenter;
class CCSet;
class CCTouch;
class CCTimer;
struct CCAcceleration;

enum ccScriptType {
    kScriptTypeNone = 0,
    kScriptTypeLua = 1,
    kScriptTypeJavascript = 2,
};

// Node event kinds, touch phases and keypad kinds carried by the execute calls.
enum {
    kNodeOnEnter = 0,
    kNodeOnExit = 1,
    kNodeOnEnterTransitionDidFinish = 2,
    kNodeOnExitTransitionDidStart = 3,
    kNodeOnCleanup = 4,
};
enum {
    CCTOUCHBEGAN = 0,
    CCTOUCHMOVED = 1,
    CCTOUCHENDED = 2,
    CCTOUCHCANCELLED = 3,
};
enum {
    kTypeBackClicked = 1,
    kTypeMenuClicked = 2,
};

class CCScriptEngineProtocol {
public:
    enum ConfigType { NONE, STUDIO };

    virtual ~CCScriptEngineProtocol() = default;

    virtual ccScriptType getScriptType() { return kScriptTypeNone; }
    virtual void removeScriptObjectByCCObject(CCObject* object) = 0;
    virtual void removeScriptHandler(int handler) { (void)handler; }
    virtual int reallocateScriptHandler(int handler) {
        (void)handler;
        return -1;
    }
    virtual int executeString(const char* code) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName) = 0;
    virtual int executeNodeEvent(CCNode* node, int kind) = 0;
    virtual int executeMenuItemEvent(CCMenuItem* item) = 0;
    virtual int executeNotificationEvent(CCNotificationCenter* center, const char* name) = 0;
    virtual int executeCallFuncActionEvent(CCCallFunc* action, CCObject* target = nullptr) = 0;
    // The node may be null (timers with a script handler).
    virtual int executeSchedule(int handler, float dt, CCNode* node = nullptr) = 0;
    virtual int executeLayerTouchesEvent(CCLayer* layer, int phase, CCSet* touches) = 0;
    // Non-zero claims the touch in the began phase.
    virtual int executeLayerTouchEvent(CCLayer* layer, int phase, CCTouch* touch) = 0;
    virtual int executeLayerKeypadEvent(CCLayer* layer, int kind) = 0;
    virtual int executeAccelerometerEvent(CCLayer* layer, CCAcceleration* value) = 0;
    virtual int executeEvent(int handler, const char* eventName, CCObject* source = nullptr,
                             const char* sourceClassName = nullptr) = 0;
    virtual int executeEventWithArgs(int handler, CCArray* args) {
        (void)handler;
        (void)args;
        return 0;
    }
    // True when the engine handled the failed assertion itself.
    virtual bool handleAssert(const char* message) = 0;
    virtual bool parseConfig(ConfigType kind, const std::string& text) = 0;
};

class CCScriptEngineManager {
public:
    ~CCScriptEngineManager();

    static CCScriptEngineManager* sharedManager();
    static void purgeSharedManager();

    CCScriptEngineProtocol* getScriptEngine() { return m_pScriptEngine; }
    // Deletes the engine installed before, then owns this one.
    void setScriptEngine(CCScriptEngineProtocol* scriptEngine);
    void removeScriptEngine();

private:
    CCScriptEngineManager() = default;
    CCScriptEngineProtocol* m_pScriptEngine = nullptr;
};

// Holds a script function handle; gives it back to the engine when destroyed.
class CCScriptHandlerEntry : public CCObject {
public:
    static CCScriptHandlerEntry* create(int handler);
    ~CCScriptHandlerEntry() override;

    int getHandler() const { return m_nHandler; }
    int getEntryId() const { return m_nEntryId; }

protected:
    explicit CCScriptHandlerEntry(int handler);

    int m_nHandler;
    int m_nEntryId;
};

class CCTouchScriptHandlerEntry : public CCScriptHandlerEntry {
public:
    static CCTouchScriptHandlerEntry* create(int handler, bool isMultiTouches, int priority, bool swallowsTouches);
    ~CCTouchScriptHandlerEntry() override;

    bool isMultiTouches() const { return m_bIsMultiTouches; }
    int getPriority() const { return m_nPriority; }
    bool getSwallowsTouches() const { return m_bSwallowsTouches; }

private:
    explicit CCTouchScriptHandlerEntry(int handler);
    bool init(bool isMultiTouches, int priority, bool swallowsTouches);

    bool m_bIsMultiTouches = false;
    int m_nPriority = 0;
    bool m_bSwallowsTouches = false;
};

// A script function called by the scheduler at an interval: a timer with a
// paused and a marked-for-deletion flag. Nothing in the engine makes one; the
// scheduler walks the list each tick all the same.
class CCSchedulerScriptHandlerEntry : public CCScriptHandlerEntry {
public:
    static CCSchedulerScriptHandlerEntry* create(int handler, float interval, bool paused);
    ~CCSchedulerScriptHandlerEntry() override;

    CCTimer* getTimer() const { return m_pTimer; }
    bool isPaused() const { return m_bPaused; }
    bool isMarkedForDeletion() const { return m_bMarkedForDeletion; }
    void markForDeletion() { m_bMarkedForDeletion = true; }

private:
    explicit CCSchedulerScriptHandlerEntry(int handler);
    bool init(float interval, bool paused);

    CCTimer* m_pTimer = nullptr;
    bool m_bPaused = false;
    bool m_bMarkedForDeletion = false;
};

// Only the shared instance and its purge remain; nothing creates it.
class CCNotificationCenter : public CCObject {
public:
    static CCNotificationCenter* sharedNotificationCenter();
    static void purgeNotificationCenter();
};

// True when an engine is installed and handled the failed assertion.
bool cc_assert_script_compatible(const char* message);

} // namespace engine
