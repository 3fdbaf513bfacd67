// Autorelease pools: a pool owns one reference per autorelease call and gives
// them all back when cleared; the manager keeps the stack of pools.
#pragma once

#include "cocoa/CCObject.h"

#include <thread>

namespace engine {

class CCArray;

class CCAutoreleasePool : public CCObject {
public:
    CCAutoreleasePool();
    ~CCAutoreleasePool() override;

    // Takes over one reference of the caller: the count stays, the pool owns it.
    void addObject(CCObject* object);
    // Drops the object's entries (as many as its autorelease count) without
    // releasing it.
    void removeObject(CCObject* object);
    // Releases each entry once, last added first.
    void clear();

    unsigned int entryCount() const;
    bool contains(const CCObject* object) const;

private:
    CCArray* m_pManagedObjectArray;
};

class CCPoolManager {
public:
    static CCPoolManager* sharedPoolManager();
    static void purgePoolManager();

    CCPoolManager();
    ~CCPoolManager();

    // Clears every pool from the bottom up without removing any.
    void finalize();
    void push();
    // Clears the current pool; removes it unless it is the bottom one.
    void pop();

    void removeObject(CCObject* object);
    void addObject(CCObject* object);

    // Removes the object's entries from every pool that lists it; used when an
    // over-released object is destroyed while still pooled.
    void removeObjectFromAllPools(CCObject* object);

    // The current pool, pushing the first one on demand.
    CCAutoreleasePool* getCurReleasePool();
    unsigned int poolCount() const;

    // Whether the caller runs on the thread that made the manager (the main
    // thread): the pools take no lock.
    bool onOwnThread() const { return std::this_thread::get_id() == m_ownThread; }

private:
    CCArray* m_pReleasePoolStack;
    CCAutoreleasePool* m_pCurReleasePool;
    std::thread::id m_ownThread;
};

} // namespace engine
