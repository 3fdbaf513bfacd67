/*
 * Postpones releases: an object handed to a pool lives at least until that pool is cleared. Each
 * pool holds its objects' references in an array, and the manager keeps the pools on a stack whose
 * top is the current one. Adding an object creates the first pool on demand; pop empties the top
 * pool and returns to the one below, but keeps the bottom pool for reuse.
 */
#include "cocoa/CCAutoreleasePool.h"

#include "cocoa/CCArray.h"

namespace engine {

namespace {
CCPoolManager* s_pPoolManager = nullptr;
}

CCAutoreleasePool::CCAutoreleasePool() {
    m_pManagedObjectArray = new CCArray();
    m_pManagedObjectArray->init();
}

CCAutoreleasePool::~CCAutoreleasePool() { CC_SAFE_DELETE(m_pManagedObjectArray); }

void CCAutoreleasePool::addObject(CCObject* object) {
    // The array must retain the object before the release below. A count of 1 goes to 2 and back
    // to 1, and that remaining reference now belongs to the pool; releasing first would destroy
    // the object.
    m_pManagedObjectArray->addObject(object);
    CCAssertFatal(object->m_uReference > 1, "reference count should be greater than 1");
    ++object->m_uAutoReleaseCount;
    object->release();
}

void CCAutoreleasePool::removeObject(CCObject* object) {
    // One pass for each pending autorelease, as an object may be entered several times. The count
    // covers all pools, so there can be more passes than entries here. Passing false leaves the
    // pool's references unreleased.
    for (unsigned int i = 0; i < object->m_uAutoReleaseCount; ++i) {
        m_pManagedObjectArray->removeObject(object, false);
    }
}

void CCAutoreleasePool::clear() {
    if (m_pManagedObjectArray->count() == 0) {
        return;
    }
    _ccArray* data = m_pManagedObjectArray->data;
    // Counts are lowered before anything is released, because removeAllObjects may destroy the
    // objects. One entered twice is lowered twice.
    for (unsigned int i = data->num; i > 0; --i) {
        CCObject* object = data->items[i - 1];
        if (!object) {
            break;
        }
        --object->m_uAutoReleaseCount;
    }
    m_pManagedObjectArray->removeAllObjects();
}

unsigned int CCAutoreleasePool::entryCount() const { return m_pManagedObjectArray->count(); }

bool CCAutoreleasePool::contains(const CCObject* object) const {
    return m_pManagedObjectArray->containsObject(const_cast<CCObject*>(object));
}

CCPoolManager* CCPoolManager::sharedPoolManager() {
    if (!s_pPoolManager) {
        s_pPoolManager = new CCPoolManager();
    }
    return s_pPoolManager;
}

void CCPoolManager::purgePoolManager() { CC_SAFE_DELETE(s_pPoolManager); }

CCPoolManager::CCPoolManager() : m_pCurReleasePool(nullptr), m_ownThread(std::this_thread::get_id()) {
    m_pReleasePoolStack = new CCArray();
    m_pReleasePoolStack->init();
}

CCPoolManager::~CCPoolManager() {
    // Pools are emptied while the stack is still whole, and only then are the pools themselves
    // given up.
    finalize();
    m_pCurReleasePool = nullptr;
    if (m_pReleasePoolStack->count() > 0) {
        m_pReleasePoolStack->removeObjectAtIndex(0, true);
    }
    CC_SAFE_DELETE(m_pReleasePoolStack);
}

void CCPoolManager::finalize() {
    _ccArray* data = m_pReleasePoolStack->data;
    for (unsigned int i = 0; i < data->num; ++i) {
        CCObject* pool = data->items[i];
        if (!pool) {
            break;
        }
        static_cast<CCAutoreleasePool*>(pool)->clear();
    }
}

void CCPoolManager::push() {
    auto* pool = new CCAutoreleasePool();
    m_pCurReleasePool = pool;
    m_pReleasePoolStack->addObject(pool);
    // Leaves the stack as the pool's only owner; m_pCurReleasePool is a borrowed pointer.
    pool->release();
}

void CCPoolManager::pop() {
    if (!m_pCurReleasePool) {
        return;
    }
    unsigned int count = m_pReleasePoolStack->count();
    m_pCurReleasePool->clear();
    // With two pools, index 1 is removed and index 0 becomes current. With one, the pool has just
    // been emptied and stays current.
    if (count > 1) {
        m_pReleasePoolStack->removeObjectAtIndex(count - 1, true);
        m_pCurReleasePool = static_cast<CCAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(count - 2));
    }
}

void CCPoolManager::removeObject(CCObject* object) {
    CCAssertFatal(m_pCurReleasePool, "current auto release pool should not be null");
    m_pCurReleasePool->removeObject(object);
}

void CCPoolManager::removeObjectFromAllPools(CCObject* object) {
    _ccArray* data = m_pReleasePoolStack->data;
    for (unsigned int i = 0; i < data->num; ++i) {
        // Needed when an object was autoreleased under an outer pool, since removeObject looks
        // only in the current one.
        static_cast<CCAutoreleasePool*>(data->items[i])->removeObject(object);
    }
}

void CCPoolManager::addObject(CCObject* object) { getCurReleasePool()->addObject(object); }

CCAutoreleasePool* CCPoolManager::getCurReleasePool() {
    if (!m_pCurReleasePool) {
        push();
    }
    CCAssertFatal(m_pCurReleasePool, "current auto release pool should not be null");
    return m_pCurReleasePool;
}

unsigned int CCPoolManager::poolCount() const { return m_pReleasePoolStack->count(); }

} // namespace engine
