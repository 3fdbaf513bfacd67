// TGA decoding; every read is bounded by the buffer size.
#include "platform/image_support/TGAlib.h"

#include "platform/CCFileUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

namespace {

// Decodes a TGA image from memory into a heap-allocated sImageTGA. tgaLoadBuffer() drives the
// steps: header, type and size checks, allocation of imageData, the plain or run-length decoder,
// then a vertical flip if the header calls for it. The decoders write into imageData without
// allocating it, so it must already hold the size pixelBytes() gives. Failures are reported in
// status; a null result means the struct could not be allocated or the file gave no data. The
// result is released with tgaDestroy().
constexpr unsigned long kTgaHeaderSize = 18;

// Bytes of pixel data, or 0 when the header's numbers are unusable.
size_t pixelBytes(const sImageTGA* info) {
    if (info->width <= 0 || info->height <= 0 || info->pixelDepth == 0 || info->pixelDepth > 32 ||
        info->pixelDepth % 8 != 0) {
        return 0;
    }
    // Widened before multiplying, since 32767 x 32767 pixels of 4 bytes overflow a 32-bit int.
    return static_cast<size_t>(info->width) * static_cast<size_t>(info->height) * (info->pixelDepth / 8);
}

} // namespace

// Fills info as far as the bytes reach, so a false return can leave it partly set: a 10-byte
// buffer gives only the type.
bool tgaLoadHeader(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info) {
    if (bufSize < 3) {
        return false;
    }
    info->type = buffer[2];
    if (bufSize < 17) {
        return false;
    }
    // Low byte first: 0x00 0x01 gives 256. From 0x8000 up the cast turns negative, which
    // pixelBytes() refuses.
    info->width = static_cast<short>(buffer[12] | (buffer[13] << 8));
    info->height = static_cast<short>(buffer[14] | (buffer[15] << 8));
    info->pixelDepth = buffer[16];
    if (bufSize < 18) {
        return false;
    }
    // The bit marks rows stored top to bottom; tgaLoadBuffer() reverses those, so its images end
    // up bottom row first.
    info->flipped = (buffer[17] & 0x20) ? 1 : 0;
    return true;
}

bool tgaLoadImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info) {
    size_t total = pixelBytes(info);
    // The header size is compared first so that the unsigned subtraction cannot wrap.
    if (total == 0 || bufSize < kTgaHeaderSize || bufSize - kTgaHeaderSize < total) {
        return false;
    }
    std::memcpy(info->imageData, buffer + kTgaHeaderSize, total);
    int mode = info->pixelDepth / 8;
    // Pixels of 3 or 4 bytes are stored blue first; swapping bytes 0 and 2 gives RGB order and
    // leaves alpha in place.
    if (mode >= 3) {
        for (size_t i = 0; i + 2 < total; i += static_cast<size_t>(mode)) {
            unsigned char aux = info->imageData[i];
            info->imageData[i] = info->imageData[i + 2];
            info->imageData[i + 2] = aux;
        }
    }
    return true;
}

bool tgaLoadRLEImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info) {
    size_t total = pixelBytes(info);
    if (total == 0) {
        return false;
    }
    const size_t mode = info->pixelDepth / 8;
    const size_t pixels = total / mode;
    // A stream that ends early leaves the rest of the image zero, not stale.
    std::memset(info->imageData, 0, total);
    unsigned char pixel[4] = {0, 0, 0, 0};
    unsigned long step = kTgaHeaderSize;
    bool run = false;
    int pending = 0;
    // Each pass writes one pixel. The pass that reads a count byte also handles the packet's first
    // pixel, so pending counts those after it: 0x82 means one pixel read and repeated twice more,
    // 0x02 three pixels read separately.
    for (size_t i = 0; i < pixels; ++i) {
        bool readPixel = true;
        if (pending > 0) {
            --pending;
            readPixel = !run;
        } else {
            if (step >= bufSize) {
                break;
            }
            unsigned char count = buffer[step++];
            run = (count & 0x80) != 0;
            pending = count & 0x7F;
        }
        if (readPixel) {
            // step never exceeds bufSize here, so the difference cannot wrap.
            if (bufSize - step < mode) {
                break;
            }
            std::memcpy(pixel, buffer + step, mode);
            step += mode;
            if (mode >= 3) {
                unsigned char aux = pixel[0];
                pixel[0] = pixel[2];
                pixel[2] = aux;
            }
        }
        std::memcpy(info->imageData + i * mode, pixel, mode);
    }
    // A stream cut short still counts as success.
    return true;
}

