// Property lists (the XML form) to and from the engine's containers: every
// leaf reads as a CCString (integers in decimal, reals in shortest round-trip
// form, true "1", false "0"); dates and data are dropped. Only strings,
// arrays and string-keyed dictionaries are written; other objects are
// skipped. Internal to the file utilities.
#pragma once

#include <string>

namespace engine {

class CCArray;
class CCDictionary;

namespace plist {

// A new dictionary (count 1) from the top-level dictionary of the text, or
// null when the text is not a property list with a dictionary at the top.
CCDictionary* dictionaryFromXml(const char* text, size_t length);
// A new array (count 1) of the top-level array, or null when there is none.
CCArray* arrayFromXml(const char* text, size_t length);
// The XML property list of the dictionary (null writes an empty one).
std::string xmlFromDictionary(CCDictionary* dict);

} // namespace plist
} // namespace engine
