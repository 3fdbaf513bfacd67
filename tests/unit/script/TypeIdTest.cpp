// The type-id hash and TypeTest: the worked values and the mangled names
// the bindings register under.
#include "js_proxy.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCSet.h"

#include <gtest/gtest.h>

namespace {

// Checks the hash against fixed ids, then the ids TypeTest derives from compiler type names.
// Letter case does not count: "abc" and "ABC" share an id, and null hashes to 0 like the empty
// name.
TEST(TypeIdTest, HashOfWorkedNames) {
    struct Case {
        const char* name;
        uint32_t id;
    };
    const Case cases[] = {
        {"", 0u},
        {"a", 65u},
        {"A", 65u},
        {"abc", 0x64A0AC80u},
        {"ABC", 0x64A0AC80u},
        {"N6engine8CCActionE", 0xAC5A32FFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsb_type_hash(c.name), c.id) << c.name;
    }
    EXPECT_EQ(jsb_type_hash(nullptr), 0u);
}

// In the mangled name each part follows its length: 6 for engine, 5 for CCSet, 7 for CCArray.
TEST(TypeIdTest, TypeTestHashesTheItaniumNameOnce) {
    EXPECT_STREQ(typeid(engine::CCSet).name(), "N6engine5CCSetE");
    EXPECT_EQ(TypeTest<engine::CCSet>::s_id(), jsb_type_hash("N6engine5CCSetE"));
    EXPECT_EQ(TypeTest<engine::CCArray>::s_id(), jsb_type_hash("N6engine7CCArrayE"));
    EXPECT_NE(TypeTest<engine::CCSet>::s_id(), TypeTest<engine::CCArray>::s_id());
    EXPECT_EQ(TypeTest<engine::CCSet>::s_id(), TypeTest<engine::CCSet>::s_id());
}

} // namespace
