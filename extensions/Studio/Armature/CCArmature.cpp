/*
 * Builds a character's bone tree from registered data, moves it each frame and draws it in
 * batches. Bones are held twice: as a tree, from the top bone list down, which update() follows so
 * that parents are computed before children, and as direct children of the armature, whatever
 * their depth, which draw() follows in child order. A dictionary finds them by name. update() runs
 * the animation first and the bones after it. While drawing, m_pAtlas is the atlas whose quads are
 * still waiting to be drawn; it is handed into nested armatures and back, so one run of quads can
 * span several armatures.
 */
#include "Studio/Armature/CCArmature.h"

#include "Studio/Armature/animation/CCTween.h"
#include "Studio/Armature/display/ArmatureAtlases.h"
#include "Studio/Armature/display/CCBatchNode.h"
#include "Studio/Armature/display/CCDisplayManager.h"
#include "Studio/Armature/display/CCSkin.h"
#include "Studio/Armature/physics/CCColliderDetector.h"
#include "Studio/Armature/utils/CCArmatureDataManager.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "effects/CCGrid.h"
#include "kazmath/GL/matrix.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/Create.h"
#include "support/InputRefusal.h"
#include "textures/CCTexture2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::extension {

CCArmature* CCArmature::create() {
    return createInitialised<CCArmature>([](CCArmature* a) { return a->init(); });
}

CCArmature* CCArmature::create(const char* name) {
    return createInitialised<CCArmature>([name](CCArmature* a) { return a->init(name); });
}

CCArmature* CCArmature::create(const char* name, CCBone* parentBone) {
    return createInitialised<CCArmature>([name, parentBone](CCArmature* a) { return a->init(name, parentBone); });
}

CCArmature::CCArmature()
    : m_pArmatureData(nullptr), m_pBatchNode(nullptr), m_pAtlas(nullptr), m_pParentBone(nullptr), m_fVersion(0),
      m_bArmatureTransformDirty(true), m_pBoneDic(nullptr),
      m_pTopBoneList(nullptr), m_sBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, m_pOffsetPoint(0, 0),
      m_pAnimation(nullptr), m_pTextureAtlasDic(nullptr) {
    m_pBoneDic = new CCDictionary();
    m_pTopBoneList = new CCArray();
    m_pTopBoneList->init();
    m_pTextureAtlasDic = new CCDictionary();
}

CCArmature::~CCArmature() {
    // Particle displays name this armature as their parent without being its
    // children: they may outlive it.
    if (m_pBoneDic) {
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(m_pBoneDic, element) {
            CCArray* list = static_cast<CCBone*>(element->getObject())->getDisplayManager()->getDecorativeDisplayList();
            for (unsigned int i = 0; list && i < list->count(); ++i) {
                CCNode* display = static_cast<CCDecorativeDisplay*>(list->objectAtIndex(i))->getDisplay();
                if (display && display->getParent() == this) {
                    display->setParent(nullptr);
                }
            }
        }
    }
    // Comes after the walk above, because it releases the bone dictionary and sets it to null.
    clearContainers();
    if (m_pAnimation) {
        // The animation may have other owners and live on, so it has to drop its pointer to this
        // armature before the release.
        m_pAnimation->detachArmature();
        m_pAnimation->release();
    }
    setArmatureData(nullptr);
}

void CCArmature::setArmatureData(CCArmatureData* data) {
    if (data == m_pArmatureData) {
        return;
    }
    // The new data is retained before the old is released, so a record kept alive only through the
    // old one survives the swap.
    if (data) {
        data->retain();
    }
    if (m_pArmatureData) {
        m_pArmatureData->release();
    }
    m_pArmatureData = data;
}

