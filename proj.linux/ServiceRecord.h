// The platform services' record: on Linux each service appends what it was
// asked as one JSON line to "platform-services.jsonl" in the writable
// directory, where tests and a studio's checks read it.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace platform_services {

// The record file's name, and its path: the writable directory + the name.
inline constexpr const char* kRecordFile = "platform-services.jsonl";
std::string recordPath();
// Appends {"service":..,"call":..,<fields>} (fields: name/value pairs of texts).
void record(const std::string& service, const std::string& call,
            std::initializer_list<std::pair<const char*, std::string>> fields = {});
std::string jsonQuote(const std::string& text);

} // namespace platform_services
