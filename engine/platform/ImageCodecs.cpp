// PNG, JPEG and TIFF through their libraries, with every size checked before
// an allocation and every library error turned into a false result. Each
// decoder reads the header's dimensions and refuses them before the library
// sizes its own buffers by them; the JPEG and TIFF libraries are also held to
// a memory budget that follows from the largest accepted picture.
#include "platform/ImageCodecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <memory>
#include <new>
#include <png.h>
#include <tiffio.h>

namespace engine::imagecodec {

namespace {

bool sizeAcceptable(uint64_t width, uint64_t height, uint32_t maxDimension, Decoded& out) {
    if (width > maxDimension || height > maxDimension) {
        out.overMaxDimension = true;
        out.width = static_cast<uint32_t>(std::min<uint64_t>(width, UINT32_MAX));
        out.height = static_cast<uint32_t>(std::min<uint64_t>(height, UINT32_MAX));
        return false;
    }
    return width > 0 && height > 0;
}

// libpng refuses a picture past its user limits from inside png_read_info;
// the header's own size tells that refusal from damage.
void notePngHeaderSize(const unsigned char* data, size_t size, uint32_t maxDimension, Decoded& out) {
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        auto be32 = [](const unsigned char* p) {
            return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        };
        sizeAcceptable(be32(data + 16), be32(data + 20), maxDimension, out);
    }
}

// The most a library may allocate for a picture within the limit: two bytes
// a sample for four full-resolution components (a progressive JPEG's
// coefficients, a 16-bit RGBA TIFF strip), plus room for tables.
size_t libraryBudget(uint32_t maxDimension) {
    constexpr size_t kTables = size_t(16) << 20;
    return static_cast<size_t>(maxDimension) * maxDimension * 8 + kTables;
}

unsigned char* allocatePixels(uint32_t width, uint32_t height) {
    size_t bytes = static_cast<size_t>(width) * height * 4;
    return new (std::nothrow) unsigned char[bytes];
}

void premultiplyAll(unsigned char* p, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, p += 4) {
        unsigned a = p[3];
        if (a != 255) {
            p[0] = premultiply(p[0], a);
            p[1] = premultiply(p[1], a);
            p[2] = premultiply(p[2], a);
        }
    }
}

// ---- PNG ----

struct PngReader {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (length > r->size - r->offset) {
        png_error(png, "truncated");
    }
    std::memcpy(out, r->data + r->offset, length);
    r->offset += length;
}

void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

struct PngWriter {
    std::vector<unsigned char>* out;
};

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
    w->out->insert(w->out->end(), data, data + length);
}
void pngFlush(png_structp) {}

// ---- JPEG ----

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// A file that keeps warning (corrupt data the library resynchronises past,
// each costing a pass over what follows) ends past this many warnings.
constexpr long kMaxJpegWarnings = 8;

void jpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void jpegOutput(j_common_ptr) {}
void jpegEmit(j_common_ptr cinfo, int level) {
    if (level < 0 && ++cinfo->err->num_warnings > kMaxJpegWarnings) {
        cinfo->err->error_exit(cinfo);
    }
}

// ---- TIFF over memory ----

struct TiffMemory {
    const unsigned char* data;
    toff_t size;
    toff_t offset;
};

tsize_t tiffRead(thandle_t h, tdata_t buf, tsize_t size) {
    auto* m = static_cast<TiffMemory*>(h);
    if (size < 0 || m->offset >= m->size) {
        return 0;
    }
    toff_t n = std::min<toff_t>(static_cast<toff_t>(size), m->size - m->offset);
    std::memcpy(buf, m->data + m->offset, n);
    m->offset += n;
    return static_cast<tsize_t>(n);
}
tsize_t tiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t tiffSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<TiffMemory*>(h);
    toff_t base = whence == SEEK_CUR ? m->offset : whence == SEEK_END ? m->size : 0;
    m->offset = base + off;
    return m->offset;
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h) { return static_cast<TiffMemory*>(h)->size; }
int tiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

} // namespace

Kind sniff(const unsigned char* d, size_t n) {
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) {
        return Kind::Png;
    }
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) {
        return Kind::Jpeg;
    }
    if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0)) {
        return Kind::Tiff;
    }
    return Kind::Unknown;
}

