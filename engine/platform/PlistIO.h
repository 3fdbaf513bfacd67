// Property lists (read in the XML and binary forms, written in XML) to and from the engine's containers: every
// leaf reads as a CCString (integers in decimal, reals in shortest round-trip
// form, true "1", false "0"); dates and data are dropped. Only strings,
// arrays and string-keyed dictionaries are written; other objects are
// skipped. Internal to the file utilities.
#pragma once

#include <string>

namespace engine {

class CCArray;
class CCDictionary;
class CCObject;

namespace plist {

// The deepest nesting of arrays and dictionaries either form reads.
inline constexpr int kMaxDepth = 256;

// A new dictionary (count 1) from the top-level dictionary of the data (XML
// or binary), or null when it is not a property list with a dictionary at
// the top.
CCDictionary* dictionaryFromData(const char* data, size_t length);
// A new array (count 1) of the top-level array, or null when there is none.
CCArray* arrayFromData(const char* data, size_t length);

// The binary form: whether the data starts like one, and its top object.
bool isBinary(const char* data, size_t length);
CCObject* objectFromBinary(const char* data, size_t length);
// The XML property list of the dictionary (null writes an empty one).
std::string xmlFromDictionary(CCDictionary* dict);

} // namespace plist
} // namespace engine
