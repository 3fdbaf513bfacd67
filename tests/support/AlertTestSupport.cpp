// Alerts on the headless view.
#include "AlertTestSupport.h"

#include <SDL2/SDL.h>

#include <cmath>

#include "CCDirector.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/linux/CCEGLView.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

namespace engine::test {

namespace {

// Rounds to whole points, so tests can compare entries as exact strings: a touch at (240, 159.6)
// after "began" is logged as "began 240,160".
std::string where(const char* phase, CCTouch* touch) {
    const CCPoint at = touch->getLocation();
    return std::string(phase) + " " + std::to_string(std::lround(at.x)) + "," + std::to_string(std::lround(at.y));
}

} // namespace

// Returning true claims the touch. A targeted delegate gets the later moved, ended or cancelled
// calls only for touches it has claimed, so false here would leave just "began" entries.
bool SceneTouchLog::ccTouchBegan(CCTouch* touch, CCEvent*) {
    events.push_back(where("began", touch));
    return true;
}

void SceneTouchLog::ccTouchMoved(CCTouch* touch, CCEvent*) { events.push_back(where("moved", touch)); }

void SceneTouchLog::ccTouchEnded(CCTouch* touch, CCEvent*) { events.push_back(where("ended", touch)); }

void SceneTouchLog::ccTouchCancelled(CCTouch*, CCEvent*) { events.push_back("cancelled"); }

const Pixel AlertRenderTest::kScene = {200, 60, 60, 255};
// The backdrop multiplies the scene by 153/255 and keeps it opaque.
const Pixel AlertRenderTest::kDimmedScene = {120, 36, 36, 255};
const Pixel AlertRenderTest::kPanel = {242, 242, 242, 255};

void AlertRenderTest::SetUp() {
    // The first view of the process is made at this size.
    requireGLContext(kWidth, kHeight);
    DirectorRenderTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the lines below would run on a half-built fixture.
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_EQ(view->getFrameSize().width, kWidth) << "another test made the view first";
    captureStdout([&] { director->setOpenGLView(view); });
    AlertOverlay::setShownHeadless(true);
    CCScene* scene = CCScene::create();
    scene->addChild(CCLayerColor::create(ccc4(kScene.r, kScene.g, kScene.b, 255), kWidth, kHeight));
    director->runWithScene(scene);
    sceneTouches = new SceneTouchLog();
    // Priority 0, and true for swallowing: a touch claimed here goes to no delegate after it. The
    // fixture keeps the reference from new until TearDown.
    director->getTouchDispatcher()->addTargetedDelegate(sceneTouches, 0, true);
    // Draws once before the test body, so the scene is running and rgba is filled by the time at()
    // or inkIn() reads it.
    frameAndRead();
}

void AlertRenderTest::TearDown() {
    // TearDown also runs after a SetUp that stopped early, when the log was never made.
    if (sceneTouches) {
        director->getTouchDispatcher()->removeDelegate(sceneTouches);
        sceneTouches->release();
        sceneTouches = nullptr;
    }
    AlertOverlay::setShownHeadless(false);
    DirectorRenderTest::TearDown();
}

// The size checks matter to at(), which indexes rgba by kWidth and kHeight without looking at its
// length.
void AlertRenderTest::frameAndRead() {
    frame();
    int w = 0;
    int h = 0;
    ASSERT_TRUE(view->readFramebuffer(rgba, w, h));
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
}

// Rows are stored bottom first, so y needs no flip here, unlike in the input methods. Fractions
// are cut off and points outside are clamped to the edge: (10.7, 2) reads pixel 2 * 480 + 10 =
// 970, at byte 3880.
Pixel AlertRenderTest::at(float x, float y) const {
    const int px = std::clamp(static_cast<int>(x), 0, kWidth - 1);
    const int py = std::clamp(static_cast<int>(y), 0, kHeight - 1);
    const uint8_t* p = &rgba[(static_cast<size_t>(py) * kWidth + px) * 4];
    return Pixel{p[0], p[1], p[2], p[3]};
}

// Tests only pixels lying wholly inside rect and on the view, so a half-covered edge can't add
// ink. A rect from x 10.5 to 20.5 scans columns 11 to 19. If pred accepts nothing, the Ink comes
// back as constructed.
Ink AlertRenderTest::inkIn(const CCRect& rect, const std::function<bool(const Pixel&)>& pred) const {
    Ink ink;
    const int x0 = std::max(0, static_cast<int>(std::ceil(rect.getMinX())));
    const int x1 = std::min(kWidth - 1, static_cast<int>(std::floor(rect.getMaxX())) - 1);
    const int y0 = std::max(0, static_cast<int>(std::ceil(rect.getMinY())));
    const int y1 = std::min(kHeight - 1, static_cast<int>(std::floor(rect.getMaxY())) - 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (pred(at(static_cast<float>(x), static_cast<float>(y)))) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        }
    }
    return ink;
}

void AlertRenderTest::mouse(bool down, float x, float y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    // SDL marks mouse events made from touches with SDL_TOUCH_MOUSEID; 0 makes this one a plain
    // mouse.
    e.button.which = 0;
    e.button.x = static_cast<Sint32>(x);
    // SDL counts y from the top, design points from the bottom: y 100 becomes 220.
    e.button.y = static_cast<Sint32>(kHeight - y);
    view->handleEvent(e);
}

void AlertRenderTest::mouseMove(float x, float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = 0;
    e.motion.x = static_cast<Sint32>(x);
    e.motion.y = static_cast<Sint32>(kHeight - y);
    view->handleEvent(e);
}

void AlertRenderTest::click(float x, float y) {
    mouse(true, x, y);
    mouse(false, x, y);
}

// SDL gives finger positions as fractions of the window, so (240, 80) is sent as (0.5, 0.75). Both
// events carry the same touch and finger ids, which makes the up end the touch the down began.
void AlertRenderTest::tap(float x, float y) {
    for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 3;
        e.tfinger.x = x / kWidth;
        e.tfinger.y = (kHeight - y) / kHeight;
        view->handleEvent(e);
    }
}

// Sends the key down alone, with no key up after it.
void AlertRenderTest::pressReturn() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_RETURN;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    view->handleEvent(e);
}

} // namespace engine::test
