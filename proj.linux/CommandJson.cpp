// Command and answer JSON on rapidjson.
#include "CommandJson.h"

#include "support/Numbers.h"

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <utility>
#include <vector>

namespace command_json {

namespace {

// The four member readers below share this lookup: a null object, a value that is no object and a
// missing name all come back as null, and each reader turns that into its own default. The kind
// test comes first because FindMember may only be asked of an object. The result points into the
// object, so it lasts no longer than that.
const rapidjson::Value* member(const rapidjson::Value* object, const char* name) {
    if (!object || !object->IsObject()) {
        return nullptr;
    }
    auto it = object->FindMember(name);
    return it == object->MemberEnd() ? nullptr : &it->value;
}

// The code unit of the escape \uXXXX at text[at], or -1 when none is there.
int escapedUnit(const char* text, size_t size, size_t at) {
    // The subtraction is unsigned, so at must not pass size. The caller keeps to that: its loop
    // has at + 1 < size, and it looks at at + 6 only after a whole escape of six characters was
    // found at at.
    if (size - at < 6 || text[at] != '\\' || text[at + 1] != 'u') {
        return -1;
    }
    // Each hex digit shifts the unit by four bits: d83d goes 13, 216, 3459, 55357, which is
    // 0xD83D.
    int unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

// The text with every escaped unpaired surrogate (\ud800 with no low
// half after it, or a low half alone) written as \ufffd, as a script's
// JSON.stringify leaves them; empty when there is none. The reader refuses a
// lone high half and would store a lone low one as ill-formed UTF-8.
std::string withSurrogatesRepaired(const char* text, size_t size) {
    std::string repaired;
    // The end of the input already dealt with in repaired; still 0 at the end means that nothing
    // was replaced.
    size_t copied = 0;
    for (size_t at = 0; at + 1 < size; ++at) {
        if (text[at] != '\\') {
            continue;
        }
        const int unit = escapedUnit(text, size, at);
        // The -1 of other escapes such as \n lands here too. Stepping over the second character
        // keeps an escaped backslash followed by the plain text ud800 from being taken for a
        // surrogate.
        if (unit < 0xD800 || unit > 0xDFFF) {
            ++at; // past the escaped character, a backslash included
            continue;
        }
        if (unit <= 0xDBFF) {
            const int next = escapedUnit(text, size, at + 6);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // With the loop's own step this passes the 12 characters of both halves.
                at += 11; // a pair: kept
                continue;
            }
        }
        repaired.append(text + copied, at - copied).append("\\ufffd");
        copied = at + 6;
        at += 5;
    }
    if (copied > 0) {
        repaired.append(text + copied, size - copied);
    }
    return repaired;
}

} // namespace

bool nestedWithin(const rapidjson::Value& value, int maxNesting) {
    // The stack lives on the heap, so deep input cannot exhaust the call stack.
    std::vector<std::pair<const rapidjson::Value*, int>> stack{{&value, 1}};
    while (!stack.empty()) {
        // Copied out before the pop, since the pushes below may move the stack's storage.
        auto [at, depth] = stack.back();
        stack.pop_back();
        if (!at->IsObject() && !at->IsArray()) {
            continue;
        }
        // Tested only for containers: with a limit of 2, {"a":[1]} passes although the 1 is at
        // level 3, while {"a":[[]]} is refused for its inner array.
        if (depth > maxNesting) {
            return false;
        }
        if (at->IsObject()) {
            for (auto it = at->MemberBegin(); it != at->MemberEnd(); ++it) {
                stack.emplace_back(&it->value, depth + 1);
            }
        } else {
            for (auto it = at->Begin(); it != at->End(); ++it) {
                stack.emplace_back(&*it, depth + 1);
            }
        }
    }
    return true;
}

std::unique_ptr<rapidjson::Document> parseObject(const char* text, size_t size, int maxNesting) {
    const std::string repaired = text ? withSurrogatesRepaired(text, size) : std::string();
    if (!repaired.empty()) {
        text = repaired.data();
        size = repaired.size();
    }
    auto document = std::make_unique<rapidjson::Document>();
    // The iterative flag keeps the parser itself from recursing, so the depth can wait to be
    // checked on the finished document. Strings are copied into the document, so repaired may go
    // when this returns.
    document->Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(text, size);
    if (document->HasParseError() || !document->IsObject() || !nestedWithin(*document, maxNesting)) {
        return nullptr;
    }
    return document;
}

int memberInt(const rapidjson::Value* object, const char* name) {
    const rapidjson::Value* value = member(object, name);
    if (!value) {
        return 0;
    }
    if (value->IsInt()) {
        return value->GetInt();
    }
    // Fractions and integers outside int come this way: 2.9 gives 2, and 3000000000 gives
    // 2147483647.
    if (value->IsNumber()) {
        return engine::ccSaturatingInt(value->GetDouble());
    }
    if (value->IsString()) {
        return engine::ccAtoi(value->GetString());
    }
    return value->IsTrue() ? 1 : 0;
}

double memberDouble(const rapidjson::Value* object, const char* name) {
    const rapidjson::Value* value = member(object, name);
    if (!value) {
        return 0;
    }
    // Integers pass through double as well, so those beyond 2^53 may be rounded: 9007199254740993
    // reads as 9007199254740992.
    if (value->IsNumber()) {
        return value->GetDouble();
    }
    if (value->IsString()) {
        return engine::ccAtof(value->GetString());
    }
    return value->IsTrue() ? 1 : 0;
}

std::string memberText(const rapidjson::Value* object, const char* name) {
    const rapidjson::Value* value = member(object, name);
    if (!value) {
        return "0";
    }
    if (value->IsString()) {
        return std::string(value->GetString(), value->GetStringLength());
    }
    // Room for the longest results, 20 characters for a 64-bit integer and 24 for a double's
    // shortest form, so end needs no error check.
    char buffer[40];
    std::to_chars_result end{};
    // Integers are tried before doubles to keep every digit. A double takes the shorter of plain
    // and exponent notation: 2.50 gives "2.5", but 100000.0 gives "1e+05".
    if (value->IsInt64()) {
        end = std::to_chars(buffer, buffer + sizeof buffer, value->GetInt64());
    } else if (value->IsUint64()) {
        end = std::to_chars(buffer, buffer + sizeof buffer, value->GetUint64());
    } else if (value->IsNumber()) {
        end = std::to_chars(buffer, buffer + sizeof buffer, value->GetDouble());
    } else {
        return value->IsTrue() ? "1" : "0";
    }
    return std::string(buffer, end.ptr);
}

// Unlike memberText this converts nothing: a member holding the number 5 gives "", not "5".
std::string memberString(const rapidjson::Value* object, const char* name) {
    const rapidjson::Value* value = member(object, name);
    return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : std::string();
}

std::string write(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // Accept recurses once per level, so the value's depth should have been bounded first, as
    // parseObject does.
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace command_json
