// Bodies of cc.PhysicsSprite and cc.PhysicsDebugNode: the creators, and the
// body and space passed as the plain functions' handles.
#include "jsb_cp.h"

#include "CpConversions.h"
#include "jsb_entry.h"
#include "physics_nodes/CCPhysicsDebugNode.h"
#include "physics_nodes/CCPhysicsSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"

using engine::extension::CCPhysicsDebugNode;
using engine::extension::CCPhysicsSprite;

namespace {
// Shared end of the sprite creators: a creator that gave no sprite returns null to the script and
// counts as success, so the script must test the result.
bool spriteResult(JSContext* cx, JS::CallArgs& args, CCPhysicsSprite* sprite) {
    if (!sprite) {
        args.rval().setNull();
        return true;
    }
    return jsb::fromNative<CCPhysicsSprite>(cx, sprite, args.rval());
}
} // namespace

// One argument: a file; two: a file and a rectangle. Any other count is a
// script error (the call used to end the script without one).
bool jsb_CCPhysicsSprite_create(JSContext* cx, JS::CallArgs& args) {
    if (args.length() != 1 && args.length() != 2) {
        return jsb::fail(cx, __FILE__, __LINE__, "jsb_CCPhysicsSprite_create", jsb::kInvalidCount);
    }
    std::string file;
    engine::CCRect rect;
    bool ok = jsb::toString(cx, args[0], &file);
    // The rectangle is converted only when it was passed. The count is tested again below to
    // choose the create overload, so a default rect is never handed on.
    if (args.length() == 2) {
        ok &= jsb::toRect(cx, args[1], &rect);
    }
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, "jsb_CCPhysicsSprite_create", jsb::kErrorProcessing);
    }
    return spriteResult(cx, args,
                        args.length() == 2 ? CCPhysicsSprite::create(file.c_str(), rect)
                                           : CCPhysicsSprite::create(file.c_str()));
}

bool jsb_CCPhysicsSprite_createWithSpriteFrame(JSContext* cx, JS::CallArgs& args) {
    engine::CCSpriteFrame* frame = nullptr;
    bool ok = true;
    // A failed conversion, a cleared ok and a null frame all end in the same error, so
    // createWithSpriteFrame gets a real frame.
    if (!jsb::toNative<engine::CCSpriteFrame>(cx, args[0], &frame, ok) || !ok || !frame) {
        return jsb_raise(cx, jsb::kInvalidNative);
    }
    return spriteResult(cx, args, CCPhysicsSprite::createWithSpriteFrame(frame));
}

bool jsb_CCPhysicsSprite_createWithSpriteFrameName(JSContext* cx, JS::CallArgs& args) {
    std::string name;
    // A name that does not convert raises nothing here: it is cleared and creation goes ahead,
    // with null for the script if no sprite results.
    if (!jsb::toString(cx, args[0], &name)) {
        name.clear();
    }
    return spriteResult(cx, args, CCPhysicsSprite::createWithSpriteFrameName(name.c_str()));
}

// The handle is tagged as a body, so it can go to the plain cp functions or to new cp.Base, whose
// search matches it by kind.
bool jsb_CCPhysicsSprite_getCPBody(JSContext*, JS::CallArgs& args, CCPhysicsSprite* self) {
    args.rval().set(jsb::cpHandleValue(self->getCPBody(), cp61::Kind::Body));
    return true;
}

bool jsb_CCPhysicsSprite_getIgnoreBodyRotation(JSContext*, JS::CallArgs& args, CCPhysicsSprite* self) {
    args.rval().setBoolean(self->isIgnoreBodyRotation());
    return true;
}

bool jsb_CCPhysicsSprite_setCPBody(JSContext*, JS::CallArgs&, CCPhysicsSprite* self, cpBody* body) {
    self->setCPBody(body);
    return true;
}

bool jsb_CCPhysicsSprite_setIgnoreBodyRotation(JSContext*, JS::CallArgs& args, CCPhysicsSprite* self) {
    // Follows script truthiness: 0 and null give false, 1 and any object true. The count is tested
    // first, so a call without arguments means false.
    self->setIgnoreBodyRotation(args.length() > 0 && JS::ToBoolean(args[0]));
    return true;
}

// The space arrives already converted from the script's argument, so only the new node is left to
// convert for the result.
bool jsb_CCPhysicsDebugNode_create(JSContext* cx, JS::CallArgs& args, cpSpace* space) {
    return jsb::fromNative<CCPhysicsDebugNode>(cx, CCPhysicsDebugNode::create(space), args.rval());
}

bool jsb_CCPhysicsDebugNode_setSpace(JSContext*, JS::CallArgs&, CCPhysicsDebugNode* self, cpSpace* space) {
    self->setSpace(space);
    return true;
}

// Tagged as a space, the counterpart of the body handle getCPBody returns.
bool jsb_CCPhysicsDebugNode_getSpace(JSContext*, JS::CallArgs& args, CCPhysicsDebugNode* self) {
    args.rval().set(jsb::cpHandleValue(self->getSpace(), cp61::Kind::Space));
    return true;
}
