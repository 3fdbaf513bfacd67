// CommandJson: reading and writing the JSON objects that pass between the
// scripts and the platform services: commands, replies and the account
// server's answers. Parsing is iterative and checks UTF-8; kinds are checked
// before every access; values nested deeper than a limit are refused, since
// copying and writing them recurses.
#pragma once

#include <rapidjson/document.h>

#include <memory>
#include <string>

namespace command_json {

// The text as a JSON object, or null when it is none (not JSON, another
// kind, invalid UTF-8, trailing text, or nested deeper than maxNesting). An
// escaped unpaired surrogate, high or low, reads as U+FFFD.
std::unique_ptr<rapidjson::Document> parseObject(const char* text, size_t size, int maxNesting);

// Whether no array or object inside value lies more than maxNesting levels
// deep (value itself is level 1). Walks without recursion.
bool nestedWithin(const rapidjson::Value& value, int maxNesting);

// A member's integer value as the platform reads one: a number's whole part
// (clamped to int), a text's leading integer ("12abc" 12, "x" 0), true 1;
// 0 when the member is missing or of another kind.
int memberInt(const rapidjson::Value* object, const char* name);
// A member's floating-point value, read the same way.
double memberDouble(const rapidjson::Value* object, const char* name);
// A member as text: a text as it is, a number in its shortest form, true
// and false as "1" and "0"; "0" when missing or of another kind.
std::string memberText(const rapidjson::Value* object, const char* name);
// A text member, or "" when the member is missing or no text.
std::string memberString(const rapidjson::Value* object, const char* name);

// The value as compact JSON text.
std::string write(const rapidjson::Value& value);

} // namespace command_json
