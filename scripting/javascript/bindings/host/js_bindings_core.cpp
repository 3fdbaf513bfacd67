// The callback and schedule wrappers, their two tables and the schedule
// policy. The tables are GC-aware hash maps; each entry remembers when it was
// made, so the walks that remove many entries follow insertion order as they
// always did. Each entry's array retains its wrappers.
#include "js_bindings_core.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "base_nodes/CCNode.h"
#include "jsb_call.h"
#include "jsb_log.h"
#include "jsb_templates.h"
#include "script_support/CCScriptSupport.h"

#include <js/CallAndConstruct.h>
#include <js/Conversions.h>
#include <js/GCHashTable.h>
#include <js/GCPolicyAPI.h>
#include <js/TracingAPI.h>
#include <jsapi.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using engine::CCArray;
using engine::CCObject;

namespace {

struct TableValue {
    CCArray* wrappers = nullptr;
    uint64_t made = 0; // insertion order
};

} // namespace

template <> struct JS::GCPolicy<TableValue> : public JS::IgnoreGCPolicy<TableValue> {};

namespace {

using WrapperMap =
    JS::GCHashMap<JS::Heap<JSObject*>, TableValue, js::MovableCellHasher<JS::Heap<JSObject*>>, js::SystemAllocPolicy>;

// One table of the two, keyed by script objects traced strongly.
class WrapperTable : public JSBTraced {
public:
    void trace(JSTracer* trc) override { map.trace(trc); }
    // Emptied by removeAllTargets, which releases wrappers: the clean-up
    // does that before the holders drop their values.
    void dropScriptValues() override {}

    CCArray* find(JSObject* key) {
        if (!key || map.empty()) {
            return nullptr;
        }
        auto p = map.lookup(key);
        return p ? p->value().wrappers : nullptr;
    }
    void add(JSObject* key, JSScheduleWrapper* wrapper) {
        CCArray* wrappers = find(key);
        if (!wrappers) {
            wrappers = new CCArray();
            wrappers->init();
            if (!map.put(key, TableValue{wrappers, next++})) {
                wrappers->release();
                return; // out of memory: the wrapper stays unfiled
            }
        }
        wrappers->addObject(wrapper);
    }
    // The arrays in insertion order (for the walks over every entry).
    std::vector<CCArray*> inOrder() {
        std::vector<TableValue> values;
        for (auto r = map.all(); !r.empty(); r.popFront()) {
            values.push_back(r.front().value());
        }
        std::sort(values.begin(), values.end(),
                  [](const TableValue& a, const TableValue& b) { return a.made < b.made; });
        std::vector<CCArray*> out;
        for (const TableValue& v : values) {
            out.push_back(v.wrappers);
        }
        return out;
    }
    // Takes wrapper out of key's array, and the entry out once its array is
    // empty: a wrapper's removal touches its own entry only.
    void remove(JSObject* key, JSScheduleWrapper* wrapper) {
        auto p = key && !map.empty() ? map.lookup(key) : WrapperMap::Ptr();
        if (!p) {
            return;
        }
        CCArray* wrappers = p->value().wrappers;
        if (wrappers->count() == 1 && wrappers->objectAtIndex(0) == wrapper) {
            map.remove(p);
            wrappers->release();
            return;
        }
        wrappers->removeObject(wrapper);
    }
    // Drops the entries whose arrays are empty.
    void prune() {
        for (auto e = map.modIter(); !e.done(); e.next()) {
            if (e.get().value().wrappers->count() == 0) {
                e.get().value().wrappers->release();
                e.remove();
            }
        }
    }
    // Detaches an entry's array (the caller owns its reference).
    CCArray* take(JSObject* key) {
        auto p = key && !map.empty() ? map.lookup(key) : WrapperMap::Ptr();
        if (!p) {
            return nullptr;
        }
        CCArray* wrappers = p->value().wrappers;
        map.remove(p);
        return wrappers;
    }
    void clear() {
        // Detach first: the table must be consistent whatever the releases do.
        std::vector<CCArray*> old = inOrder();
        map.clear();
        for (CCArray* wrappers : old) {
            wrappers->removeAllObjects();
            wrappers->release();
        }
    }
    size_t size() const { return map.count(); }

private:
    WrapperMap map;
    uint64_t next = 0;
};

WrapperTable& functionTable() {
    static WrapperTable* table = new WrapperTable();
    return *table;
}
WrapperTable& objectTable() {
    static WrapperTable* table = new WrapperTable();
    return *table;
}

JSObject* objectOf(const JS::Value& v) { return v.isObject() ? &v.toObject() : nullptr; }

} // namespace

