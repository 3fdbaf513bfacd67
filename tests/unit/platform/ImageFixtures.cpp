#include "ImageFixtures.h"

#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <stdexcept>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>

namespace engine::test {

namespace {

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void pngFlush(png_structp) {}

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
    if (!trns.empty()) {
        png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    }
    png_write_info(png, info);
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
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (components == 4) {
        // Stored as Adobe writes it: inverted CMYK with an Adobe marker.
        jpeg_set_colorspace(&cinfo, JCS_CMYK);
        cinfo.write_Adobe_marker = TRUE;
    }
    if (options.progressive) {
        jpeg_simple_progression(&cinfo);
    }
    cinfo.restart_interval = options.restartInterval;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + length);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return out;
}

Bytes makeTiff(uint32_t width, uint32_t height, int channels, const Bytes& samples) {
    char path[] = "/tmp/velmo-tiff-XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    TIFF* tif = TIFFOpen(path, "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    if (channels == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    for (uint32_t y = 0; y < height; ++y) {
        TIFFWriteScanline(tif, const_cast<unsigned char*>(samples.data() + y * width * channels), y, 0);
    }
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
