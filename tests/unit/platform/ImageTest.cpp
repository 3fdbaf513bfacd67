// CCImage: every format and variant to exact RGBA and flags, scrambled files,
// saving, and refusal of corrupt, truncated and oversized input.
#include "BoundedMemory.h"
#include "FileUtilsTestTree.h"
#include "ImageFixtures.h"

#include "platform/CCImage.h"
#include "support/Settings.h"

#include <png.h>
#include <zlib.h>

using namespace engine;
using namespace engine::test;

namespace {

// The settings are shared by the whole process, so they are reset before each test and again after
// it; a key or size limit set by one test does not reach the next. The base class's SetUp runs
// first and its TearDown last.
class ImageTest : public FileTreeTest {
protected:
    void SetUp() override {
        FileTreeTest::SetUp();
        Settings::shared().reset();
        Settings::shared().set("image.scramble.key", key);
    }
    void TearDown() override {
        Settings::shared().reset();
        FileTreeTest::TearDown();
    }

    static Bytes pixelsOf(CCImage& image) {
        // Four bytes a pixel whatever the source format. A refused image has width 0 and gives an
        // empty vector.
        return Bytes(image.getData(), image.getData() + image.getWidth() * image.getHeight() * 4);
    }
    static Bytes scramble(const Bytes& in, const std::string& k) {
        Bytes out = in;
        // XOR with the key repeated: for a key of 13 characters, byte 13 uses k[0] again. Applying
        // it twice gives the input back, so the same steps scramble and restore. The key must not
        // be empty, as the index is taken modulo its size.
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] ^= static_cast<unsigned char>(k[i % k.size()]);
        }
        return out;
    }
    bool decode(const Bytes& data, CCImage& image, CCImage::EImageFormat fmt = CCImage::kFmtPng) {
        // initWithImageData gets a writable copy that is gone when this returns, so pixels read
        // afterwards must be the image's own. The size arguments are 0, as the dimensions have to
        // come from the encoded data.
        Bytes copy = data;
        return image.initWithImageData(copy.data(), static_cast<int>(copy.size()), fmt, 0, 0, 8);
    }

    std::string key = "k3y-for-tests";
};

// One red and one blue pixel, so the colour decoded tells which of two files was loaded.
const Bytes kRed = makePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0});
const Bytes kBlue = makePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {0, 0, 255});

struct FormatCase {
    const char* what;
    Bytes file;
    // Passed to the decoder, but not required to match the data: a PNG passed as JPEG still
    // decodes.
    CCImage::EImageFormat format;
    unsigned width, height;
    Bytes rgba;
    bool premultiplied;
};

// PNG and TIFF with alpha come out premultiplied: TIFF (200, 100, 50, 128) gives 200 * 128 / 255 =
// 100, then 50 and 25, and alpha 0 clears the colour. WebP keeps its colours as stored, and the
// flag says so. Images without alpha get 255. A 16-bit sample keeps its high byte, so 0x1234
// becomes 0x12.
TEST_F(ImageTest, EachFormatDecodesToExactRgbaAndFlags) {
    const FormatCase cases[] = {
        {"png rgba",
         makePng(2, 2, PNG_COLOR_TYPE_RGBA, 8, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 255}),
         CCImage::kFmtPng,
         2,
         2,
         {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255},
         true},
        {"png rgb",
         makePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 250, 251, 252}),
         CCImage::kFmtPng,
         2,
         1,
         {1, 2, 3, 255, 250, 251, 252, 255},
         false},
        {"png grey",
         makePng(3, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 100, 255}),
         CCImage::kFmtPng,
         3,
         1,
         {0, 0, 0, 255, 100, 100, 100, 255, 255, 255, 255, 255},
         false},
        {"png grey+alpha",
         makePng(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {100, 128}),
         CCImage::kFmtPng,
         1,
         1,
         {50, 50, 50, 128},
         true},
        {"png palette+tRNS",
         makePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {255, 0, 0, 0, 255, 0}, {255, 0}),
         CCImage::kFmtPng,
         2,
         1,
         {255, 0, 0, 255, 0, 0, 0, 0},
         true},
        {"png 16-bit",
         makePng(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF}),
         CCImage::kFmtPng,
         1,
         1,
         {0x12, 0xAB, 0xFF, 255},
         false},
        {"png interlaced",
         makePng(3, 3, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, {}, true),
         CCImage::kFmtPng,
         3,
         3,
         {1, 1,   1, 255, 2, 2,   2, 255, 3, 3,   3, 255, 4, 4,   4, 255, 5, 5,
          5, 255, 6, 6,   6, 255, 7, 7,   7, 255, 8, 8,   8, 255, 9, 9,   9, 255},
         false},
        {"png passed as jpeg format", kRed, CCImage::kFmtJpg, 1, 1, {255, 0, 0, 255}, false},
        {"jpeg grey", makeJpeg(8, 8, 1, Bytes(64, 128)), CCImage::kFmtJpg, 8, 8, {}, false},
        {"jpeg cmyk",
         makeJpeg(8, 8, 4,
                  [] {
                      // 64 equal pixels in inverted CMYK, where 255 means no ink: with K at 255
                      // the RGB values equal C, M and Y, here 255, 128 and 0.
                      Bytes b;
                      for (int i = 0; i < 64; ++i) {
                          b.insert(b.end(), {255, 128, 0, 255});
                      }
                      return b;
                  }()),
         CCImage::kFmtJpg,
         8,
         8,
         {},
         false},
        {"tiff rgb",
         makeTiff(2, 1, 3, {1, 2, 3, 4, 5, 6}),
         CCImage::kFmtTiff,
         2,
         1,
         {1, 2, 3, 255, 4, 5, 6, 255},
         false},
        {"tiff rgba", makeTiff(1, 1, 4, {200, 100, 50, 128}), CCImage::kFmtTiff, 1, 1, {100, 50, 25, 128}, true},
        {"webp lossless",
         makeWebpLossless(2, 1, {10, 20, 30, 40, 50, 60, 70, 255}),
         CCImage::kFmtWebp,
         2,
         1,
         {10, 20, 30, 40, 50, 60, 70, 255},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCImage image;
        ASSERT_TRUE(decode(c.file, image, c.format));
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(image.getBitsPerComponent(), 8);
        EXPECT_TRUE(image.hasAlpha());
        EXPECT_EQ(image.isPremultipliedAlpha(), c.premultiplied);
        Bytes expected = c.rgba;
        if (expected.empty()) {
            // Uniform JPEG blocks decode exactly: grey 128, and CMYK (255,128,0,255) to (255,128,0).
            const bool grey = std::string(c.what) == "jpeg grey";
            for (unsigned i = 0; i < c.width * c.height; ++i) {
                if (grey) {
                    expected.insert(expected.end(), {128, 128, 128, 255});
                } else {
                    expected.insert(expected.end(), {255, 128, 0, 255});
                }
            }
        }
        EXPECT_EQ(pixelsOf(image), expected);
    }
}

