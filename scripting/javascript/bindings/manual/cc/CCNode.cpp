// Bodies of the node's hand-written rows: script reference counts, clone,
// the empty node handlers, the script schedules, the grid and the two-form
// setters.
// Script retain/release are counted per native so a script can give back
// only what it took.
#include "jsb_cc.h"
#include "jsb_script_retains.h"
#include "jsb_two_form.h"

#include "CCScheduler.h"
#include "effects/CCGrid.h"
#include "js_bindings_core.h"
#include "js_manual_conversions.h"
#include "support/Checks.h"

#include <unordered_map>

using engine::CCGridBase;
using engine::CCNode;
using engine::CCObject;
using engine::CCPoint;
using engine::CCScheduler;
using engine::CCSize;

namespace {

std::unordered_map<CCObject*, unsigned>& scriptRetains() {
    static auto* map = new std::unordered_map<CCObject*, unsigned>();
    return *map;
}

bool nodeScheduleUpdate(JSContext* cx, JS::CallArgs& args, CCNode* node, bool withPriority, int priority) {
    JS::RootedObject self(cx, jsb::thisObject(args));
    JS::RootedValue update(cx);
    if (!JS_GetProperty(cx, self, "update", &update)) {
        JS_ClearPendingException(cx);
        return true;
    }
    JSScheduleWrapper* wrapper = jsb::scheduleWrapperFor(self, update, node, true, nullptr);
    if (withPriority) {
        wrapper->setPriority(priority);
    }
    jsb::scheduleUpdate(node->getScheduler(), wrapper, withPriority ? priority : 0, !node->isRunning());
    return true;
}

} // namespace

unsigned jsb_script_retain_count(void* native) {
    auto it = scriptRetains().find(static_cast<CCObject*>(native));
    return it == scriptRetains().end() ? 0 : it->second;
}

void jsb_script_retain_adopt(void* native) { ++scriptRetains()[static_cast<CCObject*>(native)]; }

bool js_engine_retain(JSContext*, JS::CallArgs&, CCObject* self) {
    self->retain();
    ++scriptRetains()[self];
    return true;
}

bool js_engine_release(JSContext* cx, JS::CallArgs&, CCObject* self) {
    // Only references the script took can be given back: any other release
    // would free an object an autorelease pool, a parent or a container
    // still holds.
    auto it = scriptRetains().find(self);
    if (it == scriptRetains().end()) {
        JS_ReportErrorUTF8(cx, "release without retain");
        return false;
    }
    if (--it->second == 0) {
        scriptRetains().erase(it);
    }
    self->release();
    return true;
}

bool js_doNothing(JSContext*, JS::CallArgs&) { return true; }

bool js_engine_CCNode_copy(JSContext* cx, JS::CallArgs& args, CCObject* self) {
    // Classes without a copy operation fail the engine's check; a script
    // gets the error of a failed copy instead of a stopped program.
    CCObject* copy = nullptr;
    try {
        copy = self->copy();
    } catch (const engine::ScriptError&) {
        copy = nullptr;
    }
    js_proxy* proxy = copy ? js_get_or_create_proxy<CCObject>(cx, copy) : nullptr;
    if (copy) {
        copy->autorelease();
    }
    if (!proxy) {
        // A copy that cannot be made reports as a wrong count does.
        JS_ReportErrorUTF8(cx, "wrong number of arguments");
        return false;
    }
    args.rval().setObject(*proxy->obj.get());
    return true;
}

bool js_CCNode_schedule(JSContext* cx, JS::CallArgs& args, CCNode* self) {
    unsigned given = args.length();
    float interval = 0;
    float delay = 0;
    unsigned int repeat = 0;
    bool ok = true;
    if (given >= 2) {
        ok &= jsb::toFloat(cx, args[1], &interval);
    }
    if (given >= 3) {
        ok &= jsb::toRepeat(cx, args[2], &repeat);
    }
    if (given >= 4) {
        ok &= jsb::toFloat(cx, args[3], &delay);
    }
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    JS::RootedObject obj(cx, jsb::thisObject(args));
    JSScheduleWrapper* wrapper = jsb::scheduleWrapperFor(obj, args[0], self, false, "schedule");
    bool paused = !self->isRunning();
    CCScheduler* scheduler = self->getScheduler();
    if (given <= 2) {
        jsb::scheduleTimer(scheduler, wrapper, interval, 0, 0, paused, false);
    } else if (given <= 4) {
        jsb::scheduleTimer(scheduler, wrapper, interval, repeat, delay, paused, true);
    }
    return true;
}

