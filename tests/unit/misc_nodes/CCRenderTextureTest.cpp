// The render texture: sizes that make one and sizes refused, clears read
// back exactly, a sprite drawn into it read back both ways and shown
// upright, the GL state every clear form and auto draw give back, saved
// files (straight alpha at a path, RGB under the writable path, the name
// choosing the encoding), a read-back that cannot be made, one made without
// init, and its grid capture.
#include "MiscNodesTestSupport.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "CCConfiguration.h"
#include "effects/CCGrid.h"
#include "kazmath/GL/matrix.h"
#include "misc_nodes/CCRenderTexture.h"
#include "sprite_nodes/CCSprite.h"

using namespace engine;
using namespace engine::test;

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};

// Top half red, bottom half green.
CCSprite* redOverGreen(int side) {
    // Row 0 of the pixel function is the top of the picture, so the red half ends up above the
    // green one. The vertical difference makes an accidental flip visible.
    CCTexture2D* texture = textureFromPixels(side, side, [side](int, int y) {
        return y < side / 2 ? Pixel{255, 0, 0, 255} : kGreen;
    });
    CCSprite* sprite = CCSprite::createWithTexture(texture);
    // A sprite is placed by its centre, so this puts it over the square from 0 to side, the whole
    // of a render texture of that size.
    sprite->setPosition(CCPoint(side / 2.0f, side / 2.0f));
    return sprite;
}

std::string fileBytes(const std::string& path) {
    // If the file cannot be opened the result is an empty string, which readPng then refuses by
    // its length check.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A PNG's straight RGBA pixels (top row first) and its colour type.
bool readPng(const std::string& path, std::vector<Pixel>& pixels, int& colorType) {
    std::string bytes = fileBytes(path);
    if (bytes.size() < 26) {
        return false;
    }
    // The colour type is byte 25 of a PNG: 8 bytes of signature, 8 of chunk length and name, 4 of
    // width, 4 of height and 1 of bit depth come before it. It is read directly because the
    // conversion to RGBA below hides what the file stored.
    colorType = static_cast<unsigned char>(bytes[25]);
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng checks the version field when the read begins, so it must be set after the structure
    // is zeroed and before that call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return false;
    }
    // The output format is chosen between the two read calls, and the buffer size below depends on
    // it. An RGB file is widened to RGBA here with an alpha of 255.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        return false;
    }
    pixels.clear();
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        pixels.push_back(Pixel{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
    }
    return true;
}

// This is the state a render texture has to hand back: the three clear values, the framebuffer
// binding, the viewport and the two matrices. Two snapshots are taken around a call and compared.
struct ClearState {
    GLfloat colour[4];
    GLfloat depth;
    GLint stencil;
    GLint framebuffer;
    GLint viewport[4];
    kmMat4 projection;
    kmMat4 modelview;
};

ClearState clearState() {
    ClearState s{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.colour);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &s.depth);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &s.stencil);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    // The matrices come from kazmath's own stacks, not from GL, so a push without its pop would
    // show here and not in the GL queries.
    kmGLGetMatrix(KM_GL_PROJECTION, &s.projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &s.modelview);
    return s;
}

// The comparison is exact, because the state must be put back and not merely be close. The form
// names the call under test in a failure.
void expectSameState(const ClearState& a, const ClearState& b, const std::string& form) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.colour[i], b.colour[i]) << form;
        EXPECT_EQ(a.viewport[i], b.viewport[i]) << form;
    }
    EXPECT_EQ(a.depth, b.depth) << form;
    EXPECT_EQ(a.stencil, b.stencil) << form;
    EXPECT_EQ(a.framebuffer, b.framebuffer) << form;
    // Comparing the bytes demands the very same matrix, not one computed again with slightly
    // different rounding.
    EXPECT_EQ(std::memcmp(&a.projection, &b.projection, sizeof a.projection), 0) << form;
    EXPECT_EQ(std::memcmp(&a.modelview, &b.modelview, sizeof a.modelview), 0) << form;
}

// --- Sizes ----------------------------------------------------------------------

