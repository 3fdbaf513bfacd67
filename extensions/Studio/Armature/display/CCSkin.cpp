/*
 * Places a bone's sprite and writes its quad into the armature's texture atlas. setSkinData turns
 * the stored offset into node properties and caches the resulting matrix, updateArmatureTransform
 * joins that cache with the bone's transform into m_sTransform, and updateTransform puts the
 * sprite's corners through it. Drawing does not recompute m_sTransform, so updateArmatureTransform
 * has to run after the bone moves and before updateTransform.
 */
#include "Studio/Armature/display/CCSkin.h"

#include "Studio/Armature/CCArmature.h"
#include "Studio/Armature/CCBone.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/Create.h"

#include <cmath>

namespace engine::extension {

namespace {
constexpr float kRadiansToDegrees = 180.0f / static_cast<float>(M_PI);
}

CCSkin* CCSkin::create() {
    return createInitialised<CCSkin>([](CCSkin* s) { return s->init(); });
}

CCSkin* CCSkin::create(const char* fileName) {
    // A null name fails here, before initWithFile would assign it to a std::string.
    return createInitialised<CCSkin>([fileName](CCSkin* s) { return fileName && s->initWithFile(fileName); });
}

CCSkin* CCSkin::createWithSpriteFrameName(const char* frameName) {
    return createInitialised<CCSkin>(
        [frameName](CCSkin* s) { return frameName && s->initWithSpriteFrameName(frameName); });
}

CCSkin::CCSkin() : m_pBone(nullptr), m_pArmature(nullptr), m_tSkinTransform(CCAffineTransformIdentity) {}

CCSkin::~CCSkin() = default;

bool CCSkin::initWithSpriteFrameName(const char* frameName) {
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frameName);
    if (!frame) {
        return false; // no frame of that name: no skin
    }
    const bool ok = initWithSpriteFrame(frame);
    m_strDisplayName = frameName;
    return ok;
}

bool CCSkin::initWithFile(const char* fileName) {
    const bool ok = CCSprite::initWithFile(fileName);
    m_strDisplayName = fileName;
    return ok;
}

// Skews arrive in radians and become degrees, skewY with its sign turned. skewX = pi/2 with skewY
// = -pi/2 gives 90 for both rotations, a plain quarter turn without shear. The matrix is read
// after the setters because it is built from their values.
void CCSkin::setSkinData(const CCBaseData& data) {
    m_sSkinData.copy(&data);
    setScaleX(m_sSkinData.scaleX);
    setScaleY(m_sSkinData.scaleY);
    setRotationX(m_sSkinData.skewX * kRadiansToDegrees);
    setRotationY(-m_sSkinData.skewY * kRadiansToDegrees);
    setPosition(CCPoint(m_sSkinData.x, m_sSkinData.y));
    m_tSkinTransform = nodeToParentTransform();
    updateArmatureTransform();
}

// The armature picks the atlas by the sprite's texture, so the texture has to be set before this
// call. The bone is not retained.
void CCSkin::setBone(CCBone* bone) {
    m_pBone = bone;
    if (CCArmature* armature = bone ? bone->getArmature() : nullptr) {
        m_pArmature = armature;
        setTextureAtlas(armature->getTexureAtlasWithTexture(getTexture()));
    }
}

void CCSkin::updateArmatureTransform() {
    if (!m_pBone) {
        return;
    }
    // The skin's offset applies first, then the bone: an offset of x = 10 on an unrotated,
    // unscaled bone at x = 100 lands at 110.
    m_sTransform = CCAffineTransformConcat(m_tSkinTransform, m_pBone->nodeToArmatureTransform());
    // Quads of an armature in a batch node are in the batch node's space. A
    // nested armature's bone transforms are already in its outermost
    // armature's space, so the outermost one's batch node and transform
    // count, never the nested armature's own.
    CCArmature* outermost = m_pArmature ? m_pArmature->outermostArmature() : nullptr;
    if (outermost && outermost->getBatchNode()) {
        m_sTransform = CCAffineTransformConcat(m_sTransform, outermost->nodeToParentTransform());
    }
}

// With a = 0, b = 1, c = -1, d = 0, tx = 10 and ty = 20, the corner (3, 0) lands at (10, 23). A
// hidden skin still appends its quad, collapsed to one point, so it takes up a slot in the atlas.
void CCSkin::updateTransform() {
    if (m_bVisible) {
        const CCAffineTransform& t = m_sTransform;
        const float x1 = m_obOffsetPosition.x;
        const float y1 = m_obOffsetPosition.y;
        const float x2 = x1 + m_obRect.size.width;
        const float y2 = y1 + m_obRect.size.height;
        auto place = [&](float x, float y) {
            return ccVertex3F{t.tx + t.a * x + t.c * y, t.ty + t.b * x + t.d * y, m_fVertexZ};
        };
        m_sQuad.bl.vertices = place(x1, y1);
        m_sQuad.br.vertices = place(x2, y1);
        m_sQuad.tl.vertices = place(x1, y2);
        m_sQuad.tr.vertices = place(x2, y2);
    } else {
        m_sQuad.bl.vertices = m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices = {0, 0, 0};
    }
    // Appended; a full atlas grows (the armature's draw grows it first, so
    // this is for a call from outside a draw).
    CCTextureAtlas* atlas = m_pobTextureAtlas;
    // The + 1 lets an atlas of capacity 0 grow: 0 becomes 1, and 4 becomes 9. If growing fails,
    // the quad is not written.
    if (atlas &&
        (atlas->getTotalQuads() < atlas->getCapacity() || atlas->resizeCapacity(atlas->getCapacity() * 2 + 1))) {
        atlas->updateQuad(&m_sQuad, atlas->getTotalQuads());
    }
}

CCAffineTransform CCSkin::nodeToWorldTransform() {
    CCArmature* armature = m_pBone ? m_pBone->getArmature() : nullptr;
    return armature ? CCAffineTransformConcat(m_sTransform, armature->nodeToWorldTransform()) : m_sTransform;
}

// Moves the origin to the anchor point: an anchor of (5, 5) under a pure translation of (100, 0)
// gives tx = 105 and ty = 5 before the armature's transform is applied.
CCAffineTransform CCSkin::nodeToWorldTransformAR() {
    CCAffineTransform displayTransform = m_sTransform;
    const CCPoint anchor = CCPointApplyAffineTransform(m_obAnchorPointInPoints, displayTransform);
    displayTransform.tx = anchor.x;
    displayTransform.ty = anchor.y;
    CCArmature* armature = m_pBone ? m_pBone->getArmature() : nullptr;
    return armature ? CCAffineTransformConcat(displayTransform, armature->nodeToWorldTransform()) : displayTransform;
}

} // namespace engine::extension