bool decodePng(const unsigned char* data, size_t size, uint32_t maxDimension, Decoded& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngReader reader{data, size, 0};
    // Volatile: they change between setjmp and a possible longjmp.
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        delete[] pixels;
        delete[] rows;
        png_destroy_read_struct(&png, &info, nullptr);
        notePngHeaderSize(data, size, maxDimension, out);
        return false;
    }
    png_set_read_fn(png, &reader, pngRead);
    png_set_user_limits(png, maxDimension, maxDimension);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (!sizeAcceptable(width, height, maxDimension, out)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    int colorType = png_get_color_type(png, info);
    bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    pixels = allocatePixels(width, height);
    rows = new (std::nothrow) png_bytep[height];
    if (!pixels || !rows) {
        png_error(png, "out of memory");
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = pixels + static_cast<size_t>(y) * width * 4;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    delete[] rows;
    if (alpha) {
        premultiplyAll(pixels, static_cast<size_t>(width) * height);
    }
    out.pixels = pixels;
    out.width = width;
    out.height = height;
    out.hasAlphaChannel = alpha;
    return true;
}

bool decodeJpeg(const unsigned char* data, size_t size, uint32_t maxDimension, Decoded& out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegOutput;
    err.mgr.emit_message = jpegEmit;
    unsigned char* volatile pixels = nullptr;
    unsigned char* volatile row = nullptr;
    if (setjmp(err.jump)) {
        delete[] pixels;
        delete[] row;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK ||
        !sizeAcceptable(cinfo.image_width, cinfo.image_height, maxDimension, out)) {
        // Refused before jpeg_start_decompress sizes the whole-image buffers.
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.mem->max_memory_to_use = static_cast<long>(libraryBudget(maxDimension));
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    uint32_t width = cinfo.output_width;
    uint32_t height = cinfo.output_height;
    if (!sizeAcceptable(width, height, maxDimension, out) || cinfo.output_components != 4) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    pixels = allocatePixels(width, height);
    if (!pixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < height) {
        JSAMPROW rowPtr = pixels + static_cast<size_t>(cinfo.output_scanline) * width * 4;
        jpeg_read_scanlines(&cinfo, &rowPtr, 1);
    }
    if (cmyk) {
        // Adobe writes CMYK inverted; R = C * K / 255 on the stored values.
        unsigned char* p = pixels;
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i, p += 4) {
            unsigned k = p[3];
            p[0] = static_cast<unsigned char>((p[0] * k + 127) / 255);
            p[1] = static_cast<unsigned char>((p[1] * k + 127) / 255);
            p[2] = static_cast<unsigned char>((p[2] * k + 127) / 255);
            p[3] = 255;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out.pixels = pixels;
    out.width = width;
    out.height = height;
    out.hasAlphaChannel = false;
    return true;
}

bool decodeTiff(const unsigned char* data, size_t size, uint32_t maxDimension, Decoded& out) {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TiffMemory mem{data, static_cast<toff_t>(size), 0};
    // The directory's own arrays (strip tables, tag values) are sized from
    // counts in the file: no single allocation past the budget.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        return false;
    }
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(libraryBudget(maxDimension)));
    TIFF* tif = TIFFClientOpenExt("memory", "rm", &mem, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                                  tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif) {
        return false;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    bool alpha = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) == 1 && extraCount > 0;
    char message[1024];
    if (!sizeAcceptable(width, height, maxDimension, out) || !TIFFRGBAImageOK(tif, message)) {
        TIFFClose(tif);
        return false;
    }
    unsigned char* pixels = allocatePixels(width, height);
    if (!pixels) {
        TIFFClose(tif);
        return false;
    }
    // RGBA words with R in the low byte: on this little-endian machine the
    // bytes are R, G, B, A; unassociated alpha comes back premultiplied.
    int ok = TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<uint32_t*>(pixels), ORIENTATION_TOPLEFT, 0);
    TIFFClose(tif);
    if (!ok) {
        delete[] pixels;
        return false;
    }
    out.pixels = pixels;
    out.width = width;
    out.height = height;
    out.hasAlphaChannel = alpha;
    return true;
}

bool encodePng(const unsigned char* pixels, uint32_t width, uint32_t height, int channels,
               std::vector<unsigned char>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        delete[] rows;
        png_destroy_write_struct(&png, &info);
        return false;
    }
    PngWriter writer{&out};
    png_set_write_fn(png, &writer, pngWrite, pngFlush);
    png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    rows = new png_bytep[height];
    for (uint32_t y = 0; y < height; ++y) {
        rows[y] = const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width * channels);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    delete[] rows;
    return true;
}

bool encodeJpeg(const unsigned char* rgb, uint32_t width, uint32_t height, int quality,
                std::vector<unsigned char>& out) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegOutput;
    // Kept in memory across a longjmp: the library writes through its address.
    struct Destination {
        unsigned char* buffer = nullptr;
        unsigned long length = 0;
    } dest;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(dest.buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &dest.buffer, &dest.length);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    out.assign(dest.buffer, dest.buffer + dest.length);
    jpeg_destroy_compress(&cinfo);
    std::free(dest.buffer);
    return true;
}

} // namespace engine::imagecodec
