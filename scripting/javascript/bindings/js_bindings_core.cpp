// The callback, schedule and touch wrappers and their tables. The tables keep
// insertion order (the removal walks follow it) and hold their keys as traced
// script objects; each array retains its wrappers.
#include "js_bindings_core.h"

#include "CCScheduler.h"
#include "ScriptingCore.h"
#include "base_nodes/CCNode.h"
#include "jsb_templates.h"

#include <js/TracingAPI.h>
#include <jsapi.h>

#include <memory>
#include <vector>

using engine::CCArray;
using engine::CCObject;

namespace {

// One script object with the wrappers filed under it. The entry owns one reference to its array:
// add creates it, prune and clear release it, and the struct has no destructor that would, so an
// entry erased in another way leaks its array.
struct TableEntry {
    JS::Heap<JSObject*> key;
    CCArray* wrappers = nullptr;
};

// One table of the two: entries in insertion order, keys traced strongly.
class WrapperTable : public JSBTraced {
public:
    void trace(JSTracer* trc) override {
        for (auto& entry : entries) {
            // The edge is passed by address so that a moving collection can rewrite the key in
            // place. The trace also keeps the script object alive for as long as it has an entry.
            JS::TraceEdge(trc, &entry->key, "schedule table key");
        }
    }
    // A linear scan by object identity, so its cost grows with the number of scheduled keys. Each
    // entry is its own heap block, so the returned pointer survives later additions to the vector;
    // prune and clear end its life.
    TableEntry* find(JSObject* key) {
        for (auto& entry : entries) {
            if (entry->key.get() == key) {
                return entry.get();
            }
        }
        return nullptr;
    }
    void add(JSObject* key, JSScheduleWrapper* wrapper) {
        TableEntry* entry = find(key);
        if (!entry) {
            entries.push_back(std::make_unique<TableEntry>());
            entry = entries.back().get();
            entry->key = key;
            entry->wrappers = new CCArray();
            entry->wrappers->init();
        }
        // There is no test for duplicates. findOrMakeWrapper looks for an existing wrapper before
        // it files a new one, which is what keeps each wrapper to one place per table.
        entry->wrappers->addObject(wrapper);
    }
    // Drops the entries whose arrays are empty.
    void prune() {
        for (size_t i = 0; i < entries.size();) {
            // The array goes before the entry, since the entry holds the only pointer to it. After
            // an erase the next entry slides into slot i, so i advances only when nothing was
            // removed. With counts 0, 0, 2 the walk erases twice at i = 0 and then steps to 1.
            if (entries[i]->wrappers->count() == 0) {
                entries[i]->wrappers->release();
                entries.erase(entries.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
    void clear() {
        // Detach first: releasing a wrapper may run script-free destructors
        // only, but the table must be consistent whatever they do.
        std::vector<std::unique_ptr<TableEntry>> old;
        // After the swap any lookup sees an empty table, and the old entries live on in the local
        // vector until the loop has released their arrays.
        old.swap(entries);
        for (auto& entry : old) {
            entry->wrappers->removeAllObjects();
            entry->wrappers->release();
        }
    }
    std::vector<std::unique_ptr<TableEntry>> entries;
};

WrapperTable& functionTable() {
    // Made on first use and never deleted, so no destructor runs for the table at program exit.
    // The object table and the delegate map follow the same pattern.
    static WrapperTable* table = new WrapperTable();
    return *table;
}
WrapperTable& objectTable() {
    static WrapperTable* table = new WrapperTable();
    return *table;
}

// Yields null for anything but an object, so undefined or a number never becomes a key. Callers
// treat the null as nothing to file or nothing to find.
JSObject* objectOf(const JS::Value& v) { return v.isObject() ? &v.toObject() : nullptr; }

// The touch-delegate map: first registration of an object wins.
struct DelegateEntry {
    // The delegate is a bare pointer: the map adds no reference of its own, and an entry must be
    // removed before its delegate dies. The key is traced strongly, so the script object stays
    // alive while it is registered.
    JS::Heap<JSObject*> key;
    JSTouchDelegate* delegate = nullptr;
};
class DelegateMap : public JSBTraced {
public:
    void trace(JSTracer* trc) override {
        for (auto& entry : entries) {
            JS::TraceEdge(trc, &entry->key, "touch delegate key");
        }
    }
    std::vector<std::unique_ptr<DelegateEntry>> entries;
};
DelegateMap& delegateMap() {
    static DelegateMap* map = new DelegateMap();
    return *map;
}

} // namespace

// --- JSCallbackWrapper ---------------------------------------------------------

void JSCallbackWrapper::trace(JSTracer* trc) {
    JS::TraceEdge(trc, &m_callback, "JSCallbackWrapper_callback_func");
    JS::TraceEdge(trc, &m_this, "JSCallbackWrapper_this");
    JS::TraceEdge(trc, &m_extra, "JSCallbackWrapper_extra");
}

// --- JSCallFuncWrapper ---------------------------------------------------------

void JSCallFuncWrapper::callbackFunc(engine::CCNode* node) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getGlobalContext();
    // A wrapper whose function was never set, or that runs without a script context, ends here
    // without an error.
    if (!cx || m_callback.get().isUndefined()) {
        return;
    }
    // The node reaches the script as its paired object, made now if it has none; when no pairing
    // can be made the function receives null in its place.
    js_proxy* proxy = js_get_or_create_proxy<engine::CCNode>(cx, node);
    JS::RootedValue nodeValue(cx, proxy ? JS::ObjectValue(*proxy->obj.get()) : JS::NullValue());
    JS::RootedValue thisValue(cx, m_this.get());
    JS::RootedValue callback(cx, m_callback.get());
    JS::RootedValue extra(cx, m_extra.get());
    // The test is for undefined only, so extra data of null, 0 or false is still passed as a
    // second argument. Without extra data the function sees exactly one argument.
    if (!extra.isUndefined()) {
        JS::RootedValueArray<2> args(cx);
        args[0].set(nodeValue);
        args[1].set(extra);
        core->executeJSFunctionWithThisObj(thisValue, callback, args);
    } else {
        JS::RootedValueArray<1> args(cx);
        args[0].set(nodeValue);
        core->executeJSFunctionWithThisObj(thisValue, callback, args);
    }
}

CCArray* JSCallFuncWrapper::getTargetForNativeNode(engine::CCNode*) { return nullptr; }

// --- JSScheduleWrapper: tables --------------------------------------------------

void JSScheduleWrapper::setTargetForSchedule(const JS::Value& func, JSScheduleWrapper* wrapper) {
    // A function value that is not an object is not filed here. Such a wrapper can then be found
    // through the object table alone, as happens for an update schedule whose object has no
    // "update" property.
    if (JSObject* obj = objectOf(func)) {
        functionTable().add(obj, wrapper);
    }
}

CCArray* JSScheduleWrapper::getTargetForSchedule(const JS::Value& func) {
    JSObject* obj = objectOf(func);
    TableEntry* entry = obj ? functionTable().find(obj) : nullptr;
    // The array is the table's own, with no reference added for the caller. Removing its last
    // wrapper through this class frees it, so a caller that keeps walking across a removal must
    // retain it first.
    return entry ? entry->wrappers : nullptr;
}

void JSScheduleWrapper::setTargetForJSObject(JSObject* obj, JSScheduleWrapper* wrapper) {
    if (obj) {
        objectTable().add(obj, wrapper);
    }
}

CCArray* JSScheduleWrapper::getTargetForJSObject(JSObject* obj) {
    TableEntry* entry = obj ? objectTable().find(obj) : nullptr;
    return entry ? entry->wrappers : nullptr;
}

void JSScheduleWrapper::removeTargetForJSObject(JSObject* obj, JSScheduleWrapper* wrapper) {
    // Hold the wrapper until both tables have let go of it.
    wrapper->retain();
    // The array may become empty here, and prune then frees it and its entry; neither may be used
    // after that call.
    if (TableEntry* entry = obj ? objectTable().find(obj) : nullptr) {
        entry->wrappers->removeObject(wrapper);
        objectTable().prune();
    }
    // The wrapper does not say which function entry holds it, so the entries are searched in
    // order. It is filed under one function, hence the stop at the first hit.
    for (auto& entry : functionTable().entries) {
        if (entry->wrappers->containsObject(wrapper)) {
            entry->wrappers->removeObject(wrapper);
            break;
        }
    }
    functionTable().prune();
    wrapper->release();
}

void JSScheduleWrapper::removeAllTargetsForJSObject(JSObject* obj) {
    TableEntry* entry = obj ? objectTable().find(obj) : nullptr;
    if (!entry) {
        return;
    }
    // Take the object's array out of its table; it keeps the wrappers alive
    // while the function table lets go of them.
    CCArray* mine = entry->wrappers;
    // A fresh empty array takes the place of the detached one, so prune drops the entry and
    // releases the replacement while mine keeps the original reference, given back at the end.
    entry->wrappers = new CCArray();
    entry->wrappers->init();
    objectTable().prune();
    // Each function entry is tried with each wrapper, since one object may have several functions
    // scheduled and one function may serve several objects. Only the wrappers in mine leave; those
    // of other objects under the same function stay.
    for (auto& fn : functionTable().entries) {
        for (unsigned int i_ = 0; i_ < mine->count(); ++i_) {
            CCObject* wrapper = mine->objectAtIndex(i_);
            fn->wrappers->removeObject(wrapper);
        }
    }
    functionTable().prune();
    mine->removeAllObjects();
    mine->release();
}

namespace {
void removeForMinPriority(WrapperTable& table, int minPriority) {
    for (auto& entry : table.entries) {
        // Walking from the end keeps the indices still to be visited valid after a removal. A
        // count of 0 ends the loop before the first pass.
        for (unsigned int i = entry->wrappers->count(); i-- > 0;) {
            auto* w = static_cast<JSScheduleWrapper*>(entry->wrappers->objectAtIndex(i));
            // Timers go whatever their priority; update wrappers go from minPriority upward. With
            // minPriority 5, an update of priority 3 stays, one of priority 5 goes, and so does a
            // timer.
            if (!w->isUpdateSchedule() || w->getPriority() >= minPriority) {
                entry->wrappers->removeObjectAtIndex(i);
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

size_t JSScheduleWrapper::functionEntryCount() { return functionTable().entries.size(); }
size_t JSScheduleWrapper::objectEntryCount() { return objectTable().entries.size(); }

JSScheduleWrapper* JSScheduleWrapper::findForObject(JSObject* obj, const JS::Value& func) {
    CCArray* wrappers = getTargetForJSObject(obj);
    if (!wrappers) {
        return nullptr;
    }
    for (unsigned int i_ = 0; i_ < wrappers->count(); ++i_) {
        CCObject* o = wrappers->objectAtIndex(i_);
        auto* w = static_cast<JSScheduleWrapper*>(o);
        // Functions are compared by identity: a second closure with the same source text is a
        // different function and gets a wrapper of its own.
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
    for (unsigned int i_ = 0; i_ < wrappers->count(); ++i_) {
        CCObject* w = wrappers->objectAtIndex(i_);
        // The scheduler knows the wrappers as its targets, not the script object or its node, so
        // each wrapper is paused by itself. An object without an entry, or a null one, has nothing
        // to pause.
        scheduler->pauseTarget(w);
    }
}

void JSScheduleWrapper::resumeAllForJSObject(JSObject* obj, engine::CCScheduler* scheduler) {
    CCArray* wrappers = getTargetForJSObject(obj);
    if (!wrappers || !scheduler) {
        return;
    }
    for (unsigned int i_ = 0; i_ < wrappers->count(); ++i_) {
        CCObject* w = wrappers->objectAtIndex(i_);
        scheduler->resumeTarget(w);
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
        for (unsigned int i_ = 0; i_ < wrappers->count(); ++i_) {
            CCObject* w = wrappers->objectAtIndex(i_);
            scheduler->unscheduleAllForTarget(w);
        }
        wrappers->release();
    }
    // The tables are emptied last, because the walk above needs them to find what to unschedule.
    // Without a scheduler the wrappers still leave the tables.
    removeAllTargetsForJSObject(obj);
}

// --- JSScheduleWrapper: calls ---------------------------------------------------

void JSScheduleWrapper::scheduleFunc(float dt) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getGlobalContext();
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
    // The canonical form gives a NaN one fixed bit pattern, as a raw NaN could be read as a tagged
    // script value.
    args[0].set(JS::CanonicalizedDoubleValue(dt));
    core->executeJSFunctionWithThisObj(thisValue.isNullOrUndefined() ? JS::NullHandleValue : thisValue, callback, args);
    release();
}

void JSScheduleWrapper::update(float dt) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getGlobalContext();
    if (!cx) {
        return;
    }
    // As with timers, the script may unschedule this wrapper from inside the call, so a reference
    // is held until the call has returned.
    retain();
    JS::RootedValue owner(cx, m_this.get());
    JS::RootedValueArray<1> args(cx);
    args[0].set(JS::CanonicalizedDoubleValue(dt));
    if (owner.isObject()) {
        // The call goes by name through the owner and m_callback is not read, so for update
        // wrappers the stored function serves only to find the wrapper again.
        core->executeFunctionWithOwner(owner, "update", args);
    }
    release();
}

void JSScheduleWrapper::trace(JSTracer* trc) {
    JSCallbackWrapper::trace(trc);
    // The base class traces the three values; this edge is the one added here. Leaving out either
    // part would let a held object be collected or moved without this wrapper being updated.
    JS::TraceEdge(trc, &m_pPureJSTarget, "Pure JS target");
}

// --- JSTouchDelegate ------------------------------------------------------------

JSTouchDelegate* JSTouchDelegate::delegateForJSObject(JSObject* obj) {
    for (auto& entry : delegateMap().entries) {
        if (entry->key.get() == obj) {
            return entry->delegate;
        }
    }
    return nullptr;
}

void JSTouchDelegate::setDelegateForJSObject(JSObject* obj, JSTouchDelegate* delegate) {
    for (auto& entry : delegateMap().entries) {
        if (entry->key.get() == obj) {
            return; // unique keys: the first registration stays
        }
    }
    auto entry = std::make_unique<DelegateEntry>();
    entry->key = obj;
    entry->delegate = delegate;
    delegateMap().entries.push_back(std::move(entry));
}

void JSTouchDelegate::removeDelegateForJSObject(JSObject* obj) {
    auto& entries = delegateMap().entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->key.get() == obj) {
            // Keys are unique, so one erase is enough. Only the entry goes: the delegate is
            // neither released nor taken out of the touch dispatcher, which is the caller's part.
            entries.erase(entries.begin() + static_cast<long>(i));
            return;
        }
    }
}

size_t JSTouchDelegate::delegateCount() { return delegateMap().entries.size(); }

void JSTouchDelegate::trace(JSTracer* trc) { JS::TraceEdge(trc, &m_obj, "touch delegate object"); }

namespace {
// A delegate without a script object has nothing to call.
JSContext* touchContext(const JS::Heap<JSObject*>& obj) {
    return obj.get() ? ScriptingCore::getInstance()->getGlobalContext() : nullptr;
}
} // namespace

bool JSTouchDelegate::ccTouchBegan(engine::CCTouch* touch, engine::CCEvent*) {
    JSContext* cx = touchContext(m_obj);
    if (!cx) {
        return false;
    }
    // The script may unregister this delegate while it handles the touch, so the delegate holds
    // itself until the call is over.
    retain();
    JS::RootedObject owner(cx, m_obj.get());
    JS::RootedValue result(cx);
    ScriptingCore::getInstance()->executeCustomTouchEvent(0, touch, owner, &result);
    release();
    // Only a real boolean true claims the touch. A handler that returns nothing, or 1, counts as
    // false.
    return result.isBoolean() && result.toBoolean();
}

// Defines one forwarding method with no result. The arg parameter must name its variable value,
// because the body passes that name on; the reference held around the call serves the same end as
// in ccTouchBegan.
#define JSB_FORWARD_TOUCH(method, arg, kind, call)                                                                     \
    void JSTouchDelegate::method(arg, engine::CCEvent*) {                                                              \
        JSContext* cx = touchContext(m_obj);                                                                           \
        if (!cx) {                                                                                                     \
            return;                                                                                                    \
        }                                                                                                              \
        retain();                                                                                                      \
        JS::RootedObject owner(cx, m_obj.get());                                                                       \
        ScriptingCore::getInstance()->call(kind, value, owner);                                                        \
        release();                                                                                                     \
    }

// The kind tells the host which event to raise: 0 began, 1 moved, 2 ended, 3 cancelled, with the
// same numbering for the single-touch and the touch-set calls.
JSB_FORWARD_TOUCH(ccTouchMoved, engine::CCTouch* value, 1, executeCustomTouchEvent)
JSB_FORWARD_TOUCH(ccTouchEnded, engine::CCTouch* value, 2, executeCustomTouchEvent)
JSB_FORWARD_TOUCH(ccTouchCancelled, engine::CCTouch* value, 3, executeCustomTouchEvent)
JSB_FORWARD_TOUCH(ccTouchesBegan, engine::CCSet* value, 0, executeCustomTouchesEvent)
JSB_FORWARD_TOUCH(ccTouchesMoved, engine::CCSet* value, 1, executeCustomTouchesEvent)
JSB_FORWARD_TOUCH(ccTouchesEnded, engine::CCSet* value, 2, executeCustomTouchesEvent)
JSB_FORWARD_TOUCH(ccTouchesCancelled, engine::CCSet* value, 3, executeCustomTouchesEvent)
#undef JSB_FORWARD_TOUCH
