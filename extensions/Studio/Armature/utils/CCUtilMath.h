// isSpriteContainPoint: the display manager's hit test of a sprite.
#pragma once

#include "cocoa/CCGeometry.h"

namespace engine {
class CCSprite;
}

namespace engine::extension {

// outPoint receives point (world space) in the sprite's node space; true when
// the rectangle from (0, 0) with the sprite's content size holds it, edges
// included.
bool isSpriteContainPoint(CCSprite* sprite, CCPoint point, CCPoint& outPoint);

} // namespace engine::extension
