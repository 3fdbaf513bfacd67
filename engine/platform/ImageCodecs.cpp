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

// The layouts of whole 8- or 16-bit samples, read with the strip and tile
// reads, as a directory gives them.
struct TiffSamples {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t perPixel = 1;
    uint16_t bits = 8;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    int colours = 1;     // grey or a palette index; or red, green and blue
    bool planes = false; // a plane for each sample
    int alpha = -1;      // the alpha sample, or -1
    bool associated = false;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint16_t* map[3] = {}; // the palette's red, green and blue
    bool map8 = false;     // a palette of 8-bit entries, as old writers made
};

// Whether the directory holds such a layout, and which.
bool rawTiffLayout(TIFF* tif, TiffSamples& t) {
    uint16_t format = SAMPLEFORMAT_UINT;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.perPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &t.orientation);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric) || (t.bits != 8 && t.bits != 16) ||
        format != SAMPLEFORMAT_UINT) {
        return false;
    }
    switch (t.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: break;
    case PHOTOMETRIC_PALETTE:
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &t.map[0], &t.map[1], &t.map[2])) {
            return false;
        }
        break;
    case PHOTOMETRIC_RGB: t.colours = 3; break;
    default: return false;
    }
    if (t.perPixel < t.colours) {
        return false;
    }
    t.planes = planar == PLANARCONFIG_SEPARATE && t.perPixel > 1;
    // The first extra sample is alpha as the RGBA interface takes it: marked
    // so, or unmarked after RGB (then associated, as with no tag at all).
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (t.perPixel > t.colours) {
        const uint16_t kind = extraCount > 0 ? extra[0] : EXTRASAMPLE_UNSPECIFIED;
        if (kind == EXTRASAMPLE_ASSOCALPHA || kind == EXTRASAMPLE_UNASSALPHA ||
            (kind == EXTRASAMPLE_UNSPECIFIED && t.colours == 3)) {
            t.alpha = t.colours;
            t.associated = kind != EXTRASAMPLE_UNASSALPHA;
        }
    }
    if (t.map[0]) {
        t.map8 = true;
        for (size_t i = 0; i < (size_t(1) << t.bits) && t.map8; ++i) {
            t.map8 = t.map[0][i] < 256 && t.map[1][i] < 256 && t.map[2][i] < 256;
        }
    }
    return true;
}

// 16 bits to 8, rounded to nearest.
unsigned char narrow16(uint32_t v) { return static_cast<unsigned char>((v + 128) / 257); }

// A strip or tile of the picture, and where it goes.
struct TiffChunk {
    const unsigned char* samples; // rows of `across` pixels of `count` samples
    uint32_t across;
    uint32_t x0, y0;        // its place in the picture
    uint32_t columns, rows; // the part within the picture
    int first, count;       // which samples a pixel of it holds
};

// The chunk's samples into the RGBA pixels, each pixel where the picture's
// orientation puts it as the RGBA interface did: flipped for the four
// orientations that mirror or turn over, the four transposed ones taken as
// their untransposed partners.
void putTiffChunk(const TiffSamples& t, const TiffChunk& c, unsigned char* pixels) {
    const uint16_t o = t.orientation;
    const bool mirror = o == ORIENTATION_TOPRIGHT || o == ORIENTATION_BOTRIGHT || o == ORIENTATION_RIGHTTOP ||
                        o == ORIENTATION_RIGHTBOT;
    const bool flip =
        o == ORIENTATION_BOTRIGHT || o == ORIENTATION_BOTLEFT || o == ORIENTATION_RIGHTBOT || o == ORIENTATION_LEFTBOT;
    const size_t bytes = t.bits / 8;
    for (uint32_t y = 0; y < c.rows; ++y) {
        const uint32_t py = flip ? t.height - 1 - (c.y0 + y) : c.y0 + y;
        const unsigned char* in = c.samples + static_cast<size_t>(y) * c.across * c.count * bytes;
        for (uint32_t x = 0; x < c.columns; ++x) {
            const uint32_t px = mirror ? t.width - 1 - (c.x0 + x) : c.x0 + x;
            unsigned char* out = pixels + (static_cast<size_t>(py) * t.width + px) * 4;
            for (int s = c.first; s < c.first + c.count; ++s, in += bytes) {
                uint16_t v = *in;
                if (bytes == 2) {
                    std::memcpy(&v, in, 2);
                }
                if (s == t.alpha) {
                    out[3] = bytes == 1 ? static_cast<unsigned char>(v) : narrow16(v);
                } else if (s >= t.colours) {
                    continue;
                } else if (t.map[0]) {
                    for (int k = 0; k < 3; ++k) {
                        const uint16_t entry = t.map[k][v];
                        out[k] = t.map8 ? static_cast<unsigned char>(entry) : narrow16(entry);
                    }
                } else {
                    unsigned char value = bytes == 1 ? static_cast<unsigned char>(v) : narrow16(v);
                    if (t.photometric == PHOTOMETRIC_MINISWHITE) {
                        value = static_cast<unsigned char>(255 - value);
                    }
                    if (t.colours == 1) {
                        out[0] = out[1] = out[2] = value;
                    } else {
                        out[s] = value;
                    }
                }
            }
        }
    }
}

