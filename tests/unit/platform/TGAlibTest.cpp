// TGA reader: statuses, colour order, row order, run-length packets and the
// refusal of sizes that cannot be held.
#include "EngineTest.h"

#include "platform/CCFileUtils.h"
#include "platform/image_support/TGAlib.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Bytes = std::vector<unsigned char>;

// Builds the 18 bytes that stand before the pixels. Sizes are stored low byte first, so a width of
// 0x7fff becomes ff 7f. Bytes not set here stay 0, which means no id field and no colour map, and
// the pixel data can follow directly.
Bytes header(unsigned char type, int width, int height, unsigned char depth, unsigned char descriptor) {
    Bytes h(18, 0);
    h[2] = type;
    h[12] = width & 0xff;
    h[13] = (width >> 8) & 0xff;
    h[14] = height & 0xff;
    h[15] = (height >> 8) & 0xff;
    h[16] = depth;
    h[17] = descriptor;
    return h;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Owns the reader's result and passes it to tgaDestroy at the end of the scope, so keep one Loaded
// for each result. Call pixels() only after a load that filled imageData.
struct Loaded {
    sImageTGA* info;
    ~Loaded() { tgaDestroy(info); }
    Bytes pixels() const {
        // Whole bytes for each pixel: 5 x 1 at 24 bits gives 15.
        size_t n = static_cast<size_t>(info->width) * info->height * (info->pixelDepth / 8);
        return Bytes(info->imageData, info->imageData + n);
    }
};

TEST(TGAlibTest, StatusTable) {
    struct Case {
        const char* what;
        Bytes file;
        int status;
    } cases[] = {
        {"17 bytes", Bytes(17, 0), TGA_ERROR_MEMORY},
        {"2 bytes", Bytes(2, 0), TGA_ERROR_MEMORY},
        {"colour-mapped", header(1, 1, 1, 8, 0) + Bytes{0}, TGA_ERROR_INDEXED_COLOR},
        {"rle colour-mapped", header(9, 1, 1, 8, 0) + Bytes{0, 0}, TGA_ERROR_COMPRESSED_FILE},
        {"rle grey", header(11, 1, 1, 8, 0) + Bytes{0, 0}, TGA_ERROR_COMPRESSED_FILE},
        {"pixels too short", header(2, 2, 2, 24, 0) + Bytes(11, 0), TGA_ERROR_READING_FILE},
        {"negative width", header(2, 0x8000, 1, 24, 0) + Bytes(3, 0), TGA_ERROR_MEMORY},
        {"depth above 32", header(10, 1, 1, 40, 0) + Bytes(6, 0), TGA_ERROR_MEMORY},
        {"depth 0", header(2, 1, 1, 0, 0), TGA_ERROR_MEMORY},
        {"largest size, no data", header(2, 0x7fff, 0x7fff, 32, 0), TGA_ERROR_READING_FILE},
        {"largest rle size, 3 bytes", header(10, 0x7fff, 0x7fff, 32, 0) + Bytes{0xff, 1, 2}, TGA_ERROR_READING_FILE},
        {"grey ok", header(3, 1, 1, 8, 0) + Bytes{5}, TGA_OK},
    };
    for (const auto& c : cases) {
        Loaded l{tgaLoadBuffer(c.file.data(), c.file.size())};
        // In this table a refused file still comes back as an info that carries the status, so the
        // pointer is checked before it is read.
        ASSERT_NE(l.info, nullptr) << c.what;
        EXPECT_EQ(l.info->status, c.status) << c.what;
    }
}

TEST(TGAlibTest, TopDownTrueColourComesBackBottomUpInRgbOrder) {
    // Two rows, top first in the file: top = (B,G,R) 1,2,3; bottom 4,5,6.
    Bytes file = header(2, 1, 2, 24, 0x20) + Bytes{1, 2, 3, 4, 5, 6};
    // Descriptor bit 0x20 says the top row comes first. The bottom row 4,5,6 therefore leads the
    // result, as 6,5,4.
    Loaded l{tgaLoadBuffer(file.data(), file.size())};
    EXPECT_EQ(l.info->status, TGA_OK);
    EXPECT_EQ(l.info->flipped, 0);
    EXPECT_EQ(l.pixels(), (Bytes{6, 5, 4, 3, 2, 1}));

    // Blue and red change places; the alpha, 40, stays fourth.
    Bytes bgra = header(2, 1, 1, 32, 0) + Bytes{10, 20, 30, 40};
    Loaded l32{tgaLoadBuffer(bgra.data(), bgra.size())};
    EXPECT_EQ(l32.pixels(), (Bytes{30, 20, 10, 40}));

    // Grey has one byte a pixel, so there is nothing to swap.
    Bytes grey = header(3, 3, 1, 8, 0) + Bytes{7, 8, 9};
    Loaded lg{tgaLoadBuffer(grey.data(), grey.size())};
    EXPECT_EQ(lg.pixels(), (Bytes{7, 8, 9}));
}

TEST(TGAlibTest, RunLengthPacketsAndEarlyEnd) {
    // A run of 3 of (B,G,R)=(1,2,3), then a raw packet of 2 pixels.
    Bytes file = header(10, 5, 1, 24, 0) + Bytes{0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};
    // 0x82 has the high bit set: a run of 2 + 1 pixels. 0x01 has it clear: 1 + 1 raw pixels.
    // Together they fill the width of 5.
    Loaded l{tgaLoadBuffer(file.data(), file.size())};
    EXPECT_EQ(l.info->status, TGA_OK);
    EXPECT_EQ(l.pixels(), (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}));

    // The stream ends inside the raw packet: still loaded, the rest zero.
    Bytes shortFile = header(10, 4, 1, 24, 0) + Bytes{0x03, 1, 2, 3, 4};
    // 0x03 promises four raw pixels, 12 bytes, but 4 follow. The first pixel is whole; the lone
    // byte 4 must not show up in the second.
    Loaded s{tgaLoadBuffer(shortFile.data(), shortFile.size())};
    EXPECT_EQ(s.info->status, TGA_OK);
    EXPECT_EQ(s.pixels(), (Bytes{3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(TGAlibTest, LoadsThroughTheFileUtilities) {
    // The process id keeps test processes running side by side from sharing the file.
    std::string path = "/tmp/velmo-tga-" + std::to_string(::getpid()) + ".tga";
    Bytes file = header(3, 2, 1, 8, 0) + Bytes{1, 2};
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    sImageTGA* info = tgaLoad(path.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->status, TGA_OK);
    EXPECT_EQ(info->width, 2);
    tgaDestroy(info);
    std::remove(path.c_str());
    // A file that cannot be opened gives a null pointer, not an info with an error status.
    engine::test::captureStdout([] { EXPECT_EQ(tgaLoad("/nonexistent/x.tga"), nullptr); });
    tgaDestroy(nullptr);
    // Drops the shared file utilities so that their state does not carry over into the next test.
    CCFileUtils::purgeFileUtils();
}

} // namespace
