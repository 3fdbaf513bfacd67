/*
 * Turns display records into nodes a bone can show and keeps those nodes in step with the bone.
 * The add methods first store a copy of the record in the decorative display, then run the
 * matching create method, which reads it back from there; createDisplay starts from a record
 * already stored. A sprite also takes its pivot and contours from the texture data and its offset
 * from the display or bone data. updateDisplay works on the display the manager reports and passes
 * its transform on to the collider detector.
 */
#include "Studio/Armature/display/CCDisplayFactory.h"

#include "Studio/Armature/CCArmature.h"
#include "Studio/Armature/CCBone.h"
#include "Studio/Armature/display/CCDecorativeDisplay.h"
#include "Studio/Armature/display/CCDisplayManager.h"
#include "Studio/Armature/display/CCSkin.h"
#include "Studio/Armature/physics/CCColliderDetector.h"
#include "Studio/Armature/utils/CCArmatureDataManager.h"
#include "Studio/Armature/utils/CCTransformHelp.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "platform/CCCommon.h"
#include "support/InputRefusal.h"

#include <string>

namespace engine::extension {

namespace {
constexpr float kSkinDataVersion = 0.3f;

// Cuts at the last dot only: "arm.v2.png" gives "arm.v2", and a name without a dot comes back
// whole.
std::string withoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// A nested armature for the display, unless it would nest too deep (a
// display naming its own armature, or a cycle of armatures).
CCArmature* nestedArmature(CCBone* bone, const std::string& name) {
    CCArmature* owner = bone ? bone->getArmature() : nullptr;
    // The new armature would sit one level below its owner, hence the + 1. If the limit were 8, an
    // owner at depth 6 could still nest one, and an owner at depth 7 would be refused.
    if (owner && owner->nestingDepth() + 1 >= CCArmature::kMaxNestingDepth) {
        CCRefuseInput(false, "",
                      "armature: " + name + " nested " + std::to_string(CCArmature::kMaxNestingDepth) +
                          " deep is not shown");
        return nullptr;
    }
    return CCArmature::create(name.c_str(), bone);
}

CCParticleSystemQuad* particleFor(CCBone* bone, const std::string& plist) {
    CCParticleSystemQuad* system = CCParticleSystemQuad::create(plist.c_str());
    if (!system) {
        return nullptr;
    }
    system->removeFromParent();
    if (bone && bone->getArmature()) {
        // Sets just the parent link and does not add the system as a child here; the decorative
        // display retains it through setDisplay.
        system->setParent(bone->getArmature());
    }
    return system;
}
} // namespace

void CCDisplayFactory::addDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, CCDisplayData* displayData) {
    if (!displayData) {
        return; // ignored: no display data, no display
    }
    switch (displayData->displayType) {
    case kCCDisplaySprite: {
        auto* data = CCSpriteDisplayData::create();
        // A plain CCDisplayData numbered 0 also lands here; its copy then keeps the default skin
        // offset.
        data->copy(displayData);
        decoDisplay->setDisplayData(data);
        createSpriteDisplay(bone, decoDisplay);
        break;
    }
    case kCCDisplayArmature: addArmatureDisplay(bone, decoDisplay, displayData); break;
    case kCCDisplayParticle: addParticleDisplay(bone, decoDisplay, displayData); break;
    // Type 3 and unknown numbers leave the decorative display as it was.
    default: break;
    }
}

void CCDisplayFactory::createDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay) {
    CCDisplayData* data = decoDisplay->getDisplayData();
    if (!data) {
        return; // a decorative display without data shows nothing
    }
    switch (data->displayType) {
    case kCCDisplaySprite: createSpriteDisplay(bone, decoDisplay); break;
    case kCCDisplayArmature: createArmatureDisplay(bone, decoDisplay); break;
    case kCCDisplayParticle: createParticleDisplay(bone, decoDisplay); break;
    default: break;
    }
}

std::string CCDisplayFactory::spriteFrameNameOf(const std::string& displayName) {
    // Both "hand" and "hand.psd" lead to "hand.png". For ".png" nothing is left, and the empty
    // result makes createSpriteDisplay build a skin without a frame.
    const std::string textureName = withoutExtension(displayName);
    return textureName.empty() ? std::string() : textureName + ".png";
}

void CCDisplayFactory::createSpriteDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay) {
    CCDisplayData* data = decoDisplay->getDisplayData();
    const std::string frameName = spriteFrameNameOf(data->displayName);
    CCSkin* skin = frameName.empty() ? CCSkin::create() : CCSkin::createWithSpriteFrameName(frameName.c_str());
    // Set even when null, so a missing frame also clears a display that was there before.
    decoDisplay->setDisplay(skin);
    if (!skin) {
        // No frame of that name: the display stays empty. Said once a frame
        // name, since every armature made after meets it again.
        if (CCArmatureDataManager::sharedArmatureDataManager()->firstMissingFrame(frameName)) {
            CCArmature* armature = bone ? bone->getArmature() : nullptr;
            CCLog("armature %s, bone %s: no sprite frame %s in the sprite-frame cache, the display is empty "
                  "(removeUnusedSpriteFrames removes the frames armatures show; adding the armature file again adds "
                  "its sheets again)",
                  armature ? armature->getName().c_str() : "(none)", bone ? bone->getName().c_str() : "(none)",
                  frameName.c_str());
        }
        return;
    }
    skin->setBone(bone);
    initSpriteDisplay(bone, decoDisplay, data->displayName.c_str(), skin);
    CCArmature* armature = bone ? bone->getArmature() : nullptr;
    // A non-null armature also proves that bone is not null, which the else branch below relies
    // on.
    if (armature) {
        CCArmatureData* armatureData = armature->getArmatureData();
        // From version 0.3 on, the offset comes from the sprite display's own record; older data,
        // or an armature without data, uses the bone's record instead.
        if (armatureData && armatureData->dataVersion >= kSkinDataVersion) {
            if (auto* sprite = dynamic_cast<CCSpriteDisplayData*>(data)) {
                skin->setSkinData(sprite->skinData);
            }
        } else if (bone->getBoneData()) {
            skin->setSkinData(*bone->getBoneData());
        }
    }
}

