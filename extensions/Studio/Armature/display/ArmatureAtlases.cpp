// The atlas per texture of an armature or an armature batch node.
#include "Studio/Armature/display/ArmatureAtlases.h"

#include "cocoa/CCDictionary.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

namespace engine::extension {

CCTextureAtlas* atlasForTexture(CCDictionary*& atlases, CCTexture2D* texture) {
    if (!texture) {
        return nullptr; // no texture: no atlas
    }
    if (!atlases) {
        atlases = new CCDictionary();
    }
    const int key = static_cast<int>(texture->getName());
    auto* atlas = static_cast<CCTextureAtlas*>(atlases->objectForKey(key));
    if (!atlas) {
        atlas = CCTextureAtlas::createWithTexture(texture, 4);
        atlases->setObject(atlas, key);
    }
    return atlas;
}

} // namespace engine::extension