TEST_F(ImageTest, RawDataIsCopiedAndChecked) {
    Bytes raw = {1, 2, 3, 4, 5, 6, 7, 8};
    CCImage image;
    // The refusals in turn: zero width, zero height, 8 bytes where 3 * 1 * 4 = 12 are needed, zero
    // length and a null pointer.
    EXPECT_FALSE(image.initWithImageData(raw.data(), 8, CCImage::kFmtRawData, 0, 10, 8));
    EXPECT_FALSE(image.initWithImageData(raw.data(), 8, CCImage::kFmtRawData, 10, 0, 8));
    // Fewer bytes than width * height * 4: refused instead of over-read.
    EXPECT_FALSE(image.initWithImageData(raw.data(), 8, CCImage::kFmtRawData, 3, 1, 8));
    EXPECT_FALSE(image.initWithImageData(raw.data(), 0, CCImage::kFmtRawData, 1, 1, 8));
    EXPECT_FALSE(image.initWithImageData(nullptr, 8, CCImage::kFmtRawData, 1, 1, 8));
    // 2 * 1 * 4 = 8 bytes fit exactly, and the image that refused five times before can still be
    // filled.
    ASSERT_TRUE(image.initWithImageData(raw.data(), 8, CCImage::kFmtRawData, 2, 1, 8));
    // Changing the source afterwards shows that the image holds a copy.
    raw[0] = 99;
    EXPECT_EQ(pixelsOf(image), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_FALSE(image.isPremultipliedAlpha());
}

// For a path whose text contains a lower-case .png or .jpg, the file with the extra suffix is
// preferred, and its bytes are XORed with the key before decoding. The match is not tied to the
// end of the path, as c.png.old shows; D.PNG and e.jpeg fall outside it and load the plain file.
TEST_F(ImageTest, ScrambledVariantIsPreferred) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> files; // bundle-relative
        const char* path;
        Bytes pixel; // empty: loading fails
    } cases[] = {
        {"scrambled wins over plain",
         {{"a.png", kRed}, {"a.pngvelmo", scramble(kBlue, key)}},
         "a.png",
         {0, 0, 255, 255}},
        {"scrambled alone", {{"ui/b.jpgvelmo", scramble(kBlue, key)}}, "ui/b.jpg", {0, 0, 255, 255}},
        {"inside a longer path",
         {{"c.png.old", kRed}, {"c.png.oldvelmo", scramble(kBlue, key)}},
         "c.png.old",
         {0, 0, 255, 255}},
        {"upper-case extension loads plain",
         {{"D.PNG", kRed}, {"D.PNGvelmo", scramble(kBlue, key)}},
         "D.PNG",
         {255, 0, 0, 255}},
        {".jpeg is not scrambled",
         {{"e.jpeg", kRed}, {"e.jpegvelmo", scramble(kBlue, key)}},
         "e.jpeg",
         {255, 0, 0, 255}},
        {"plain when no variant", {{"f.png", kRed}}, "f.png", {255, 0, 0, 255}},
        {"missing", {}, "g.png", {}},
    };
    // The files of earlier cases stay in the tree, so each case uses a name of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, bytes] : c.files) {
            write(bundle + name, asString(bytes));
        }
        CCImage image;
        std::string log = captureStdout([&] { EXPECT_EQ(image.initWithImageFile(c.path), !c.pixel.empty()); });
        if (c.pixel.empty()) {
            EXPECT_NE(log.find(std::string(">>>>>>>>>>>>>>> CCIMAGE FAILED: ") + c.path), std::string::npos);
        } else {
            EXPECT_EQ(pixelsOf(image), c.pixel);
        }
        // Holds for successes and failures alike: the key must not be printed.
        EXPECT_EQ(log.find(key), std::string::npos);
    }
}

