// Pairing of natives with script objects under a moving collector: one script
// object per native across forced moves, life while the native lives, the
// stale-object rule, plain objects paired by hand, and the same with moving
// turned off.
#include "ScriptTestSupport.h"

#include "jsb_entry.h"

#include <js/GCAPI.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::test {
namespace {

const JSClass kThingClass = {"Thing", JSB_CLASS_FLAGS, nullptr, nullptr, nullptr, nullptr};

class Thing : public CCObject {
public:
    int value = 0;
};

// A bound method in the style of the generated ones: "Invalid Native Object"
// for a script object without a live native.
bool thingValue(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedObject self(cx);
    if (!args.computeThis(cx, &self)) {
        return false;
    }
    auto* thing = static_cast<Thing*>(jsb_get_native(self));
    if (!thing) {
        return jsb_raise(cx, "Invalid Native Object");
    }
    args.rval().setInt32(thing->value);
    return true;
}

const JSFunctionSpec kThingMethods[] = {JS_FN("value", JSB_NATIVE(thingValue), 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
                                        JS_FS_END};

void registerThing(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject proto(
        cx, JS_InitClass(cx, global, nullptr, &kThingClass, nullptr, 0, nullptr, kThingMethods, nullptr, nullptr));
    ASSERT_TRUE(proto);
    jsb_register_type_class(TypeTest<Thing>::s_id(), &kThingClass, proto, nullptr);
}

class PairingTest : public ScriptHostTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        core->setObjectMoving(GetParam());
        JS::RootedObject global(cx, core->getGlobalObject());
        registerThing(cx, global);
    }
    JSObject* scriptObjectOf(Thing* thing) {
        js_proxy* p = jsb_create_proxy_of_type(cx, thing, jsb_find_type_class(TypeTest<Thing>::s_id()));
        return p ? p->obj.get() : nullptr;
    }
};

TEST_P(PairingTest, OneScriptObjectPerNativeAcrossForcedMoves) {
    const int count = 20000;
    std::vector<std::unique_ptr<Thing>> things;
    std::vector<uintptr_t> before;
    for (int i = 0; i < count; ++i) {
        things.push_back(std::make_unique<Thing>());
        things.back()->value = i;
        JS::RootedObject obj(cx, scriptObjectOf(things.back().get()));
        ASSERT_TRUE(obj);
        JS::RootedValue tag(cx, JS::Int32Value(i));
        ASSERT_TRUE(JS_SetProperty(cx, obj, "tag", tag));
        before.push_back(reinterpret_cast<uintptr_t>(obj.get()));
    }
    moveEverything();
    moveEverything();

    int moved = 0;
    for (int i = 0; i < count; ++i) {
        js_proxy* p = jsb_get_native_proxy(things[i].get());
        ASSERT_NE(p, nullptr);
        JS::RootedObject obj(cx, p->obj.get());
        if (reinterpret_cast<uintptr_t>(obj.get()) != before[i]) {
            ++moved;
        }
        // Same object (its own property came along), still paired both ways.
        JS::RootedValue tag(cx);
        ASSERT_TRUE(JS_GetProperty(cx, obj, "tag", &tag));
        ASSERT_EQ(tag.toInt32(), i);
        ASSERT_EQ(jsb_get_js_proxy(obj), p);
        ASSERT_EQ(jsb_get_native(obj), things[i].get());
        ASSERT_EQ(scriptObjectOf(things[i].get()), obj.get());
    }
    EXPECT_EQ(jsb_proxy_count(), static_cast<size_t>(count));
    if (GetParam()) {
        EXPECT_GT(moved, count / 2) << "a pairing test that moves nothing proves nothing";
    } else {
        EXPECT_EQ(moved, 0);
    }
}

TEST_P(PairingTest, ScriptObjectLivesWithItsNativeAndStaleObjectsAreRefused) {
    auto* thing = new Thing();
    thing->value = 7;
    JS::RootedObject global(cx, core->getGlobalObject());
    {
        JS::RootedObject obj(cx, scriptObjectOf(thing));
        JS::RootedValue v(cx, JS::ObjectValue(*obj));
        ASSERT_TRUE(JS_SetProperty(cx, global, "kept", v));
    }
    // Only the pairing holds this one.
    auto* unreferenced = new Thing();
    {
        JS::RootedObject obj(cx, scriptObjectOf(unreferenced));
        JS::RootedValue mark(cx, JS::Int32Value(99));
        ASSERT_TRUE(JS_SetProperty(cx, obj, "mark", mark));
    }
    moveEverything();
    EXPECT_EQ(evalNumber("kept.value()"), 7);
    {
        JS::RootedObject again(cx, scriptObjectOf(unreferenced));
        JS::RootedValue mark(cx);
        ASSERT_TRUE(JS_GetProperty(cx, again, "mark", &mark));
        EXPECT_EQ(mark, JS::Int32Value(99)) << "the paired object was collected while its native lived";
    }

    // Destroying the native breaks the pair; the kept object is stale.
    thing->release();
    EXPECT_EQ(jsb_get_native_proxy(thing), nullptr);
    EXPECT_EQ(evalString("var m; try { kept.value(); } catch (e) { m = String(e.message); } m"),
              "Invalid Native Object");

    // After the native goes, its former script object is collectable: only
    // the one still referenced by a global remains paired-or-reachable.
    unreferenced->release();
    EXPECT_EQ(jsb_proxy_count(), 0u);
    moveEverything();
    EXPECT_FALSE(JS_IsExceptionPending(cx));
}

