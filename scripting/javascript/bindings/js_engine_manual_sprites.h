// Hand-written bindings of the sprite, frame, animation and atlas classes:
// the static create of cc.Animation (three argument forms on one name),
// setBlendFunc with the two blend factors as plain numbers (the template
// serves every class with a blend function), the TrueType
// label's definition as a plain object, and the guards of the batch node's
// bookkeeping rows.
#pragma once

#include "ccTypes.h"
#include "jsb_generated_support.h"

#include <js/CallArgs.h>
#include <js/TypeDecls.h>

namespace engine {
class CCSprite;
class CCSpriteBatchNode;
} // namespace engine

bool js_engine_CCAnimation_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCLabelTTF_getTextDefinition(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCSpriteBatchNode_setBlendFunc(JSContext* cx, unsigned argc, JS::Value* vp);

// Guards of the batch bookkeeping rows: each returns false, with "Error
// processing arguments" raised in the logged form, unless the batch node
// can account for the sprite, so no sprite is left pointing into an atlas
// that does not hold it and no bookkeeping reads a node that is no sprite.
// A sprite's batch node may be set to the batch node that holds it only.
bool jsb_sprite_batch_holds(JSContext* cx, engine::CCSprite* sprite, engine::CCSpriteBatchNode* batch);
// An initialised batch node and an unbatched sprite whose subtree is all sprites.
bool jsb_batch_takes_sprite(JSContext* cx, engine::CCSpriteBatchNode* batch, engine::CCSprite* sprite);
// As jsb_batch_takes_sprite, at an index no further than the end.
bool jsb_batch_takes_sprite_at(JSContext* cx, engine::CCSpriteBatchNode* batch, engine::CCSprite* sprite,
                               unsigned int index);
// A sprite this initialised batch node draws.
bool jsb_batch_holds_sprite(JSContext* cx, engine::CCSpriteBatchNode* batch, engine::CCSprite* sprite,
                            unsigned int index = 0);
// A sprite among the children of this batch node or of a sprite it draws.
bool jsb_batch_can_place(JSContext* cx, engine::CCSpriteBatchNode* batch, engine::CCSprite* sprite, int z);
bool js_engine_CCSprite_setBlendFunc(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCAtlasNode_setBlendFunc(JSContext* cx, unsigned argc, JS::Value* vp);

namespace jsb {

// setBlendFunc(source, destination) on a T: the two factors as 32-bit
// integers, passed on unchanged. A factor that is no number keeps the
// value the object has; an exception thrown by a script valueOf stays
// pending. The result is undefined.
template <class T> bool setBlendFuncOf(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    T* native = nullptr;
    if (!thisNative<T>(cx, args, &native)) {
        JS_ReportErrorUTF8(cx, "%s", kInvalidNative);
        return false;
    }
    if (argc != 2) {
        return countError(cx, argc, 2);
    }
    engine::ccBlendFunc blend = native->getBlendFunc();
    int32_t factors[2] = {static_cast<int32_t>(blend.src), static_cast<int32_t>(blend.dst)};
    for (unsigned i = 0; i < 2; ++i) {
        int32_t value = 0;
        if (toInt32(cx, args[i], &value)) {
            factors[i] = value;
        } else if (JS_IsExceptionPending(cx)) {
            return false;
        }
    }
    blend.src = static_cast<uint32_t>(factors[0]);
    blend.dst = static_cast<uint32_t>(factors[1]);
    native->setBlendFunc(blend);
    return true;
}

} // namespace jsb
