// TIFFs of whole 8- and 16-bit samples, read with libtiff's strip and tile
// reads: every kind of sample to exact RGBA and flags (grey, grey with alpha,
// palette, RGB, RGBA; 16 bits rounded to 8; min-is-white; associated,
// unassociated and unmarked alpha), the orientations as the RGBA interface
// took them, and one picture in strips, tiles and planes decoding alike.
// tests/render/tiff_run.py holds the same layouts to ImageMagick's decode.
#include "EngineTest.h"
#include "ImageFixtures.h"

#include "platform/CCImage.h"

#include <initializer_list>
#include <tiffio.h>

using namespace engine;
using namespace engine::test;

namespace {

// The default image.max_dimension: no test here sets it.
using TiffImageTest = EngineTest;

// The pixels of a TIFF through CCImage; empty when refused.
Bytes tiffPixels(const Bytes& file, bool* premultiplied = nullptr) {
    // The fixture is const, so the decoder is given a copy it may point into without a const
    // pointer.
    Bytes copy = file;
    CCImage image;
    // A refusal returns before the flag is written, so the caller's premultiplied keeps the value
    // it had.
    if (!image.initWithImageData(copy.data(), static_cast<int>(copy.size()), CCImage::kFmtTiff, 0, 0, 8)) {
        return {};
    }
    if (premultiplied) {
        *premultiplied = image.isPremultipliedAlpha();
    }
    // The decoded image is read as four bytes a pixel whatever the file's channels were: a 3 x 1
    // grey picture gives 12 bytes.
    return Bytes(image.getData(), image.getData() + image.getWidth() * image.getHeight() * 4);
}

// 16-bit samples as makeTiff takes them: big-endian.
Bytes wide(std::initializer_list<uint16_t> values) {
    Bytes out;
    for (uint16_t v : values) {
        // High byte first: 0x1234 goes out as 0x12, 0x34. The cast on the next line keeps just the
        // low byte.
        out.push_back(static_cast<unsigned char>(v >> 8));
        out.push_back(static_cast<unsigned char>(v));
    }
    return out;
}

// A palette of 2^bits entries a channel; entry(channel, index).
template <typename Entry> std::vector<uint16_t> palette(int bits, Entry entry) {
    // A TIFF colour map holds all the reds, then all the greens, then all the blues, so entry i of
    // channel c stands at c * n + i. With 8 bits n is 256, and the green of index 1 is at 257.
    const size_t n = size_t(1) << bits;
    std::vector<uint16_t> map(3 * n);
    for (size_t c = 0; c < 3; ++c) {
        for (size_t i = 0; i < n; ++i) {
            map[c * n + i] = entry(c, i);
        }
    }
    return map;
}

// One file with the pixels and the flag it must decode to. Where premultiplied is true, the
// colours in rgba are already multiplied by their alpha.
struct TiffSampleCase {
    const char* what;
    Bytes file;
    Bytes rgba;
    bool premultiplied;
};

// Unassociated alpha is multiplied in and rounded: grey 100 at alpha 128 gives 100 * 128 / 255 =
// 50.2, so 50. Associated alpha is left alone, so the file already holds the 50. Min-is-white
// inverts the grey first, 255 - 155 = 100, and then multiplies. An unmarked extra sample is
// ignored beside grey but counts as associated alpha beside RGB.
TEST_F(TiffImageTest, EveryKindOfSampleDecodesToExactRgbaAndFlags) {
    constexpr int kMinIsWhite = PHOTOMETRIC_MINISWHITE, kMinIsBlack = PHOTOMETRIC_MINISBLACK;
    constexpr int kPalette = PHOTOMETRIC_PALETTE;
    // Index i: red i, green 255 - i, blue 7; in 16-bit entries and in the
    // 8-bit ones some old writers put there.
    auto entry8 = [](size_t c, size_t i) { return static_cast<uint16_t>(c == 0 ? i : c == 1 ? 255 - i : 7); };
    // Times 257 spreads 8 bits over 16 exactly: 255 becomes 65535 and 200 becomes 51400. Both this
    // map and the next must therefore give the same pixels.
    const std::vector<uint16_t> map16 = palette(8, [&](size_t c, size_t i) { return entry8(c, i) * 257; });
    // No entry is above 255, which is what marks a map as an 8-bit one. Scaled down like 16-bit
    // entries, it would come out almost black.
    const std::vector<uint16_t> map8 = palette(8, entry8);
    // One entry for each 16-bit index. Index 40000 has red 40000, green 25535 and blue 32768;
    // divided by 257 and rounded they are 156, 99 and 128.
    const std::vector<uint16_t> map65536 = palette(16, [](size_t c, size_t i) {
        return static_cast<uint16_t>(c == 0 ? i : c == 1 ? 65535 - i : 32768);
    });
    // Going from 16 bits to 8 divides by 257 and rounds to the nearest. 0x0080 is 128 / 257 =
    // 0.498 and gives 0, while 0x0081 gives 0.502 and so 1; 0x8100 and 0x8101 sit on either side
    // of the step from 128 to 129. Taking just the high byte would fail on 0x0081 and 0x8101. In
    // the palette with alpha, index 200 at alpha 128 gives 200, 55, 7 times 128 / 255, which
    // rounds to 100, 28, 4.
    const TiffSampleCase cases[] = {
        {"grey",
         makeTiff(3, 1, 1, {0, 100, 255}, {.photometric = kMinIsBlack}),
         {0, 0, 0, 255, 100, 100, 100, 255, 255, 255, 255, 255},
         false},
        {"grey of 16 bits, rounded to 8",
         makeTiff(5, 1, 1, wide({0x0080, 0x0081, 0x8100, 0x8101, 0xFFFF}), {.photometric = kMinIsBlack, .bits = 16}),
         {0, 0, 0, 255, 1, 1, 1, 255, 128, 128, 128, 255, 129, 129, 129, 255, 255, 255, 255, 255},
         false},
        {"grey min-is-white",
         makeTiff(3, 1, 1, {0, 100, 255}, {.photometric = kMinIsWhite}),
         {255, 255, 255, 255, 155, 155, 155, 255, 0, 0, 0, 255},
         false},
        {"grey min-is-white of 16 bits",
         makeTiff(2, 1, 1, wide({0x0100, 0xFFFF}), {.photometric = kMinIsWhite, .bits = 16}),
         {254, 254, 254, 255, 0, 0, 0, 255},
         false},
        {"grey with unassociated alpha, multiplied in",
         makeTiff(3, 1, 2, {100, 128, 255, 0, 50, 255}, {.photometric = kMinIsBlack}),
         {50, 50, 50, 128, 0, 0, 0, 0, 50, 50, 50, 255},
         true},
        {"grey with associated alpha, as it stands",
         makeTiff(1, 1, 2, {50, 128}, {.photometric = kMinIsBlack, .extra = EXTRASAMPLE_ASSOCALPHA}),
         {50, 50, 50, 128},
         true},
        {"grey min-is-white with alpha: the alpha not inverted",
         makeTiff(1, 1, 2, {155, 128}, {.photometric = kMinIsWhite}),
         {50, 50, 50, 128},
         true},
        {"grey with alpha of 16 bits",
         makeTiff(1, 1, 2, wide({25700, 32896}), {.photometric = kMinIsBlack, .bits = 16}),
         {50, 50, 50, 128},
         true},
        {"grey and an unmarked sample: opaque",
         makeTiff(1, 1, 2, {100, 7}, {.photometric = kMinIsBlack, .extra = EXTRASAMPLE_UNSPECIFIED}),
         {100, 100, 100, 255},
         false},
        {"rgb of 16 bits", makeTiff(1, 1, 3, wide({0x1234, 0xAB80, 0xFFFF}), {.bits = 16}), {18, 171, 255, 255}, false},
        {"rgba with associated alpha, as it stands",
         makeTiff(2, 1, 4, {50, 100, 200, 128, 10, 20, 30, 40}, {.extra = EXTRASAMPLE_ASSOCALPHA}),
         {50, 100, 200, 128, 10, 20, 30, 40},
         true},
        {"rgb and an unmarked sample: associated alpha",
         makeTiff(1, 1, 4, {10, 20, 30, 40}, {.extra = EXTRASAMPLE_UNSPECIFIED}),
         {10, 20, 30, 40},
         true},
        {"rgb and a fourth sample without ExtraSamples: associated alpha",
         makeTiff(1, 1, 4, {10, 20, 30, 40}, {.extra = -1}),
         {10, 20, 30, 40},
         true},
        {"rgba of 16 bits, unassociated",
         makeTiff(1, 1, 4, wide({51400, 25700, 0, 32896}), {.bits = 16}),
         {100, 50, 0, 128},
         true},
        {"palette of 16-bit entries",
         makeTiff(3, 1, 1, {0, 1, 200}, {.photometric = kPalette, .colormap = map16}),
         {0, 255, 7, 255, 1, 254, 7, 255, 200, 55, 7, 255},
         false},
        {"palette of 8-bit entries",
         makeTiff(3, 1, 1, {0, 1, 200}, {.photometric = kPalette, .colormap = map8}),
         {0, 255, 7, 255, 1, 254, 7, 255, 200, 55, 7, 255},
         false},
        {"palette with alpha",
         makeTiff(2, 1, 2, {200, 128, 1, 0}, {.photometric = kPalette, .colormap = map16}),
         {100, 28, 4, 128, 0, 0, 0, 0},
         true},
        {"palette of 16-bit indices",
         makeTiff(2, 1, 1, wide({0, 40000}), {.photometric = kPalette, .bits = 16, .colormap = map65536}),
         {0, 255, 128, 255, 156, 99, 128, 255},
         false},
    };
    for (const TiffSampleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as the opposite of what is expected, so a flag that was not written fails the
        // check below.
        bool premultiplied = !c.premultiplied;
        EXPECT_EQ(tiffPixels(c.file, &premultiplied), c.rgba);
        EXPECT_EQ(premultiplied, c.premultiplied);
    }
}

TEST_F(TiffImageTest, OrientationsFlipAsTheRgbaInterfaceFlippedThem) {
    // 3 x 2 grey, stored rows 1 2 3 and 4 5 6; as shown, top row first. The
    // transposing orientations (5 to 8) show as their partners 1 to 4.
    const Bytes stored = {1, 2, 3, 4, 5, 6};
    // In order: as stored, mirrored left to right, turned by half, and upside down.
    const Bytes shown[4] = {{1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}, {6, 5, 4, 3, 2, 1}, {4, 5, 6, 1, 2, 3}};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (bool tiled : {false, true}) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + (tiled ? " tiled" : ""));
            TiffOptions options{.photometric = PHOTOMETRIC_MINISBLACK, .orientation = orientation};
            if (tiled) {
                // A TIFF tile side is a multiple of 16, so one tile is larger than the 3 x 2
                // picture. Its padding must stay out of the result, also when the rows are
                // mirrored.
                options.tileWidth = options.tileLength = 16;
            }
            Bytes expected;
            // Orientations 5 to 8 wrap round to the first four entries: 5 gives index 0 and 8
            // gives index 3.
            for (unsigned char v : shown[(orientation - 1) % 4]) {
                // Grey without alpha: the value three times, and opaque.
                expected.insert(expected.end(), {v, v, v, 255});
            }
            EXPECT_EQ(tiffPixels(makeTiff(3, 2, 1, stored, options)), expected);
        }
    }
}

