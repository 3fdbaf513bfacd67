// What the gl functions work out from their arguments before GL sees them:
// how many bytes of client memory a call reads or writes (pixel rectangles
// walked the way GL walks them under the pack or unpack store, index lists),
// so a view too short for the call is refused instead of read or written
// past its end; and the list of GL's extensions as scripts receive it.
#pragma once

#include "platform/CCGL.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jsb_gl {

// One pixel of a format and type: the bytes of a group (a pixel) and of an
// element, the unit the row alignment is measured in.
struct PixelSize {
    unsigned group = 0;
    unsigned element = 0;
};
// The sizes of the pairs GL ES 2 and 3 and their extensions know; a pair
// none of them knows gets the largest pixel there is (16 bytes, measured in
// bytes), so no read reaches past what the view was checked for.
PixelSize pixelSize(GLenum format, GLenum type);

// The pixel store GL applies to a transfer: the alignment of each row start
// and, on ES 3 contexts, the row length and the skipped rows and pixels.
struct PixelStore {
    int alignment = 4;
    int rowLength = 0;
    int skipRows = 0;
    int skipPixels = 0;
};
// The store as GL has it now (GL_PACK_* for reads into client memory,
// GL_UNPACK_* for uploads).
PixelStore currentPackStore();
PixelStore currentUnpackStore();

// Bytes GL walks for a width x height rectangle: the skipped part, every row
// but the last padded to the alignment, and the last row unpadded. 0 for an
// empty or negative size (GL then reads nothing). Saturates at UINT64_MAX.
uint64_t rectangleBytes(int width, int height, GLenum format, GLenum type, const PixelStore& store);

// Bytes of count indices of type (1, 2 or 4; 4 for a type GL would refuse);
// 0 for a count below 1.
uint64_t indexBytes(int count, GLenum type);

// GL's extension string cut into names at blanks and commas. The character
// right after a separator always belongs to the next name, and the end of
// the text ends the last name unless a separator just before it was
// skipped over: "a b " gives a and b, "a, b" gives a and " b", "" gives "".
std::vector<std::string> splitExtensions(const char* text);

} // namespace jsb_gl