// --- JSCallbackWrapper ---------------------------------------------------------

void JSCallbackWrapper::trace(JSTracer* trc) {
    JS::TraceEdge(trc, &m_callback, "JSCallbackWrapper_callback_func");
    JS::TraceEdge(trc, &m_this, "JSCallbackWrapper_this");
    JS::TraceEdge(trc, &m_extra, "JSCallbackWrapper_extra");
}

namespace {

// A value as a line shows it: a string as a script writes it (its first 40
// characters), a number, boolean, null or undefined as written, an object by
// its kind (reading its source could run its script).
std::string describeValue(JSContext* cx, JS::HandleValue v) {
    constexpr size_t kShown = 40;
    if (v.isObject()) {
        return std::string("an object (") + JS::InformalValueTypeName(v) + ")";
    }
    if (v.isSymbol()) {
        return "a symbol";
    }
    JS::RootedString text(cx);
    bool cut = false;
    if (v.isString()) {
        JS::RootedString shown(cx, v.toString());
        if (JS_GetStringLength(shown) > kShown) {
            shown = JS_NewDependentString(cx, shown, 0, kShown);
            cut = true;
        }
        JS::RootedValue quoted(cx, shown ? JS::StringValue(shown) : JS::UndefinedValue());
        text = shown ? JS_ValueToSource(cx, quoted) : nullptr;
    } else {
        text = JS::ToString(cx, v);
    }
    JS::UniqueChars chars = text ? JS_EncodeStringToUTF8(cx, text) : nullptr;
    if (!chars) {
        JS_ClearPendingException(cx);
        return "a value";
    }
    std::string out(chars.get());
    if (cut && !out.empty()) {
        out.insert(out.size() - 1, "...");
    }
    return out;
}

} // namespace

void JSCallbackWrapper::setJSCallbackFunc(JSContext* cx, const JS::Value& func, const char* registeredBy) {
    setJSCallbackFunc(func);
    if (func.isObject() && JS::IsCallable(&func.toObject())) {
        return;
    }
    JS::AutoFilename file;
    unsigned line = 0;
    if (!JS::DescribeScriptedCaller(cx, &file, &line)) {
        JS_ClearPendingException(cx);
    }
    JS::RootedValue value(cx, func);
    const std::string shown = describeValue(cx, value);
    m_noFunction = std::make_unique<NoFunction>();
    m_noFunction->report =
        jsb::ErrorReport{file.get() ? file.get() : "", line, "TypeError: " + shown + " is not a function"};
    js_log("%s:%u:the callback given to %s here is no function: %s\n",
           file.get() ? file.get() : "<no filename=\"filename\">", line, registeredBy, shown.c_str());
}

void JSCallbackWrapper::callJSCallback(JSContext* cx, JS::HandleValue thisValue, const JS::HandleValueArray& args) {
    if (!m_noFunction) {
        JS::RootedValue callback(cx, m_callback.get());
        JS::RootedValue ignored(cx);
        jsb::callFunctionWithThis(cx, thisValue, callback, args, &ignored);
        return;
    }
    // The call would throw this TypeError at every event; the engine's own
    // text of it would name whatever script stands on the stack, if any.
    if (!m_noFunction->reported) {
        m_noFunction->reported = true;
        jsb::reportError(m_noFunction->report);
    }
}

void JSCallbackWrapper::dropScriptValues() {
    m_noFunction.reset();
    m_callback = JS::UndefinedValue();
    m_this = JS::UndefinedValue();
    m_extra = JS::UndefinedValue();
}