bool js_CCNode_scheduleOnce(JSContext* cx, JS::CallArgs& args, CCNode* self) {
    float delay = 0;
    if (args.length() >= 2 && !jsb::toFloat(cx, args[1], &delay)) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    JS::RootedObject obj(cx, jsb::thisObject(args));
    JSScheduleWrapper* wrapper = jsb::scheduleWrapperFor(obj, args[0], self, false, "scheduleOnce");
    jsb::scheduleTimer(self->getScheduler(), wrapper, 0, 0, delay, !self->isRunning(), true);
    return true;
}

bool js_engine_CCNode_scheduleUpdate(JSContext* cx, JS::CallArgs& args, CCNode* self) {
    return nodeScheduleUpdate(cx, args, self, false, 0);
}

bool js_engine_CCNode_scheduleUpdateWithPriority(JSContext* cx, JS::CallArgs& args, CCNode* self, int32_t priority) {
    return nodeScheduleUpdate(cx, args, self, true, priority);
}

bool js_CCNode_unschedule(JSContext* cx, JS::CallArgs& args, CCNode* self) {
    engine::CCArray* wrappers = JSScheduleWrapper::getTargetForSchedule(args[0]);
    JS::RootedObject obj(cx, wrappers ? jsb::thisObject(args) : nullptr);
    // Update wrappers belong to unscheduleUpdate: taking one out of the
    // tables here would leave its update running out of every reach.
    jsb::unscheduleFirst(self->getScheduler(), wrappers, obj, [self](JSScheduleWrapper* wrapper) {
        return wrapper->getTargetForNativeNode() == self && !wrapper->isUpdateSchedule();
    });
    return true;
}

bool js_engine_CCNode_unscheduleUpdate(JSContext* cx, JS::CallArgs& args, CCNode* self) {
    self->unscheduleUpdate();
    JS::RootedObject obj(cx, jsb::thisObject(args));
    jsb::unscheduleFirst(self->getScheduler(), JSScheduleWrapper::getTargetForJSObject(obj), obj,
                         [](JSScheduleWrapper* wrapper) { return wrapper->isUpdateSchedule(); });
    return true;
}

bool js_engine_CCNode_unscheduleAllSelectors(JSContext* cx, JS::CallArgs& args, CCNode* self) {
    self->unscheduleAllSelectors();
    JS::RootedObject obj(cx, jsb::thisObject(args));
    if (JSScheduleWrapper::getTargetForJSObject(obj)) {
        JSScheduleWrapper::cleanupForJSObject(obj, self->getScheduler());
    }
    return true;
}

bool js_engine_CCNode_setContentSize(JSContext* cx, JS::CallArgs& args, CCNode* self) {
    return jsb::setTwoForm<CCSize>(cx, args, self, jsval_to_ccsize, &CCNode::setContentSize, __func__);
}

bool js_engine_CCNode_setAnchorPoint(JSContext* cx, JS::CallArgs& args, CCNode* self) {
    return jsb::setTwoForm<CCPoint>(cx, args, self, jsval_to_ccpoint, &CCNode::setAnchorPoint, __func__);
}

bool js_engine_CCNode_setGrid(JSContext* cx, JS::CallArgs& args, CCNode* self) {
    if (args[0].isNull()) {
        self->setGrid(nullptr);
        return true;
    }
    // Only a grid is taken: a paired object of another class would reach
    // the node as a grid it is not.
    CCGridBase* grid = nullptr;
    bool ok = true;
    if (!jsb::toNative<CCGridBase>(cx, args[0], &grid, ok)) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kInvalidNative);
    }
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    self->setGrid(grid);
    return true;
}
