// Fuzz target: a script's command text and the account server's answer to
// the login-session request, read as the platform services read them: the
// object (or nothing), the members the operations take as numbers and
// texts, the operation named by "func", the reply text written back, and
// what the answer says about the session.
#include "FuzzSupport.h"

#include "CommandJson.h"
#include "ViOSHelper.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    if (auto command = command_json::parseObject(text, size, ViOSHelper::kMaxNesting)) {
        for (const char* name : {"func", "money", "type", "info", "delay", "code", "serverUid", "statusValue"}) {
            (void)command_json::memberInt(command.get(), name);
            (void)command_json::memberDouble(command.get(), name);
            (void)command_json::memberText(command.get(), name);
            (void)command_json::memberString(command.get(), name);
        }
        const rapidjson::Value& root = *command; // const: C++20 finds the mutable iterators' == ambiguous
        auto func = root.FindMember("func");
        if (func != root.MemberEnd() && func->value.IsString()) {
            (void)ViOSHelper::operationNamed(std::string_view(func->value.GetString(), func->value.GetStringLength()));
        }
        (void)command_json::write(*command);
    }
    const ViOSHelper::LoginAnswer answer = ViOSHelper::readLoginAnswer(text, size);
    (void)answer.session.size();
    return 0;
}
