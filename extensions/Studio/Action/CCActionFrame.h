// The key frames of the studio action timeline. A frame sits at an index on
// its widget's time line and builds the engine action that moves the widget
// to its value (position, scale, rotation, tint or opacity), eased by the
// frame's easing type: -1 a cubic Bezier over the first four easing
// parameters (linear when there are fewer), 1 to 30 the sine, polynomial,
// exponential, circular, elastic, back and bounce eases, anything else linear.
#pragma once

#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

#include <vector>

namespace engine {
class CCActionInterval;
}

namespace engine::extension {

enum FrameType { kKeyframeMove = 0, kKeyframeScale, kKeyframeRotate, kKeyframeTint, kKeyframeFade, kKeyframeMax };

class ActionFrame : public CCObject {
public:
    ActionFrame();
    ~ActionFrame() override;

    // The frame's action over duration, eased; the base kind has none: it
    // logs and gives null.
    virtual CCActionInterval* getAction(float duration);
    // The action from srcFrame's value to this frame's; every kind but the
    // rotation ignores srcFrame.
    virtual CCActionInterval* getAction(float duration, ActionFrame* srcFrame);
    // A copy of the parameters replaces the frame's.
    virtual void setEasingParameter(std::vector<float> parameter);
    // action wrapped in the ease of the frame's easing type; null for null.
    virtual CCActionInterval* getEasingAction(CCActionInterval* action);

    void setFrameIndex(int index) { m_frameIndex = index; }
    int getFrameIndex() const { return m_frameIndex; }
    void setFrameType(int type) { m_frameType = type; }
    int getFrameType() const { return m_frameType; }
    void setEasingType(int type) { m_easingType = type; }
    int getEasingType() const { return m_easingType; }
    const std::vector<float>& getEasingParameter() const { return m_Parameter; }

protected:
    int m_frameType = 0;
    int m_frameIndex = 0;
    int m_easingType = 0;
    std::vector<float> m_Parameter;
};

class ActionMoveFrame : public ActionFrame {
public:
    ActionMoveFrame();
    void setPosition(CCPoint pos) { m_position = pos; }
    CCPoint getPosition() const { return m_position; }
    CCActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    CCPoint m_position;
};

class ActionScaleFrame : public ActionFrame {
public:
    ActionScaleFrame();
    void setScaleX(float scaleX) { m_scaleX = scaleX; }
    float getScaleX() const { return m_scaleX; }
    void setScaleY(float scaleY) { m_scaleY = scaleY; }
    float getScaleY() const { return m_scaleY; }
    CCActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    float m_scaleX = 1;
    float m_scaleY = 1;
};

class ActionRotationFrame : public ActionFrame {
public:
    ActionRotationFrame();
    void setRotation(float rotation) { m_rotation = rotation; }
    float getRotation() const { return m_rotation; }
    CCActionInterval* getAction(float duration) override;
    // Turns by the difference from srcFrame's rotation (the one-argument
    // form when there is no source).
    CCActionInterval* getAction(float duration, ActionFrame* srcFrame) override;

private:
    float m_rotation = 0;
};

class ActionFadeFrame : public ActionFrame {
public:
    ActionFadeFrame();
    void setOpacity(int opacity) { m_opacity = opacity; }
    int getOpacity() const { return m_opacity; }
    CCActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    // Kept as read: a float would round a large opacity (past 2^24) and
    // could not be turned back into an int past the int range.
    int m_opacity = 255;
};

class ActionTintFrame : public ActionFrame {
public:
    ActionTintFrame();
    void setColor(ccColor3B color) { m_color = color; }
    ccColor3B getColor() const { return m_color; }
    CCActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    ccColor3B m_color = {255, 255, 255};
};

} // namespace engine::extension