// Each pointer is set to null after its release, so a second call does nothing. init() calls this
// to drop the containers the constructor made, and the destructor calls it for the last ones.
void CCArmature::clearContainers() {
    if (m_pBoneDic) {
        // Bones outlive this armature only through other owners; they no
        // longer name it.
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(m_pBoneDic, element) { static_cast<CCBone*>(element->getObject())->setArmature(nullptr); }
        m_pBoneDic->removeAllObjects();
        m_pBoneDic->release();
        m_pBoneDic = nullptr;
    }
    if (m_pTopBoneList) {
        m_pTopBoneList->removeAllObjects();
        m_pTopBoneList->release();
        m_pTopBoneList = nullptr;
    }
    if (m_pTextureAtlasDic) {
        m_pTextureAtlasDic->release();
        m_pTextureAtlasDic = nullptr;
    }
}

bool CCArmature::init() { return init(nullptr); }

bool CCArmature::init(const char* name, CCBone* parentBone) {
    // Set before init(name) makes any bones: CCBone::setArmature() copies the parent bone from the
    // armature when a bone is added.
    m_pParentBone = parentBone;
    return init(name);
}

// Looks the data up before anything is torn down, so an unknown name fails with the present bones,
// animation and containers still in place. After that everything is replaced, and the armature can
// be initialised again under another name.
bool CCArmature::init(const char* name) {
    CCNodeRGBA::init();
    const std::string requested = name ? name : "";
    CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
    CCArmatureData* armatureData = nullptr;
    CCAnimationData* animationData = nullptr;
    if (!requested.empty()) {
        armatureData = manager->getArmatureData(requested.c_str());
        if (!armatureData) {
            CCLog("armature: no armature data %s", requested.c_str());
            return false;
        }
        animationData = manager->getAnimationData(requested.c_str());
    }

    removeAllChildren();
    if (m_pAnimation) {
        m_pAnimation->detachArmature();
        m_pAnimation->release();
    }
    // The animation has to exist before the first bone is made, since CCBone::setArmature() hands
    // it to the bone's tween.
    m_pAnimation = new CCArmatureAnimation();
    m_pAnimation->init(this);

    clearContainers();
    m_pBoneDic = new CCDictionary();
    m_pTopBoneList = new CCArray();
    m_pTopBoneList->init();
    m_pTextureAtlasDic = new CCDictionary();
    m_pAtlas = nullptr;

    m_sBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_strName = requested;

    if (!requested.empty()) {
        // Needed before the bones: createBone() looks each one up in this data, and setArmature()
        // reads the data version from it.
        setArmatureData(armatureData);
        m_pAnimation->setAnimationData(animationData);

        // The first movement listed supplies the starting pose. Without animation data, or with no
        // movements in it, the bones are made but get no frame.
        CCMovementData* firstMovement = nullptr;
        if (animationData && !animationData->movementNames.empty()) {
            firstMovement = animationData->getMovement(animationData->movementNames.front().c_str());
        }
        // The dictionary may gain nothing while it is walked: names first.
        std::vector<std::string> names;
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(&armatureData->bones, element) { names.emplace_back(element->getStrKey()); }
        for (const std::string& boneName : names) {
            // May return a bone that is already there, made earlier as the parent of another; it
            // gets its starting frame here all the same.
            CCBone* bone = createBone(boneName.c_str());
            if (!bone || !firstMovement) {
                continue;
            }
            CCMovementBoneData* movementBoneData = firstMovement->getMovementBoneData(boneName.c_str());
            if (movementBoneData && movementBoneData->frames.count() > 0) {
                auto* frame = static_cast<CCFrameData*>(movementBoneData->frames.objectAtIndex(0));
                // The frame is copied, not shared, because the bone changes its tween data in
                // place in CCBone::update().
                bone->getTweenData()->copy(frame);
                bone->changeDisplayWithIndex(frame->displayIndex, false);
            }
        }
        // Computes the bones' transforms without advancing time, so that updateOffsetPoint()
        // measures the starting pose.
        update(0);
        updateOffsetPoint();
    } else {
        m_strName = "new_armature";
        // The data is stored, and so retained, before it is named and registered; the member is
        // what the next lines use.
        setArmatureData(CCArmatureData::create());
        m_pArmatureData->name = m_strName;
        CCAnimationData* created = CCAnimationData::create();
        created->name = m_strName;
        manager->addArmatureData(m_strName.c_str(), m_pArmatureData);
        manager->addAnimationData(m_strName.c_str(), created);
        m_pAnimation->setAnimationData(created);
    }

    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    // With both cascades on, the armature's colour and opacity reach the bones, which pass them on
    // to their displays in CCBone::updateColor().
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

// Makes a bone after its ancestors, calling itself for the parent first. For a hand whose parent
// is arm, the call for hand makes arm, then adds hand beneath it. If a names b as parent and b
// names a, the call for a starts b, b finds a in progress and becomes a top bone, and a is then
// added under b.
CCBone* CCArmature::createBone(const char* boneName) {
    if (CCBone* existing = getBone(boneName)) {
        return existing;
    }
    if (!m_pArmatureData) {
        return nullptr; // no armature data: no bones to make
    }
    CCBoneData* boneData = m_pArmatureData->getBoneData(boneName);
    if (!boneData) {
        return nullptr; // the data has no bone of that name
    }
    std::string parentName = boneData->parentName;
    if (std::find(m_bonesInProgress.begin(), m_bonesInProgress.end(), boneName) != m_bonesInProgress.end()) {
        return nullptr; // being made further up a cyclic chain of parents: the check below ends it
    }
    // The name stays on the list while the parents are made, which is how a cycle is noticed; it
    // has to come off again before the bone is returned.
    m_bonesInProgress.emplace_back(boneName);
    CCBone* bone = nullptr;
    if (!parentName.empty() &&
        std::find(m_bonesInProgress.begin(), m_bonesInProgress.end(), parentName) != m_bonesInProgress.end()) {
        CCRefuseInput(false, "",
                      "armature: " + m_strName + ": bone " + boneName + " has a cyclic parent " + parentName +
                          " and becomes a top bone");
        parentName.clear();
    }
    if (!parentName.empty()) {
        createBone(parentName.c_str());
    }
    bone = CCBone::create(boneName);
    // An empty parent name puts the bone in the top bone list.
    addBone(bone, parentName.c_str());
    m_bonesInProgress.pop_back();
    // Replaces the empty bone data the bone was created with and sets up its displays, by now with
    // the armature known to the bone.
    bone->setBoneData(boneData);
    bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
    return bone;
}

// Links the bone into the tree, the name dictionary and the node children. A parent name that is
// unknown, or that finds the bone itself, makes it a top bone. Adding a bone already stored under
// its name changes nothing.
void CCArmature::addBone(CCBone* bone, const char* parentName) {
    if (!bone || !m_pBoneDic) {
        return; // ignored: a null bone, or an armature without bones, adds nothing
    }
    if (m_pBoneDic->objectForKey(bone->getName()) == bone) {
        return;
    }
    CCBone* parent = parentName && *parentName ? getBone(parentName) : nullptr;
    if (parent && parent != bone) {
        parent->addChildBone(bone);
    } else {
        m_pTopBoneList->addObject(bone);
    }
    bone->setArmature(this);
    // A nameless bone is still updated and drawn, but getBone() cannot find it.
    if (!bone->getName().empty()) {
        m_pBoneDic->setObject(bone, bone->getName());
    }
    // The armature is the node parent even of a bone that has a parent bone, so the z orders of
    // all bones are compared in one list.
    addChild(bone);
}

CCBone* CCArmature::getBone(const char* name) {
    if (!m_pBoneDic || !name || !*name) {
        return nullptr; // no bone has a null or empty name
    }
    return dynamic_cast<CCBone*>(m_pBoneDic->objectForKey(std::string(name)));
}

void CCArmature::removeBone(CCBone* bone, bool recursion) {
    if (!bone || !m_pBoneDic) {
        return; // ignored: a null bone, or an armature without bones, removes nothing
    }
    // The steps below take the bone out of one container after another, and any of them may hold
    // the last reference; this one keeps it valid to the end.
    bone->retain();
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    m_pTopBoneList->removeObject(bone);
    // Another bone may have been stored under the same name since; its entry has to stay.
    if (!bone->getName().empty() && m_pBoneDic->objectForKey(bone->getName()) == bone) {
        m_pBoneDic->removeObjectForKey(bone->getName());
    }
    removeChild(bone, true);
    bone->release();
}

// Detaches the bone from its old parent first, then attaches it to the named one. An unknown name,
// or one that would close a loop, leaves it a top bone.
void CCArmature::changeBoneParent(CCBone* bone, const char* parentName) {
    if (!bone || !m_pTopBoneList) {
        return; // ignored: a null bone, or an armature without bones, has no parent to change
    }
    if (CCBone* parent = bone->getParentBone()) {
        if (parent->getChildren()) {
            parent->getChildren()->removeObject(bone);
        }
        bone->setParentBone(nullptr);
    }
    if (!parentName) {
        return; // a null name only detaches the bone from its parent
    }
    CCBone* parent = getBone(parentName);
    // A bone may not become its own ancestor.
    for (CCBone* up = parent; up; up = up->getParentBone()) {
        if (up == bone) {
            CCLog("armature: %s cannot be a child of its descendant %s", bone->getName().c_str(), parentName);
            parent = nullptr;
            break;
        }
    }
    if (parent) {
        parent->addChildBone(bone);
        m_pTopBoneList->removeObject(bone);
    } else if (m_pTopBoneList->indexOfObject(bone) == CC_INVALID_INDEX) {
        m_pTopBoneList->addObject(bone);
    }
}

void CCArmature::setParentBone(CCBone* parentBone) {
    m_pParentBone = parentBone;
    if (!m_pBoneDic) {
        return;
    }
    CCDictElement* element = nullptr;
    // Bones keep their own copy of the armature's parent bone, taken in setArmature(), so each has
    // to be told again when it changes.
    CCDICT_FOREACH(m_pBoneDic, element) { static_cast<CCBone*>(element->getObject())->setArmature(this); }
}

void CCArmature::setAnimation(CCArmatureAnimation* animation) {
    if (animation == m_pAnimation) {
        return;
    }
    if (animation) {
        animation->retain();
    }
    if (m_pAnimation) {
        m_pAnimation->detachArmature();
        m_pAnimation->release();
    }
    m_pAnimation = animation;
}

// Counts the armatures above this one. The count stops at kMaxNestingDepth + 1, which is 9, so
// nesting that loops back on itself still ends, and 9 means the limit has been passed.
int CCArmature::nestingDepth() {
    int depth = 0;
    for (CCArmature* up = this; up->m_pParentBone && up->m_pParentBone->getArmature() && depth <= kMaxNestingDepth;
         up = up->m_pParentBone->getArmature()) {
        ++depth;
    }
    return depth;
}

CCArmature* CCArmature::outermostArmature() {
    CCArmature* up = this;
    // Takes at most nine steps up, the same bound as in nestingDepth(), for the same reason.
    for (int depth = 0; up->m_pParentBone && up->m_pParentBone->getArmature() && depth <= kMaxNestingDepth; ++depth) {
        up = up->m_pParentBone->getArmature();
    }
    return up;
}

void CCArmature::update(float dt) {
    if (m_pBatchNode) {
        // A move since the last frame marks the armature transform dirty
        // now, so the skins, whose quads are in the batch node's space,
        // follow it in this frame's drawing, not the next.
        nodeToParentTransform();
    }
    if (m_pAnimation) {
        m_pAnimation->update(dt);
    }
    // Only the top bones are called; each bone updates its child bones after itself.
    for (unsigned int i = 0; m_pTopBoneList && i < m_pTopBoneList->count(); ++i) {
        static_cast<CCBone*>(m_pTopBoneList->objectAtIndex(i))->update(dt);
    }
    // Cleared last, since the bones read it during the loop above to decide whether their displays
    // have to follow the armature.
    m_bArmatureTransformDirty = false;
}

void CCArmature::onEnter() {
    CCNodeRGBA::onEnter();
    scheduleUpdate();
}

void CCArmature::onExit() {
    CCNodeRGBA::onExit();
    unscheduleUpdate();
}

// Notes in m_bArmatureTransformDirty that the matrix was rebuilt. The note lasts until the end of
// the next update(), so the bones learn of a move even when another caller asked for the matrix
// first.
CCAffineTransform CCArmature::nodeToParentTransform() {
    if (m_bTransformDirty) {
        m_bArmatureTransformDirty = true;
        // The bones' bounding box starts at the offset point.
        buildTransform(&m_pOffsetPoint);
    }
    return m_sTransform;
}

// Joins the boxes of all bones in the armature's space, then maps the result to the parent's
// space. Boxes (10, 0, 20, 20) and (-5, 5, 10, 30), as x, y, width and height, give (-5, 0, 35,
// 35).
CCRect CCArmature::boundingBox() {
    bool first = true;
    CCRect box(0, 0, 0, 0);
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i) {
        auto* bone = dynamic_cast<CCBone*>(m_pChildren->objectAtIndex(i));
        if (!bone) {
            continue;
        }
        CCRect r = bone->getDisplayManager()->getBoundingBox();
        // The first box replaces the zero rectangle instead of joining it, or the result would
        // always reach to the origin.
        if (first) {
            box = r;
            first = false;
            continue;
        }
        const float minX = std::min(box.getMinX(), r.getMinX());
        const float minY = std::min(box.getMinY(), r.getMinY());
        const float maxX = std::max(box.getMaxX(), r.getMaxX());
        const float maxY = std::max(box.getMaxY(), r.getMaxY());
        box.setRect(minX, minY, maxX - minX, maxY - minY);
    }
    return CCRectApplyAffineTransform(box, nodeToParentTransform());
}

