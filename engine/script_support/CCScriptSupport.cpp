/*
 * Keeps one lazily made manager that owns the installed script engine, and hands script function
 * handles back to that engine as their entries are destroyed. Entry destructors and the assertion
 * hook ask the manager for the engine each time and store no pointer to it, so a removal takes
 * effect for them at once. The manager pointer, the entry counter and the notification centre
 * pointer are shared by the whole process and have no lock.
 */
#include "script_support/CCScriptSupport.h"

namespace engine {

namespace {
CCScriptEngineManager* s_pSharedScriptEngineManager = nullptr;
// Raised before use, so the first entry gets id 1. Touch entries draw from the same counter.
int s_newEntryId = 0;
CCNotificationCenter* s_sharedNotificationCenter = nullptr;
} // namespace

CCScriptEngineManager::~CCScriptEngineManager() { removeScriptEngine(); }

CCScriptEngineManager* CCScriptEngineManager::sharedManager() {
    if (!s_pSharedScriptEngineManager) {
        s_pSharedScriptEngineManager = new CCScriptEngineManager();
    }
    return s_pSharedScriptEngineManager;
}

void CCScriptEngineManager::purgeSharedManager() { CC_SAFE_DELETE(s_pSharedScriptEngineManager); }

// The old engine is fully destroyed before the new one becomes visible. Passing null just
// uninstalls.
void CCScriptEngineManager::setScriptEngine(CCScriptEngineProtocol* scriptEngine) {
    removeScriptEngine();
    m_pScriptEngine = scriptEngine;
}

void CCScriptEngineManager::removeScriptEngine() {
    if (m_pScriptEngine) {
        // Cleared before the delete, so objects the engine releases while it
        // goes do not call back into a half-destroyed engine.
        CCScriptEngineProtocol* engine = m_pScriptEngine;
        m_pScriptEngine = nullptr;
        delete engine;
    }
}

CCScriptHandlerEntry::CCScriptHandlerEntry(int handler) : m_nHandler(handler), m_nEntryId(++s_newEntryId) {}

// The entry is autoreleased, so a caller that wants to keep it must retain it.
CCScriptHandlerEntry* CCScriptHandlerEntry::create(int handler) {
    auto* entry = new CCScriptHandlerEntry(handler);
    entry->autorelease();
    return entry;
}

CCScriptHandlerEntry::~CCScriptHandlerEntry() {
    // An entry may outlive the engine (made natively, or released at shutdown).
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (m_nHandler != 0 && engine != nullptr) {
        engine->removeScriptHandler(m_nHandler);
        m_nHandler = 0;
    }
}

CCTouchScriptHandlerEntry::CCTouchScriptHandlerEntry(int handler) : CCScriptHandlerEntry(handler) {}

CCTouchScriptHandlerEntry* CCTouchScriptHandlerEntry::create(int handler, bool isMultiTouches, int priority,
                                                             bool swallowsTouches) {
    auto* entry = new CCTouchScriptHandlerEntry(handler);
    entry->init(isMultiTouches, priority, swallowsTouches);
    entry->autorelease();
    return entry;
}

CCTouchScriptHandlerEntry::~CCTouchScriptHandlerEntry() {
    // An entry may outlive the engine (made natively, or released at shutdown).
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (m_nHandler != 0 && engine != nullptr) {
        engine->removeScriptHandler(m_nHandler);
        // The base destructor runs next and tests the handle again; zero makes it skip, so the
        // handle is given back once.
        m_nHandler = 0;
    }
}

bool CCTouchScriptHandlerEntry::init(bool isMultiTouches, int priority, bool swallowsTouches) {
    m_bIsMultiTouches = isMultiTouches;
    m_nPriority = priority;
    m_bSwallowsTouches = swallowsTouches;
    return true;
}

CCNotificationCenter* CCNotificationCenter::sharedNotificationCenter() { return s_sharedNotificationCenter; }

void CCNotificationCenter::purgeNotificationCenter() { CC_SAFE_RELEASE_NULL(s_sharedNotificationCenter); }

// Without an engine the result is false and the message goes nowhere.
bool cc_assert_script_compatible(const char* message) {
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    return engine != nullptr && engine->handleAssert(message);
}

} // namespace engine