TEST_F(ImageTest, ScrambleKeyCyclesAndUnreadableVariantFallsBack) {
    // A key longer than the file: only its first bytes are used.
    std::string longKey(kBlue.size() + 50, 'x');
    for (size_t i = 0; i < longKey.size(); ++i) {
        // Printable characters from '!' (33) to 'z' (122), repeating after 90; neighbouring
        // positions differ, so using the key at a shifted position would spoil the file.
        longKey[i] = static_cast<char>('!' + i % 90);
    }
    Settings::shared().set("image.scramble.key", longKey);
    write(bundle + "long.png", asString(scramble(kBlue, longKey)));
    // Renamed, so that only the scrambled variant exists and no plain file could be loaded in its
    // place.
    std::filesystem::rename(bundle + "long.png", bundle + "long.pngvelmo");
    CCImage image;
    ASSERT_TRUE(image.initWithImageFile("long.png"));
    EXPECT_EQ(pixelsOf(image), (Bytes{0, 0, 255, 255}));

    // A variant that exists but cannot be read (a directory): the plain file.
    write(bundle + "h.png", asString(kRed));
    // The path exists but holds a directory, so finding the variant succeeds while reading it
    // cannot.
    std::filesystem::create_directories(bundle + "h.pngvelmo");
    CCImage plain;
    captureStdout([&] { ASSERT_TRUE(plain.initWithImageFile("h.png")); });
    EXPECT_EQ(pixelsOf(plain), (Bytes{255, 0, 0, 255}));
}

TEST_F(ImageTest, SavedPngReadsBackEqual) {
    Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 0, 0, 200, 100, 50, 255, 30, 60, 90, 200, 7, 8, 9, 10};
    CCImage source;
    ASSERT_TRUE(decode(makePng(3, 2, PNG_COLOR_TYPE_RGBA, 8, rgba), source));
    std::string path = fu->getWritablePath() + "shot.png";
    ASSERT_TRUE(source.saveToFile(path.c_str(), false));
    CCImage back;
    ASSERT_TRUE(back.initWithImageFile(path.c_str()));
    EXPECT_EQ(back.getWidth(), 3);
    EXPECT_EQ(back.getHeight(), 2);
    EXPECT_TRUE(back.isPremultipliedAlpha());
    Bytes a = pixelsOf(source);
    Bytes b = pixelsOf(back);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Un-premultiplying to write and premultiplying to read loses at most 1.
        EXPECT_NEAR(a[i], b[i], 1) << i;
    }
    // Opaque pixels lose nothing, as alpha 255 divides and multiplies by one.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{255, 0, 0, 255}));

    // To RGB, and JPEG always: three bytes a pixel, read back opaque.
    std::string rgbPath = writable + "rgb.png";
    ASSERT_TRUE(source.saveToFile(rgbPath.c_str(), true));
    CCImage rgb;
    ASSERT_TRUE(rgb.initWithImageFile(rgbPath.c_str()));
    EXPECT_FALSE(rgb.isPremultipliedAlpha());
    Bytes rgbPixels = pixelsOf(rgb);
    // The second pixel was (0, 255, 0, 128), held premultiplied as (0, 128, 0, 128). Saving to RGB
    // drops the alpha and keeps the premultiplied colour, so green stays 128 and does not go back
    // to 255.
    EXPECT_EQ(Bytes(rgbPixels.begin() + 4, rgbPixels.begin() + 8), (Bytes{0, 128, 0, 255}));
    std::string jpgPath = writable + "photo.jpg";
    ASSERT_TRUE(source.saveToFile(jpgPath.c_str(), false));
    CCImage jpg;
    ASSERT_TRUE(jpg.initWithImageFile(jpgPath.c_str()));
    EXPECT_FALSE(jpg.isPremultipliedAlpha());
    EXPECT_EQ(jpg.getWidth(), 3);

    // A write that cannot happen is reported.
    std::string bad = writable + "no/such/dir/x.png";
    EXPECT_FALSE(source.saveToFile(bad.c_str(), false));
    // The path is one that was written before, so the refusal comes from the image having no
    // pixels.
    CCImage empty;
    EXPECT_FALSE(empty.saveToFile(path.c_str(), false));
}

