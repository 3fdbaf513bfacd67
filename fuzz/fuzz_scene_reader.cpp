// Fuzz target: the scene reader over any text, as a downloaded scene file
// could hold it: the node tree with its components (the files they name
// mostly missing), the tag search over the result, and the native triggers
// built from the file's definitions, all let go again. No audio device is
// opened: the audio calls answer without one.
#include "FuzzSupport.h"

#include "SimpleAudioEngine.h"
#include "Studio/Reader/SceneReader.h"
#include "Studio/Trigger/TriggerMng.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "linux/CDSoundEngine.h"

#include <string>

using namespace engine;

namespace {

unsigned long countNodes(CCNode* node) {
    unsigned long count = 1;
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        count += countNodes(static_cast<CCNode*>(children->objectAtIndex(i)));
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::initialiseLimits();
        fuzz::sharedView();
        audio::CDDeviceOpener none;
        none.open = [] { return static_cast<ALCdevice*>(nullptr); };
        audio::CDSoundEngine::setDeviceOpener(none);
        return true;
    }();
    (void)ready;
    const std::string path = fuzz::memoryFile(data, size);
    extension::SceneReader* reader = extension::SceneReader::sharedSceneReader();
    unsigned long sum = 0;
    if (CCNode* root = reader->createNodeWithSceneFile(path.c_str())) {
        root->retain();
        sum += countNodes(root);
        for (int tag : {-1, 0, 1, 2, 3}) {
            sum += reader->getNodeByTag(tag) != nullptr;
        }
        root->release();
    }
    extension::TriggerMng::getInstance()->removeAll();
    extension::SceneReader::purge();
    CCPoolManager::sharedPoolManager()->pop();
    return sum == static_cast<unsigned long>(-1);
}
