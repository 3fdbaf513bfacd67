// Alerts on the headless view: a 480 x 320 view on the director with alerts
// shown as a window shows them, a solid scene under them whose touches are
// recorded, clicks, taps and keys through the view's own event handling,
// and the last frame's pixels in the alert's design points (one point a
// pixel here).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "misc_nodes/AlertOverlay.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

namespace engine::test {

// Records what reaches the scene: "began x,y", "ended x,y", "cancelled".
class SceneTouchLog : public CCObject, public CCTargetedTouchDelegate {
public:
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    std::vector<std::string> events;
};

class AlertRenderTest : public DirectorRenderTest {
protected:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 320;
    // The scene's colour, and what shows of it under the backdrop.
    static const Pixel kScene;
    static const Pixel kDimmedScene;
    static const Pixel kPanel;

    void SetUp() override;
    void TearDown() override;

    // One frame, then its pixels.
    void frameAndRead();
    Pixel at(float x, float y) const;
    // The box of the pixels inside rect (design points) that pred accepts.
    Ink inkIn(const CCRect& rect, const std::function<bool(const Pixel&)>& pred) const;
    static bool dark(const Pixel& p) { return p.r < 110 && p.g < 110 && p.b < 110; }
    static bool buttonBlue(const Pixel& p) { return p.b > 150 && p.r < 120 && p.b > p.r + 60; }

    // Input as the user makes it, at design points (origin bottom-left).
    void mouse(bool down, float x, float y);
    void mouseMove(float x, float y);
    void click(float x, float y);
    void tap(float x, float y);
    void pressReturn();
    static CCPoint centre(const CCRect& rect) {
        return CCPoint(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
    }

    AlertOverlay& overlay() { return AlertOverlay::shared(); }

    SceneTouchLog* sceneTouches = nullptr;
    std::vector<uint8_t> rgba;
};

} // namespace engine::test
