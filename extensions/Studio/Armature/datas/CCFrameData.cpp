/*
 * Holds a key frame's values and owns its easing parameters, which are freed on destruction and
 * duplicated on copy so that two frames do not share one array.
 */
#include "Studio/Armature/datas/CCFrameData.h"

#include "support/Create.h"

#include <algorithm>

namespace engine::extension {

namespace {
constexpr uint32_t kGLOne = 1;
constexpr uint32_t kGLOneMinusSrcAlpha = 771;
} // namespace

CCFrameData* CCFrameData::create() {
    return createInitialised<CCFrameData>([](CCFrameData*) {});
}

CCFrameData::CCFrameData()
    : frameIndex(0), duration(1), easing(0), easingParamCount(0), easingParams(nullptr), tweenFrame(false),
      displayIndex(0), blendFunc{kGLOne, kGLOneMinusSrcAlpha} {}

CCFrameData::~CCFrameData() { delete[] easingParams; }

float* CCFrameData::newEasingParams(const float* values, int count) {
    if (count <= 0 || values == nullptr) {
        return nullptr;
    }
    // A file may give fewer values than a curve reads.
    auto* params = new float[std::max(count, kEasingParamsRead)]();
    // The array was zeroed when allocated, so 3 values give 8 slots, the last 5 of them 0.
    std::copy(values, values + count, params);
    return params;
}

void CCFrameData::copy(const CCBaseData* baseData) {
    CCBaseData::copy(baseData);
    const auto* frame = dynamic_cast<const CCFrameData*>(baseData);
    // Copying a frame onto itself must stop here, since the old parameters are deleted before the
    // source's are read.
    if (frame == nullptr || frame == this) {
        return;
    }
    duration = frame->duration;
    displayIndex = frame->displayIndex;
    easing = frame->easing;

    delete[] easingParams;
    // Cleared in case the allocation below throws; the destructor would otherwise delete the old
    // array twice.
    easingParams = nullptr;
    easingParams = newEasingParams(frame->easingParams, frame->easingParamCount);
    easingParamCount = easingParams != nullptr ? frame->easingParamCount : 0;

    blendFunc = frame->blendFunc;
    tweenFrame = frame->tweenFrame;
}

} // namespace engine::extension
