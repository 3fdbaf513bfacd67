// The JSON getters over every kind of value and root: present values, null,
// missing keys, other kinds, indices outside the array, a root that is no
// object and text that does not parse all give the caller's default, with
// rapidjson's own checks on (they stop the process, so a getter that let a
// value reach one fails here). Also the first of two equal keys, deep nesting
// parsed without recursion, and text read by its length.
#include "Studio/Json/DictionaryHelper.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using engine::extension::DictionaryHelper;
using H = DictionaryHelper;

const char* kText = R"({
  "i": 3, "f": 2.5, "neg": -2.7, "big": 1e300, "u": 4294967295, "i64": -9007199254740993,
  "t": true, "no": false, "one": 1, "strue": "true", "s": "text", "n": null,
  "arr": [1.5, "x", null, {"k": 1}, 7], "obj": {"k": 2}, "dup": 1, "dup": 2, "empty": []
})";

class DictionaryHelperTest : public testing::Test {
protected:
    void SetUp() override {
        H::parse(doc, kText, std::strlen(kText));
        ASSERT_TRUE(doc.IsObject());
        H::parse(invalid, "{\"i\": 3,", 8);
        H::parse(arrayRoot, "[1, 2]", 6);
        H::parse(numberRoot, "5", 1);
    }

    rapidjson::Document doc;
    rapidjson::Document invalid;
    rapidjson::Document arrayRoot;
    rapidjson::Document numberRoot;
    const rapidjson::Value nullRoot;
};

TEST_F(DictionaryHelperTest, TypedGettersReadTheirKindAndOtherwiseGiveTheDefault) {
    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        bool asBool;
        const char* asString; // null: the default
        int count;
    };
    // Defaults used below: int -9, float -9.5, bool (both tried), string
    // "def", count -1.
    const Case cases[] = {
        {"i", 3, 3.0f, false, nullptr, -1},
        {"f", 2, 2.5f, false, nullptr, -1},
        {"neg", -2, -2.7f, false, nullptr, -1},
        {"big", INT_MAX, INFINITY, false, nullptr, -1},
        {"u", INT_MAX, 4294967295.0f, false, nullptr, -1},
        {"i64", INT_MIN, -9007199254740993.0f, false, nullptr, -1},
        {"t", -9, -9.5f, true, nullptr, -1},
        {"no", -9, -9.5f, false, nullptr, -1},
        {"one", 1, 1.0f, false, nullptr, -1},
        {"strue", -9, -9.5f, false, "true", -1},
        {"s", -9, -9.5f, false, "text", -1},
        {"arr", -9, -9.5f, false, nullptr, 5},
        {"obj", -9, -9.5f, false, nullptr, -1},
        {"dup", 1, 1.0f, false, nullptr, -1},
        {"empty", -9, -9.5f, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(H::getIntValue_json(doc, c.key, -9), c.asInt);
        EXPECT_EQ(H::getFloatValue_json(doc, c.key, -9.5f), c.asFloat);
        // Every present value reads as a boolean: true only for JSON true.
        EXPECT_EQ(H::getBooleanValue_json(doc, c.key, true), c.asBool);
        EXPECT_EQ(H::getBooleanValue_json(doc, c.key, false), c.asBool);
        const char* text = H::getStringValue_json(doc, c.key, "def");
        EXPECT_STREQ(text, c.asString ? c.asString : "def");
        EXPECT_EQ(H::getArrayCount_json(doc, c.key, -1), c.count);
        EXPECT_TRUE(H::checkObjectExist_json(doc, c.key));
    }
}

TEST_F(DictionaryHelperTest, NullMissingAndEveryRootWithoutTheMemberGiveTheDefault) {
    const rapidjson::Value* roots[] = {&doc, &nullRoot, &invalid, &arrayRoot, &numberRoot};
    for (const rapidjson::Value* root : roots) {
        for (const char* key : {"n", "missing", "", static_cast<const char*>(nullptr)}) {
            SCOPED_TRACE(testing::Message() << "root kind " << root->GetType() << " key " << (key ? key : "(null)"));
            EXPECT_EQ(H::getIntValue_json(*root, key, -9), -9);
            EXPECT_EQ(H::getFloatValue_json(*root, key, -9.5f), -9.5f);
            EXPECT_TRUE(H::getBooleanValue_json(*root, key, true));
            EXPECT_FALSE(H::getBooleanValue_json(*root, key, false));
            EXPECT_STREQ(H::getStringValue_json(*root, key, "def"), "def");
            EXPECT_EQ(H::getStringValue_json(*root, key, nullptr), nullptr);
            EXPECT_EQ(H::getArrayCount_json(*root, key, -1), -1);
            EXPECT_EQ(H::getFloatValueFromArray_json(*root, key, 0, -9.5f), -9.5f);
            EXPECT_STREQ(H::getStringValueFromArray_json(*root, key, 0, "def"), "def");
            EXPECT_TRUE(H::getSubDictionary_json(*root, key).IsNull());
            EXPECT_TRUE(H::getSubDictionary_json(*root, key, 0).IsNull());
            EXPECT_TRUE(H::getDictionaryFromArray_json(*root, key, 0).IsNull());
        }
    }
    // A member that is present with null exists; a missing one does not.
    EXPECT_TRUE(H::checkObjectExist_json(doc, "n"));
    EXPECT_FALSE(H::checkObjectExist_json(doc, "missing"));
    EXPECT_FALSE(H::checkObjectExist_json(nullRoot, "i"));
    EXPECT_FALSE(H::checkObjectExist_json(arrayRoot, "i"));
    // Text that does not parse is read as null: nothing exists in it.
    EXPECT_FALSE(H::checkObjectExist_json(invalid));
    EXPECT_FALSE(H::checkObjectExist_json(nullRoot));
    EXPECT_TRUE(H::checkObjectExist_json(doc));
    EXPECT_TRUE(H::checkObjectExist_json(numberRoot));
}

