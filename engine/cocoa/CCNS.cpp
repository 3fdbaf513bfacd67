/*
 * Parses the brace notation into geometry values. splitWithForm handles one "{a,b}" pair by way of
 * split, and the point and size readers convert its two parts. The rectangle reader first cuts its
 * text into two such pairs. Only the shape is checked, not whether the parts are numbers.
 */
#include "cocoa/CCNS.h"

#include "support/Numbers.h"

#include <cstring>

namespace engine {

// "a,,b" with "," gives "a", "" and "b", and an empty src gives one empty piece. An empty token
// would match everywhere without advancing, so it counts as not found and src stays whole.
void split(const std::string& src, const char* token, strArray& vect) {
    const size_t tokenLength = strlen(token);
    size_t start = 0;
    while (true) {
        size_t found = tokenLength == 0 ? std::string::npos : src.find(token, start);
        if (found == std::string::npos) {
            vect.push_back(src.substr(start));
            return;
        }
        vect.push_back(src.substr(start, found - start));
        start = found + tokenLength;
    }
}

// strs must come in empty: split appends to it, and the size is then compared with 2.
bool splitWithForm(const char* pStr, strArray& strs) {
    if (pStr == nullptr || pStr[0] == '\0') {
        return false;
    }
    const std::string content = pStr;
    const size_t left = content.find('{');
    const size_t right = content.find('}');
    if (left == std::string::npos || right == std::string::npos || right < left) {
        return false;
    }
    const std::string inner = content.substr(left + 1, right - left - 1);
    // Since right is the first closing brace, this catches a second opening one, as in "{{1,2}".
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos) {
        return false;
    }
    split(inner, ",", strs);
    // Turns away "{1}", "{1,2,3}" and "{1,}".
    if (strs.size() != 2 || strs[0].empty() || strs[1].empty()) {
        strs.clear();
        return false;
    }
    return true;
}

CCRect CCRectFromString(const char* pszContent) {
    if (pszContent == nullptr) {
        return CCRectZero;
    }
    std::string content = pszContent;

    const size_t left = content.find('{');
    size_t right = content.find('}');
    // Steps to the third closing brace, the outer one in "{{1,2},{3,4}}"; fewer than three give
    // the zero rectangle.
    for (int i = 1; i < 3 && right != std::string::npos; ++i) {
        right = content.find('}', right + 1);
    }
    if (left == std::string::npos || right == std::string::npos || right < left) {
        return CCRectZero;
    }

    // Without the outer braces the example is "{1,2},{3,4}". The comma is searched from the first
    // closing brace on, to skip the one inside the point, which leaves "{1,2}" and "{3,4}".
    content = content.substr(left + 1, right - left - 1);
    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) {
        return CCRectZero;
    }
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) {
        return CCRectZero;
    }

    const std::string pointText = content.substr(0, comma);
    const std::string sizeText = content.substr(comma + 1);
    strArray pointParts;
    strArray sizeParts;
    if (!splitWithForm(pointText.c_str(), pointParts) || !splitWithForm(sizeText.c_str(), sizeParts)) {
        return CCRectZero;
    }
    return CCRect(static_cast<float>(ccAtof(pointParts[0].c_str())), static_cast<float>(ccAtof(pointParts[1].c_str())),
                  static_cast<float>(ccAtof(sizeParts[0].c_str())), static_cast<float>(ccAtof(sizeParts[1].c_str())));
}

CCPoint CCPointFromString(const char* pszContent) {
    strArray parts;
    if (!splitWithForm(pszContent, parts)) {
        return CCPointZero;
    }
    return CCPoint(static_cast<float>(ccAtof(parts[0].c_str())), static_cast<float>(ccAtof(parts[1].c_str())));
}

CCSize CCSizeFromString(const char* pszContent) {
    strArray parts;
    if (!splitWithForm(pszContent, parts)) {
        return CCSizeZero;
    }
    return CCSize(static_cast<float>(ccAtof(parts[0].c_str())), static_cast<float>(ccAtof(parts[1].c_str())));
}

} // namespace engine