TEST_F(SpecialNodeRenderTest, SizesOutsideOneToTheLargestTextureMakeNoRenderTexture) {
    // The upper limit depends on the GL driver, so the sizes just past it are derived from the
    // reported value.
    const int largest = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    ASSERT_GT(largest, 0);
    const struct {
        int w, h;
    } refused[] = {{0, 8}, {8, 0}, {-1, 8}, {8, -1}, {largest + 1, 8}, {8, largest + 1}, {100000, 100000}};
    for (const auto& c : refused) {
        CCRenderTexture* rt = nullptr;
        // The capture keeps messages about a refused size out of the test's output; its text is
        // not checked.
        captureStdout([&] { rt = CCRenderTexture::create(c.w, c.h); });
        EXPECT_EQ(rt, nullptr) << c.w << " x " << c.h;
    }
    CCRenderTexture* one = CCRenderTexture::create(1, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getSprite()->getTexture()->getContentSizeInPixels().width, 1);
    EXPECT_NE(one->getFramebuffer(), 0u);
}

TEST_F(SpecialNodeRenderTest, TheSpriteShowsTheTextureFlippedAndIsItsChild) {
    CCRenderTexture* rt = CCRenderTexture::create(16, 8);
    ASSERT_NE(rt, nullptr);
    CCSprite* sprite = rt->getSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getParent(), rt);
    // GL stores the bottom row of the drawn picture first, while a sprite takes the first row as
    // its top, so the sprite is mirrored to show the picture upright.
    EXPECT_EQ(sprite->getScaleY(), -1);
    // The texture holds premultiplied colours, so the source factor is one; multiplying by alpha
    // again would darken half-transparent parts.
    EXPECT_EQ(sprite->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(sprite->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(sprite->getTexture()->getContentSizeInPixels().width, 16);
    EXPECT_EQ(sprite->getTexture()->getContentSizeInPixels().height, 8);
    EXPECT_FALSE(rt->isAutoDraw());
}

TEST_F(SpecialNodeRenderTest, TheTextureHasThePixelSizeAndBeginItsViewport) {
    // At a factor of 2 the size in points is doubled in pixels: 100 by 50 becomes 200 by 100, for
    // the texture and for the viewport.
    director->setContentScaleFactor(2);
    CCRenderTexture* rt = CCRenderTexture::create(100, 50);
    ASSERT_NE(rt, nullptr);
    CCTexture2D* texture = rt->getSprite()->getTexture();
    EXPECT_EQ(texture->getContentSizeInPixels().width, 200);
    EXPECT_EQ(texture->getContentSizeInPixels().height, 100);
    rt->begin();
    GLint viewport[4] = {0, 0, 0, 0};
    // The viewport has to be read between begin and end, since end puts the earlier one back.
    glGetIntegerv(GL_VIEWPORT, viewport);
    rt->end();
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 100);
    // The factor is held by the director and would outlive this render texture, so it is put back.
    director->setContentScaleFactor(1);
}

// --- Drawing and reading back ---------------------------------------------------

TEST_F(SpecialNodeRenderTest, AClearReadsBackExactly) {
    CCRenderTexture* rt = CCRenderTexture::create(8, 4);
    ASSERT_NE(rt, nullptr);
    // These values fall on whole bytes, such as 0.2 * 255 = 51 and 0.8 * 255 = 204, so exact
    // equality can be asked for. The colour also comes back as written, without a division by
    // alpha.
    rt->clear(0.2f, 0.4f, 0.6f, 0.8f);
    CCImage* image = rt->newCCImage(false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 8);
    EXPECT_EQ(image->getHeight(), 4);
    for (const Pixel& p : imagePixels(image)) {
        ASSERT_EQ(p, (Pixel{51, 102, 153, 204}));
    }
    // An image from newCCImage belongs to the caller, who has to release it.
    image->release();
}