// Gives a PNG another size in its header while keeping the checksum right, so that a refusal comes
// from the size and not from a damaged header.
Bytes withIhdrSize(Bytes png, uint32_t width, uint32_t height) {
    // IHDR data starts at 16; its CRC covers type and data (12..29).
    auto put = [&](size_t at, uint32_t v) {
        // Big-endian: 70000 is 0x00011170 and is stored as 00 01 11 70.
        png[at] = v >> 24;
        png[at + 1] = (v >> 16) & 0xff;
        png[at + 2] = (v >> 8) & 0xff;
        png[at + 3] = v & 0xff;
    };
    put(16, width);
    put(20, height);
    // Comes after both sizes, since the checksum is taken over them: 4 type bytes and 13 data
    // bytes make the 17.
    put(29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

TEST_F(ImageTest, CorruptTruncatedAndOversizedInputIsRefused) {
    Bytes png = makePng(4, 4, PNG_COLOR_TYPE_RGBA, 8, Bytes(64, 7));
    Bytes jpeg = makeJpeg(8, 8, 3, Bytes(192, 90));
    Bytes tiff = makeTiff(4, 4, 3, Bytes(48, 5));
    Bytes webp = makeWebpLossless(4, 4, Bytes(64, 200));
    // Keeps the first n bytes. Cut at 20, the PNG ends right after its width. Cut 20 short of its
    // end, it loses the 12 bytes of the IEND chunk, the 4 of the CRC before it and 4 of the
    // compressed data.
    auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + n); };
    Bytes garbage(100);
    for (size_t i = 0; i < garbage.size(); ++i) {
        // A fixed pattern, the same on each run; it starts 11, 48, 85 and so matches the opening
        // bytes of none of the four formats.
        garbage[i] = static_cast<unsigned char>(i * 37 + 11);
    }
    Bytes flipped = png;
    flipped[png.size() / 2] ^= 0xFF;
    struct Case {
        const char* what;
        Bytes data;
        CCImage::EImageFormat format;
    } cases[] = {
        {"garbage", garbage, CCImage::kFmtPng},
        {"png signature only", cut(png, 8), CCImage::kFmtPng},
        {"png truncated header", cut(png, 20), CCImage::kFmtPng},
        {"png truncated data", cut(png, png.size() - 20), CCImage::kFmtPng},
        {"png damaged data", flipped, CCImage::kFmtPng},
        {"png 70000 wide", withIhdrSize(png, 70000, 4), CCImage::kFmtPng},
        {"png 2^31 tall", withIhdrSize(png, 4, 0x7FFFFFFF), CCImage::kFmtPng},
        {"png zero size", withIhdrSize(png, 0, 4), CCImage::kFmtPng},
        {"jpeg truncated header", cut(jpeg, 30), CCImage::kFmtJpg},
        {"tiff truncated", cut(tiff, 12), CCImage::kFmtTiff},
        {"webp truncated", cut(webp, 20), CCImage::kFmtWebp},
        {"webp garbage", garbage, CCImage::kFmtWebp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCImage image;
        EXPECT_FALSE(decode(c.data, image, c.format));
        // A refused image stays empty: no pixels and no size are left from the part that was read.
        EXPECT_EQ(image.getData(), nullptr);
        EXPECT_EQ(image.getWidth(), 0);
    }

    // The configured limit applies to every decoder before allocation.
    Settings::shared().set("image.max_dimension", "3");
    for (const auto& [data, format] : {std::pair{png, CCImage::kFmtPng},
                                       {jpeg, CCImage::kFmtJpg},
                                       {tiff, CCImage::kFmtTiff},
                                       {webp, CCImage::kFmtWebp}}) {
        CCImage image;
        EXPECT_FALSE(decode(data, image, format)) << format;
    }
    // 64 bytes are exactly 4 * 4 * 4, so only the limit can be the reason.
    Bytes raw(64, 1);
    CCImage rawImage;
    EXPECT_FALSE(rawImage.initWithImageData(raw.data(), 64, CCImage::kFmtRawData, 4, 4, 8));
    Settings::shared().set("image.max_dimension", "4");
    // The limit is inclusive: 4 x 4 passes at 4.
    CCImage ok;
    EXPECT_TRUE(decode(png, ok));
}

// A refused file logs the fixed failure line and, on the line after it, why.
TEST_F(ImageTest, ARefusedFileLogsTheFailureLineThenItsReason) {
    Bytes png = makePng(4, 4, PNG_COLOR_TYPE_RGBA, 8, Bytes(64, 7));
    Bytes garbage(100, 0x5a);
    struct Case {
        const char* file;
        Bytes data; // empty: no file
        // Set for each case, since the size reasons quote it and the previous case's value would
        // remain.
        const char* maxDimension;
        const char* reason;
    } cases[] = {
        {"missing.png", {}, "8192", "the file cannot be read"},
        {"garbage.png", garbage, "8192", "not a known image format"},
        {"cut.png", Bytes(png.begin(), png.end() - 20), "8192", "the image data is corrupt"},
        {"big.png", png, "3", "4 x 4 pixels is over the image.max_dimension setting (3)"},
        {"wide.png", withIhdrSize(png, 70000, 4), "8192",
         "70000 x 4 pixels is over the image.max_dimension setting (8192)"},
        {"big.jpg", makeJpeg(8, 8, 3, Bytes(192, 90)), "3", "8 x 8 pixels is over the image.max_dimension setting (3)"},
        {"big.tiff", makeTiff(4, 4, 3, Bytes(48, 5)), "3", "4 x 4 pixels is over the image.max_dimension setting (3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.data.empty()) {
            write(bundle + c.file, asString(c.data));
        }
        Settings::shared().set("image.max_dimension", c.maxDimension);
        CCImage image;
        const std::string log = captureStdout([&] { EXPECT_FALSE(image.initWithImageFile(c.file)); });
        // The two lines together, as the log's last lines.
        const std::string lines = std::string("Engine: >>>>>>>>>>>>>>> CCIMAGE FAILED: ") + c.file +
                                  "\nEngine: image " + c.file + ": " + c.reason + "\n";
        // Guards the subtraction below: the sizes are unsigned, so a shorter log would wrap around
        // and substr would throw.
        ASSERT_GE(log.size(), lines.size()) << log;
        EXPECT_EQ(log.substr(log.size() - lines.size()), lines) << log;
    }
}

} // namespace

