// A small reader of TGA files into memory, for the tile-map atlas: plain
// true-colour, plain grey and run-length true-colour images, BGR(A) turned to
// RGB(A), rows brought into bottom-up order. It makes no texture.
#pragma once

namespace engine {

enum {
    TGA_OK,
    TGA_ERROR_FILE_OPEN,
    TGA_ERROR_READING_FILE,
    TGA_ERROR_INDEXED_COLOR,
    TGA_ERROR_MEMORY,
    TGA_ERROR_COMPRESSED_FILE,
};

struct sImageTGA {
    int status;
    unsigned char type, pixelDepth;
    short int width, height;
    unsigned char* imageData;
    int flipped;
};

// Reads the file through the file utilities; null when it cannot be read,
// else a record whose status tells the outcome. Sizes that are negative or
// whose product overflows, and depths above 32 bits, are refused (status 4).
sImageTGA* tgaLoad(const char* pszFilename);
// Loads from memory, as tgaLoad does after reading.
sImageTGA* tgaLoadBuffer(const unsigned char* buffer, unsigned long bufSize);
void tgaDestroy(sImageTGA* info);

bool tgaLoadHeader(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info);
bool tgaLoadImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info);
bool tgaLoadRLEImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info);
void tgaFlipImage(sImageTGA* info);

} // namespace engine
