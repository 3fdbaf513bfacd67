// Property lists (read in the XML and binary forms, written in XML) to and from the engine's containers: every
// leaf reads as a CCString (integers in decimal, reals in shortest round-trip
// form, true "1", false "0"); dates and data are dropped. Only strings,
// arrays and string-keyed dictionaries are written; other objects are
// skipped. Internal to the file utilities and the user defaults, which
// write their store through xmlDocument.
#pragma once

#include <functional>
#include <string>

namespace tinyxml2 {
class XMLPrinter;
}

namespace engine {

class CCArray;
class CCDictionary;
class CCObject;

namespace plist {

// The deepest nesting of arrays and dictionaries that either form reads: a
// file nested deeper is refused whole, in either form alike, and the writer
// leaves out what would lie deeper. It is the most the XML parser holds
// (its limit of 100 elements of nesting counts the plist element and a leaf
// value besides the containers), so every XML file that parses is read.
inline constexpr int kMaxDepth = 96;

// A new dictionary (count 1) from the top-level dictionary of the data (XML
// or binary), or null when it is not a property list with a dictionary at
// the top. When refusal is given, a reason worth a line naming the file is
// put there (nesting deeper than kMaxDepth); other failures leave it empty.
CCDictionary* dictionaryFromData(const char* data, size_t length, std::string* refusal = nullptr);
// A new array (count 1) of the top-level array, or null when there is none.
CCArray* arrayFromData(const char* data, size_t length, std::string* refusal = nullptr);

// The binary form: whether the data starts like one, and its top object
// (null, with tooDeep set, for nesting deeper than kMaxDepth).
bool isBinary(const char* data, size_t length);
CCObject* objectFromBinary(const char* data, size_t length, bool* tooDeep = nullptr);
// The XML property list of the dictionary (null writes an empty one).
std::string xmlFromDictionary(CCDictionary* dict);
// An XML property list's text: its declaration, document type and plist
// element, around the top value that writeTop prints.
std::string xmlDocument(const std::function<void(tinyxml2::XMLPrinter&)>& writeTop);

} // namespace plist
} // namespace engine
