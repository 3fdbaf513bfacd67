// The atlas per texture that an armature or an armature batch node draws its
// skins through: one atlas for each texture name, made on first request and
// kept in the owner's dictionary (made on first request too).
#pragma once

namespace engine {
class CCDictionary;
class CCTexture2D;
class CCTextureAtlas;
} // namespace engine

namespace engine::extension {

// Null for no texture.
CCTextureAtlas* atlasForTexture(CCDictionary*& atlases, CCTexture2D* texture);

} // namespace engine::extension
