// The platform services' record file.
#include "ServiceRecord.h"

#include <cstdio>
#include <fstream>

#include "PlatformRegistration.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/WritableNames.h"

namespace platform_services {

std::string jsonQuote(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so a UTF-8 byte such as 0xE6 counts as 230 and is copied unchanged; as a negative
    // char it would fall below 0x20 and be escaped.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string recordPath() { return engine::CCFileUtils::sharedFileUtils()->getWritablePath() + kRecordFile; }

void record(const std::string& service, const std::string& call,
            std::initializer_list<std::pair<const char*, std::string>> fields) {
    std::string line = "{\"service\":" + jsonQuote(service) + ",\"call\":" + jsonQuote(call);
    // Fields keep the caller's order; with none, the line holds just service and call.
    for (const auto& [name, value] : fields) {
        line += "," + jsonQuote(name) + ":" + jsonQuote(value);
    }
    line += "}\n";
    // Opened anew for each record and closed on return, so the line has left the stream's buffer
    // before the caller goes on; append mode keeps earlier lines.
    std::ofstream out(recordPath(), std::ios::app | std::ios::binary);
    out << line;
}

void declareRecordStore() {
    engine::declareWritableName({"the platform services' record", kRecordFile, nullptr, true});
}

} // namespace platform_services