TEST_F(TiffImageTest, StripsTilesAndPlanesOfOnePictureDecodeAlike) {
    // Neither side is a multiple of 16: 37 is 16 + 16 + 5 and 21 is 16 + 5, so tiles at the right
    // and bottom edges are partly filled. Strips of 5 rows and strips of 4 rows both leave a last
    // strip of a single row.
    constexpr uint32_t kWidth = 37, kHeight = 21;
    // The channels get different slopes, so mixed-up planes change the colours. The largest
    // product, 255 * 3 * 97 = 74205, is over 16 bits and wraps in the cast, which does no harm
    // here as the map just has to be the same for each layout.
    const std::vector<uint16_t> map =
        palette(8, [](size_t c, size_t i) { return static_cast<uint16_t>(i * (c + 1) * 97); });
    // channels counts the alpha too. The options here say what the samples mean; the loop below
    // adds how they are laid out.
    struct Kind {
        const char* what;
        int channels;
        TiffOptions options;
    } kinds[] = {
        {"grey", 1, {.photometric = PHOTOMETRIC_MINISBLACK}},
        {"grey with alpha", 2, {.photometric = PHOTOMETRIC_MINISBLACK}},
        {"grey with alpha of 16 bits", 2, {.photometric = PHOTOMETRIC_MINISBLACK, .bits = 16}},
        {"rgb of 16 bits", 3, {.bits = 16}},
        {"rgba", 4, {}},
        {"rgba associated", 4, {.extra = EXTRASAMPLE_ASSOCALPHA}},
        {"palette with alpha", 2, {.photometric = PHOTOMETRIC_PALETTE, .colormap = map}},
    };
    // Zero tile sides mean the picture is in strips; the tiled rows leave rowsPerStrip at 0
    // instead.
    struct Layout {
        const char* what;
        uint32_t tileWidth, tileLength, rowsPerStrip;
        bool planes;
    } layouts[] = {
        {"strips of 5 rows", 0, 0, 5, false},          {"tiles of 16, partial at the edges", 16, 16, 0, false},
        {"tiles of 32 x 16", 32, 16, 0, false},        {"a tile of 64, larger than the picture", 64, 64, 0, false},
        {"planes in strips of 4 rows", 0, 0, 4, true}, {"planes in tiles of 16", 16, 16, 0, true},
    };
    for (const Kind& kind : kinds) {
        // The size is in bytes, so 16-bit samples count twice: grey with alpha of 16 bits needs 37
        // * 21 * 2 * 2 = 3108.
        Bytes samples(kWidth * kHeight * kind.channels * (kind.options.bits / 8));
        for (size_t i = 0; i < samples.size(); ++i) {
            // This pattern repeats only after 2048 bytes, so a strip or tile put in the wrong
            // place shows as a difference.
            samples[i] = static_cast<unsigned char>((i * 7919) >> 3);
        }
        // The picture in the fixture's own default layout is the reference. This test checks that
        // layouts agree; the exact values are the business of the sample table above.
        const Bytes whole = tiffPixels(makeTiff(kWidth, kHeight, kind.channels, samples, kind.options));
        // tiffPixels returns nothing for a refused file, and two refusals would compare equal. The
        // size check rules that out before the loop.
        ASSERT_EQ(whole.size(), kWidth * kHeight * 4u) << kind.what;
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(kind.what) + ", " + layout.what);
            // A fresh copy for each layout, so that tile sizes from one do not leak into the next.
            TiffOptions options = kind.options;
            options.tileWidth = layout.tileWidth;
            options.tileLength = layout.tileLength;
            options.rowsPerStrip = layout.rowsPerStrip;
            options.planes = layout.planes;
            EXPECT_EQ(tiffPixels(makeTiff(kWidth, kHeight, kind.channels, samples, options)), whole);
        }
    }
}

} // namespace
