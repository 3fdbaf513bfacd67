// Bodies and guards of the sprite batch node's rows: the blend function,
// and the checks of the bookkeeping rows, which take only sprites the batch
// node accounts for (a script could otherwise leave a sprite pointing into a
// freed atlas or insert past the end).
#include "jsb_cc.h"

#include "cocoa/CCArray.h"

#include "jsb_blend_func.h"

using engine::CCArray;
using engine::CCNode;
using engine::CCSprite;
using engine::CCSpriteBatchNode;

bool js_engine_CCSpriteBatchNode_setBlendFunc(JSContext* cx, JS::CallArgs& args, CCSpriteBatchNode* self) {
    return jsb::setBlendFuncOf(cx, args, self);
}

namespace {

bool refuse(JSContext* cx, const char* function) {
    return jsb::fail(cx, __FILE__, __LINE__, function, jsb::kErrorProcessing);
}

bool initialised(CCSpriteBatchNode* batch) { return batch->getTextureAtlas() && batch->getDescendants(); }

// Every node below node is a sprite.
bool allSprites(CCNode* node) {
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        auto* child = dynamic_cast<CCSprite*>(children->objectAtIndex(i));
        if (!child || !allSprites(child)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool jsb_batch_takes_sprite(JSContext* cx, CCSpriteBatchNode* batch, CCSprite* sprite) {
    if (initialised(batch) && !sprite->getBatchNode() && allSprites(sprite)) {
        return true;
    }
    return refuse(cx, __func__);
}

bool jsb_batch_takes_sprite_at(JSContext* cx, CCSpriteBatchNode* batch, CCSprite* sprite, uint32_t index) {
    if (initialised(batch) && !sprite->getBatchNode() && allSprites(sprite) &&
        index <= batch->getDescendants()->count()) {
        return true;
    }
    return refuse(cx, __func__);
}

bool jsb_batch_holds_sprite(JSContext* cx, CCSpriteBatchNode* batch, CCSprite* sprite) {
    if (initialised(batch) && sprite->getBatchNode() == batch) {
        return true;
    }
    return refuse(cx, __func__);
}

bool jsb_batch_holds_sprite(JSContext* cx, CCSpriteBatchNode* batch, CCSprite* sprite, uint32_t) {
    return jsb_batch_holds_sprite(cx, batch, sprite);
}

bool jsb_batch_can_place(JSContext* cx, CCSpriteBatchNode* batch, CCSprite* sprite, int32_t) {
    CCNode* parent = sprite->getParent();
    auto* parentSprite = dynamic_cast<CCSprite*>(parent);
    bool placed = parent == batch || (parentSprite && parentSprite->getBatchNode() == batch);
    if (initialised(batch) && placed && allSprites(parent)) {
        return true;
    }
    return refuse(cx, __func__);
}
