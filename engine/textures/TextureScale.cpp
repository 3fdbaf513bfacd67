#include "textures/TextureScale.h"

#include "CCConfiguration.h"
#include "platform/Stage.h"

namespace engine {

float ccContentScaleFactor() { return stageContentScaleFactor(); }

int ccMaxTextureSize() {
    CCConfiguration* configuration = CCConfiguration::sharedConfiguration();
    // Textures made before the director has a view still get the GL's limit.
    if (configuration->getMaxTextureSize() <= 0) {
        configuration->gatherGPUInfo();
    }
    return configuration->getMaxTextureSize();
}

} // namespace engine
