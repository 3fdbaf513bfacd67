/*
 * Hit-tests a sprite by bringing the world point into node space first; the caller gets the
 * converted point even on a miss.
 */
#include "Studio/Armature/utils/CCUtilMath.h"

#include "sprite_nodes/CCSprite.h"

namespace engine::extension {

bool isSpriteContainPoint(CCSprite* sprite, CCPoint point, CCPoint& outPoint) {
    outPoint = sprite->convertToNodeSpace(point);
    const CCSize& size = sprite->getContentSize();
    const CCRect rect(0, 0, size.width, size.height);
    return rect.containsPoint(outPoint);
}

} // namespace engine::extension
