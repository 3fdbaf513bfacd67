/*
 * Encodes raw samples into PNG, JPEG, TIFF and WebP files held in memory, using libpng, libjpeg,
 * libtiff and libwebp. The encoders share no state and can be called in any order. PNG output
 * arrives through a write callback, JPEG and WebP output in a buffer that the library allocates
 * and the encoder copies and frees, and TIFF output through a temporary file that is read back and
 * deleted. The caller supplies samples for the whole width, height and channel count.
 */
#include "ImageFixtures.h"

#include <algorithm>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <stdexcept>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>

namespace engine::test {

namespace {

// libpng calls this for each piece it emits; the io pointer is the vector that makePng registered,
// so the file grows by appending.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void pngFlush(png_structp) {}

// Samples per pixel, for the row size. A palette pixel counts one, its index; RGBA falls to the
// default.
int channelsOf(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
    }
}

} // namespace

Bytes makePng(uint32_t width, uint32_t height, int colorType, int bitDepth, const Bytes& samples, const Bytes& palette,
              const Bytes& trns, bool interlaced) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by a jump to here. The structures are freed, and only then does the
    // error become a C++ exception, thrown from this function and not through libpng's C frames.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png fixture");
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) {
        std::vector<png_color> colors(palette.size() / 3);
        for (size_t i = 0; i < colors.size(); ++i) {
            colors[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
        }
        png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
    }
    // One alpha per palette index, from index 0; the null last argument means no colour key, so
    // trns is of use for palette images alone.
    if (!trns.empty()) {
        png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    }
    // The palette and its alphas must be set before this call, which writes the chunks that
    // precede the pixels.
    png_write_info(png, info);
    // Exact for depths 8 and 16: 3 RGB pixels of 16 bits take 3 * 3 * 16 / 8 = 18 bytes.
    size_t rowBytes = static_cast<size_t>(width) * channelsOf(colorType) * bitDepth / 8;
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) {
        rows[y] = const_cast<png_bytep>(samples.data() + y * rowBytes);
    }
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes makeJpeg(uint32_t width, uint32_t height, int components, const Bytes& samples, JpegOptions options) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // Given a null buffer, the library allocates one and updates buffer and length when
    // compression finishes.
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // Picks the file's colour space from in_color_space, so that is set first; it also resets
    // quality and scan settings, so those come later.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (components == 4) {
        // Stored as Adobe writes it: inverted CMYK with an Adobe marker.
        jpeg_set_colorspace(&cinfo, JCS_CMYK);
        cinfo.write_Adobe_marker = TRUE;
    }
    if (options.progressive) {
        // The scan script depends on the number of components and their colour space, so it comes
        // after the CMYK choice.
        jpeg_simple_progression(&cinfo);
    }
    cinfo.restart_interval = options.restartInterval;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // buffer is not owned by cinfo: it outlives the destroy call and is released with free, after
    // the copy.
    Bytes out(buffer, buffer + length);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return out;
}

Bytes makeTiff(uint32_t width, uint32_t height, int channels, const Bytes& samples, const TiffOptions& options) {
    char path[] = "/tmp/velmo-tiff-XXXXXX";
    // mkstemp creates the file and so reserves the name; the descriptor is not needed, since
    // TIFFOpen goes by path.
    int fd = mkstemp(path);
    close(fd);
    TIFF* tif = TIFFOpen(path, "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, options.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, options.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, options.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, options.orientation);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, options.compression);
    // Samples past these are extra: RGBA has 4 - 3 = 1, grey with alpha 2 - 1 = 1.
    const int colours = options.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    if (channels > colours && options.extra >= 0) {
        std::vector<uint16_t> extra(channels - colours, EXTRASAMPLE_UNSPECIFIED);
        extra[0] = static_cast<uint16_t>(options.extra);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extra.size()), extra.data());
    }
    if (!options.colormap.empty()) {
        std::vector<uint16_t> map = options.colormap;
        const size_t entries = map.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + entries, map.data() + 2 * entries);
    }
    // The samples in the machine's order, plane by plane when in planes:
    // sample (x, y, s) at at(x, y, s) of its plane.
    const size_t bytes = options.bits / 8;
    const int perChunkPixel = options.planes ? 1 : channels;
    // Reads the interleaved input whatever the output layout. With width 4, 2 channels and 16
    // bits, sample 1 of (1, 2) starts at ((2 * 4 + 1) * 2 + 1) * 2 = 38, and its two bytes are
    // joined high byte first.
    auto sample = [&](uint32_t x, uint32_t y, int s) {
        size_t i = ((static_cast<size_t>(y) * width + x) * channels + s) * bytes;
        return bytes == 1 ? uint16_t(samples[i]) : uint16_t(samples[i] << 8 | samples[i + 1]);
    };
    auto put = [&](Bytes& out, size_t at, uint16_t v) {
        if (bytes == 1) {
            out[at] = static_cast<unsigned char>(v);
        } else {
            std::memcpy(&out[at], &v, 2);
        }
    };
    const int planeCount = options.planes ? channels : 1;
    if (options.tileWidth) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, options.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, options.tileLength);
        for (int plane = 0; plane < planeCount; ++plane) {
            for (uint32_t y0 = 0; y0 < height; y0 += options.tileLength) {
                for (uint32_t x0 = 0; x0 < width; x0 += options.tileWidth) {
                    // Zero-filled, since a tile is written at full size even where it reaches past
                    // the right or bottom edge.
                    Bytes tile(static_cast<size_t>(options.tileWidth) * options.tileLength * perChunkPixel * bytes);
                    for (uint32_t y = y0; y < std::min(height, y0 + options.tileLength); ++y) {
                        for (uint32_t x = x0; x < std::min(width, x0 + options.tileWidth); ++x) {
                            for (int s = 0; s < perChunkPixel; ++s) {
                                size_t at = (((y - y0) * options.tileWidth + (x - x0)) * perChunkPixel + s) * bytes;
                                put(tile, at, sample(x, y, options.planes ? plane : s));
                            }
                        }
                    }
                    TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, x0, y0, 0, static_cast<uint16_t>(plane)),
                                         tile.data(), static_cast<tmsize_t>(tile.size()));
                }
            }
        }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, options.rowsPerStrip ? options.rowsPerStrip : height);
        for (int plane = 0; plane < planeCount; ++plane) {
            for (uint32_t y = 0; y < height; ++y) {
                Bytes row(static_cast<size_t>(width) * perChunkPixel * bytes);
                for (uint32_t x = 0; x < width; ++x) {
                    for (int s = 0; s < perChunkPixel; ++s) {
                        put(row, (x * perChunkPixel + s) * bytes, sample(x, y, options.planes ? plane : s));
                    }
                }
                TIFFWriteScanline(tif, row.data(), y, static_cast<uint16_t>(plane));
            }
        }
    }
    // Closing writes the directory, so the file is complete only after this.
    TIFFClose(tif);
    FILE* f = fopen(path, "rb");
    Bytes out;
    int c;
    while ((c = fgetc(f)) != EOF) {
        out.push_back(static_cast<unsigned char>(c));
    }
    fclose(f);
    unlink(path);
    return out;
}

Bytes makeWebpLossless(uint32_t width, uint32_t height, const Bytes& rgba) {
    uint8_t* output = nullptr;
    size_t size = WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                                         static_cast<int>(width * 4), &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

std::string asString(const Bytes& b) { return std::string(b.begin(), b.end()); }

} // namespace engine::test
