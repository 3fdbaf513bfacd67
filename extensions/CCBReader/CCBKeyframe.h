// CCBKeyframe: one keyframe of an animated property (value, time in seconds
// from the sequence's start, easing type and option), and
// CCBSequenceProperty: the keyframes of one property of one node in one
// sequence, also the form of a sequence's callback and sound channels.
#pragma once

#include "cocoa/CCArray.h"
#include "cocoa/CCObject.h"

#include <string>

namespace engine::extension {

class CCBKeyframe : public CCObject {
public:
    CCBKeyframe() = default;
    CCBKeyframe(const CCBKeyframe&) = delete;
    CCBKeyframe& operator=(const CCBKeyframe&) = delete;
    ~CCBKeyframe() override;

    CCObject* getValue() const { return m_value; }
    // Retains the new value, releases the old one.
    void setValue(CCObject* value);
    float getTime() const { return m_time; }
    void setTime(float time) { m_time = time; }
    int getEasingType() const { return m_easingType; }
    void setEasingType(int type) { m_easingType = type; }
    float getEasingOpt() const { return m_easingOpt; }
    void setEasingOpt(float opt) { m_easingOpt = opt; }

private:
    CCObject* m_value = nullptr;
    float m_time = 0;
    int m_easingType = 0;
    float m_easingOpt = 0;
};

class CCBSequenceProperty : public CCObject {
public:
    CCBSequenceProperty();
    CCBSequenceProperty(const CCBSequenceProperty&) = delete;
    CCBSequenceProperty& operator=(const CCBSequenceProperty&) = delete;
    ~CCBSequenceProperty() override;

    virtual bool init();
    const char* getName() const { return m_name.c_str(); }
    void setName(const char* name) { m_name = name != nullptr ? name : ""; }
    int getType() const { return m_type; }
    void setType(int type) { m_type = type; }
    // The CCBKeyframes in file order.
    CCArray* getKeyframes() const { return m_keyframes; }

private:
    std::string m_name;
    int m_type = 0;
    CCArray* m_keyframes = nullptr;
};

} // namespace engine::extension
