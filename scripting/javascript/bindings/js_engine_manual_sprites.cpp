// The hand-written sprite, frame, animation and atlas-node bindings: the
// three forms of cc.Animation.create, the blend-function forwarders, the
// TrueType label's definition as a plain object and the guards of the batch
// node's bookkeeping rows.
#include "js_engine_manual_sprites.h"

#include "base_nodes/CCAtlasNode.h"
#include "cocoa/CCArray.h"
#include "label_nodes/CCLabelTTF.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"

#include <memory>

#include <js/Conversions.h>

using engine::CCAnimation;
using engine::CCArray;
using engine::CCNode;
using engine::CCSprite;
using engine::CCSpriteBatchNode;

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
        // The conversions add to ok with &=, which does not short-circuit, so a bad frame list
        // does not stop delay and loops from being converted. The single test below then reports
        // one error for the whole call.
        bool ok = true;
        CCArray* frames = nullptr;
        // With one argument delay stays 0 and goes to createWithSpriteFrames as it is; loops is
        // read in the three-argument form only.
        float delay = 0;
        uint32_t loops = 0;
        // Sprite frames, or animation frames in the three-argument form.
        ok &= argc == 3 ? jsb::toArrayOf<engine::CCAnimationFrame>(cx, args[0], &frames)
                        : jsb::toArrayOf<engine::CCSpriteFrame>(cx, args[0], &frames);
        if (argc >= 2) {
            ok &= jsb::toFloat(cx, args[1], &delay);
        }
        if (argc == 3) {
            ok &= jsb::toUint32(cx, args[2], &loops);
        }
        if (!ok) {
            return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
        }
        // create(frames, 0.2) gives argc 2 and takes the sprite-frame branch with delay 0.2;
        // create(frames, 0.2, 3) gives argc 3 and passes 3 as the loops. The choice must match the
        // element type checked above, since both kinds of frame arrive in the same CCArray
        // pointer.
        animation =
            argc == 3 ? CCAnimation::create(frames, delay, loops) : CCAnimation::createWithSpriteFrames(frames, delay);
    }
    return jsb::fromNative<CCAnimation>(cx, animation, args.rval());
}

// This forwarder and the two after it fix the template's class, so the receiver is unwrapped as
// that class and its own getBlendFunc and setBlendFunc are called.
bool js_engine_CCSprite_setBlendFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    return jsb::setBlendFuncOf<engine::CCSprite>(cx, argc, vp);
}

bool js_engine_CCAtlasNode_setBlendFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    return jsb::setBlendFuncOf<engine::CCAtlasNode>(cx, argc, vp);
}

bool js_engine_CCSpriteBatchNode_setBlendFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    return jsb::setBlendFuncOf<CCSpriteBatchNode>(cx, argc, vp);
}

// --- the TrueType label's definition -------------------------------------------

namespace {

// False means the engine has left an exception pending, so callers pass it up without reporting
// another.
bool setValue(JSContext* cx, JS::HandleObject obj, const char* name, JS::HandleValue value) {
    return JS_SetProperty(cx, obj, name, value);
}

bool setNumber(JSContext* cx, JS::HandleObject obj, const char* name, double number) {
    JS::RootedValue v(cx, JS::NumberValue(number));
    return setValue(cx, obj, name, v);
}

// The converted colour is rooted because setting the property can allocate and so start a
// collection. If the conversion fails, the property is not touched.
bool setColor(JSContext* cx, JS::HandleObject obj, const char* name, const engine::ccColor3B& color) {
    JS::RootedValue v(cx);
    return jsb::fromColor3B(cx, color, &v) && setValue(cx, obj, name, v);
}

bool setSize(JSContext* cx, JS::HandleObject obj, const char* name, const engine::CCSize& size) {
    JS::RootedValue v(cx);
    return jsb::fromSize(cx, size, &v) && setValue(cx, obj, name, v);
}

} // namespace

