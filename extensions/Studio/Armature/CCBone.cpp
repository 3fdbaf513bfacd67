/*
 * Computes a bone's transform from its frame, its bone data, its own node properties and its
 * parent, and passes the result, with colour and z order, to its display. The child array lists
 * child bones, although their node parent is the armature; update() runs down it, so a parent's
 * world values are ready before a child reads them. A dirty flag travels the same way and is
 * cleared only once the children have seen it. Tween, display manager and data records are made
 * together and replaced together. The armature is named by a plain pointer and not retained, so it
 * has to clear that pointer when it lets the bone go.
 */
#include "Studio/Armature/CCBone.h"

#include "Studio/Armature/CCArmature.h"
#include "Studio/Armature/animation/CCTween.h"
#include "Studio/Armature/display/CCDecorativeDisplay.h"
#include "Studio/Armature/display/CCDisplayFactory.h"
#include "Studio/Armature/display/CCDisplayManager.h"
#include "Studio/Armature/display/CCSkin.h"
#include "Studio/Armature/physics/CCColliderDetector.h"
#include "Studio/Armature/utils/CCTransformHelp.h"
#include "base_nodes/NodeLoops.h"
#include "cocoa/CCArray.h"
#include "support/Create.h"

namespace engine::extension {

namespace {
// From this data version on, frame values are relative to the bone data, so update() and
// updateZOrder() combine the two; below it the frame's values stand alone.
constexpr float kBoneDataVersion = 0.3f;
}

CCBone* CCBone::create() {
    return createInitialised<CCBone>([](CCBone* b) { return b->init(); });
}

CCBone* CCBone::create(const char* name) {
    return createInitialised<CCBone>([name](CCBone* b) { return b->init(name); });
}

CCBone::CCBone()
    : m_pBoneData(nullptr), m_pArmature(nullptr), m_pChildArmature(nullptr), m_pDisplayManager(nullptr),
      m_bIgnoreMovementBoneData(false), m_pTween(nullptr), m_pTweenData(nullptr), m_pParentBone(nullptr),
      m_bBoneTransformDirty(true), m_tWorldTransform(CCAffineTransformIdentity), m_pWorldInfo(nullptr),
      m_pArmatureParentBone(nullptr), m_fDataVersion(0.0f), m_sBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_bBlendDirty(false) {
    // Made here as well as in init(), so that a bone has its parts from the start; init() then
    // replaces them with fresh ones.
    makeParts();
}

CCBone::~CCBone() {
    dropParts();
    if (m_pChildren) {
        // Child bones are not node children: the array only lists them.
        m_pChildren->removeAllObjects();
    }
    if (m_pChildArmature) {
        m_pChildArmature->release();
    }
}

void CCBone::dropParts() {
    // The display manager first: its render node may be a nested armature
    // whose parent bone is this one.
    if (m_pDisplayManager) {
        m_pDisplayManager->release();
        m_pDisplayManager = nullptr;
    }
    if (m_pTween) {
        m_pTween->release();
        m_pTween = nullptr;
    }
    if (m_pTweenData) {
        m_pTweenData->release();
        m_pTweenData = nullptr;
    }
    if (m_pWorldInfo) {
        m_pWorldInfo->release();
        m_pWorldInfo = nullptr;
    }
    if (m_pBoneData) {
        m_pBoneData->release();
        m_pBoneData = nullptr;
    }
}

// Drops the old parts first, so it can run again on a bone already in use. Each new part starts
// with one reference, which belongs to the bone.
void CCBone::makeParts() {
    dropParts();
    m_pTweenData = new CCFrameData();
    m_pTween = new CCTween();
    m_pTween->init(this);
    m_pDisplayManager = new CCDisplayManager();
    m_pDisplayManager->init(this);
    m_pWorldInfo = new CCBaseData();
    m_pBoneData = new CCBoneData();
    m_pBoneData->init();
}

bool CCBone::init() { return init(nullptr); }

bool CCBone::init(const char* name) {
    CCNodeRGBA::init();
    // A null name keeps the name the bone already has.
    if (name) {
        m_strName = name;
    }
    makeParts();
    return true;
}

// Takes name and z order from the data and rebuilds the display list, even when the same record is
// passed again.
void CCBone::setBoneData(CCBoneData* boneData) {
    if (!boneData) {
        return; // ignored: a null bone data keeps the current one
    }
    if (boneData != m_pBoneData) {
        boneData->retain();
        if (m_pBoneData) {
            m_pBoneData->release();
        }
        m_pBoneData = boneData;
    }
    m_strName = m_pBoneData->name;
    // Written to the field directly, which leaves the armature's child order as it is; setZOrder()
    // would go through CCNode.
    m_nZOrder = m_pBoneData->zOrder;
    m_pDisplayManager->initDisplayList(m_pBoneData);
}

// Copies what the bone needs from the armature: the animation for its tween, the data version and
// the parent bone. These do not follow later changes by themselves, which is why
// CCArmature::setParentBone() calls this again for its bones.
void CCBone::setArmature(CCArmature* armature) {
    m_pArmature = armature;
    if (armature) {
        m_pTween->setAnimation(armature->getAnimation());
        m_fDataVersion = armature->getArmatureData() ? armature->getArmatureData()->dataVersion : 0.0f;
        m_pArmatureParentBone = armature->getParentBone();
    } else {
        m_pArmatureParentBone = nullptr;
    }
}

void CCBone::setDisplayManager(CCDisplayManager* manager) {
    if (!manager || manager == m_pDisplayManager) {
        return; // ignored: a bone always keeps a display manager
    }
    manager->retain();
    m_pDisplayManager->release();
    m_pDisplayManager = manager;
}

// Recomputes the transform only when this bone, its parent bone or the bone holding the armature
// has changed, but updates the display and the child bones every frame.
void CCBone::update(float dt) {
    if (m_pParentBone) {
        m_bBoneTransformDirty = m_bBoneTransformDirty || m_pParentBone->isTransformDirty();
    }
    if (m_pArmatureParentBone && !m_bBoneTransformDirty) {
        m_bBoneTransformDirty = m_pArmatureParentBone->isTransformDirty();
    }
    if (m_bBoneTransformDirty) {
        if (m_fDataVersion >= kBoneDataVersion) {
            // The bone data is merged into the tween data itself, which afterwards no longer holds
            // the plain frame values. The scales are then lowered by 1 to undo the extra unit from
            // the merge.
            CCTransformHelp::nodeConcat(*m_pTweenData, *m_pBoneData);
            m_pTweenData->scaleX -= 1;
            m_pTweenData->scaleY -= 1;
        }
        m_pWorldInfo->x = m_pTweenData->x + m_obPosition.x;
        m_pWorldInfo->y = m_pTweenData->y + m_obPosition.y;
        m_pWorldInfo->scaleX = m_pTweenData->scaleX * m_fScaleX;
        m_pWorldInfo->scaleY = m_pTweenData->scaleY * m_fScaleY;
        // A rotation is stored as two opposite skews: a rotation of r on both axes adds r to skewX
        // and takes r from skewY.
        m_pWorldInfo->skewX = m_pTweenData->skewX + m_fSkewX + m_fRotationX;
        m_pWorldInfo->skewY = m_pTweenData->skewY + m_fSkewY - m_fRotationY;
        // A bone with a parent bone gets the holding bone's transform through that parent; only a
        // top bone of a nested armature applies it directly.
        if (m_pParentBone) {
            applyParentTransform(m_pParentBone);
        } else if (m_pArmatureParentBone) {
            applyParentTransform(m_pArmatureParentBone);
        }
        CCTransformHelp::nodeToMatrix(*m_pWorldInfo, m_tWorldTransform);
        // In a nested armature the armature's own transform is part of the bone's matrix. For a
        // top-level armature it is left out, and the matrix stays in the armature's space.
        if (m_pArmatureParentBone && m_pArmature) {
            m_tWorldTransform = CCAffineTransformConcat(m_tWorldTransform, m_pArmature->nodeToParentTransform());
        }
    }
    bool armatureMoved = m_pArmature && m_pArmature->getArmatureTransformDirty();
    if (!armatureMoved && m_pArmatureParentBone && m_pArmature) {
        // A nested armature's skins in a batch node carry the outermost
        // armature's transform too: they follow its moves.
        CCArmature* outermost = m_pArmature->outermostArmature();
        armatureMoved = outermost->getBatchNode() && outermost->getArmatureTransformDirty();
    }
    CCDisplayFactory::updateDisplay(this, dt, m_bBoneTransformDirty || armatureMoved);
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            static_cast<CCBone*>(m_pChildren->objectAtIndex(i))->update(dt);
        }
    }
    // Cleared after the display and the child bones have been updated, because the children read
    // it through isTransformDirty().
    m_bBoneTransformDirty = false;
}