// --- JSCallFuncWrapper ---------------------------------------------------------

void JSCallFuncWrapper::callbackFunc(engine::CCNode* node) {
    JSContext* cx = jsb::hostContext();
    if (!cx || m_callback.get().isUndefined()) {
        return;
    }
    js_proxy* proxy = js_get_or_create_proxy<engine::CCNode>(cx, node);
    JS::RootedValue nodeValue(cx, proxy ? JS::ObjectValue(*proxy->obj.get()) : JS::NullValue());
    JS::RootedValue thisValue(cx, m_this.get());
    JS::RootedValue extra(cx, m_extra.get());
    if (!extra.isUndefined()) {
        JS::RootedValueArray<2> args(cx);
        args[0].set(nodeValue);
        args[1].set(extra);
        callJSCallback(cx, thisValue, args);
    } else {
        JS::RootedValueArray<1> args(cx);
        args[0].set(nodeValue);
        callJSCallback(cx, thisValue, args);
    }
}

CCArray* JSCallFuncWrapper::getTargetForNativeNode(engine::CCNode*) { return nullptr; }

// --- JSScheduleWrapper: tables --------------------------------------------------

void JSScheduleWrapper::setTargetForSchedule(const JS::Value& func, JSScheduleWrapper* wrapper) {
    if (JSObject* obj = objectOf(func)) {
        functionTable().add(obj, wrapper);
    }
}

CCArray* JSScheduleWrapper::getTargetForSchedule(const JS::Value& func) { return functionTable().find(objectOf(func)); }

void JSScheduleWrapper::setTargetForJSObject(JSObject* obj, JSScheduleWrapper* wrapper) {
    if (obj) {
        objectTable().add(obj, wrapper);
    }
}

CCArray* JSScheduleWrapper::getTargetForJSObject(JSObject* obj) { return objectTable().find(obj); }

void JSScheduleWrapper::removeTargetForJSObject(JSObject* obj, JSScheduleWrapper* wrapper) {
    // Hold the wrapper until both tables have let go of it.
    wrapper->retain();
    objectTable().remove(obj, wrapper);
    // A wrapper is filed under its own callback only.
    functionTable().remove(objectOf(wrapper->getJSCallbackFunc()), wrapper);
    wrapper->release();
}

void JSScheduleWrapper::removeAllTargetsForJSObject(JSObject* obj) {
    // The object's array keeps the wrappers alive while the function table
    // lets go of them.
    CCArray* mine = objectTable().take(obj);
    if (!mine) {
        return;
    }
    for (unsigned int i = 0; i < mine->count(); ++i) {
        auto* wrapper = static_cast<JSScheduleWrapper*>(mine->objectAtIndex(i));
        functionTable().remove(objectOf(wrapper->getJSCallbackFunc()), wrapper);
    }
    mine->removeAllObjects();
    mine->release();
}

namespace {
void removeForMinPriority(WrapperTable& table, int minPriority) {
    for (CCArray* wrappers : table.inOrder()) {
        for (unsigned int i = wrappers->count(); i-- > 0;) {
            auto* w = static_cast<JSScheduleWrapper*>(wrappers->objectAtIndex(i));
            if (!w->isUpdateSchedule() || w->getPriority() >= minPriority) {
                wrappers->removeObjectAtIndex(i);
            }
        }
    }
    table.prune();
}
} // namespace

void JSScheduleWrapper::removeAllTargetsForMinPriority(int minPriority) {
    removeForMinPriority(objectTable(), minPriority);
    removeForMinPriority(functionTable(), minPriority);
}

void JSScheduleWrapper::removeAllTargets() {
    objectTable().clear();
    functionTable().clear();
}

size_t JSScheduleWrapper::functionEntryCount() { return functionTable().size(); }
size_t JSScheduleWrapper::objectEntryCount() { return objectTable().size(); }

