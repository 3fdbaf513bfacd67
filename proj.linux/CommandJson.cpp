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

const rapidjson::Value* member(const rapidjson::Value* object, const char* name) {
    if (!object || !object->IsObject()) {
        return nullptr;
    }
    auto it = object->FindMember(name);
    return it == object->MemberEnd() ? nullptr : &it->value;
}

} // namespace

bool nestedWithin(const rapidjson::Value& value, int maxNesting) {
    std::vector<std::pair<const rapidjson::Value*, int>> stack{{&value, 1}};
    while (!stack.empty()) {
        auto [at, depth] = stack.back();
        stack.pop_back();
        if (!at->IsObject() && !at->IsArray()) {
            continue;
        }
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
    auto document = std::make_unique<rapidjson::Document>();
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
    char buffer[40];
    std::to_chars_result end{};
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

std::string memberString(const rapidjson::Value* object, const char* name) {
    const rapidjson::Value* value = member(object, name);
    return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : std::string();
}

std::string write(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace command_json
