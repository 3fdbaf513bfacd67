#include "cocoa/CCObject.h"

#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCDataVisitor.h"
#include "script_support/CCScriptSupport.h"

#include <atomic>

namespace engine {

namespace {
// Wraps at 2^32 as the id field does. Atomic: the armature loader's thread
// makes the records it decodes.
std::atomic<unsigned int> g_objectCount{0};
} // namespace

CCObject* CCCopying::copyWithZone(CCZone* zone) {
    (void)zone;
    CCAssert(false, "not implement");
}

CCObject::CCObject() : m_uID(++g_objectCount), m_nLuaID(0), m_uReference(1), m_uAutoReleaseCount(0) {}

CCObject::~CCObject() {
    // Still listed in a pool although nobody owns it (an over-release): take
    // the entries out without releasing them, so no clear touches freed memory.
    if (m_uAutoReleaseCount > 0) {
        CCPoolManager::sharedPoolManager()->removeObjectFromAllPools(this);
    }

    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (m_nLuaID != 0) {
        CCAssertFatal(engine != nullptr, "an object with a script reference outlived its script engine");
        engine->removeScriptObjectByCCObject(this);
    } else if (engine != nullptr && engine->getScriptType() == kScriptTypeJavascript) {
        engine->removeScriptObjectByCCObject(this);
    }
}

void CCObject::retain() {
    CCAssertFatal(m_uReference > 0, "reference count should greater than 0");
    ++m_uReference;
}

void CCObject::release() {
    CCAssertFatal(m_uReference > 0, "reference count should greater than 0");
    --m_uReference;
    if (m_uReference == 0) {
        delete this;
    }
}

CCObject* CCObject::autorelease() {
    // The pools are the main thread's and unguarded: a worker that made an
    // object hands it over with its one reference instead.
    CCPoolManager* pools = CCPoolManager::sharedPoolManager();
    CCAssertFatal(pools->onOwnThread(), "autorelease runs on the main thread only");
    pools->addObject(this);
    return this;
}

CCObject* CCObject::copy() { return copyWithZone(nullptr); }

bool CCObject::isEqual(const CCObject* object) { return this == object; }

void CCObject::acceptVisitor(CCDataVisitor& visitor) { visitor.visitObject(this); }

} // namespace engine
