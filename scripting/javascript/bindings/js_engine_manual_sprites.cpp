// The hand-written sprite, frame, animation and atlas-node bindings: the
// three forms of cc.Animation.create and the blend-function forwarders.
#include "js_engine_manual_sprites.h"

#include "base_nodes/CCAtlasNode.h"
#include "cocoa/CCArray.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"

#include <js/Conversions.h>

using engine::CCAnimation;
using engine::CCArray;

// cc.Animation.create(): an empty animation; (spriteFrames[, delay]): one
// frame per sprite frame; (animationFrames, delayPerUnit, loops): copies of
// the animation frames. Every argument given is converted before a failure
// is reported.
bool js_engine_CCAnimation_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setNull();
    if (argc > 3) {
        return jsb::plainCountError(cx);
    }
    CCAnimation* animation = nullptr;
    if (argc == 0) {
        animation = CCAnimation::create();
    } else {
        bool ok = true;
        CCArray* frames = nullptr;
        float delay = 0;
        uint32_t loops = 0;
        ok &= jsb::toArray(cx, args[0], &frames);
        if (argc >= 2) {
            ok &= jsb::toFloat(cx, args[1], &delay);
        }
        if (argc == 3) {
            ok &= jsb::toUint32(cx, args[2], &loops);
        }
        if (!ok) {
            return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
        }
        animation = argc == 3 ? CCAnimation::create(frames, delay, loops)
                              : CCAnimation::createWithSpriteFrames(frames, delay);
    }
    return jsb::fromNative<CCAnimation>(cx, animation, args.rval());
}

bool js_engine_CCSprite_setBlendFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    return jsb::setBlendFuncOf<engine::CCSprite>(cx, argc, vp);
}

bool js_engine_CCAtlasNode_setBlendFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    return jsb::setBlendFuncOf<engine::CCAtlasNode>(cx, argc, vp);
}
