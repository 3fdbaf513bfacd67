// The loader library and its default registrations.
#include "CCBReader/CCNodeLoaderLibrary.h"

#include "CCBReader/CCClassLoaders.h"
#include "support/Create.h"

namespace engine::extension {

namespace {
template <typename Loader> void registerNew(CCNodeLoaderLibrary* library, const char* name) {
    auto* loader = new Loader();
    loader->autorelease();
    library->registerCCNodeLoader(name, loader);
}
} // namespace

CCNodeLoaderLibrary::~CCNodeLoaderLibrary() {
    for (auto& entry : m_loaders) {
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
    registerNew<CCNodeLoader>(this, "CCNode");
    registerNew<CCLayerLoader>(this, "CCLayer");
    registerNew<CCLayerColorLoader>(this, "CCLayerColor");
    registerNew<CCLayerGradientLoader>(this, "CCLayerGradient");
    registerNew<CCSpriteLoader>(this, "CCSprite");
    registerNew<CCLabelBMFontLoader>(this, "CCLabelBMFont");
    registerNew<CCLabelTTFLoader>(this, "CCLabelTTF");
    registerNew<CCScale9SpriteLoader>(this, "CCScale9Sprite");
    registerNew<CCScrollViewLoader>(this, "CCScrollView");
    registerNew<CCBFileLoader>(this, "CCBFile");
    registerNew<CCMenuLoader>(this, "CCMenu");
    registerNew<CCMenuItemImageLoader>(this, "CCMenuItemImage");
    registerNew<CCControlButtonLoader>(this, "CCControlButton");
    registerNew<CCParticleSystemQuadLoader>(this, "CCParticleSystemQuad");
}

void CCNodeLoaderLibrary::registerCCNodeLoader(const char* className, CCNodeLoader* loader) {
    if (className == nullptr || loader == nullptr) {
        return;
    }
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