JSScheduleWrapper* JSScheduleWrapper::findForObject(JSObject* obj, const JS::Value& func) {
    CCArray* mine = getTargetForJSObject(obj);
    if (!mine) {
        return nullptr;
    }
    // Each wrapper stands in the object's array and in its function's, so
    // the shorter of the two is walked: a layer's timed behaviour is many
    // wrappers of one object, each of a closure of its own, and a shared tick
    // function one wrapper each of many objects. An object has at most one
    // wrapper of a function.
    CCArray* same = getTargetForSchedule(func);
    if (same && same->count() < mine->count()) {
        for (unsigned int i = 0; i < same->count(); ++i) {
            auto* w = static_cast<JSScheduleWrapper*>(same->objectAtIndex(i));
            if (objectOf(w->getJSCallbackThis()) == obj) {
                return w;
            }
        }
        return nullptr;
    }
    for (unsigned int i = 0; i < mine->count(); ++i) {
        auto* w = static_cast<JSScheduleWrapper*>(mine->objectAtIndex(i));
        if (w->getJSCallbackFunc() == func) {
            return w;
        }
    }
    return nullptr;
}

void JSScheduleWrapper::pauseAllForJSObject(JSObject* obj, engine::CCScheduler* scheduler) {
    CCArray* wrappers = getTargetForJSObject(obj);
    if (!wrappers || !scheduler) {
        return;
    }
    for (unsigned int i = 0; i < wrappers->count(); ++i) {
        scheduler->pauseTarget(wrappers->objectAtIndex(i));
    }
}

void JSScheduleWrapper::resumeAllForJSObject(JSObject* obj, engine::CCScheduler* scheduler) {
    CCArray* wrappers = getTargetForJSObject(obj);
    if (!wrappers || !scheduler) {
        return;
    }
    for (unsigned int i = 0; i < wrappers->count(); ++i) {
        scheduler->resumeTarget(wrappers->objectAtIndex(i));
    }
}

void JSScheduleWrapper::cleanupForJSObject(JSObject* obj, engine::CCScheduler* scheduler) {
    CCArray* wrappers = getTargetForJSObject(obj);
    if (!wrappers) {
        return;
    }
    if (scheduler) {
        // The scheduler's releases must not empty the array under the walk.
        wrappers->retain();
        for (unsigned int i = 0; i < wrappers->count(); ++i) {
            scheduler->unscheduleAllForTarget(wrappers->objectAtIndex(i));
        }
        wrappers->release();
    }
    removeAllTargetsForJSObject(obj);
}

// --- JSScheduleWrapper: calls ---------------------------------------------------

void JSScheduleWrapper::scheduleFunc(float dt) {
    JSContext* cx = jsb::hostContext();
    if (!cx) {
        return;
    }
    JS::RootedValue callback(cx, m_callback.get());
    if (callback.isNullOrUndefined()) {
        return;
    }
    // The wrapper may be unscheduled (and freed) by its own callback.
    retain();
    JS::RootedValue thisValue(cx, m_this.get());
    JS::RootedValueArray<1> args(cx);
    args[0].set(JS::CanonicalizedDoubleValue(dt));
    callJSCallback(cx, thisValue.isNullOrUndefined() ? JS::NullHandleValue : thisValue, args);
    release();
}

void JSScheduleWrapper::update(float dt) {
    JSContext* cx = jsb::hostContext();
    if (!cx) {
        return;
    }
    retain();
    JS::RootedValue owner(cx, m_this.get());
    JS::RootedValueArray<1> args(cx);
    args[0].set(JS::CanonicalizedDoubleValue(dt));
    if (owner.isObject()) {
        JS::RootedValue ignored(cx);
        jsb::callFunctionOf(cx, owner, "update", args, &ignored);
    }
    release();
}

void JSScheduleWrapper::timerEnded(engine::CCScheduler* scheduler) {
    // A one-shot or a finite repeat that has run its last: nothing can find
    // or call it any more, so it leaves both tables as an unschedule takes
    // it out, and its callback becomes collectable. One the scheduler still
    // holds (an update filed under the same function) stays.
    if (scheduler->isTargetScheduled(this)) {
        return;
    }
    if (JSObject* owner = objectOf(m_this.get())) {
        removeTargetForJSObject(owner, this);
    }
}