void tgaFlipImage(sImageTGA* info) {
    size_t rowBytes = static_cast<size_t>(info->width) * (info->pixelDepth / 8);
    auto* row = new (std::nothrow) unsigned char[rowBytes];
    if (!row) {
        // flipped stays set, which is how tgaLoadBuffer() learns that the flip failed.
        return;
    }
    // With an odd height the middle row stays put: of 5 rows, 0 and 4 swap, then 1 and 3.
    for (int y = 0; y < info->height / 2; ++y) {
        unsigned char* a = info->imageData + static_cast<size_t>(y) * rowBytes;
        unsigned char* b = info->imageData + static_cast<size_t>(info->height - 1 - y) * rowBytes;
        std::memcpy(row, a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row, rowBytes);
    }
    delete[] row;
    info->flipped = 0;
}

sImageTGA* tgaLoadBuffer(const unsigned char* buffer, unsigned long size) {
    // Zeroed memory keeps imageData null on the early exits, so tgaDestroy() can free it
    // regardless.
    auto* info = static_cast<sImageTGA*>(std::calloc(1, sizeof(sImageTGA)));
    if (!info) {
        return nullptr;
    }
    do {
        if (!tgaLoadHeader(buffer, size, info)) {
            info->status = TGA_ERROR_MEMORY;
            break;
        }
        if (info->type == 1) {
            info->status = TGA_ERROR_INDEXED_COLOR;
            break;
        }
        if (info->type != 2 && info->type != 3 && info->type != 10) {
            info->status = TGA_ERROR_COMPRESSED_FILE;
            break;
        }
        size_t total = pixelBytes(info);
        if (total == 0) {
            info->status = TGA_ERROR_MEMORY;
            break;
        }
        // Refuse before allocating what the data cannot fill: plain pixels
        // must all be there; one run-length byte yields at most 128 pixels.
        size_t available = size - kTgaHeaderSize;
        // For example, 300 run-length pixels need at least 3 bytes, as 2 x 128 is only 256.
        bool fits = info->type == 10 ? total / (info->pixelDepth / 8) <= available * 128 : total <= available;
        if (!fits) {
            info->status = TGA_ERROR_READING_FILE;
            break;
        }
        info->imageData = static_cast<unsigned char*>(std::malloc(total));
        if (!info->imageData) {
            info->status = TGA_ERROR_MEMORY;
            break;
        }
        bool ok = info->type == 10 ? tgaLoadRLEImageData(buffer, size, info) : tgaLoadImageData(buffer, size, info);
        if (!ok) {
            info->status = TGA_ERROR_READING_FILE;
            break;
        }
        info->status = TGA_OK;
        if (info->flipped) {
            tgaFlipImage(info);
            if (info->flipped) {
                info->status = TGA_ERROR_MEMORY;
            }
        }
    } while (false);
    return info;
}

sImageTGA* tgaLoad(const char* pszFilename) {
    unsigned long size = 0;
    unsigned char* buffer = CCFileUtils::sharedFileUtils()->getFileData(pszFilename, "rb", &size);
    if (!buffer) {
        return nullptr;
    }
    sImageTGA* info = tgaLoadBuffer(buffer, size);
    // The pixels were copied into imageData, so the file's bytes can go.
    delete[] buffer;
    return info;
}

void tgaDestroy(sImageTGA* info) {
    if (info) {
        std::free(info->imageData);
        std::free(info);
    }
}

} // namespace engine
