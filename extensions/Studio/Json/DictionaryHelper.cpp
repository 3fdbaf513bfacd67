/*
 * Reads values out of parsed rapidjson trees by pointer lookups that give null where nothing
 * matches. Keyed getters go through member(), indexed ones pass its result or the root on to
 * element(), and a test of kind comes before any conversion by toInt() or toFloat(). The getters
 * that return a reference fall back on one shared null value, so their results can be nested
 * without a test between them. parse() fills the document these lookups walk and turns a failure
 * into a null document with a readable position.
 */
#include "Studio/Json/DictionaryHelper.h"

#include "support/Numbers.h"

#include <rapidjson/error/en.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace engine::extension {

namespace {

// Built once on first use and then only read, so a reference to it outlives any document and can
// be shared between threads.
const rapidjson::Value& nullValue() {
    static const rapidjson::Value value;
    return value;
}

// The member, or null when root is no object, the key is null or absent.
const rapidjson::Value* member(const rapidjson::Value& root, const char* key) {
    // FindMember() asserts that root is an object, so the kind is tested first. A member whose
    // value is JSON null still gives a non-null pointer here; present() is what tells the two
    // apart.
    if (key == nullptr || !root.IsObject()) {
        return nullptr; // no key, or not an object: no member
    }
    // The first member whose name has the key's bytes, as FindMember does.
    rapidjson::Value::ConstMemberIterator it = root.FindMember(key);
    return it == root.MemberEnd() ? nullptr : &it->value;
}

// Element index of an array, or null.
const rapidjson::Value* element(const rapidjson::Value* array, int index) {
    // A null array is accepted so that the result of member() can be passed straight in. The sign
    // is tested before the cast to unsigned; with three elements, 0 to 2 pass while -1 and 3 give
    // null.
    if (array == nullptr || !array->IsArray() || index < 0 || static_cast<unsigned>(index) >= array->Size()) {
        return nullptr; // not an array, or an index outside it: no element
    }
    return &(*array)[static_cast<rapidjson::SizeType>(index)];
}

// Treats an absent member and an explicit JSON null alike, which is why both give the caller's
// default.
bool present(const rapidjson::Value* value) { return value != nullptr && !value->IsNull(); }

// The value must already be known to be a number: whatever fails the first four tests is read as
// an unsigned 64-bit integer, and GetUint64() asserts on any other kind. Large integers lose
// precision in the narrowing, so 16777217 becomes 16777216.
float toFloat(const rapidjson::Value& value) {
    if (value.IsDouble()) {
        return static_cast<float>(value.GetDouble());
    }
    if (value.IsInt()) {
        return static_cast<float>(value.GetInt());
    }
    if (value.IsUint()) {
        return static_cast<float>(value.GetUint());
    }
    if (value.IsInt64()) {
        return static_cast<float>(value.GetInt64());
    }
    return static_cast<float>(value.GetUint64());
}

// Needs a number, as toFloat() does. rapidjson marks an integer with each type it fits, so the
// tests run from narrow to wide: 3000000000 fails IsInt(), passes IsInt64() and is clamped to
// 2147483647.
int toInt(const rapidjson::Value& value) {
    if (value.IsInt()) {
        return value.GetInt();
    }
    if (value.IsInt64()) {
        const int64_t v = value.GetInt64();
        return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
    }
    // Only integers above the signed 64-bit range get this far, so the upper bound is the one that
    // matters.
    if (value.IsUint64()) {
        const uint64_t v = value.GetUint64();
        return v > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(v);
    }
    // What remains is a double, including integer literals too large for 64 bits.
    return ccSaturatingInt(value.GetDouble());
}

} // namespace

DictionaryHelper* DictionaryHelper::shareHelper() {
    static DictionaryHelper helper;
    return &helper;
}

void DictionaryHelper::purgeDictionaryHelper() {}

// For callers that need no message: a failure shows only in the document being null.
void DictionaryHelper::parse(rapidjson::Document& document, const char* text, size_t length) {
    std::string ignored;
    parse(document, text, length, &ignored);
}

