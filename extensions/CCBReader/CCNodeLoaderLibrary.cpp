// The loader library and its default registrations.
#include "CCBReader/CCNodeLoaderLibrary.h"

#include "CCBReader/CCClassLoaders.h"
#include "support/Create.h"

namespace engine::extension {

namespace {

// Maps node class names to loader objects and owns one reference to each loader it keeps. A static
// table pairs names with functions that make loaders; registerDefaultCCNodeLoaders walks it and
// passes each new loader to registerCCNodeLoader, the one place here that adds to m_loaders. Both
// ways of getting a default library run that step before the caller sees the pointer.
struct DefaultLoader {
    const char* className;
    CCNodeLoader* (*make)();
};

template <typename Loader> CCNodeLoader* makeLoader() { return new Loader(); }

// The default loaders, one row per node class, in the order they register
// (the names differ, so the order decides nothing).
constexpr DefaultLoader kDefaultLoaders[] = {
    {"CCNode", &makeLoader<CCNodeLoader>},
    {"CCLayer", &makeLoader<CCLayerLoader>},
    {"CCLayerColor", &makeLoader<CCLayerColorLoader>},
    {"CCLayerGradient", &makeLoader<CCLayerGradientLoader>},
    {"CCSprite", &makeLoader<CCSpriteLoader>},
    {"CCLabelBMFont", &makeLoader<CCLabelBMFontLoader>},
    {"CCLabelTTF", &makeLoader<CCLabelTTFLoader>},
    {"CCScale9Sprite", &makeLoader<CCScale9SpriteLoader>},
    {"CCScrollView", &makeLoader<CCScrollViewLoader>},
    {"CCBFile", &makeLoader<CCBFileLoader>},
    {"CCMenu", &makeLoader<CCMenuLoader>},
    {"CCMenuItemImage", &makeLoader<CCMenuItemImageLoader>},
    {"CCControlButton", &makeLoader<CCControlButtonLoader>},
    {"CCParticleSystemQuad", &makeLoader<CCParticleSystemQuadLoader>},
};

} // namespace

CCNodeLoaderLibrary::~CCNodeLoaderLibrary() {
    for (auto& entry : m_loaders) {
        // Balances the retain taken in registerCCNodeLoader.
        entry.second->release();
    }
}

CCNodeLoaderLibrary* CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary() {
    static CCNodeLoaderLibrary* shared = [] {
        auto* library = new CCNodeLoaderLibrary();
        library->registerDefaultCCNodeLoaders();
        return library;
    }();
    return shared;
}

CCNodeLoaderLibrary* CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary() {
    return createInitialised<CCNodeLoaderLibrary>(
        [](CCNodeLoaderLibrary* library) { library->registerDefaultCCNodeLoaders(); });
}

void CCNodeLoaderLibrary::registerDefaultCCNodeLoaders() {
    for (const DefaultLoader& row : kDefaultLoaders) {
        CCNodeLoader* loader = row.make();
        // Gives up the reference from new. If the name is already taken, registration retains
        // nothing and the pool frees this loader.
        loader->autorelease();
        registerCCNodeLoader(row.className, loader);
    }
}

void CCNodeLoaderLibrary::registerCCNodeLoader(const char* className, CCNodeLoader* loader) {
    // A null name cannot become a std::string key, and a null loader would crash the destructor's
    // release.
    if (className == nullptr || loader == nullptr) {
        return;
    }
    // emplace inserts nothing when the name exists, so the retain happens just for a loader the
    // map really holds.
    if (m_loaders.emplace(className, loader).second) {
        loader->retain();
    }
}

CCNodeLoader* CCNodeLoaderLibrary::getCCNodeLoader(const char* className) {
    if (className == nullptr) {
        return nullptr;
    }
    auto found = m_loaders.find(className);
    return found == m_loaders.end() ? nullptr : found->second;
}

} // namespace engine::extension