namespace {

// The fuzz seeds were written by another producer (ImageMagick): each
// decodes to the size it was made with.
TEST_F(ImageTest, ImagesOfAnotherProducerDecode) {
    // A full path into the source tree, so these files are read from there and not from the test's
    // bundle.
    const std::string dir = std::string(VELMO_SOURCE_ROOT) + "/fuzz/corpus/image/";
    struct Case {
        const char* file;
        CCImage::EImageFormat format;
        unsigned width, height;
        bool premultiplied;
    } cases[] = {
        {"rgb.png", CCImage::kFmtPng, 4, 3, false},
        {"rgba.png", CCImage::kFmtPng, 3, 2, true},
        {"grey.png", CCImage::kFmtPng, 5, 1, false},
        {"palette.png", CCImage::kFmtPng, 4, 3, false},
        {"interlaced.png", CCImage::kFmtPng, 4, 3, false},
        {"rgb.jpg", CCImage::kFmtJpg, 4, 3, false},
        {"progressive.jpg", CCImage::kFmtJpg, 4, 3, false},
        {"rgb.tiff", CCImage::kFmtTiff, 4, 3, false},
        {"rgba.tiff", CCImage::kFmtTiff, 3, 2, true},
        {"lossless.webp", CCImage::kFmtWebp, 3, 2, false},
        {"lossy.webp", CCImage::kFmtWebp, 4, 3, false},
        {"grey_alpha_tiles.tiff", CCImage::kFmtTiff, 20, 18, true},
        {"grey_alpha_strips.tiff", CCImage::kFmtTiff, 20, 18, true},
        {"grey16_tiles.tiff", CCImage::kFmtTiff, 20, 18, false},
        {"grey16_alpha_tiles.tiff", CCImage::kFmtTiff, 20, 18, true},
        {"palette_alpha.tiff", CCImage::kFmtTiff, 20, 18, true},
        {"rgba_planes.tiff", CCImage::kFmtTiff, 20, 18, true},
        {"min_is_white.tiff", CCImage::kFmtTiff, 20, 18, false},
        {"flipped.tiff", CCImage::kFmtTiff, 20, 18, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CCImage image;
        ASSERT_TRUE(image.initWithImageFile((dir + c.file).c_str(), c.format));
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(image.isPremultipliedAlpha(), c.premultiplied);
    }
    // The semi-transparent green of the RGBA seeds, premultiplied: 50% of 200.
    CCImage rgba;
    ASSERT_TRUE(rgba.initWithImageFile((dir + "rgba.png").c_str()));
    EXPECT_NEAR(rgba.getData()[1], 100, 1);
    EXPECT_NEAR(rgba.getData()[3], 128, 1);
}

} // namespace

namespace {

// Header surgery on fixtures: each keeps a valid file but claims another size.
Bytes jpegWithSize(Bytes jpeg, uint16_t width, uint16_t height) {
    // Looks for the frame header, marker 0xC0 for baseline or 0xC2 for progressive, starting after
    // the two bytes that open the file. The marker is followed by two length bytes and one of
    // precision, which puts the height at i + 5 and the width at i + 7. The bound keeps i + 8
    // inside the data.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
            jpeg[i + 6] = static_cast<unsigned char>(height);
            jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
            jpeg[i + 8] = static_cast<unsigned char>(width);
            return jpeg;
        }
    }
    // Fails the test without ending it, so the unchanged bytes are still returned to the caller.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// Reads n bytes, at most 4, as a little-endian number, starting from the highest: 00 01 gives 256.
uint32_t le(const Bytes& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) {
        v = (v << 8) | b[at + i];
    }
    return v;
}
void putLe(Bytes& b, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

// Rewrites the value (SHORT or LONG, held in the entry) of one tag of the
// first directory of a little-endian TIFF; with count, its count as well.
Bytes tiffWithTag(Bytes tiff, uint16_t tag, uint32_t value, uint32_t count = 0) {
    // Bytes 4 to 7 of the header hold the offset of the directory: a two-byte count, then entries
    // of 12 bytes with the tag at 0, type at 2, count at 4 and value at 8.
    size_t ifd = le(tiff, 4, 4);
    size_t entries = le(tiff, ifd, 2);
    for (size_t e = 0; e < entries; ++e) {
        size_t at = ifd + 2 + e * 12;
        if (le(tiff, at, 2) == tag) {
            // Type 3 is SHORT, which takes two bytes at the front of the value field; for other
            // types all four are written.
            putLe(tiff, at + 8, value, le(tiff, at + 2, 2) == 3 ? 2 : 4);
            if (count) {
                putLe(tiff, at + 4, count, 4);
            }
            return tiff;
        }
    }
    ADD_FAILURE() << "no tag " << tag;
    return tiff;
}

// An extended WebP header (canvas of the given size) before a lossless image.
Bytes webpWithCanvas(const Bytes& lossless, uint32_t width, uint32_t height) {
    Bytes body(lossless.begin() + 12, lossless.end());
    // Tag, a payload length of 10, then the payload: flags and reserved bytes at 8 to 11, the
    // canvas width at 12 and the height at 15.
    Bytes vp8x = {'V', 'P', '8', 'X', 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Canvas sizes are stored less one, in 24 bits: 65500 becomes 65499.
    putLe(vp8x, 12, width - 1, 3);
    putLe(vp8x, 15, height - 1, 3);
    Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
    out.insert(out.end(), vp8x.begin(), vp8x.end());
    out.insert(out.end(), body.begin(), body.end());
    // The RIFF size leaves out the first 8 bytes, and can be set only once both chunks are in
    // place.
    putLe(out, 4, static_cast<uint32_t>(out.size() - 8), 4);
    return out;
}

Bytes tiffWithDescription(const Bytes& tiff, uint32_t claimedBytes) {
    // An ImageDescription entry appended to the directory, claiming far more
    // text than the file holds; the directory moves to the end of the file.
    Bytes out = tiff;
    size_t ifd = le(tiff, 4, 4);
    size_t entries = le(tiff, ifd, 2);
    // Directories begin at an even offset: a file of 101 bytes gets one zero of padding.
    size_t newIfd = out.size() + (out.size() & 1);
    // Room for the count, one entry more and the four-byte offset of the next directory, left 0 to
    // say there is none.
    out.resize(newIfd + 2 + (entries + 1) * 12 + 4, 0);
    putLe(out, 4, static_cast<uint32_t>(newIfd), 4);
    putLe(out, newIfd, static_cast<uint32_t>(entries + 1), 2);
    size_t written = 0;
    bool placed = false;
    for (size_t e = 0; e < entries; ++e) {
        size_t from = ifd + 2 + e * 12;
        // Entries are kept in ascending tag order, so 270 goes before the first greater tag, and
        // placed keeps it to one.
        if (!placed && le(tiff, from, 2) > 270) {
            size_t at = newIfd + 2 + written++ * 12;
            putLe(out, at, 270, 2);
            putLe(out, at + 2, 2, 2); // ASCII
            putLe(out, at + 4, claimedBytes, 4);
            // Offset 8 lies inside the file, right after the header, so what is wrong is the
            // length claimed, not the place.
            putLe(out, at + 8, 8, 4);
            placed = true;
        }
        // Copied byte for byte: offsets in entries count from the start of the file, so they still
        // hold though the directory has moved.
        std::copy(tiff.begin() + from, tiff.begin() + from + 12, out.begin() + newIfd + 2 + written++ * 12);
    }
    return out;
}

// Pictures that claim to be huge, at the product's own limit: each is
// refused while the decoder stays far below what the claim would cost (a
// 65500 x 65500 progressive JPEG alone would ask the JPEG library for about
// 25 GB of coefficients), counted in a child process. So are TIFF tiles
// that do not fit the picture (one may hold four times its pixels, or a
// megapixel) and strips or tiles past the data.
TEST_F(ImageTest, HugeClaimsAreRefusedWithBoundedMemory) {
    Settings::shared().reset(); // the default limit
    Bytes rgb(16 * 16 * 3, 120);
    Bytes jpegProgressive = makeJpeg(16, 16, 3, rgb, {.progressive = true});
    Bytes jpegBaseline = makeJpeg(16, 16, 3, rgb);
    Bytes png = makePng(4, 4, PNG_COLOR_TYPE_RGB, 8, Bytes(48, 9));
    Bytes tiff = makeTiff(4, 4, 3, Bytes(48, 5));
    Bytes webp = makeWebpLossless(4, 4, Bytes(64, 200));
    // Grey with alpha, in tiles of 16 (deflated, for the large ones) and in
    // one strip.
    auto tiled = [](uint32_t tileWidth, uint32_t tileLength) {
        // A tile of 16 x 16 = 256 pixels is more than four times the 4 x 4 picture, but under a
        // megapixel. 1024 x 1024 = 1,048,576 is just allowed, and 1024 x 1040 = 1,064,960, the
        // next length in steps of 16, is not. Deflate keeps the files small, as such tiles are
        // nearly all zeros.
        return makeTiff(4, 4, 2, Bytes(32, 9),
                        {.photometric = 1, .tileWidth = tileWidth, .tileLength = tileLength, .compression = 8});
    };
    const Bytes tiles = tiled(16, 16);
    const Bytes strip = makeTiff(4, 4, 2, Bytes(32, 9), {.photometric = 1});
    constexpr uint16_t kStripOffsets = 273, kStripByteCounts = 279, kTileWidth = 322, kTileLength = 323;
    constexpr uint16_t kTileOffsets = 324;
    struct Case {
        const char* what;
        Bytes data;
        CCImage::EImageFormat format;
        // What decode must return; the rows that expect true show that the checks still let sound
        // pictures through.
        bool decodes;
    } cases[] = {
        {"progressive jpeg 65500 x 65500", jpegWithSize(jpegProgressive, 65500, 65500), CCImage::kFmtJpg, false},
        {"baseline jpeg 65500 x 65500", jpegWithSize(jpegBaseline, 65500, 65500), CCImage::kFmtJpg, false},
        {"png 65500 x 65500", withIhdrSize(png, 65500, 65500), CCImage::kFmtPng, false},
        {"tiff 65500 x 65500", tiffWithTag(tiffWithTag(tiff, 256, 65500), 257, 65500), CCImage::kFmtTiff, false},
        // The picture itself is sound; the broken description is dropped.
        {"tiff of 4 x 4 with a 2 GB description", tiffWithDescription(tiff, 0x7FFFFFF0u), CCImage::kFmtTiff, true},
        {"webp canvas 65500 x 65500", webpWithCanvas(webp, 65500, 65500), CCImage::kFmtWebp, false},
        {"tiff in tiles", tiles, CCImage::kFmtTiff, true},
        {"tiff in a strip", strip, CCImage::kFmtTiff, true},
        {"tiff tiles of 65520 x 65520", tiffWithTag(tiffWithTag(tiles, kTileWidth, 65520), kTileLength, 65520),
         CCImage::kFmtTiff, false},
        {"tiff tile of 1024 x 1024 over 4 x 4", tiled(1024, 1024), CCImage::kFmtTiff, true},
        {"tiff tile of 1024 x 1040 over 4 x 4", tiled(1024, 1040), CCImage::kFmtTiff, false},
        {"tiff tile past the end of the data", tiffWithTag(tiles, kTileOffsets, 1u << 20), CCImage::kFmtTiff, false},
        {"tiff strip past the end of the data", tiffWithTag(strip, kStripOffsets, 1u << 20), CCImage::kFmtTiff, false},
        // Read as far as the strip's rows need.
        {"tiff strip claiming more bytes than the data holds", tiffWithTag(strip, kStripByteCounts, 1u << 20),
         CCImage::kFmtTiff, true},
    };
    ASSERT_LE(cases[0].data.size(), 1024u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 32 MiB, far under the 65500 * 65500 * 4 bytes, about 17 GB, that the pixels alone would
        // take. The image is made inside the callback, so its memory counts.
        BoundedRun run = runWithMemoryBudget(32u << 20, [&] {
            CCImage image;
            return decode(c.data, image, c.format);
        });
        // Asked apart from the result, so that a run cut short by the budget does not pass for a
        // refusal.
        EXPECT_TRUE(run.finished) << run.how;
        EXPECT_EQ(run.result, c.decodes);
    }
}

// At the limit every format still decodes, the progressive JPEGs (whose
// library buffers the whole picture) included, within a budget that follows
// from the picture; one pixel more is refused.
TEST_F(ImageTest, PicturesAtTheLimitDecode) {
    constexpr uint32_t kLimit = 96;
    Settings::shared().set("image.max_dimension", std::to_string(kLimit));
    auto pictures = [](uint32_t w, uint32_t h) {
        std::vector<std::pair<std::string, std::pair<Bytes, CCImage::EImageFormat>>> out;
        Bytes rgb(w * h * 3), rgba(w * h * 4), cmyk(w * h * 4);
        for (size_t i = 0; i < rgb.size(); ++i) {
            rgb[i] = static_cast<unsigned char>(i * 7);
        }
        for (size_t i = 0; i < rgba.size(); ++i) {
            rgba[i] = static_cast<unsigned char>(i * 5 + 1);
            cmyk[i] = static_cast<unsigned char>(255 - i % 200);
        }
        out.push_back({"png", {makePng(w, h, PNG_COLOR_TYPE_RGBA, 8, rgba, {}, {}, true), CCImage::kFmtPng}});
        out.push_back({"jpeg", {makeJpeg(w, h, 3, rgb), CCImage::kFmtJpg}});
        out.push_back({"progressive jpeg", {makeJpeg(w, h, 3, rgb, {.progressive = true}), CCImage::kFmtJpg}});
        // Four components without subsampling: 96 * 96 * 4 coefficients of 2 bytes, about 72 KiB,
        // which the library holds for the whole picture.
        out.push_back({"progressive cmyk jpeg", {makeJpeg(w, h, 4, cmyk, {.progressive = true}), CCImage::kFmtJpg}});
        out.push_back({"tiff", {makeTiff(w, h, 4, rgba), CCImage::kFmtTiff}});
        out.push_back({"tiled grey tiff with alpha",
                       {makeTiff(w, h, 2, Bytes(rgba.begin(), rgba.begin() + w * h * 2),
                                 {.photometric = 1, .bits = 8, .extra = 2, .tileWidth = 16, .tileLength = 16}),
                        CCImage::kFmtTiff}});
        out.push_back({"webp", {makeWebpLossless(w, h, rgba), CCImage::kFmtWebp}});
        return out;
    };
    for (const auto& [what, picture] : pictures(kLimit, kLimit)) {
        SCOPED_TRACE(what);
        CCImage image;
        ASSERT_TRUE(decode(picture.first, image, picture.second));
        EXPECT_EQ(image.getWidth(), kLimit);
        EXPECT_EQ(image.getHeight(), kLimit);
        // Decoded again under 4 MiB; the pixels take 96 * 96 * 4 = 36,864 bytes. The size is
        // checked on the first decode, as this run is only asked whether decoding succeeds.
        BoundedRun run = runWithMemoryBudget(4u << 20, [&] {
            CCImage again;
            return decode(picture.first, again, picture.second);
        });
        EXPECT_TRUE(run.finished && run.result) << run.how;
    }
    // Over by one in width alone, then in height alone, so a check of one side would not be
    // enough.
    for (const auto& [w, h] : {std::pair{kLimit + 1, kLimit}, {kLimit, kLimit + 1}}) {
        for (const auto& [what, picture] : pictures(w, h)) {
            SCOPED_TRACE(what + " " + std::to_string(w) + " x " + std::to_string(h));
            CCImage image;
            EXPECT_FALSE(decode(picture.first, image, picture.second));
        }
    }
}

// A JPEG whose data keeps needing resynchronisation (restart markers out of
// sequence, each a corrupt-data warning) ends after a few warnings; one such
// place is still decoded around.
TEST_F(ImageTest, JpegThatKeepsWarningIsRefused) {
    Bytes rgb(64 * 64 * 3, 77);
    // A marker after each MCU: with the default colour subsampling an MCU covers 16 x 16 pixels,
    // so 64 x 64 has 16 of them and 15 markers between.
    Bytes jpeg = makeJpeg(64, 64, 3, rgb, {.restartInterval = 1});
    std::vector<size_t> restarts;
    for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
        // Restart markers are FF D0 to FF D7. In the coded data an FF is followed by a zero byte,
        // so this does not mistake pixels for a marker.
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7) {
            restarts.push_back(i + 1);
        }
    }
    ASSERT_GE(restarts.size(), 12u);
    auto misnumbered = [&](size_t count) {
        Bytes out = jpeg;
        for (size_t k = 0; k < count; ++k) {
            // Moves the number three steps on, wrapping after 7: D6 becomes (6 + 3) % 8 = 1, so
            // D1. count must not exceed the number of markers found.
            out[restarts[k]] = static_cast<unsigned char>(0xD0 + (out[restarts[k]] - 0xD0 + 3) % 8);
        }
        return out;
    };
    CCImage once;
    EXPECT_TRUE(decode(misnumbered(1), once, CCImage::kFmtJpg));
    CCImage everywhere;
    EXPECT_FALSE(decode(misnumbered(restarts.size()), everywhere, CCImage::kFmtJpg));
    EXPECT_EQ(everywhere.getData(), nullptr);
}

} // namespace
