// PNG writing with libpng.
#include "platform/linux/FrameCapture.h"

#include <cstdio>

#include <png.h>

namespace engine {

bool ccWritePNG(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    // The casts make the product a size_t, so large dimensions do not overflow int. A 2x2 image
    // needs 16 bytes; a longer buffer is accepted and its tail ignored. Checking before fopen()
    // keeps a refused call from truncating an existing file.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    // libpng reports an error in any call below by jumping back here, where setjmp() then returns
    // nonzero and both the structs and the file are released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * 4;
    // Walking from the last row to the first turns the bottom-up pixels into PNG's top-down order
    // without a second buffer.
    for (int row = height - 1; row >= 0; --row) {
        png_write_row(png, const_cast<png_bytep>(rgba.data() + stride * static_cast<size_t>(row)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose() writes out what stdio still buffers, so a full disk may show only here.
    return std::fclose(file) == 0;
}

} // namespace engine
