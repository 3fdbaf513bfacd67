// The director on the GL view: the GPU probe when the view is set, the GL
// defaults, projections and coordinate conversions for each resolution
// policy, the frame clear, and a headless application run on fixed steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "GLTestContext.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "kazmath/GL/matrix.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/linux/CCApplication.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/CCEGLView.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"

using namespace engine;
using namespace engine::test;

namespace {

class DirectorViewRenderTest : public DirectorRenderTest {
protected:
    // Setting the view logs the GPU probe's dump; capturing it here keeps it out of the test
    // output.
    void attachView() {
        captureStdout([&] { director->setOpenGLView(view); });
    }
    // Returns a copy of the current matrix for the given mode, so later projection changes do not
    // alter what a test holds.
    static kmMat4 matrix(kmGLEnum mode) {
        kmMat4 m;
        kmGLGetMatrix(mode, &m);
        return m;
    }
};

// GL leaves the variable alone when a query fails, so an unsupported name comes back as -1 instead
// of an arbitrary number.
int glInt(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

TEST_F(DirectorViewRenderTest, SettingTheViewProbesTheGPUAndAppliesTheDefaults) {
    std::string out = captureStdout([&] { director->setOpenGLView(view); });
    EXPECT_NE(out.find("gl.renderer"), std::string::npos) << "the probe's dump is logged";

    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    CCDictionary* values = conf->getValueDictionary();
    // These helpers cast without checking, so they rely on the probe having stored the key with
    // exactly this type.
    auto text = [&](const char* key) { return static_cast<CCString*>(values->objectForKey(key))->getCString(); };
    auto integer = [&](const char* key) { return static_cast<CCInteger*>(values->objectForKey(key))->getValue(); };
    auto flag = [&](const char* key) { return static_cast<CCBool*>(values->objectForKey(key))->getValue(); };
    // Expected values are asked of the running driver rather than written down, which lets the
    // test hold on different GPUs.
    EXPECT_STREQ(text("gl.vendor"), reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    EXPECT_STREQ(text("gl.renderer"), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_STREQ(text("gl.version"), reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    EXPECT_EQ(integer("gl.max_texture_size"), glInt(GL_MAX_TEXTURE_SIZE));
    EXPECT_EQ(conf->getMaxTextureSize(), glInt(GL_MAX_TEXTURE_SIZE));
    EXPECT_EQ(integer("gl.max_texture_units"), glInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS));
    EXPECT_EQ(integer("gl.max_samples_allowed"), glInt(0x8D57));
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    EXPECT_EQ(flag("gl.supports_PVRTC"), extensions.find("GL_IMG_texture_compression_pvrtc") != std::string::npos);
    EXPECT_TRUE(flag("gl.supports_NPOT"));
    // Mesa reports BGRA textures under the EXT name.
    EXPECT_EQ(flag("gl.supports_BGRA8888"), extensions.find("GL_EXT_texture_format_BGRA8888") != std::string::npos ||
                                                extensions.find("GL_IMG_texture_format_BGRA888") != std::string::npos);
    EXPECT_EQ(conf->supportsBGRA8888(), flag("gl.supports_BGRA8888"));
    EXPECT_EQ(flag("gl.supports_discard_framebuffer"),
              extensions.find("GL_EXT_discard_framebuffer") != std::string::npos);
    // The search leaves out the vendor prefix, so an extension of this name counts whichever
    // prefix it carries.
    EXPECT_EQ(flag("gl.supports_vertex_array_object"), extensions.find("vertex_array_object") != std::string::npos);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the probe raised no GL error";

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // This blend function expects premultiplied colours: the source is added as it is, and the
    // destination is weakened by the source alpha.
    EXPECT_EQ(glInt(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(glInt(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
    EXPECT_EQ(clear[3], 1.0f);
    EXPECT_FLOAT_EQ(director->getWinSize().width, 64);
    // Setting the same view again changes nothing.
    out = captureStdout([&] { director->setOpenGLView(view); });
    // No output means that the probe's dump was not logged a second time.
    EXPECT_EQ(out, "");
}

// Nothing is called on the director between the view's change and the checks, so
// setDesignResolutionSize() must itself bring the win size and the GL viewport up to date. In the
// last case 1136 / 568 = 2 and 640 / 2 = 320, so the requested height of 400 is replaced.
TEST_F(DirectorViewRenderTest, ProjectionsAndConversionsFollowEachPolicy) {
    attachView();
    struct Case {
        ResolutionPolicy policy;
        float designW, designH;
        GLint viewport[4];
        float winW, winH;
    } cases[] = {
        {kResolutionFitFrame, 960, 640, {88, 0, 960, 640}, 960, 640},
        {kResolutionFillFrame, 960, 640, {0, -58, 1136, 757}, 960, 640},
        {kResolutionStretchAxes, 960, 640, {0, 0, 1136, 640}, 960, 640},
        {kResolutionKeepHeight, 480, 320, {0, 0, 1136, 640}, 568, 320},
        {kResolutionKeepWidth, 568, 400, {0, 0, 1136, 640}, 568, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "policy " << c.policy);
        // Set again for each case because the previous design resolution is still in force on the
        // view.
        view->setFrameSize(1136, 640);
        view->setDesignResolutionSize(c.designW, c.designH, c.policy);
        EXPECT_FLOAT_EQ(director->getWinSize().width, c.winW);
        EXPECT_FLOAT_EQ(director->getWinSize().height, c.winH);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(viewport[i], c.viewport[i]) << i;
        }
        const float w = c.winW;
        const float h = c.winH;
        for (ccDirectorProjection projection : {kCCDirectorProjection2D, kCCDirectorProjection3D}) {
            SCOPED_TRACE(testing::Message() << "projection " << projection);
            director->setProjection(projection);
            EXPECT_EQ(director->getProjection(), projection);
            kmMat4 p = matrix(KM_GL_PROJECTION);
            if (projection == kCCDirectorProjection2D) {
                // An orthographic matrix maps the whole width to the range -1 to 1, so its scale
                // is 2 / w, for example 2 / 960. The depth entry in the same way means that near
                // and far lie 2048 apart.
                EXPECT_FLOAT_EQ(p.mat[0], 2 / w);
                EXPECT_FLOAT_EQ(p.mat[5], 2 / h);
                EXPECT_FLOAT_EQ(p.mat[10], -2.0f / 2048);
                kmMat4 mv = matrix(KM_GL_MODELVIEW);
                EXPECT_TRUE(kmMat4IsIdentity(&mv));
            } else {
                // The eye distance is chosen so that one point at z = 0 covers about one design
                // point: for a height of 640 it is 640 / 1.1566 = 553.3.
                EXPECT_FLOAT_EQ(director->getZEye(), h / 1.1566f);
                // -1 here makes the clip w equal to the negated eye z, which is what marks a
                // perspective matrix.
                EXPECT_FLOAT_EQ(p.mat[11], -1);
                // This entry is the cotangent of half the vertical field of view; 30 degrees is
                // half of 60 and gives 1.732.
                EXPECT_NEAR(p.mat[5], 1 / std::tan(kmDegreesToRadians(30)), 1e-5f);
                kmMat4 mv = matrix(KM_GL_MODELVIEW);
                // The camera looks at the middle of the screen, so the modelview moves the centre
                // to the origin and pushes the scene back by the eye distance.
                EXPECT_FLOAT_EQ(mv.mat[12], -w / 2);
                EXPECT_FLOAT_EQ(mv.mat[13], -h / 2);
                EXPECT_NEAR(mv.mat[14], -h / 1.1566f, 1e-3f);
            }
            // With the standard projections UI y = H - GL y; the 3D one is
            // exact up to 1.1566 rounding 2 tan 30 degrees.
            const float tolerance = projection == kCCDirectorProjection2D ? 1e-3f : h * 2e-3f;
            // The corners and the centre are joined by an off-centre point, which would expose
            // swapped axes. For 960x640 it is (240, 213.33), and its GL y is 640 - 213.33 =
            // 426.67.
            struct Point {
                float x, y;
            } points[] = {{0, 0}, {w, h}, {w / 4, h / 3}, {w / 2, h / 2}};
            for (const Point& pt : points) {
                CCPoint gl = director->convertToGL(CCPoint(pt.x, pt.y));
                EXPECT_NEAR(gl.x, pt.x, tolerance);
                EXPECT_NEAR(gl.y, h - pt.y, tolerance);
                // The round trip through the perspective's inverse keeps
                // float noise of a fraction of a point.
                CCPoint ui = director->convertToUI(gl);
                // The 2D projection is held to a hundredth of a point, the perspective one to half
                // a point.
                const float roundTrip = projection == kCCDirectorProjection2D ? 1e-2f : 0.5f;
                EXPECT_NEAR(ui.x, pt.x, roundTrip);
                EXPECT_NEAR(ui.y, pt.y, roundTrip);
            }
        }
    }
}

TEST_F(DirectorViewRenderTest, UnknownAndCustomProjections) {
    attachView();
    class Custom : public CCDirectorDelegate {
    public:
        void applyProjection() override { ++calls; }
        int calls = 0;
    } custom;
    // The delegate has to be in place before the custom projection is set, since setProjection()
    // calls applyProjection() on it at once.
    director->setDelegate(&custom);
    director->setProjection(kCCDirectorProjectionCustom);
    EXPECT_EQ(custom.calls, 1);
    std::string out = captureStdout([&] { director->setProjection(static_cast<ccDirectorProjection>(3)); });
    EXPECT_EQ(out, "Engine: engine: Director: unrecognized projection\n");
    // An unknown value is logged but still stored, so getProjection() returns it.
    EXPECT_EQ(static_cast<int>(director->getProjection()), 3);
    // The delegate is a local object, so it is detached before it goes out of scope; the next line
    // brings back a standard projection.
    director->setDelegate(nullptr);
    director->setProjection(kCCDirectorProjection2D);
}

TEST_F(DirectorViewRenderTest, EachFrameClearsAndPresents) {
    attachView();
    director->runWithScene(CCScene::create());
    // The colour is set after the scene starts, and frame() must clear with it: 0.2, 0.4 and 0.6
    // of 255 are the 51, 102 and 153 read back below.
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    const int swaps = view->getSwapCount();
    frame();
    EXPECT_EQ(view->getSwapCount(), swaps + 1);
    std::vector<uint8_t> rgba;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(view->readFramebuffer(rgba, w, h));
    EXPECT_EQ(rgba[0], 51);
    EXPECT_EQ(rgba[1], 102);
    EXPECT_EQ(rgba[2], 153);
}

TEST_F(DirectorViewRenderTest, AResizedWindowIsRedrawnOnceAtOnce) {
    attachView();
    director->runWithScene(CCScene::create());
    const unsigned int frames = director->getTotalFrames();
    const int swaps = view->getSwapCount();
    // Zero-initialised, so the fields the test does not fill in have known values.
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.data1 = 80;
    resized.window.data2 = 60;
    // There is no call to frame() here: handling the event itself has to draw and present once,
    // before the next regular frame.
    view->handleEvent(resized);
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
    EXPECT_EQ(view->getSwapCount(), swaps + 1);
    // Other window events draw nothing, and the win size stays.
    resized.window.event = SDL_WINDOWEVENT_EXPOSED;
    view->handleEvent(resized);
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
    // The event carried 80x60, yet the win size is still the 64 it had when the view was attached.
    EXPECT_FLOAT_EQ(director->getWinSize().width, 64);
}

TEST_F(DirectorViewRenderTest, TheMemoryWarningEventPurgesTheCachedData) {
    std::vector<std::string> steps;
    // The observer is static and holds a reference to the local list, so it must be removed before
    // the test ends.
    CCDirector::setPurgeStepObserver([&](const char* name) { steps.push_back(name); });
    SDL_Event warning{};
    warning.type = SDL_APP_LOWMEMORY;
    // Not the director's view yet: the event is not its to act on.
    view->handleEvent(warning);
    EXPECT_TRUE(steps.empty());
    attachView();
    view->handleEvent(warning);
    CCDirector::setPurgeStepObserver(nullptr);
    // Comparing whole lists checks the order and the number of the steps as well as their names.
    EXPECT_EQ(steps, (std::vector<std::string>{"CCLabelBMFont::purgeCachedData", "CCTextureCache::removeUnusedTextures",
                                               "CCFileUtils::purgeCachedEntries"}));
}

// A game on the real director: the headless run steps the director's clock
// by exactly one interval per frame.
class SceneApp : public CCApplication {
public:
    // Does the setup a game does at launch: view first, then interval, then scene. Returning true
    // lets run() go on to its frames.
    bool applicationDidFinishLaunching() override {
        CCDirector* director = CCDirector::sharedDirector();
        director->setOpenGLView(CCEGLView::sharedOpenGLView());
        director->setAnimationInterval(1.0 / 30);
        director->runWithScene(CCScene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class HeadlessRunRenderTest : public RenderTest {
protected:
    void TearDown() override {
        // The order matters: the director is ended and given one last loop while the view still
        // exists, then the caller is destroyed, and the base fixture cleans up last.
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        CCDirectorCaller::destroy();
        RenderTest::TearDown();
    }
};

TEST_F(HeadlessRunRenderTest, DirectorFramesTakeFixedSteps) {
    SceneApp app;
    // The limit is what makes run() return; without it the headless loop would have no end here.
    app.setFrameLimit(6);
    captureStdout([&] { app.run(); });
    CCDirector* director = CCDirector::sharedDirector();
    EXPECT_EQ(director->getTotalFrames(), 6u);
    // The caller counts its interval in sixtieths of a second, so 1/30 becomes 60 / 30 = 2.
    EXPECT_EQ(CCDirectorCaller::sharedDirectorCaller()->getInterval(), 2);
    // One interval, to the microsecond the frame clock counts in.
    EXPECT_NEAR(director->getDeltaTime(), 2 / 60.0f, 1e-6f);
    ASSERT_NE(director->getRunningScene(), nullptr);
    // Programs that use time take it from the director: frames x interval.
    auto* program = new CCGLProgram();
    // The shader multiplies by both uniforms so that the GLSL compiler keeps them. CC_SinTime is
    // left unused on purpose, which gives it no location further down.
    ASSERT_TRUE(program->initWithVertexShaderByteArray(
        "attribute vec4 a_position;\nvoid main() { gl_Position = a_position * CC_Time * CC_CosTime.w; }\n",
        "void main() { gl_FragColor = vec4(1.0); }\n"));
    // GL applies attribute bindings at link time, so this has to come before link().
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    ASSERT_TRUE(program->link());
    // Uniform locations exist only after linking, and GL writes uniforms to the program in use,
    // hence updateUniforms(), use() and then the built-in values.
    program->updateUniforms();
    program->use();
    program->setUniformsForBuiltins();
    // Six frames of 1/30 make t = 0.2, so CC_Time should hold 0.02, 0.2, 0.4 and 0.8.
    const float t = 6 * static_cast<float>(1.0 / 30);
    GLfloat time[4];
    glGetUniformfv(program->getProgram(), program->getUniformLocation(kCCUniformTime), time);
    EXPECT_FLOAT_EQ(time[0], t / 10);
    EXPECT_FLOAT_EQ(time[1], t);
    EXPECT_FLOAT_EQ(time[2], 2 * t);
    EXPECT_FLOAT_EQ(time[3], 4 * t);
    GLfloat cosTime[4];
    glGetUniformfv(program->getProgram(), program->getUniformLocation(kCCUniformCosTime), cosTime);
    // The first component is an angle, 0.2 / 8 = 0.025, not its cosine; the last one is cos(0.2),
    // about 0.98.
    EXPECT_FLOAT_EQ(cosTime[0], t / 8);
    EXPECT_FLOAT_EQ(cosTime[3], std::cos(t));
    EXPECT_EQ(program->getUniformLocation(kCCUniformSinTime), -1); // absent ones are skipped
    // Gives up the reference the test got from new.
    program->release();
}

} // namespace
