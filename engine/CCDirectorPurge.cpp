// CCDirector's end and its purges: the closed list of caches the director's
// purge empties once its own state is gone, and the process-wide list the
// memory-warning purge runs, which other modules extend.
#include "CCDirector.h"

#include "CCConfiguration.h"
#include "CCScheduler.h"
#include "DirectorInternal.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCArray.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelBMFont.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/CCCommon.h"
#include "platform/CCEGLViewProtocol.h"
#include "platform/CCFileUtils.h"
#include "platform/CCGL.h"
#include "platform/user_default/CCUserDefault.h"
#include "script_support/CCScriptSupport.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/MainPhase.h"
#include "textures/CCTextureCache.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/ModalOverlay.h"

#include <vector>

namespace engine {

namespace {
struct PurgeStep {
    const char* name;
    void (*run)();
};

// What the director's purge empties once its own state is gone, in this
// order. The list is closed: a cache that comes later is not purged here
// unless the director itself is meant to purge it.
constexpr PurgeStep kDirectorPurgeSteps[] = {
    {"CCLabelBMFont::purgeCachedData", &CCLabelBMFont::purgeCachedData},
    {"ccDrawFree", &ccDrawFree},
    {"CCAnimationCache::purgeSharedAnimationCache", &CCAnimationCache::purgeSharedAnimationCache},
    {"CCSpriteFrameCache::purgeSharedSpriteFrameCache", &CCSpriteFrameCache::purgeSharedSpriteFrameCache},
    {"CCTextureCache::purgeSharedTextureCache", &CCTextureCache::purgeSharedTextureCache},
    {"CCShaderCache::purgeSharedShaderCache", &CCShaderCache::purgeSharedShaderCache},
    {"CCFileUtils::purgeFileUtils", &CCFileUtils::purgeFileUtils},
    {"CCConfiguration::purgeConfiguration", &CCConfiguration::purgeConfiguration},
    {"CCUserDefault::purgeSharedUserDefault", &CCUserDefault::purgeSharedUserDefault},
    {"CCNotificationCenter::purgeNotificationCenter", &CCNotificationCenter::purgeNotificationCenter},
    {"ccGLInvalidateStateCache", &ccGLInvalidateStateCache},
};

struct CachedDataPurge {
    std::string name;
    std::function<void()> run;
};

// The memory-warning purge, process-wide (it outlives any one director). The
// director's own three are in place before anything can register.
std::vector<CachedDataPurge>& cachedDataPurges() {
    static std::vector<CachedDataPurge> purges = {
        {"CCLabelBMFont::purgeCachedData", [] { CCLabelBMFont::purgeCachedData(); }},
        {"CCTextureCache::removeUnusedTextures",
         [] {
             if (CCDirector* director = existingDirector(); director && director->getOpenGLView()) {
                 CCTextureCache::sharedTextureCache()->removeUnusedTextures();
             }
         }},
        {"CCFileUtils::purgeCachedEntries", [] { CCFileUtils::sharedFileUtils()->purgeCachedEntries(); }},
    };
    return purges;
}

std::function<void(const char*)>& purgeStepObserver() {
    static std::function<void(const char*)> observer;
    return observer;
}

void notePurgeStep(const char* name) {
    if (const auto& observer = purgeStepObserver()) {
        observer(name);
    }
}
} // namespace

void CCDirector::purgeDirector() {
    MainPhaseScope phase("the director's end");
    m_pScheduler->unscheduleAll();
    m_pTouchDispatcher->removeAllDelegates();

    // A transition still running ends first: both its scenes exit.
    endRunningTransition();
    if (m_pRunningScene) {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        m_pRunningScene->cleanup();
        m_pRunningScene->release();
    }
    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;
    m_pobScenesStack->removeAllObjects();
    // Nodes outside every scene may still hold actions (a script ended while
    // it built its first scene): the manager holds such a node and the node
    // holds the manager, so neither would ever be freed. No action runs
    // after the end; they all go.
    m_pActionManager->removeAllActions();

    stopAnimation();

    CC_SAFE_RELEASE_NULL(m_pFPSLabel);
    CC_SAFE_RELEASE_NULL(m_pSPFLabel);
    CC_SAFE_RELEASE_NULL(m_pDrawsLabel);
    ModalOverlay::clearAll();

    for (const PurgeStep& step : kDirectorPurgeSteps) {
        notePurgeStep(step.name);
        step.run();
    }
    if (m_pobOpenGLView) {
        CHECK_GL_ERROR_DEBUG();
    }

    if (m_pobOpenGLView) {
        m_pobOpenGLView->end();
        m_pobOpenGLView = nullptr;
    }

    release();
}

void CCDirector::purgeCachedData() {
    // A copy: a purge may register or remove others.
    const std::vector<CachedDataPurge> purges = cachedDataPurges();
    for (const CachedDataPurge& purge : purges) {
        CCLog("purging cached data: %s", purge.name.c_str());
        notePurgeStep(purge.name.c_str());
        purge.run();
    }
}

void CCDirector::addCachedDataPurge(const std::string& name, std::function<void()> purge) {
    std::vector<CachedDataPurge>& purges = cachedDataPurges();
    for (CachedDataPurge& entry : purges) {
        if (entry.name == name) {
            entry.run = std::move(purge);
            return;
        }
    }
    purges.push_back({name, std::move(purge)});
}

void CCDirector::removeCachedDataPurge(const std::string& name) {
    std::vector<CachedDataPurge>& purges = cachedDataPurges();
    std::erase_if(purges, [&](const CachedDataPurge& entry) { return entry.name == name; });
}

void CCDirector::setPurgeStepObserver(std::function<void(const char*)> observer) {
    purgeStepObserver() = std::move(observer);
}

} // namespace engine