// Fits content size and anchor to the present pose, with the anchor at the armature's origin. A
// box from (-50, -10), 100 wide and 200 high, gives the offset (50, 10) and the anchor (0.5,
// 0.05).
void CCArmature::updateOffsetPoint() {
    const CCRect rect = boundingBox();
    setContentSize(rect.size);
    m_pOffsetPoint = CCPoint(-rect.origin.x, -rect.origin.y);
    // With a zero width or height the division has no meaning, and the old anchor is kept.
    if (rect.size.width != 0 && rect.size.height != 0) {
        setAnchorPoint(CCPoint(m_pOffsetPoint.x / rect.size.width, m_pOffsetPoint.y / rect.size.height));
    }
}

CCBone* CCArmature::getBoneAtPoint(float x, float y) {
    if (!m_pChildren) {
        return nullptr;
    }
    // Goes from last to first because draw() draws later children on top, so the topmost hit wins.
    // The count is made signed so that an empty list starts at -1 and skips the loop.
    for (int i = static_cast<int>(m_pChildren->count()) - 1; i >= 0; --i) {
        auto* bone = dynamic_cast<CCBone*>(m_pChildren->objectAtIndex(i));
        if (bone && bone->getDisplayManager()->containPoint(x, y)) {
            return bone;
        }
    }
    return nullptr;
}