TEST_F(SpecialNodeRenderTest, ASpriteDrawnBetweenBeginAndEndReadsBackFlippedAndUnflipped) {
    CCRenderTexture* rt = CCRenderTexture::create(4, 4);
    ASSERT_NE(rt, nullptr);
    CCSprite* sprite = redOverGreen(4);
    // The texture is cleared to transparent first, so whatever is read back later was drawn by the
    // sprite.
    rt->beginWithClear(0, 0, 0, 0);
    sprite->visit();
    rt->end();

    // The argument chooses the row order: false keeps the order in which GL reads, true flips it
    // so that the top row comes first.
    CCImage* asRead = rt->newCCImage(false);
    CCImage* upright = rt->newCCImage(true);
    ASSERT_NE(asRead, nullptr);
    ASSERT_NE(upright, nullptr);
    std::vector<Pixel> bottomUp = imagePixels(asRead);
    std::vector<Pixel> topDown = imagePixels(upright);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // GL reads the bottom row first: the sprite's green half.
            EXPECT_EQ(bottomUp[y * 4 + x], y < 2 ? kGreen : kRed) << x << "," << y;
            EXPECT_EQ(topDown[y * 4 + x], y < 2 ? kRed : kGreen) << x << "," << y;
        }
    }
    asRead->release();
    upright->release();

    // Shown through its flipped sprite, the picture is upright on screen.
    OffscreenTarget target(4, 4);
    ASSERT_TRUE(target.complete());
    rt->setPosition(CCPoint(2, 2));
    renderNodeTree(rt, target);
    // Rows of the target count upwards, so y 3 is the top row and has to be red.
    EXPECT_EQ(target.pixel(1, 3), kRed);
    EXPECT_EQ(target.pixel(1, 0), kGreen);
}

