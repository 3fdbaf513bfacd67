// The basic widgets' image renderers: making, loading, stretching, flipping.
#include "Studio/GUI/WidgetRenderer.h"

#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

namespace engine::ui::renderer {

using engine::extension::CCScale9Sprite;

CCNode* make(bool scale9) {
    if (scale9) {
        return CCScale9Sprite::create();
    }
    return CCSprite::create();
}

bool isScale9(CCNode* renderer) { return dynamic_cast<CCScale9Sprite*>(renderer) != nullptr; }

bool load(CCNode* renderer, const char* name, TextureResType kind) {
    if (kind != UI_TEX_TYPE_LOCAL && kind != UI_TEX_TYPE_PLIST) {
        return false;
    }
    if (auto* scale9 = dynamic_cast<CCScale9Sprite*>(renderer)) {
        if (kind == UI_TEX_TYPE_LOCAL) {
            scale9->initWithFile(name);
        } else {
            scale9->initWithSpriteFrameName(name);
        }
    } else if (auto* sprite = dynamic_cast<CCSprite*>(renderer)) {
        if (kind == UI_TEX_TYPE_LOCAL) {
            sprite->initWithFile(name);
        } else if (CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name)) {
            // A frame the cache does not hold leaves the sprite as it was,
            // as an image file that cannot be read does.
            sprite->initWithSpriteFrame(frame);
        }
    }
    return true;
}

void setCapInsets(CCNode* renderer, const CCRect& insets) {
    if (auto* scale9 = dynamic_cast<CCScale9Sprite*>(renderer)) {
        scale9->setCapInsets(insets);
    }
}

void setPreferredSize(CCNode* renderer, const CCSize& size) {
    if (auto* scale9 = dynamic_cast<CCScale9Sprite*>(renderer)) {
        scale9->setPreferredSize(size);
    }
}

bool stretch(CCNode* renderer, const CCSize& size, const CCSize& texture, CCPoint* scales) {
    // A renderer without an image has nothing to scale by: dividing by its
    // zero size would give it an infinite scale.
    if (texture.width <= 0 || texture.height <= 0) {
        renderer->setScale(1.0f);
        if (scales) {
            *scales = CCPoint(1.0f, 1.0f);
        }
        return false;
    }
    float scaleX = size.width / texture.width;
    float scaleY = size.height / texture.height;
    renderer->setScaleX(scaleX);
    renderer->setScaleY(scaleY);
    if (scales) {
        *scales = CCPoint(scaleX, scaleY);
    }
    return true;
}

void flipX(CCNode* renderer, bool flipped) {
    if (auto* sprite = dynamic_cast<CCSprite*>(renderer)) {
        sprite->setFlipX(flipped);
    } else if (isScale9(renderer)) {
        renderer->setScaleX(flipped ? -1.0f : 1.0f);
    }
}

void flipY(CCNode* renderer, bool flipped) {
    if (auto* sprite = dynamic_cast<CCSprite*>(renderer)) {
        sprite->setFlipY(flipped);
    } else if (isScale9(renderer)) {
        renderer->setScaleY(flipped ? -1.0f : 1.0f);
    }
}

} // namespace engine::ui::renderer