TEST_F(DictionaryHelperTest, ArrayElementsByIndexWithBadIndicesAndKinds) {
    struct Case {
        int index;
        float asFloat;
        const char* asString;
        bool object;
    };
    const Case cases[] = {
        {0, 1.5f, "def", false},   {1, -9.5f, "x", false},         {2, -9.5f, "def", false},
        {3, -9.5f, "def", true},   {4, 7.0f, "def", false},        {5, -9.5f, "def", false},
        {-1, -9.5f, "def", false}, {INT_MAX, -9.5f, "def", false}, {INT_MIN, -9.5f, "def", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(H::getFloatValueFromArray_json(doc, "arr", c.index, -9.5f), c.asFloat);
        EXPECT_STREQ(H::getStringValueFromArray_json(doc, "arr", c.index, "def"), c.asString);
        const rapidjson::Value& item = H::getDictionaryFromArray_json(doc, "arr", c.index);
        EXPECT_EQ(item.IsObject(), c.object);
        EXPECT_EQ(H::getIntValue_json(item, "k", -9), c.object ? 1 : -9);
        EXPECT_EQ(&H::getSubDictionary_json(doc, "arr", c.index), &item);
        const bool inside = c.index >= 0 && c.index < 5;
        EXPECT_EQ(H::checkObjectExist_json(H::getSubDictionary_json(doc, "arr"), c.index), inside);
    }
    // Indexing a member that is no array, or an object root.
    EXPECT_EQ(H::getFloatValueFromArray_json(doc, "obj", 0, -9.5f), -9.5f);
    EXPECT_TRUE(H::getSubDictionary_json(doc, "s", 0).IsNull());
    EXPECT_FALSE(H::checkObjectExist_json(doc, 0));
    EXPECT_FALSE(H::checkObjectExist_json(H::getSubDictionary_json(doc, "obj"), 0));
    // The array root's elements.
    EXPECT_EQ(H::getSubDictionary_json(arrayRoot, 1).GetInt(), 2);
    EXPECT_TRUE(H::getSubDictionary_json(arrayRoot, 2).IsNull());
    EXPECT_TRUE(H::getSubDictionary_json(doc, 0).IsNull());
    EXPECT_EQ(H::getIntValue_json(H::getSubDictionary_json(doc, "obj"), "k", -9), 2);
}

TEST_F(DictionaryHelperTest, ParsingIsIterativeAndReadsTheGivenLengthOnly) {
    // Nesting far past what a recursive parser's stack would take.
    const int depth = 200000;
    std::string deep = "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    rapidjson::Document nested;
    H::parse(nested, deep.data(), deep.size());
    EXPECT_TRUE(nested.IsObject());
    EXPECT_EQ(H::getArrayCount_json(nested, "a", -1), 1);

    // The text's length decides; what follows is not read.
    const char text[] = {'{', '"', 'i', '"', ':', '4', '}', 'x', 'y'};
    rapidjson::Document cut;
    H::parse(cut, text, 7);
    EXPECT_EQ(H::getIntValue_json(cut, "i", -9), 4);
    H::parse(cut, text, 9);
    EXPECT_FALSE(H::checkObjectExist_json(cut));
    H::parse(cut, nullptr, 0);
    EXPECT_FALSE(H::checkObjectExist_json(cut));

    // The instance form reads the same way, and purging it loses nothing.
    DictionaryHelper* helper = DictionaryHelper::shareHelper();
    DictionaryHelper::purgeDictionaryHelper();
    EXPECT_EQ(helper->getIntValue_json(doc, "i", -9), 3);
    EXPECT_EQ(DictionaryHelper::shareHelper(), helper);
}

} // namespace