// A nested armature asks the one that holds it, up to the outermost, so all of them fill the same
// atlases and can share draws. A batch node comes next, and the armature's own dictionary serves
// only when it has neither.
CCTextureAtlas* CCArmature::getTexureAtlasWithTexture(CCTexture2D* texture) {
    if (m_pParentBone && m_pParentBone->getArmature()) {
        return m_pParentBone->getArmature()->getTexureAtlasWithTexture(texture);
    }
    if (m_pBatchNode) {
        return m_pBatchNode->getTexureAtlasWithTexture(texture);
    }
    return atlasForTexture(m_pTextureAtlasDic, texture);
}

// Outlines the collider bodies of each named bone's current display as closed polygons, from their
// calculated vertices.
void CCArmature::drawContour() {
    if (!m_pBoneDic) {
        return;
    }
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pBoneDic, element) {
        CCArray* bodies = static_cast<CCBone*>(element->getObject())->getColliderBodyList();
        for (unsigned int b = 0; bodies && b < bodies->count(); ++b) {
            CCArray* vertices = static_cast<ColliderBody*>(bodies->objectAtIndex(b))->getCalculatedVertexList();
            std::vector<CCPoint> points;
            for (unsigned int v = 0; v < vertices->count(); ++v) {
                auto* vertex = static_cast<CCContourVertex2*>(vertices->objectAtIndex(v));
                points.emplace_back(vertex->x, vertex->y);
            }
            if (!points.empty()) {
                ccDrawPoly(points.data(), static_cast<unsigned int>(points.size()), true);
            }
        }
    }
}

