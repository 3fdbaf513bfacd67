// Drives one numeric property of an audio object from a start value to an end
// value along an interpolation curve, as the caller advances a progress value
// from 0 to 1; and the curve itself. Nothing in the engine advances them.
#pragma once

#include "cocoa/CCObject.h"

namespace audio {

class CDSoundSource;
class CDSoundEngine;
class CDLongAudioSource;

enum tCDInterpolationType : int {
    kCDInterpolationLinear = 0,
    kCDInterpolationSCurve = 1,
    kCDInterpolationExponential = 2,
};

class CDFloatInterpolator : public engine::CCObject {
public:
    CDFloatInterpolator(int type, float startVal, float endVal);

    // t of 1 or more gives the end value whatever the type; an unknown type 0.
    float interpolate(float t) const;

    float start() const { return m_start; }
    void setStart(float v) { m_start = v; }
    float end() const { return m_end; }
    void setEnd(float v) { m_end = v; }
    int interpolationType() const { return m_interpolationType; }
    void setInterpolationType(int t) { m_interpolationType = t; }

private:
    float m_start;
    float m_end;
    int m_interpolationType;
};

class CDPropertyModifier : public engine::CCObject {
public:
    // Retains the target until the modifier goes.
    CDPropertyModifier(engine::CCObject* target, int interpolationType, float startVal, float endVal);
    ~CDPropertyModifier() override;

    // Below 1: the curve's value at t. From 1 on: the end value, then the
    // target is stopped when stopTargetWhenComplete is set.
    void modify(float t);

    float startValue() const { return m_startValue; }
    void setStartValue(float v);
    float endValue() const { return m_endValue; }
    void setEndValue(float v);
    int interpolationType() const { return m_interpolator->interpolationType(); }
    void setInterpolationType(int t) { m_interpolator->setInterpolationType(t); }
    bool stopTargetWhenComplete() const { return m_stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool v) { m_stopTargetWhenComplete = v; }

protected:
    virtual void _setTargetProperty(float value) { (void)value; }
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}

    CDFloatInterpolator* m_interpolator;
    float m_startValue;
    float m_endValue;
    engine::CCObject* m_target;
    bool m_stopTargetWhenComplete = false;
};

// Each subclass drives one property of its kind of target. Nothing checks
// the target's class beyond the cast: a target of another kind is left alone.
class CDSoundSourceFader : public CDPropertyModifier {
public:
    using CDPropertyModifier::CDPropertyModifier;

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDSoundSourcePanner : public CDPropertyModifier {
public:
    using CDPropertyModifier::CDPropertyModifier;

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDSoundSourcePitchBender : public CDPropertyModifier {
public:
    using CDPropertyModifier::CDPropertyModifier;

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDSoundEngineFader : public CDPropertyModifier {
public:
    using CDPropertyModifier::CDPropertyModifier;

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDLongAudioSourceFader : public CDPropertyModifier {
public:
    using CDPropertyModifier::CDPropertyModifier;

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

} // namespace audio