void CCDisplayFactory::initSpriteDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, const char* displayName,
                                         CCSkin* skin) {
    // Texture data goes by the name without its extension, so the display "hand.png" looks up
    // "hand".
    const std::string textureName = withoutExtension(displayName ? displayName : "");
    CCTextureData* textureData =
        CCArmatureDataManager::sharedArmatureDataManager()->getTextureData(textureName.c_str());
    if (!textureData) {
        return; // no texture data of that name: the skin keeps its frame's pivot and no contours
    }
    skin->setAnchorPoint(CCPoint(textureData->pivotX, textureData->pivotY));
    // The detector is optional: updateDisplay skips the collider step for a display that has none.
    if (textureData->contours.count() > 0) {
        CCColliderDetector* detector = CCColliderDetector::create(bone);
        detector->addContourDataList(&textureData->contours);
        decoDisplay->setColliderDetector(detector);
    }
}

void CCDisplayFactory::addArmatureDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, CCDisplayData* displayData) {
    auto* data = CCArmatureDisplayData::create();
    data->copy(displayData);
    decoDisplay->setDisplayData(data);
    createArmatureDisplay(bone, decoDisplay);
}

void CCDisplayFactory::createArmatureDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay) {
    // A refused nesting gives null, which leaves this entry without a display node.
    decoDisplay->setDisplay(nestedArmature(bone, decoDisplay->getDisplayData()->displayName));
}

void CCDisplayFactory::addParticleDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, CCDisplayData* displayData) {
    auto* data = CCParticleDisplayData::create();
    data->copy(displayData);
    decoDisplay->setDisplayData(data);
    createParticleDisplay(bone, decoDisplay);
}

void CCDisplayFactory::createParticleDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay) {
    decoDisplay->setDisplay(particleFor(bone, decoDisplay->getDisplayData()->displayName));
}

// Sprites and colliders are refreshed only when dirty is set, while nested armatures and particle
// systems advance by dt on each call.
void CCDisplayFactory::updateDisplay(CCBone* bone, float dt, bool dirty) {
    CCDisplayManager* manager = bone->getDisplayManager();
    CCNode* display = manager ? manager->getDisplayRenderNode() : nullptr;
    if (!display) {
        return;
    }
    switch (manager->getDisplayRenderNodeType()) {
    case kCCDisplaySprite:
        if (!dirty) {
            // Leaving early loses nothing, since the collider step below needs dirty as well.
            return;
        }
        static_cast<CCSkin*>(display)->updateArmatureTransform();
        break;
    case kCCDisplayArmature:
        if (auto* armature = dynamic_cast<CCArmature*>(display)) {
            armature->sortAllChildren();
            armature->update(dt);
        }
        break;
    case kCCDisplayParticle: updateParticleDisplay(bone, display, dt); break;
    default: display->setAdditionalTransform(bone->nodeToArmatureTransform()); break;
    }
    CCDecorativeDisplay* deco = manager->getCurrentDecorativeDisplay();
    if (dirty && deco && deco->getColliderDetector()) {
        CCAffineTransform t = display->nodeToParentTransform();
        // Replaces the translation with the place where the anchor point lands in the parent, so
        // the detector's origin is the anchor and not the node's corner. Without rotation or
        // scale, an anchor at (10, 20) and a translation of (100, 50) give (110, 70).
        const CCPoint anchor = CCPointApplyAffineTransform(display->getAnchorPointInPoints(), t);
        t.tx = anchor.x;
        t.ty = anchor.y;
        if (CCArmature* armature = bone->getArmature()) {
            // The concatenation applies t first and the armature's transform second, which takes
            // the result into the space of the armature's parent.
            t = CCAffineTransformConcat(t, armature->nodeToParentTransform());
        }
        deco->getColliderDetector()->updateTransform(t);
    }
}

void CCDisplayFactory::updateParticleDisplay(CCBone* bone, CCNode* display, float dt) {
    auto* system = static_cast<CCParticleSystem*>(display);
    CCBaseData node;
    // Splits the bone's matrix into separate values, of which the position and the scale are
    // handed to the system.
    CCTransformHelp::matrixToNode(bone->nodeToArmatureTransform(), node);
    system->setPosition(CCPoint(node.x, node.y));
    system->setScaleX(node.scaleX);
    system->setScaleY(node.scaleY);
    // Comes after the position and scale are set, so this step already runs with the bone's
    // current values.
    system->update(dt);
}

} // namespace engine::extension
