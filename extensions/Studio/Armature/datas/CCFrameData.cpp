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

void CCFrameData::copy(const CCBaseData* baseData) {
    CCBaseData::copy(baseData);
    const auto* frame = dynamic_cast<const CCFrameData*>(baseData);
    if (frame == nullptr || frame == this) {
        return;
    }
    duration = frame->duration;
    displayIndex = frame->displayIndex;
    easing = frame->easing;

    delete[] easingParams;
    easingParams = nullptr;
    easingParamCount = frame->easingParamCount;
    if (easingParamCount > 0 && frame->easingParams != nullptr) {
        easingParams = new float[easingParamCount];
        std::copy(frame->easingParams, frame->easingParams + easingParamCount, easingParams);
    } else {
        easingParamCount = 0;
    }

    blendFunc = frame->blendFunc;
    tweenFrame = frame->tweenFrame;
}

} // namespace engine::extension
