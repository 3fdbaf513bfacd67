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

// The deepest nesting of arrays and dictionaries that either form reads; a
// file nested deeper is refused whole, in either form alike. It is the
// deepest any XML property list the XML parser (tinyxml2 9) holds, so every
// XML file that parses is read: the parser reads the content of at most 98
// nested elements (its limit of 100 counts the document and refuses the
// 100th), and an element written empty ("<array/>") has no content to read,
// so a bare top array over 97 more and an empty innermost one, 99 in all,
// is the deepest (a chain of dictionaries holds one less, as the key beside
// the innermost has content). The plist element, and a value with text at
// the bottom, each take one of those levels: under a plist element a list
// with a string at the bottom nests at most 96 deep, one whose innermost
// container is empty 97, or 98 when that is written "<array/>".
inline constexpr int kMaxDepth = 99;
// The deepest nesting the writer writes, leaving out what would lie deeper:
// under the plist element it writes, with a string at the bottom, the most
// the XML parser holds, so what it writes reads back.
inline constexpr int kMaxWrittenDepth = 96;

// A new dictionary (count 1) from the top-level dictionary of the data (XML
// or binary), or null when it is not a property list with a dictionary at
// the top. When refusal is given, a reason worth a line naming the file is
// put there (nesting deeper than kMaxDepth, or XML elements deeper than the
// parser reads); other failures leave it empty.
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
