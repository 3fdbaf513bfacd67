// The one way the engine, the extensions and the shell trim text they read
// (lines of files, header values, settings): the characters dropped are the
// caller's, since HTTP's optional white space is only a space and a tab
// while a file's lines drop every ASCII white space.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Every ASCII white space, as isspace sees it in the C locale.
inline constexpr std::string_view kAsciiSpace = " \t\n\v\f\r";

// text without the leading and trailing characters of space.
inline std::string trimmed(std::string_view text, std::string_view space = kAsciiSpace) {
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

// text without the trailing characters of space.
inline std::string trimmedEnd(std::string_view text, std::string_view space = kAsciiSpace) {
    const size_t last = text.find_last_not_of(space);
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

} // namespace engine
