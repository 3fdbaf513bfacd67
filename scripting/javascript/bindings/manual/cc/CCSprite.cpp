// Bodies and guards of the sprite's rows: the blend function, and the check
// that setBatchNode names the batch node holding the sprite.
#include "jsb_cc.h"

#include "cocoa/CCArray.h"

#include "jsb_blend_func.h"

using engine::CCArray;
using engine::CCSprite;
using engine::CCSpriteBatchNode;

bool js_engine_CCSprite_setBlendFunc(JSContext* cx, JS::CallArgs& args, CCSprite* self) {
    return jsb::setBlendFuncOf(cx, args, self);
}

bool jsb_sprite_batch_holds(JSContext* cx, CCSprite* sprite, CCSpriteBatchNode* batch) {
    CCArray* descendants = batch->getDescendants();
    if (sprite->getBatchNode() == batch || (descendants && descendants->containsObject(sprite))) {
        return true;
    }
    return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
}