TEST_F(SpecialNodeRenderTest, EveryClearFormAndAutoDrawGiveTheGLStateBack) {
    // A combined depth and stencil buffer is asked for, so that the depth and stencil clears have
    // something to act on.
    CCRenderTexture* rt = CCRenderTexture::create(8, 8, kCCTexture2DPixelFormat_RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(rt, nullptr);
    rt->retain();
    rt->setClearFlags(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    rt->setClearColor(ccColor4F{0, 0, 1, 1});
    rt->setClearDepth(0.25f);
    rt->setClearStencil(3);
    rt->setAutoDraw(true);

    // Drawing goes into a framebuffer of the test's own, so a render texture
    // that bound 0 afterwards would show.
    OffscreenTarget outer(8, 8);
    ASSERT_TRUE(outer.complete());
    // The viewport is set after the test's framebuffer has been made, so the snapshot below holds
    // the state drawing would really start from.
    director->setViewport();
    // The clear values set here differ from those the render texture uses, such as depth 0.5
    // against 0.25, 0.75 and 0.1, and stencil 7 against 3, 2 and 1. One left behind would
    // therefore differ from the snapshot.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClearDepthf(0.5f);
    glClearStencil(7);
    const ClearState before = clearState();

    const std::vector<std::pair<std::string, std::function<void()>>> forms = {
        {"clear", [&] { rt->clear(1, 0, 0, 1); }},
        {"clearDepth", [&] { rt->clearDepth(0.75f); }},
        {"clearStencil",
         [&] {
             // The stencil clear is run between begin and end, so that the render texture's
             // framebuffer is the one bound; clear and clearDepth above are called on their own.
             rt->begin();
             rt->clearStencil(2);
             rt->end();
         }},
        {"beginWithClear 4",
         [&] {
             rt->beginWithClear(1, 0, 0, 1);
             rt->end();
         }},
        {"beginWithClear 5",
         [&] {
             rt->beginWithClear(1, 0, 0, 1, 0.1f);
             rt->end();
         }},
        {"beginWithClear 6",
         [&] {
             rt->beginWithClear(1, 0, 0, 1, 0.1f, 1);
             rt->end();
         }},
        {"auto draw", [&] { rt->visit(); }},
        {"newCCImage", [&] { rt->newCCImage(true)->release(); }},
    };
    // The order matters for the check after the loop: the earlier forms clear to red, auto draw
    // then clears to blue, and the last form just reads. A blue pixel can therefore come from the
    // auto draw alone.
    for (const auto& [form, run] : forms) {
        run();
        expectSameState(before, clearState(), form);
        // Reading the error also resets it, so an error is reported for the form that raised it.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << form;
    }
    // The auto draw's clear reached the texture.
    CCImage* image = rt->newCCImage(false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(imagePixels(image)[0], (Pixel{0, 0, 255, 255}));
    image->release();
    rt->release();
}

TEST_F(SpecialNodeRenderTest, AutoDrawRendersTheOtherChildrenIntoTheTextureOnly) {
    CCRenderTexture* rt = CCRenderTexture::create(4, 4);
    ASSERT_NE(rt, nullptr);
    rt->addChild(redOverGreen(4));
    OffscreenTarget target(8, 8);
    ASSERT_TRUE(target.complete());
    // The render texture's sprite now covers the square from 4 to 8, so the pixel at (1, 1) lies
    // outside the picture it shows.
    rt->setPosition(CCPoint(6, 6));

    // Without auto draw the child shows nowhere: the texture stays clear.
    renderNodeTree(rt, target);
    EXPECT_EQ(target.pixel(1, 1), (Pixel{0, 0, 0, 0}));
    CCImage* image = rt->newCCImage(true);
    EXPECT_EQ(imagePixels(image)[0], (Pixel{0, 0, 0, 0}));
    image->release();

    // From here a visit clears the texture and draws the added child into it before the sprite
    // shows the result.
    rt->setAutoDraw(true);
    renderNodeTree(rt, target);
    // Not drawn at its own place on screen...
    EXPECT_EQ(target.pixel(1, 1), (Pixel{0, 0, 0, 0}));
    // ...but into the texture, which the sprite shows.
    image = rt->newCCImage(true);
    EXPECT_EQ(imagePixels(image)[0], kRed);
    // Index 15 is the last of the 4 by 4 pixels, the bottom right one, so the child fills the
    // texture from corner to corner and is upright.
    EXPECT_EQ(imagePixels(image)[15], kGreen);
    image->release();
}

TEST_F(SpecialNodeRenderTest, AnActiveGridCapturesTheRenderTextureAsItShowsWithoutOne) {
    CCRenderTexture* rt = CCRenderTexture::create(8, 8);
    ASSERT_NE(rt, nullptr);
    rt->clear(1, 0, 0, 1);
    rt->setPosition(CCPoint(20, 20));
    OffscreenTarget target(64, 64);
    ASSERT_TRUE(target.complete());
    // The same projection is set before both renders, so the grid is the one difference between
    // the two pictures.
    director->setProjection(kCCDirectorProjection2D);
    renderNodeTree(rt, target);
    // These pixels, rendered without a grid, are the reference for the second render.
    const std::vector<uint8_t> plain = target.pixels();
    EXPECT_EQ(target.pixel(20, 20), kRed);

    // The grid has a single cell and no action bends it, so capturing the node and drawing the
    // capture should give the plain picture again.
    CCGridBase* grid = CCGrid3D::create(CCSize(1, 1));
    ASSERT_NE(grid, nullptr);
    rt->setGrid(grid);
    grid->setActive(true);
    director->setProjection(kCCDirectorProjection2D);
    renderNodeTree(rt, target);
    EXPECT_TRUE(imagesNear(target.pixels(), plain, 64, 64, 0, "render-texture-grid"));
    rt->setGrid(nullptr);
}

// --- Files ------------------------------------------------------------------------

TEST_F(SpecialNodeRenderTest, SavingAtAPathWritesStraightAlpha) {
    CCRenderTexture* rt = CCRenderTexture::create(4, 2);
    ASSERT_NE(rt, nullptr);
    // Premultiplied half-transparent (0.8, 0.4, 0) in the texture.
    rt->clear(0.4f, 0.2f, 0, 0.5f);
    const std::string path = root + "/shot.png";
    ASSERT_TRUE(rt->saveToFile(path.c_str()));
    std::vector<Pixel> pixels;
    int colorType = -1;
    ASSERT_TRUE(readPng(path, pixels, colorType));
    EXPECT_EQ(colorType, 6); // RGBA
    ASSERT_EQ(pixels.size(), 8u);
    for (const Pixel& p : pixels) {
        // Dividing by alpha gives 0.4 / 0.5 = 0.8, or 204, and 0.2 / 0.5 = 0.4, or 102. One step
        // is allowed because an alpha of 0.5 is 127.5 as a byte and the rounding carries into the
        // division.
        EXPECT_TRUE(pixelNear(p, Pixel{204, 102, 0, 128}, 1));
    }
}

TEST_F(SpecialNodeRenderTest, SavingByNameWritesUnderTheWritablePathWithoutAlphaEncodedByTheName) {
    CCRenderTexture* rt = CCRenderTexture::create(4, 4);
    ASSERT_NE(rt, nullptr);
    rt->clear(1, 0, 0, 1);
    // The extension and the format argument are crossed on purpose: b.png asks for JPEG and c.jpg
    // for PNG, and in both cases the extension decides.
    const struct {
        const char* name;
        eImageFormat format;
        bool png;
    } cases[] = {
        {"a.png", kCCImageFormatPNG, true},
        {"b.png", kCCImageFormatJPEG, true},
        {"c.jpg", kCCImageFormatPNG, false},
        {"d.jpg", kCCImageFormatJPEG, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(rt->saveToFile(c.name, c.format)) << c.name;
        const std::string path = writable + c.name;
        const std::string bytes = fileBytes(path);
        // The length is checked first because the signature bytes are indexed below.
        ASSERT_GT(bytes.size(), 4u) << c.name;
        if (c.png) {
            // A PNG starts with one non-text byte followed by these three letters, hence the
            // offset of 1.
            EXPECT_EQ(bytes.substr(1, 3), "PNG") << c.name;
            std::vector<Pixel> pixels;
            int colorType = -1;
            ASSERT_TRUE(readPng(path, pixels, colorType)) << c.name;
            EXPECT_EQ(colorType, 2) << c.name; // RGB
            EXPECT_EQ(pixels[0], kRed) << c.name;
        } else {
            // FF D8 is the marker that opens a JPEG. The pixels are not compared here, since JPEG
            // is lossy.
            EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF) << c.name;
            EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8) << c.name;
        }
    }
}

TEST_F(SpecialNodeRenderTest, AReadBackThatCannotBeMadeGivesNoImageAndAFailedSave) {
    // The render texture is made before the limit is lowered, so the 32 by 32 texture exists and
    // what fails against the limit of 16 is the image for the read-back.
    CCRenderTexture* rt = CCRenderTexture::create(32, 32);
    ASSERT_NE(rt, nullptr);
    rt->clear(1, 0, 0, 1);
    // Images past the largest image side cannot hold the read-back.
    Settings::shared().set("image.max_dimension", "16");
    EXPECT_EQ(rt->newCCImage(true), nullptr);
    const std::string path = root + "/none.png";
    // Both forms of saving go through a read-back, so both report failure, and the first is
    // checked to have left no file at its path.
    EXPECT_FALSE(rt->saveToFile(path.c_str()));
    EXPECT_FALSE(rt->saveToFile("none.png", kCCImageFormatPNG));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// --- Made without init ----------------------------------------------------------

TEST_F(SpecialNodeRenderTest, OneMadeWithoutInitDrawsNothingAndRefusesItsUses) {
    auto* rt = new CCRenderTexture();
    // With auto draw on, the visit would normally clear and fill the texture; without init there
    // is none, and the visit has to pass over it without a log line.
    rt->setAutoDraw(true);
    OffscreenTarget target(8, 8);
    ASSERT_TRUE(target.complete());
    std::string out = captureStdout([&] { renderNodeTree(rt, target); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(target.pixel(4, 4), (Pixel{0, 0, 0, 0}));
    // The read-back answers with null, while the calls below are refused with a message.
    EXPECT_EQ(rt->newCCImage(true), nullptr);

    const char* message = "The render texture is not initialised";
    EXPECT_TRUE(refused([&] { rt->begin(); }, message));
    EXPECT_TRUE(refused([&] { rt->beginWithClear(1, 0, 0, 1); }, message));
    EXPECT_TRUE(refused([&] { rt->clear(1, 0, 0, 1); }, message));
    // An end without a successful begin is refused as well, so there is no saved state it could
    // put back.
    EXPECT_TRUE(refused([&] { rt->end(); }, message));
    EXPECT_TRUE(refused([&] { rt->saveToFile("x.png"); }, message));
    EXPECT_TRUE(refused([&] { rt->saveToFile("x.png", kCCImageFormatPNG); }, message));
    EXPECT_FALSE(std::filesystem::exists(writable + "x.png"));
    // The object came from new without autorelease, so this drops the test's reference and also
    // runs the destructor on a render texture that was not initialised.
    rt->release();
}

} // namespace