// The bones are not visited one by one: draw() goes through the children itself, so that
// neighbouring skins can share a draw.
void CCArmature::visit() { visitSelfOnly(); }

void CCArmature::setUpArmatureGLState() {
    ccGLEnable(m_eGLServerState);
    if (getShaderProgram()) {
        getShaderProgram()->use();
        getShaderProgram()->setUniformsForBuiltins();
    }
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
}

// The quads are removed once drawn because the atlas is filled afresh as drawing goes on; any left
// behind would be drawn again with the next run.
void CCArmature::flushAtlas(CCTextureAtlas* atlas) {
    atlas->drawQuads();
    atlas->removeAllQuads();
}

void CCArmature::draw() {
    // A nested armature goes on with the state set by the one that holds it, and one in a batch
    // node sets none of its own here.
    if (!m_pParentBone && !m_pBatchNode) {
        setUpArmatureGLState();
    }
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i) {
        auto* node = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        if (!node) {
            break;
        }
        auto* bone = dynamic_cast<CCBone*>(node);
        CCNode* display = bone ? bone->getDisplayRenderNode() : node;
        if (!display) {
            continue;
        }
        const int type = bone ? bone->getDisplayRenderNodeType() : kCCDisplayNone;
        if (bone && type == kCCDisplayArmature) {
            auto* nested = static_cast<CCArmature*>(display);
            // The nested armature's atlas is still the one its last drawing ended with. If that
            // differs from the open run, the run is drawn now; otherwise the nested skins may
            // simply add to it.
            if (m_pAtlas && nested->getTextureAtlas() != m_pAtlas) {
                flushAtlas(m_pAtlas);
            }
            nested->m_pAtlas = m_pAtlas;
            nested->draw();
            // The nested draw() leaves its last run undrawn, because it has a parent bone, so the
            // run is taken over here and continued or flushed later.
            m_pAtlas = nested->getTextureAtlas();
        } else if (bone && type == kCCDisplaySprite) {
            auto* skin = static_cast<CCSkin*>(display);
            CCTextureAtlas* atlas = skin->getTextureAtlas();
            const bool blendDirty = bone->isBlendDirty();
            // Quads collected so far belong beneath this skin, so they are drawn before the atlas
            // or the blend function changes.
            if (m_pAtlas && (atlas != m_pAtlas || blendDirty)) {
                flushAtlas(m_pAtlas);
            }
            m_pAtlas = atlas;
            if (!m_pAtlas) {
                continue;
            }
            // Room is made before the skin adds its quad: a full atlas doubles, from 4 quads to 8
            // for example. If it cannot grow, the rest of this armature is not drawn in this
            // frame.
            if (m_pAtlas->getCapacity() == m_pAtlas->getTotalQuads() &&
                !m_pAtlas->resizeCapacity(m_pAtlas->getCapacity() * 2)) {
                return;
            }
            skin->updateTransform();
            // The skin's quad is drawn alone with the bone's blend function, then the armature's
            // is put back for the skins that follow.
            if (blendDirty) {
                const ccBlendFunc func = bone->getBlendFunc();
                ccGLBlendFunc(func.src, func.dst);
                flushAtlas(m_pAtlas);
                ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
                bone->setBlendDirty(false);
            }
        } else {
            // Any other node draws itself. The open run goes first to keep the drawing order, and
            // the GL state is set again afterwards because the node may have changed it.
            if (m_pAtlas) {
                flushAtlas(m_pAtlas);
            }
            display->visit();
            setUpArmatureGLState();
        }
    }
    // Only an outermost armature outside a batch node closes the last run. Nested ones leave it to
    // their holder, and under a batch node the quads stay in the atlas.
    if (m_pAtlas && !m_pBatchNode && !m_pParentBone) {
        flushAtlas(m_pAtlas);
    }
}

} // namespace engine::extension
