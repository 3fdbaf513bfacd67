// The engine's text conversions between UTF-8 (engine strings and files) and
// UTF-16 (script strings, bitmap-font line layout), and helpers on UTF-16
// text. Nothing here logs or keeps state.
#pragma once

#include <vector>

namespace engine {

// The units before the terminator.
int cc_wcslen(const unsigned short* str);

// Removes the trailing run of white space (isspace_unicode).
void cc_utf8_trim_ws(std::vector<unsigned short>* str);

// Unicode white space: 0x09-0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000-0x200A,
// 0x2028, 0x2029, 0x202F, 0x205F and 0x3000.
bool isspace_unicode(unsigned short ch);

// The index of the last unit that differs from c, or -1.
int cc_utf8_find_last_not_char(const std::vector<unsigned short>& str, unsigned short c);

// Erases from index to the end; nothing for an index outside the vector.
void cc_utf8_trim_from(std::vector<unsigned short>* str, int index);

// The units before the terminator, in order.
std::vector<unsigned short> cc_utf16_vec_from_utf16_str(const unsigned short* str);

// A new zero-terminated UTF-16 buffer (free with delete[]) and its length in
// units; null for null or ill-formed UTF-8 (length then untouched).
unsigned short* cc_utf8_to_utf16(const char* str_old, int* length = nullptr);

// A new zero-terminated UTF-8 buffer (free with delete[]) and its length in
// bytes. A leading 0xFEFF is dropped and a leading 0xFFFE swaps the byte
// order; null for null text or an unpaired surrogate.
char* cc_utf16_to_utf8(const unsigned short* str, int* length = nullptr);

} // namespace engine