void JSScheduleWrapper::trace(JSTracer* trc) {
    JSCallbackWrapper::trace(trc);
    JS::TraceEdge(trc, &m_pPureJSTarget, "Pure JS target");
}

void JSScheduleWrapper::dropScriptValues() {
    JSCallbackWrapper::dropScriptValues();
    m_pPureJSTarget = nullptr;
}

// --- the schedule policy ----------------------------------------------------------

namespace jsb {

bool toRepeat(JSContext* cx, JS::HandleValue v, unsigned int* out) {
    double d = 0;
    if (!JS::ToNumber(cx, v, &d)) {
        return false;
    }
    if (!(d >= 0)) {
        *out = 0;
    } else if (d >= static_cast<double>(engine::kCCRepeatForever)) {
        *out = engine::kCCRepeatForever;
    } else {
        *out = static_cast<unsigned int>(d);
    }
    return true;
}

JSScheduleWrapper* scheduleWrapperFor(JSObject* obj, JS::HandleValue func, CCObject* nativeTarget, bool update,
                                      const char* registeredBy) {
    if (JSScheduleWrapper* existing = JSScheduleWrapper::findForObject(obj, func)) {
        return existing;
    }
    auto* wrapper = new JSScheduleWrapper();
    wrapper->autorelease();
    wrapper->setJSCallbackThis(JS::ObjectValue(*obj));
    if (registeredBy) {
        wrapper->setJSCallbackFunc(jsb::hostContext(), func, registeredBy);
    } else {
        wrapper->setJSCallbackFunc(func);
    }
    wrapper->setTargetForNativeNode(nativeTarget);
    wrapper->setUpdateSchedule(update);
    JSScheduleWrapper::setTargetForSchedule(func, wrapper);
    JSScheduleWrapper::setTargetForJSObject(obj, wrapper);
    return wrapper;
}

void scheduleTimer(engine::CCScheduler* scheduler, JSScheduleWrapper* wrapper, float interval, unsigned int repeat,
                   float delay, bool paused, bool withRepeat) {
    if (scheduler->isTargetPaused(wrapper) != paused) {
        if (paused) {
            scheduler->pauseTarget(wrapper);
        } else {
            scheduler->resumeTarget(wrapper);
        }
    }
    auto selector = schedule_selector(JSScheduleWrapper::scheduleFunc);
    if (withRepeat) {
        scheduler->scheduleSelector(selector, wrapper, interval, repeat, delay, paused);
    } else {
        scheduler->scheduleSelector(selector, wrapper, interval, paused);
    }
}

void scheduleUpdate(engine::CCScheduler* scheduler, JSScheduleWrapper* wrapper, int priority, bool paused) {
    wrapper->retain();
    scheduler->unscheduleUpdateForTarget(wrapper);
    scheduler->scheduleUpdateForTarget(wrapper, priority, paused);
    wrapper->release();
}

void unschedule(engine::CCScheduler* scheduler, JSScheduleWrapper* wrapper, JSObject* owner) {
    wrapper->retain();
    if (wrapper->isUpdateSchedule()) {
        scheduler->unscheduleUpdateForTarget(wrapper);
    } else {
        scheduler->unscheduleSelector(schedule_selector(JSScheduleWrapper::scheduleFunc), wrapper);
    }
    JSScheduleWrapper::removeTargetForJSObject(owner, wrapper);
    wrapper->release();
}

void scheduleNodeEvent(JSObject* nodeObj, engine::CCNode* node, int kind) {
    if (!JSScheduleWrapper::getTargetForJSObject(nodeObj)) {
        return;
    }
    if (kind == engine::kNodeOnEnter) {
        JSScheduleWrapper::resumeAllForJSObject(nodeObj, node->getScheduler());
    } else if (kind == engine::kNodeOnExit) {
        JSScheduleWrapper::pauseAllForJSObject(nodeObj, node->getScheduler());
    } else if (kind == engine::kNodeOnCleanup) {
        JSCallFuncWrapper::getTargetForNativeNode(node);
        JSScheduleWrapper::cleanupForJSObject(nodeObj, engine::CCDirector::sharedDirector()->getScheduler());
    }
}

} // namespace jsb
