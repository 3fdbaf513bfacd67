// Fuzz target: a builder document (".ccbi") as a downloaded update could
// deliver it, read with the loaders of plain nodes, layers and embedded
// files (none needs GL), then each of its sequences played for a few steps
// of the scheduler, which also lets go of trees that were never shown.
#include "FuzzSupport.h"

#include "CCBReader/CCBAnimationManager.h"
#include "CCBReader/CCBReader.h"
#include "CCBReader/CCBSequence.h"
#include "CCBReader/CCClassLoaders.h"
#include "CCBReader/CCNodeLoaderLibrary.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCAutoreleasePool.h"

using namespace engine;
using namespace engine::extension;

namespace {

CCNodeLoaderLibrary* fuzzLibrary() {
    static CCNodeLoaderLibrary* library = [] {
        auto* made = new CCNodeLoaderLibrary();
        auto add = [&](const char* name, CCNodeLoader* loader) {
            made->registerCCNodeLoader(name, loader);
            loader->release();
        };
        add("CCNode", new CCNodeLoader());
        add("CCLayer", new CCLayerLoader());
        add("CCBFile", new CCBFileLoader());
        return made;
    }();
    return library;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    std::vector<uint8_t> bytes(data, data + size);
    auto* reader = new CCBReader(fuzzLibrary());
    auto* document = new CCData(bytes.data(), bytes.size());
    CCNode* root = reader->readNodeGraphFromData(document, nullptr, CCSize(480, 320));
    document->release();
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    if (root != nullptr) {
        root->retain();
        root->onEnter();
        CCBAnimationManager* manager = reader->getAnimationManager();
        CCArray* sequences = manager->getSequences();
        for (unsigned int i = 0; i < sequences->count() && i < 4; ++i) {
            manager->runAnimationsForSequenceIdTweenDuration(
                static_cast<CCBSequence*>(sequences->objectAtIndex(i))->getSequenceId(), i == 1 ? 0.5f : 0.0f);
            for (int step = 0; step < 4; ++step) {
                scheduler->update(0.25f);
            }
        }
        root->onExit();
        root->cleanup();
        root->release();
    }
    reader->release();
    CCPoolManager::sharedPoolManager()->pop();
    // Embedded documents of a document that failed started their sequences
    // out of any scene: the next step lets their trees go.
    scheduler->update(0);
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}
