/*
 * Moves one float property of an audio object along a curve. A caller passes its progress to
 * modify, which asks the interpolator for the value at that point and hands it to the virtual
 * _setTargetProperty; the subclasses turn that into a setter call on their own kind of target. At
 * the end the exact end value is written and the target can be stopped. Start and end are held
 * both in the modifier and in its interpolator, so the setters write both copies.
 */
#include "linux/CDPropertyModifier.h"

#include "linux/CDLongAudioSource.h"
#include "linux/CDSoundEngine.h"
#include "linux/CDSoundSource.h"

#include <cmath>

namespace audio {

CDFloatInterpolator::CDFloatInterpolator(int type, float startVal, float endVal)
    : m_start(startVal), m_end(endVal), m_interpolationType(type) {}

float CDFloatInterpolator::interpolate(float t) const {
    // Lands exactly on the end: the rising exponential would reach only 1 - 0.001 = 0.999 of the
    // way at t = 1.
    if (t >= 1.0f) {
        return m_end;
    }
    float s = m_start;
    float e = m_end;
    switch (m_interpolationType) {
    case kCDInterpolationLinear: return s + (e - s) * t;
    case kCDInterpolationSCurve: {
        double td = t;
        // Slow at both ends: t = 0.25 gives 0.0625 * 2.5 = 0.15625 of the way.
        return static_cast<float>(s + (e - s) * (td * td * (3.0 - 2.0 * td)));
    }
    case kCDInterpolationExponential:
        if (e > s) {
            // The formula below gives 2^-10 - 0.001, just under zero, at t = 0, which would dip
            // below the start.
            if (t == 0.0f) {
                return s;
            }
            return s + (e - s) * static_cast<float>(std::pow(2.0, 10.0 * (t - 1.0)) - 0.001);
        }
        // Falls fast at first: from 1 to 0, t = 0.5 gives 1 - 0.96875 = 0.03125. Equal ends also
        // come here and yield the start.
        return s + (e - s) * static_cast<float>(1.0 - std::pow(2.0, -10.0 * t));
    default: return 0.0f;
    }
}

CDPropertyModifier::CDPropertyModifier(engine::CCObject* target, int interpolationType, float startVal, float endVal)
    : m_interpolator(new CDFloatInterpolator(interpolationType, startVal, endVal)), m_startValue(startVal),
      m_endValue(endVal), m_target(target) {
    if (m_target) {
        m_target->retain();
    }
}

CDPropertyModifier::~CDPropertyModifier() {
    m_interpolator->release();
    if (m_target) {
        m_target->release();
    }
}

void CDPropertyModifier::setStartValue(float v) {
    m_startValue = v;
    m_interpolator->setStart(v);
}

void CDPropertyModifier::setEndValue(float v) {
    m_endValue = v;
    m_interpolator->setEnd(v);
}

void CDPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        _setTargetProperty(m_interpolator->interpolate(t));
        return;
    }
    // The end value goes in before the stop, and is set again on further calls with t at 1 or
    // more.
    _setTargetProperty(m_endValue);
    if (m_stopTargetWhenComplete) {
        _stopTarget();
    }
}

namespace {
// Gives null for a null target as well as for one of another class, so the callers need one test.
template <typename T> T* as(engine::CCObject* target) { return dynamic_cast<T*>(target); }
} // namespace

void CDSoundSourceFader::_setTargetProperty(float value) {
    if (auto* t = as<CDSoundSource>(m_target))
        t->setGain(value);
}
float CDSoundSourceFader::_getTargetProperty() {
    auto* t = as<CDSoundSource>(m_target);
    return t ? t->gain() : 0.0f;
}
void CDSoundSourceFader::_stopTarget() {
    if (auto* t = as<CDSoundSource>(m_target))
        t->stop();
}

void CDSoundSourcePanner::_setTargetProperty(float value) {
    if (auto* t = as<CDSoundSource>(m_target))
        t->setPan(value);
}
float CDSoundSourcePanner::_getTargetProperty() {
    auto* t = as<CDSoundSource>(m_target);
    return t ? t->pan() : 0.0f;
}
void CDSoundSourcePanner::_stopTarget() {
    if (auto* t = as<CDSoundSource>(m_target))
        t->stop();
}

void CDSoundSourcePitchBender::_setTargetProperty(float value) {
    if (auto* t = as<CDSoundSource>(m_target))
        t->setPitch(value);
}
float CDSoundSourcePitchBender::_getTargetProperty() {
    auto* t = as<CDSoundSource>(m_target);
    return t ? t->pitch() : 0.0f;
}
void CDSoundSourcePitchBender::_stopTarget() {
    if (auto* t = as<CDSoundSource>(m_target))
        t->stop();
}

void CDSoundEngineFader::_setTargetProperty(float value) {
    if (auto* t = as<CDSoundEngine>(m_target))
        t->setMasterGain(value);
}
float CDSoundEngineFader::_getTargetProperty() {
    auto* t = as<CDSoundEngine>(m_target);
    return t ? t->masterGain() : 0.0f;
}
void CDSoundEngineFader::_stopTarget() {
    if (auto* t = as<CDSoundEngine>(m_target))
        t->stopAllSounds();
}

void CDLongAudioSourceFader::_setTargetProperty(float value) {
    if (auto* t = as<CDLongAudioSource>(m_target))
        t->setVolume(value);
}
float CDLongAudioSourceFader::_getTargetProperty() {
    auto* t = as<CDLongAudioSource>(m_target);
    return t ? t->volume() : 0.0f;
}
void CDLongAudioSourceFader::_stopTarget() {
    // Pauses where the other modifiers stop their target.
    if (auto* t = as<CDLongAudioSource>(m_target))
        t->pause();
}

} // namespace audio
