// The game id's rule and the name a bundle without one is given.
#include "platform/linux/GameId.h"

#include "platform/linux/WritableNames.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace engine {

namespace {

bool idCharacter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

std::string hexByte(unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", c);
    return text;
}

// The value as a settings file would quote it, with what a terminal would
// not show as \xNN, so the message stays one line.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            out += hexByte(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string reason(const std::string& text) {
    if (text.empty()) {
        return "it is empty";
    }
    if (text == "." || text == "..") {
        return "it is " + quoted(text);
    }
    for (unsigned char c : text) {
        if (!idCharacter(c)) {
            return "it holds " + (c >= 0x20 && c < 0x7f ? quoted(std::string(1, static_cast<char>(c))) : hexByte(c));
        }
    }
    if (text.size() > kMaxGameIdLength) {
        return "it is " + std::to_string(text.size()) + " characters long";
    }
    // The game's directory would be that store of the saves an earlier
    // version kept in the games directory itself.
    if (const WritableName* kept = writableNameOf(text)) {
        return std::string("it is a name the client keeps in the writable directory (") + kept->what + ")";
    }
    return {};
}

} // namespace

std::string gameIdProblem(const std::string& text) {
    const std::string why = reason(text);
    if (why.empty()) {
        return {};
    }
    return std::string("setting ") + kGameIdSetting + " = " + quoted(text) + " is not a game id (1 to " +
           std::to_string(kMaxGameIdLength) + " letters, digits, \".\", \"_\" or \"-\", not \".\" or \"..\"): " + why;
}

uint64_t fnv1a64(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string derivedGameId(const std::string& bundleDirectory) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(bundleDirectory, ec);
    std::string path = ec ? bundleDirectory : canonical.string();
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (char& c : name) {
        if (!idCharacter(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    // A bundle at the root has no name of its own.
    if (name.empty()) {
        name = "bundle";
    }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a64(path)));
    constexpr size_t kHashDigits = 8;
    name.resize(std::min(name.size(), kMaxGameIdLength - 1 - kHashDigits));
    return name + "-" + std::string(hash, kHashDigits);
}

} // namespace engine
