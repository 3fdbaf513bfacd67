// Text forms of points, sizes and rectangles as property lists write them:
// "{x,y}", "{width,height}" and "{{x,y},{width,height}}". Malformed or null
// text gives the zero value; numbers are read as atof does, in the C locale.
#pragma once

#include "cocoa/CCGeometry.h"

#include <string>
#include <vector>

namespace engine {

using strArray = std::vector<std::string>;

CCRect CCRectFromString(const char* pszContent);
CCPoint CCPointFromString(const char* pszContent);
CCSize CCSizeFromString(const char* pszContent);

// Appends the pieces of src between occurrences of token, empty ones included.
void split(const std::string& src, const char* token, strArray& vect);

// Checks the "{a,b}" form (text around the braces ignored) and fills strs with
// the two non-empty parts; false with strs left empty otherwise.
bool splitWithForm(const char* pStr, strArray& strs);

} // namespace engine