// error must point to a string, since each failure writes through it; on success it is left as it
// was.
bool DictionaryHelper::parse(rapidjson::Document& document, const char* text, size_t length, std::string* error) {
    if (text == nullptr) {
        // Clears what an earlier parse left, so a reused document does not pass for the new one.
        document.SetNull();
        *error = "no text";
        return false;
    }
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    if (!document.HasParseError()) {
        return true;
    }
    // The offset is capped because the loop below indexes text, which has only length bytes.
    const size_t offset = std::min(document.GetErrorOffset(), length);
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    std::string what = rapidjson::GetParseError_En(document.GetParseError());
    if (!what.empty() && what.back() == '.') {
        what.pop_back(); // the position follows
    }
    *error = what + " at line " + std::to_string(line) + ", column " + std::to_string(column);
    document.SetNull();
    return false;
}

// The reference points into root's own tree and is good only as long as that tree is unchanged.
const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, const char* key) {
    const rapidjson::Value* value = member(root, key);
    return value ? *value : nullValue();
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, const char* key,
                                                                int index) {
    const rapidjson::Value* value = element(member(root, key), index);
    return value ? *value : nullValue();
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, int index) {
    const rapidjson::Value* value = element(&root, index);
    return value ? *value : nullValue();
}

// Text is not converted: a member holding the string "5" gives def.
int DictionaryHelper::getIntValue_json(const rapidjson::Value& root, const char* key, int def) {
    const rapidjson::Value* value = member(root, key);
    return present(value) && value->IsNumber() ? toInt(*value) : def;
}

float DictionaryHelper::getFloatValue_json(const rapidjson::Value& root, const char* key, float def) {
    const rapidjson::Value* value = member(root, key);
    return present(value) && value->IsNumber() ? toFloat(*value) : def;
}

// Numbers do not count as booleans: a member holding 1 gives false even when def is true.
bool DictionaryHelper::getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def) {
    const rapidjson::Value* value = member(root, key);
    return present(value) ? value->IsTrue() : def;
}

// An empty string is a string, so it is returned as such and does not give def.
const char* DictionaryHelper::getStringValue_json(const rapidjson::Value& root, const char* key, const char* def) {
    const rapidjson::Value* value = member(root, key);
    return present(value) && value->IsString() ? value->GetString() : def;
}

// An empty array gives 0, not def, so a caller can tell it from a missing one by passing a
// negative def.
int DictionaryHelper::getArrayCount_json(const rapidjson::Value& root, const char* key, int def) {
    const rapidjson::Value* value = member(root, key);
    if (!present(value) || !value->IsArray()) {
        return def;
    }
    const rapidjson::SizeType size = value->Size();
    return size > static_cast<rapidjson::SizeType>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

float DictionaryHelper::getFloatValueFromArray_json(const rapidjson::Value& root, const char* key, int index,
                                                    float def) {
    const rapidjson::Value* value = element(member(root, key), index);
    return present(value) && value->IsNumber() ? toFloat(*value) : def;
}

const char* DictionaryHelper::getStringValueFromArray_json(const rapidjson::Value& root, const char* key, int index,
                                                           const char* def) {
    const rapidjson::Value* value = element(member(root, key), index);
    return present(value) && value->IsString() ? value->GetString() : def;
}

const rapidjson::Value& DictionaryHelper::getDictionaryFromArray_json(const rapidjson::Value& root, const char* key,
                                                                      int index) {
    return getSubDictionary_json(root, key, index);
}

// Fits the results of getSubDictionary_json(), where a missing member and an explicit null both
// come back as null.
bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root) { return !root.IsNull(); }

// Asks only whether the key is there: a member set to JSON null counts as existing, though the
// typed getters give their default for it.
bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, const char* key) {
    return member(root, key) != nullptr;
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, int index) {
    return element(&root, index) != nullptr;
}

} // namespace engine::extension