// Places the bone's values in the parent's frame. The offset is turned by the parent's matrix and
// added to its position: with the parent at (100, 50) and a quarter turn (a 0, b 1, c -1, d 0),
// the offset (10, 0) becomes (100, 60). Scales multiply and skews add up. The parent must have
// been updated first.
void CCBone::applyParentTransform(CCBone* parent) {
    const CCBaseData* p = parent->m_pWorldInfo;
    const CCAffineTransform& t = parent->m_tWorldTransform;
    const float x = m_pWorldInfo->x;
    const float y = m_pWorldInfo->y;
    m_pWorldInfo->x = p->x + t.a * x + t.c * y;
    m_pWorldInfo->y = p->y + t.b * x + t.d * y;
    m_pWorldInfo->scaleX *= p->scaleX;
    m_pWorldInfo->scaleY *= p->scaleY;
    m_pWorldInfo->skewX += p->skewX;
    m_pWorldInfo->skewY += p->skewY;
}

void CCBone::updateDisplayedColor(const ccColor3B& parentColor) {
    // The bone's own colour is reset to white first, so the displayed colour comes from the parent
    // alone; a colour set on the bone lasts only until the next cascade. Opacity below works the
    // same way.
    _realColor = ccc3(255, 255, 255);
    CCNodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void CCBone::updateDisplayedOpacity(unsigned char parentOpacity) {
    _realOpacity = 255;
    CCNodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void CCBone::setColor(const ccColor3B& color) {
    CCNodeRGBA::setColor(color);
    updateColor();
}

void CCBone::setOpacity(unsigned char opacity) {
    CCNodeRGBA::setOpacity(opacity);
    updateColor();
}

// Multiplies the displayed colour and opacity by the frame's and gives the result to the display:
// a displayed red of 200 with a frame red of 128 becomes 100. Without a display, or with one that
// takes no colour, nothing happens.
void CCBone::updateColor() {
    CCNode* display = getDisplayRenderNode();
    auto* rgba = dynamic_cast<CCRGBAProtocol*>(display);
    if (!rgba) {
        return;
    }
    rgba->setColor(ccc3(static_cast<GLubyte>(_displayedColor.r * m_pTweenData->red / 255),
                        static_cast<GLubyte>(_displayedColor.g * m_pTweenData->green / 255),
                        static_cast<GLubyte>(_displayedColor.b * m_pTweenData->blue / 255)));
    rgba->setOpacity(static_cast<GLubyte>(_displayedOpacity * m_pTweenData->alpha / 255));
}

// Bone data order 3 with frame order 2 gives 5 from data version 0.3 on, and 2 before it.
void CCBone::updateZOrder() {
    if (m_fDataVersion >= kBoneDataVersion) {
        setZOrder(m_pBoneData->zOrder + m_pTweenData->zOrder);
    } else {
        setZOrder(m_pTweenData->zOrder);
    }
}

void CCBone::setZOrder(int zOrder) {
    // An unchanged order skips the reordering in CCNode.
    if (m_nZOrder != zOrder) {
        CCNode::setZOrder(zOrder);
    }
}

// Despite its name m_tWorldTransform ends at the armature, so the armature's world transform is
// added here; a bone without an armature returns it as it is.
CCAffineTransform CCBone::nodeToWorldTransform() {
    return m_pArmature ? CCAffineTransformConcat(m_tWorldTransform, m_pArmature->nodeToWorldTransform())
                       : m_tWorldTransform;
}

void CCBone::setBlendFunc(const ccBlendFunc& blendFunc) {
    if (m_sBlendFunc.src != blendFunc.src || m_sBlendFunc.dst != blendFunc.dst) {
        m_sBlendFunc = blendFunc;
        // CCArmature::draw() reads this flag to draw the bone's skin apart from the run around it.
        m_bBlendDirty = true;
    }
}

void CCBone::addChildBone(CCBone* child) {
    if (!child || child == this) {
        return; // ignored: a bone cannot be its own or a null child
    }
    // When this refuses the child, neither the list nor the child's parent is changed.
    if (!mayHoldNode(this, child, "addChildBone", ("child bone \"" + child->getName() + "\"").c_str(),
                     ("bone \"" + m_strName + "\"").c_str(), "the bone is not added")) {
        return;
    }
    if (!m_pChildren) {
        // The created array is autoreleased, so it has to be retained to outlast this frame.
        m_pChildren = CCArray::createWithCapacity(4);
        m_pChildren->retain();
    }
    // Listing a child twice would update it twice per frame.
    if (m_pChildren->indexOfObject(child) == CC_INVALID_INDEX) {
        m_pChildren->addObject(child);
        child->setParentBone(this);
    }
}

// Adds the nodes held through the display manager, which are not in the child array: the whole
// display list, not only the display now shown. Skins are left out.
void CCBone::appendHeldNodes(std::vector<CCNode*>& held) const {
    CCNodeRGBA::appendHeldNodes(held);
    CCArray* displays = m_pDisplayManager ? m_pDisplayManager->getDecorativeDisplayList() : nullptr;
    for (unsigned int i = 0; displays && i < displays->count(); ++i) {
        auto* deco = static_cast<CCDecorativeDisplay*>(displays->objectAtIndex(i));
        CCNode* display = deco ? deco->getDisplay() : nullptr;
        if (display && !dynamic_cast<CCSkin*>(display)) {
            held.push_back(display);
        }
    }
}

// With recursion the whole subtree is taken apart from the bottom up; without it, the removed bone
// keeps its own child bones.
void CCBone::removeChildBone(CCBone* bone, bool recursion) {
    if (!m_pChildren || !bone || m_pChildren->indexOfObject(bone) == CC_INVALID_INDEX) {
        return; // ignored: only a child bone can be removed
    }
    if (recursion && bone->m_pChildren) {
        // Each call takes the last bone off this list, so the loop ends.
        while (bone->m_pChildren->count() > 0) {
            auto* grandChild = static_cast<CCBone*>(bone->m_pChildren->lastObject());
            bone->removeChildBone(grandChild, true);
        }
    }
    bone->setParentBone(nullptr);
    bone->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    // Last, because the array may hold the final reference to the bone.
    m_pChildren->removeObject(bone);
}

// Detaches the bone from its parent bone only, and does nothing for a top bone. The armature still
// holds it; CCArmature::removeBone() does the rest.
void CCBone::removeFromParent(bool recursion) {
    if (m_pParentBone) {
        m_pParentBone->removeChildBone(this, recursion);
    }
}

void CCBone::setChildArmature(CCArmature* armature) {
    if (m_pChildArmature == armature) {
        return;
    }
    if (!armature && m_pChildArmature) {
        // Done before the release below, which may destroy the armature; its bones forget this
        // bone in the same call.
        m_pChildArmature->setParentBone(nullptr);
    }
    if (armature) {
        armature->retain();
    }
    if (m_pChildArmature) {
        m_pChildArmature->release();
    }
    m_pChildArmature = armature;
}

// Covers the current display only. The result is null when there is no display or it has no
// detector, so callers have to check.
CCArray* CCBone::getColliderBodyList() {
    CCDecorativeDisplay* deco = m_pDisplayManager->getCurrentDecorativeDisplay();
    if (deco && deco->getColliderDetector()) {
        return deco->getColliderDetector()->getColliderBodyList();
    }
    return nullptr;
}

CCNode* CCBone::getDisplayRenderNode() { return m_pDisplayManager->getDisplayRenderNode(); }

int CCBone::getDisplayRenderNodeType() { return m_pDisplayManager->getDisplayRenderNodeType(); }

void CCBone::addDisplay(CCDisplayData* displayData, int index) { m_pDisplayManager->addDisplay(displayData, index); }

void CCBone::addDisplay(CCNode* display, int index) { m_pDisplayManager->addDisplay(display, index); }

void CCBone::removeDisplay(int index) { m_pDisplayManager->removeDisplay(index); }

void CCBone::changeDisplayWithIndex(int index, bool force) { m_pDisplayManager->changeDisplayWithIndex(index, force); }

void CCBone::changeDisplayWithName(const char* name, bool force) {
    m_pDisplayManager->changeDisplayWithName(name, force);
}

} // namespace engine::extension