TEST_P(PairingTest, PlainObjectPairedByHandSurvivesCollections) {
    Thing thing;
    thing.value = 3;
    {
        JS::RootedObject plain(cx, JS_NewPlainObject(cx));
        ASSERT_TRUE(plain);
        ASSERT_NE(jsb_new_proxy(&thing, plain), nullptr);
        JS::RootedValue mark(cx, JS::Int32Value(5));
        ASSERT_TRUE(JS_SetProperty(cx, plain, "mark", mark));
    }
    // Plenty of young garbage so the nursery is evicted.
    EXPECT_TRUE(evalBool("var a = []; for (var i = 0; i < 100000; ++i) a.push({i: i}); a = null; true"));
    moveEverything();
    js_proxy* p = jsb_get_native_proxy(&thing);
    ASSERT_NE(p, nullptr);
    JS::RootedObject plain(cx, p->obj.get());
    JS::RootedValue mark(cx);
    ASSERT_TRUE(JS_GetProperty(cx, plain, "mark", &mark));
    EXPECT_EQ(mark, JS::Int32Value(5));
    EXPECT_EQ(jsb_get_js_proxy(plain), p);
    EXPECT_EQ(jsb_get_native(plain), &thing);

    // Pairing the object again with another native keeps pairs one to one.
    Thing other;
    jsb_new_proxy(&other, plain);
    EXPECT_EQ(jsb_get_native_proxy(&thing), nullptr);
    EXPECT_EQ(jsb_get_native(plain), &other);
    jsb_remove_proxy(jsb_get_native_proxy(&other), jsb_get_js_proxy(plain));
    EXPECT_EQ(jsb_get_js_proxy(plain), nullptr);
    EXPECT_EQ(jsb_proxy_count(), 0u);
}

TEST_P(PairingTest, TypeTableKeepsTheFirstRegistrationAndLooksUpByDynamicName) {
    js_type_class* first = jsb_find_type_class(TypeTest<Thing>::s_id());
    ASSERT_NE(first, nullptr);
    JS::RootedObject otherProto(cx, JS_NewPlainObject(cx));
    EXPECT_EQ(jsb_register_type_class(TypeTest<Thing>::s_id(), &kThingClass, otherProto, nullptr), first);
    EXPECT_NE(first->proto.get(), otherProto.get());
    // An unregistered dynamic type falls back to the id the caller names.
    EXPECT_EQ(jsb_get_type_for_dynamic_name("N6engine9CCUnknownE", TypeTest<Thing>::s_id()), first);
    EXPECT_EQ(jsb_get_type_for_dynamic_name("N6engine9CCUnknownE", 12345u), nullptr);
    // No type, no pairing.
    Thing thing;
    EXPECT_EQ(jsb_create_proxy_of_type(cx, &thing, nullptr), nullptr);
    EXPECT_EQ(jsb_proxy_count(), 0u);
}

// Tracks whether one object survives collections, without keeping it alive.
struct WeakWatch {
    JS::Heap<JSObject*> obj;
    static void update(JSTracer* trc, void* data) {
        auto* watch = static_cast<WeakWatch*>(data);
        if (watch->obj.unbarrieredGet()) {
            JS_UpdateWeakPointerAfterGC(trc, &watch->obj);
        }
    }
};

TEST_P(PairingTest, PairedObjectIsCollectableOnceItsNativeIsGone) {
    auto* thing = new Thing();
    WeakWatch watch;
    watch.obj = scriptObjectOf(thing);
    ASSERT_TRUE(JS_AddWeakPointerZonesCallback(cx, WeakWatch::update, &watch));
    moveEverything();
    EXPECT_NE(watch.obj.unbarrieredGet(), nullptr) << "collected while its native lives";
    EXPECT_EQ(jsb_get_native(watch.obj.unbarrieredGet()), thing);
    thing->release();
    moveEverything();
    EXPECT_EQ(watch.obj.unbarrieredGet(), nullptr) << "still alive after its native went";
    JS_RemoveWeakPointerZonesCallback(cx, WeakWatch::update);
}

INSTANTIATE_TEST_SUITE_P(Moving, PairingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return row.param ? std::string("MovingOn") : std::string("MovingOff");
                         });

} // namespace
} // namespace engine::test