// Reads every strip or tile of every plane into the pixels. A strip holds
// at most the picture's rows; a tile may run past the picture's edges, but
// holds no more than four times its pixels (or a megapixel, for a small
// picture); either comes to at most the budget, and to what libtiff takes
// it to be. A chunk that cannot be read whole refuses the picture.
bool readTiffChunks(TIFF* tif, const TiffSamples& t, size_t budget, unsigned char* pixels) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    uint32_t across = t.width;
    uint32_t down = 0;
    if (tiled) {
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &across) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &down)) {
            return false;
        }
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &down);
        down = std::min(down, t.height);
    }
    const int count = t.planes ? 1 : t.perPixel;
    const uint64_t bytes = t.bits / 8;
    const uint64_t chunkPixels = uint64_t(across) * down;
    const uint64_t picturePixels = uint64_t(t.width) * t.height;
    if (chunkPixels == 0 || (tiled && chunkPixels > std::max<uint64_t>(picturePixels * 4, uint64_t(1) << 20))) {
        return false;
    }
    const uint64_t chunkBytes = chunkPixels * count * bytes;
    const tmsize_t librarySize = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
    if (chunkBytes > budget || librarySize <= 0 || static_cast<uint64_t>(librarySize) != chunkBytes) {
        return false;
    }
    std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[chunkBytes]);
    if (!chunk) {
        return false;
    }
    const int planeCount = t.planes ? t.perPixel : 1;
    for (int plane = 0; plane < planeCount; ++plane) {
        for (uint64_t y0 = 0; y0 < t.height; y0 += down) {
            const auto rows = static_cast<uint32_t>(std::min<uint64_t>(down, t.height - y0));
            for (uint64_t x0 = 0; x0 < t.width; x0 += across) {
                const auto x = static_cast<uint32_t>(x0), y = static_cast<uint32_t>(y0);
                const auto p = static_cast<uint16_t>(plane);
                // Tiles are whole at the edges too; the last strip holds its rows.
                const auto want = static_cast<tmsize_t>(tiled ? chunkBytes : rows * uint64_t(across) * count * bytes);
                const tmsize_t got = tiled
                                         ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, p), chunk.get(), want)
                                         : TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, p), chunk.get(), want);
                if (got < want) {
                    return false;
                }
                const auto columns = static_cast<uint32_t>(std::min<uint64_t>(across, t.width - x0));
                putTiffChunk(t, {chunk.get(), across, x, y, columns, rows, t.planes ? plane : 0, count}, pixels);
            }
        }
    }
    return true;
}

// The raw reads into the pixels: opaque where the picture has no alpha,
// unassociated alpha multiplied in as the PNG path does it.
bool readRawTiff(TIFF* tif, const TiffSamples& t, size_t budget, unsigned char* pixels) {
    const size_t count = static_cast<size_t>(t.width) * t.height;
    std::memset(pixels, 0, count * 4);
    if (t.alpha < 0) {
        for (size_t i = 0; i < count; ++i) {
            pixels[i * 4 + 3] = 255;
        }
    }
    if (!readTiffChunks(tif, t, budget, pixels)) {
        return false;
    }
    if (t.alpha >= 0 && !t.associated) {
        premultiplyAll(pixels, count);
    }
    return true;
}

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
    TiffSamples raw;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &raw.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &raw.height);
    const uint32_t width = raw.width;
    const uint32_t height = raw.height;
    if (!sizeAcceptable(width, height, maxDimension, out)) {
        TIFFClose(tif);
        return false;
    }
    bool alpha = false;
    bool ok = false;
    unsigned char* pixels = nullptr;
    if (rawTiffLayout(tif, raw)) {
        alpha = raw.alpha >= 0;
        pixels = allocatePixels(width, height);
        ok = pixels && readRawTiff(tif, raw, libraryBudget(maxDimension), pixels);
    } else {
        uint16_t extraCount = 0;
        uint16_t* extraTypes = nullptr;
        alpha = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) == 1 && extraCount > 0;
        char message[1024];
        pixels = TIFFRGBAImageOK(tif, message) ? allocatePixels(width, height) : nullptr;
        // RGBA words with R in the low byte: on this little-endian machine
        // the bytes are R, G, B, A; unassociated alpha comes back
        // premultiplied.
        ok = pixels && TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<uint32_t*>(pixels),
                                                 ORIENTATION_TOPLEFT, 0) != 0;
    }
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