// getTextDefinition(): the label's definition with the keys a definition
// argument takes (the shadow keys while the shadow is on, the stroke keys
// while the stroke is on), so it can be passed back unchanged.
bool js_engine_CCLabelTTF_getTextDefinition(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    engine::CCLabelTTF* label = nullptr;
    if (!jsb::thisNative<engine::CCLabelTTF>(cx, args, &label)) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kInvalidNative);
    }
    if (argc != 0) {
        return jsb::countError(cx, argc, 0);
    }
    // The label hands over a copy of its own; it goes when this returns.
    std::unique_ptr<engine::ccFontDefinition> def(label->getTextDefinition());
    // Null is the answer for a label that hands over no definition; it is replaced only once the
    // object below is complete.
    args.rval().setNull();
    if (!def) {
        return true;
    }
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) {
        return false;
    }
    JS::RootedValue name(cx);
    if (!jsb::fromStdString(cx, def->m_fontName, &name)) {
        return false;
    }
    // A null from the conversion becomes the empty string, so a script finds a string under
    // fontName.
    if (name.isNull()) {
        name.setString(JS_GetEmptyString(cx));
    }
    // The && chain stops at the first failure, so no further property is set while an exception is
    // pending. Later steps begin with ok && for the same reason.
    bool ok = setValue(cx, obj, "fontName", name) && setNumber(cx, obj, "fontSize", def->m_fontSize) &&
              setNumber(cx, obj, "fontAlignmentH", static_cast<int>(def->m_alignment)) &&
              setNumber(cx, obj, "fontAlignmentV", static_cast<int>(def->m_vertAlignment)) &&
              setColor(cx, obj, "fontFillColor", def->m_fontFillColor) &&
              setSize(cx, obj, "fontDimensions", def->m_dimensions);
    // The flag is written even when false: with the shadow off, the object has shadowEnabled false
    // and no shadowOffset, shadowBlur or shadowOpacity. The stroke follows the same pattern.
    JS::RootedValue flag(cx, JS::BooleanValue(def->m_shadow.m_shadowEnabled));
    ok = ok && setValue(cx, obj, "shadowEnabled", flag);
    if (def->m_shadow.m_shadowEnabled) {
        ok = ok && setSize(cx, obj, "shadowOffset", def->m_shadow.m_shadowOffset) &&
             setNumber(cx, obj, "shadowBlur", def->m_shadow.m_shadowBlur) &&
             setNumber(cx, obj, "shadowOpacity", def->m_shadow.m_shadowOpacity);
    }
    flag.setBoolean(def->m_stroke.m_strokeEnabled);
    ok = ok && setValue(cx, obj, "strokeEnabled", flag);
    if (def->m_stroke.m_strokeEnabled) {
        ok = ok && setColor(cx, obj, "strokeColor", def->m_stroke.m_strokeColor) &&
             setNumber(cx, obj, "strokeSize", def->m_stroke.m_strokeSize);
    }
    if (!ok) {
        return false;
    }
    args.rval().setObject(*obj);
    return true;
}

// --- batch bookkeeping guards -------------------------------------------------------

namespace {

// The caller passes its own __func__, since the file and line reported here are the same for each
// guard and only the name tells them apart.
bool refuse(JSContext* cx, const char* function) {
    return jsb::fail(cx, __FILE__, __LINE__, function, jsb::kErrorProcessing);
}

// Guards test this first in their && chains, because what follows may use the descendants without
// a null check.
bool initialised(CCSpriteBatchNode* batch) { return batch->getTextureAtlas() && batch->getDescendants(); }

// Every node below node is a sprite.
bool allSprites(CCNode* node) {
    // The walk is depth first and does not test the node passed in. A missing child array counts
    // as no children, so a leaf passes. For children [sprite, label] the cast fails at i = 1 and
    // the whole subtree is rejected.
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

bool jsb_sprite_batch_holds(JSContext* cx, CCSprite* sprite, CCSpriteBatchNode* batch) {
    // This guard does not ask for an initialised batch node, so the descendants get their own null
    // test. Either a matching batch pointer or a place among the descendants is enough.
    CCArray* descendants = batch->getDescendants();
    if (sprite->getBatchNode() == batch || (descendants && descendants->containsObject(sprite))) {
        return true;
    }
    return refuse(cx, __func__);
}

bool jsb_batch_takes_sprite(JSContext* cx, CCSpriteBatchNode* batch, CCSprite* sprite) {
    // A sprite that already has a batch node is refused even if it is this one, so it cannot be
    // entered twice. The recursive walk comes last, after the cheap tests.
    if (initialised(batch) && !sprite->getBatchNode() && allSprites(sprite)) {
        return true;
    }
    return refuse(cx, __func__);
}

bool jsb_batch_takes_sprite_at(JSContext* cx, CCSpriteBatchNode* batch, CCSprite* sprite, unsigned int index) {
    // An index equal to the count is the place after the last descendant: with 5 descendants, 0 to
    // 5 pass and 6 is refused.
    if (initialised(batch) && !sprite->getBatchNode() && allSprites(sprite) &&
        index <= batch->getDescendants()->count()) {
        return true;
    }
    return refuse(cx, __func__);
}

// The index is unnamed because it plays no part in the decision; this guard does not check its
// range.
bool jsb_batch_holds_sprite(JSContext* cx, CCSpriteBatchNode* batch, CCSprite* sprite, unsigned int) {
    if (initialised(batch) && sprite->getBatchNode() == batch) {
        return true;
    }
    return refuse(cx, __func__);
}

bool jsb_batch_can_place(JSContext* cx, CCSpriteBatchNode* batch, CCSprite* sprite, int) {
    CCNode* parent = sprite->getParent();
    auto* parentSprite = dynamic_cast<CCSprite*>(parent);
    // A sprite with no parent gives a null parentSprite and leaves placed false, which also keeps
    // allSprites from being called on null.
    bool placed = parent == batch || (parentSprite && parentSprite->getBatchNode() == batch);
    // The walk starts at the parent, so siblings and their subtrees must be sprites too. If sprite
    // A in this batch has children C and a label, placing C is refused because of the label.
    if (initialised(batch) && placed && allSprites(parent)) {
        return true;
    }
    return refuse(cx, __func__);
}
