// DictionaryHelper: the one door through which the studio readers read parsed
// JSON. Each typed getter takes the object that describes one thing, a key
// and the caller's default, and gives the default whenever the object or the
// member is absent or null, or the member is of another kind than the getter
// reads; indexed getters give it for an index outside the array. No getter
// lets a value reach one of rapidjson's own checks, so text from any file is
// safe to read through it.
//
// The getters keep no state and need no instance: they run on the main
// thread and on the armature loader's thread alike. shareHelper() and
// purgeDictionaryHelper() are kept for callers that go through an instance;
// purging frees nothing another thread could still be using.
//
// parse() is how readers parse text: iteratively (no recursion however deep
// the nesting) and by length, so text needs no terminating zero.
#pragma once

#include "Studio/Json/RapidJson.h"

#include <cstddef>
#include <string>

namespace engine::extension {

class DictionaryHelper {
public:
    // The one instance; its getters are the static ones below.
    static DictionaryHelper* shareHelper();
    // Kept for callers of the instance form; nothing is freed.
    static void purgeDictionaryHelper();

    // Parses length bytes of text into document. Text that is not valid JSON
    // leaves the document null, which every getter reads as empty.
    static void parse(rapidjson::Document& document, const char* text, size_t length);
    // The same; false for text that is not valid JSON, with *error saying
    // what the parser found and where ("Missing a comma ... at line 3,
    // column 7").
    static bool parse(rapidjson::Document& document, const char* text, size_t length, std::string* error);

    // Member key of an object root; the shared null value when root is no
    // object or has no such member.
    static const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, const char* key);
    // Element index of the array member key; the null value when there is none.
    static const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, const char* key, int index);
    // Element index of the array root; the null value when there is none.
    static const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, int index);

    // An integer member, or a number of another kind truncated toward zero
    // (saturating at the ends of int; NaN gives the default).
    static int getIntValue_json(const rapidjson::Value& root, const char* key, int def = 0);
    // Any number narrowed to float.
    static float getFloatValue_json(const rapidjson::Value& root, const char* key, float def = 0.0f);
    // true only for JSON true; any other present, non-null value gives false.
    static bool getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def = false);
    // The member's text, which lives as long as the document; def for a
    // member that is not a string.
    static const char* getStringValue_json(const rapidjson::Value& root, const char* key, const char* def = nullptr);
    // The element count of an array member.
    static int getArrayCount_json(const rapidjson::Value& root, const char* key, int def = 0);
    static float getFloatValueFromArray_json(const rapidjson::Value& root, const char* key, int index,
                                             float def = 0.0f);
    static const char* getStringValueFromArray_json(const rapidjson::Value& root, const char* key, int index,
                                                    const char* def = nullptr);
    // Element index of the array member key (the null value when there is none).
    static const rapidjson::Value& getDictionaryFromArray_json(const rapidjson::Value& root, const char* key,
                                                               int index);

    // root is not null.
    static bool checkObjectExist_json(const rapidjson::Value& root);
    // root is an object with a member key.
    static bool checkObjectExist_json(const rapidjson::Value& root, const char* key);
    // root is an array and index is one of its elements.
    static bool checkObjectExist_json(const rapidjson::Value& root, int index);

private:
    DictionaryHelper() = default;
};

} // namespace engine::extension
