// Shared pieces of the armature node tests: a builder that registers armature
// and animation records made in the test (so each test states its skeleton
// and frames next to its checks), a counter of log lines, and the matrix
// comparison the transform tests use.
#pragma once

#include "ArmatureTestSupport.h"
#include "GLTestContext.h"

#include "Studio/Armature/CCArmature.h"
#include "Studio/Armature/CCBone.h"
#include "Studio/Armature/utils/CCArmatureDataManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace engine::test {

// Armatures take their shader from the cache, which needs the GL context:
// every armature test runs on the shared headless view.
using ArmatureGLFixture = ArmatureFixtureT<DirectorRenderTest>;

// Registers records under one name as a file would.
class ArmatureBuilder {
public:
    explicit ArmatureBuilder(const std::string& name, float version = 1.0f) : m_name(name) {
        m_armature = extension::CCArmatureData::create();
        m_armature->name = name;
        m_armature->dataVersion = version;
        m_animation = extension::CCAnimationData::create();
        m_animation->name = name;
        extension::CCArmatureDataManager* manager = extension::CCArmatureDataManager::sharedArmatureDataManager();
        manager->addArmatureData(name.c_str(), m_armature);
        manager->addAnimationData(name.c_str(), m_animation);
    }

    extension::CCBoneData* bone(const std::string& name, const std::string& parent = "", float x = 0, float y = 0) {
        auto* data = extension::CCBoneData::create();
        data->name = name;
        data->parentName = parent;
        data->x = x;
        data->y = y;
        m_armature->addBoneData(data);
        return data;
    }

    // A display of a plain kind (type 3 shows nothing but counts in the list).
    static void display(extension::CCBoneData* bone, int type, const std::string& name) {
        extension::CCDisplayData* data = type == extension::kCCDisplaySprite ? extension::CCSpriteDisplayData::create()
                                                                             : extension::CCDisplayData::create();
        data->displayType = type;
        data->displayName = name;
        bone->addDisplayData(data);
    }

    extension::CCMovementData* movement(const std::string& name, int duration, int durationTo, int durationTween,
                                        bool loop) {
        auto* data = extension::CCMovementData::create();
        data->name = name;
        data->duration = duration;
        data->durationTo = durationTo;
        data->durationTween = durationTween;
        data->loop = loop;
        m_animation->addMovement(data);
        return data;
    }

    // A tweened key frame of bone at frameIndex with that position.
    static extension::CCFrameData* frame(extension::CCMovementData* movement, const std::string& bone, int frameIndex,
                                         float x, float y = 0) {
        extension::CCMovementBoneData* boneFrames = movement->getMovementBoneData(bone.c_str());
        if (!boneFrames) {
            boneFrames = extension::CCMovementBoneData::create();
            boneFrames->name = bone;
            movement->addMovementBoneData(boneFrames);
        }
        auto* data = extension::CCFrameData::create();
        data->frameIndex = frameIndex;
        data->x = x;
        data->y = y;
        data->tweenFrame = true;
        data->displayIndex = -1;
        boneFrames->addFrameData(data);
        return data;
    }

    extension::CCArmatureData* armature() { return m_armature; }
    extension::CCAnimationData* animation() { return m_animation; }

private:
    std::string m_name;
    extension::CCArmatureData* m_armature;
    extension::CCAnimationData* m_animation;
};

// The number of lines that contain the text.
inline int linesWith(const std::string& out, const std::string& text) {
    int n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) {
        ++n;
    }
    return n;
}

inline ::testing::AssertionResult transformNear(const CCAffineTransform& actual, const CCAffineTransform& expected,
                                                float tolerance = 1e-4f) {
    const float a[] = {actual.a, actual.b, actual.c, actual.d, actual.tx, actual.ty};
    const float e[] = {expected.a, expected.b, expected.c, expected.d, expected.tx, expected.ty};
    for (int i = 0; i < 6; ++i) {
        if (!(std::fabs(a[i] - e[i]) <= tolerance)) {
            return ::testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ", "
                                                 << a[4] << ", " << a[5] << ") is not (" << e[0] << ", " << e[1] << ", "
                                                 << e[2] << ", " << e[3] << ", " << e[4] << ", " << e[5] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace engine::test
