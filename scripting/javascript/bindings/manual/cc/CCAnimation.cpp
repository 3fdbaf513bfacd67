// Bodies of the animation table's hand-written rows: the three forms of
// cc.Animation.create. Every argument given is converted before a failure is
// reported.
#include "jsb_cc.h"

using engine::CCAnimation;
using engine::CCArray;

// cc.Animation.create(): an empty animation; (spriteFrames[, delay]): one
// frame per sprite frame; (animationFrames, delayPerUnit, loops): copies of
// the animation frames. Every argument given is converted before a failure
// is reported.
bool js_engine_CCAnimation_create(JSContext* cx, JS::CallArgs& args) {
    unsigned given = args.length();
    CCAnimation* animation = nullptr;
    if (given == 0) {
        animation = CCAnimation::create();
    } else {
        bool ok = true;
        CCArray* frames = nullptr;
        float delay = 0;
        uint32_t loops = 0;
        // Sprite frames, or animation frames in the three-argument form.
        ok &= given == 3 ? jsb::toArrayOf<engine::CCAnimationFrame>(cx, args[0], &frames)
                         : jsb::toArrayOf<engine::CCSpriteFrame>(cx, args[0], &frames);
        if (given >= 2) {
            ok &= jsb::toFloat(cx, args[1], &delay);
        }
        if (given == 3) {
            ok &= jsb::toUint32(cx, args[2], &loops);
        }
        if (!ok) {
            return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
        }
        animation =
            given == 3 ? CCAnimation::create(frames, delay, loops) : CCAnimation::createWithSpriteFrames(frames, delay);
    }
    return jsb::fromNative<CCAnimation>(cx, animation, args.rval());
}
