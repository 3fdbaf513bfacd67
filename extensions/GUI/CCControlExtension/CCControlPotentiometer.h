// CCControlPotentiometer: a rotary knob with a float value. A progress timer
// shows the value as a part of the track; the thumb turns with it. Dragging
// turns the value by the angle swept about the knob's centre, wrapped into
// (-180, 180] so that crossing 12 o'clock never jumps a turn. A cancelled
// touch ends the drag without a step.
#pragma once

#include "GUI/CCControlExtension/CCControl.h"

namespace engine {
class CCProgressTimer;
class CCSprite;
} // namespace engine

namespace engine::extension {

class CCControlPotentiometer : public CCControl {
public:
    CCControlPotentiometer();
    ~CCControlPotentiometer() override;

    // Null when an image cannot be loaded or the initialisation fails.
    static CCControlPotentiometer* create(const char* backgroundFile, const char* progressFile, const char* thumbFile);

    virtual CCSprite* getThumbSprite() { return m_thumbSprite; }
    virtual void setThumbSprite(CCSprite* sprite);
    virtual CCProgressTimer* getProgressTimer() { return m_progressTimer; }
    virtual void setProgressTimer(CCProgressTimer* timer);
    virtual CCPoint getPreviousLocation() { return m_previousLocation; }
    virtual void setPreviousLocation(CCPoint location) { m_previousLocation = location; }

    bool initWithTrackSprite_ProgressTimer_ThumbSprite(CCSprite* trackSprite, CCProgressTimer* progressTimer,
                                                       CCSprite* thumbSprite);
    // Clamped into [minimum, maximum]; moves the timer and the thumb (when
    // there are any) and sends the value-changed event.
    void setValue(float value);
    float getValue() { return m_value; }
    void setMinimumValue(float minimumValue);
    float getMinimumValue() { return m_minimumValue; }
    void setMaximumValue(float maximumValue);
    float getMaximumValue() { return m_maximumValue; }

    float distanceBetweenPointAndPoint(CCPoint point1, CCPoint point2);
    // Degrees from the second line to the first, clockwise from +y.
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(CCPoint beginLineA, CCPoint endLineA,
                                                                             CCPoint beginLineB, CCPoint endLineB);
    void potentiometerBegan(CCPoint location);
    void potentiometerMoved(CCPoint location);
    void potentiometerEnded(CCPoint location);

    void setEnabled(bool enabled) override;
    bool isTouchInside(CCTouch* touch) override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

protected:
    CCSprite* m_thumbSprite = nullptr;
    CCProgressTimer* m_progressTimer = nullptr;
    CCPoint m_previousLocation;
    float m_value = 0;
    float m_minimumValue = 0;
    float m_maximumValue = 0;
};

} // namespace engine::extension
