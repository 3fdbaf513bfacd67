// The batch node's bookkeeping: children kept sorted by z order, each
// child's atlas range opened, moved and closed as children come, change
// place and go, exact-size atlas growth, and the one draw of the atlas.
#include "particle_nodes/CCParticleBatchNode.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "base_nodes/GridCapture.h"
#include "cocoa/CCArray.h"
#include "particle_nodes/CCParticleSystem.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

namespace engine {

namespace {

// Packs the quads of the child emitters into one shared atlas, so that a single call can draw them
// together. The order of m_pChildren and the layout of the atlas must agree: adding up the
// particle totals in child order gives the start of each range, so adding, reordering and removing
// touch both and then renumber. An added child passes the acceptance checks, gets room, joins the
// sorted array, has its range opened, and only then is handed this node. One of the init methods
// has to run first, because the atlas is created there.
constexpr const char* kOnlyParticles = "CCParticleBatchNode only supports CCQuadParticleSystems as children";
constexpr const char* kBatchNotInitialised = "CCParticleBatchNode: not initialised";

// The static lives inside the function, so it is built on first use, and the returned reference
// lets the setter assign to it in place. An empty function counts as no hook and lets growth go
// ahead.
std::function<bool(unsigned int)>& growthHook() {
    static std::function<bool(unsigned int)> hook;
    return hook;
}

// The cast is unchecked; it relies on acceptsChild having asserted the type before a child entered
// the array.
CCParticleSystem* systemAt(CCArray* children, unsigned int i) {
    return static_cast<CCParticleSystem*>(children->objectAtIndex(i));
}

} // namespace

void CCParticleBatchNode::setAtlasGrowthHookForTesting(std::function<bool(unsigned int)> hook) {
    growthHook() = std::move(hook);
}

CCParticleBatchNode::CCParticleBatchNode() = default;

CCParticleBatchNode::~CCParticleBatchNode() {
    // A child a script still holds must not keep pointing at this node: it
    // takes its own quads back.
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            if (auto* system = dynamic_cast<CCParticleSystem*>(m_pChildren->objectAtIndex(i))) {
                system->setBatchNode(nullptr);
            }
        }
    }
    // Released only after the loop, so the atlas still exists while the children detach.
    // setTextureAtlas does not retain, so whoever sets an atlas there gives up a reference that is
    // dropped here.
    CC_SAFE_RELEASE(m_pTextureAtlas);
}

CCParticleBatchNode* CCParticleBatchNode::createWithTexture(CCTexture2D* texture, unsigned int capacity) {
    return createInitialised<CCParticleBatchNode>(
        [&](CCParticleBatchNode* node) { return node->initWithTexture(texture, capacity); });
}

CCParticleBatchNode* CCParticleBatchNode::create(const char* fileImage, unsigned int capacity) {
    return createInitialised<CCParticleBatchNode>(
        [&](CCParticleBatchNode* node) { return node->initWithFile(fileImage, capacity); });
}

bool CCParticleBatchNode::initWithTexture(CCTexture2D* texture, unsigned int capacity) {
    // A second init would overwrite the atlas pointer and leak the first atlas, so it is refused
    // and the node stays as it was.
    if (!CCRefuse(m_pTextureAtlas == nullptr, "CCParticleBatchNode: already initialised")) {
        return false;
    }
    m_pTextureAtlas = new CCTextureAtlas();
    m_pTextureAtlas->initWithTexture(texture, capacity);
    if (!m_pChildren) {
        m_pChildren = CCArray::createWithCapacity(capacity);
        m_pChildren->retain();
    }
    // Only a starting value: the first child added replaces it with its own blend function.
    m_tBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCParticleBatchNode::initWithFile(const char* fileImage, unsigned int capacity) {
    // A null name skips the cache and ends like a failed load: the node gets an atlas with a null
    // texture, and acceptsChild then turns children away.
    CCTexture2D* texture = fileImage ? CCTextureCache::sharedTextureCache()->addImage(fileImage) : nullptr;
    return initWithTexture(texture, capacity);
}

// --- Adding -------------------------------------------------------------------------

bool CCParticleBatchNode::acceptsChild(CCNode* child) {
    CCAssert(child != nullptr, "Argument must be non-NULL");
    CCAssert(dynamic_cast<CCParticleSystem*>(child) != nullptr, kOnlyParticles);
    if (!CCRefuse(m_pTextureAtlas != nullptr, kBatchNotInitialised)) {
        return false;
    }
    CCTexture2D* mine = m_pTextureAtlas->getTexture();
    if (!CCRefuse(mine != nullptr, "CCParticleBatchNode: no texture, so no child can be added")) {
        return false;
    }
    CCTexture2D* theirs = static_cast<CCParticleSystem*>(child)->getTexture();
    // Compares GL texture names, not object pointers, so two texture objects that stand for the
    // same GL texture are accepted.
    CCAssert(theirs != nullptr && theirs->getName() == mine->getName(),
             "CCParticleSystem is not using the same texture id");
    return true;
}

void CCParticleBatchNode::addChild(CCNode* aChild, int zOrder, int tag) {
    if (!acceptsChild(aChild)) {
        return;
    }
    auto* child = static_cast<CCParticleSystem*>(aChild);
    // An empty batch adopts the blend function of the child that comes first; later children must
    // match it, since the one draw call can use only one.
    if (m_pChildren->count() == 0) {
        setBlendFunc(child->getBlendFunc());
    }
    CCAssert(m_tBlendFunc.src == child->getBlendFunc().src && m_tBlendFunc.dst == child->getBlendFunc().dst,
             "Can't add a PaticleSystem that uses a different blending function");
    CCAssert(child->getParent() == nullptr, "child already added. It can't be added again");
    // Room first: a child the atlas cannot hold is refused before it joins.
    const uint64_t needed = static_cast<uint64_t>(m_pTextureAtlas->getTotalQuads()) + child->getTotalParticles();
    if (needed > m_pTextureAtlas->getCapacity()) {
        if (!CCRefuse(needed <= UINT32_MAX && increaseAtlasCapacityTo(static_cast<unsigned int>(needed)),
                      "CCParticleBatchNode: the atlas can't grow to hold the child; it is not added")) {
            return;
        }
    }

    // Held across the insertion: its enter handlers may remove it again.
    child->retain();
    const int pos = addChildHelper(child, zOrder, tag);
    // The child left again during its enter handlers, so no range is opened and only the extra
    // reference is given back.
    if (child->getParent() != this) {
        child->release();
        return;
    }
    unsigned int atlasIndex = 0;
    // The new range starts where the previous sibling's ends. With siblings of 100 and 50
    // particles at 0 and 100, a child placed at position 1 gets 0 + 100 = 100; at position 0 it
    // starts at 0.
    if (pos != 0) {
        CCParticleSystem* previous = systemAt(m_pChildren, static_cast<unsigned int>(pos) - 1);
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    insertChild(child, atlasIndex);
    // Set only once the range is open, so the child never has this batch node without an atlas
    // index of its own.
    child->setBatchNode(this);
    child->release();
}

int CCParticleBatchNode::addChildHelper(CCParticleSystem* child, int z, int tag) {
    if (!m_pChildren) {
        childrenAlloc();
    }
    // The position is found before the insertion and returned unchanged. Tag, z order and parent
    // are set before the enter calls, so handlers see a child that is fully attached.
    const unsigned int pos = searchNewPositionInChildrenForZ(z);
    m_pChildren->insertObject(child, pos);
    child->setTag(tag);
    child->_setZOrder(z);
    child->setParent(this);
    if (m_bRunning) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
    return static_cast<int>(pos);
}

// Does not put the system into m_pChildren; addChild has done that beforehand. The renumbering at
// the end walks that array, so a system missing from it would get no room in the other children's
// indexes.
bool CCParticleBatchNode::insertChild(CCParticleSystem* system, unsigned int index) {
    CCAssert(system != nullptr, "Argument must be non-NULL");
    if (!CCRefuse(m_pTextureAtlas != nullptr, kBatchNotInitialised)) {
        return false;
    }
    const unsigned int total = system->getTotalParticles();
    if (!CCRefuse(index <= m_pTextureAtlas->getTotalQuads(), "CCParticleBatchNode: atlas index out of range")) {
        return false;
    }
    const uint64_t needed = static_cast<uint64_t>(m_pTextureAtlas->getTotalQuads()) + total;
    if (needed > m_pTextureAtlas->getCapacity()) {
        if (!CCRefuse(needed <= UINT32_MAX && increaseAtlasCapacityTo(static_cast<unsigned int>(needed)),
                      "CCParticleBatchNode: the atlas can't grow to hold the child; it is not added")) {
            return false;
        }
        // Growth is to the exact size needed, so the last total slots are the new ones. With 300
        // quads used, capacity 400 and 200 to add, the capacity becomes 500 and slots 300 to 499
        // are blanked.
        m_pTextureAtlas->fillWithEmptyQuadsFromIndex(m_pTextureAtlas->getCapacity() - total, total);
    }
    system->setAtlasIndex(index);
    if (index + total != m_pTextureAtlas->getTotalQuads()) {
        m_pTextureAtlas->moveQuadsFromIndex(index, index + total);
    }
    m_pTextureAtlas->increaseTotalQuadsWith(total);
    m_pTextureAtlas->setDirty(true);
    updateAllAtlasIndexes();
    return true;
}

// Relies on the array being sorted by z. A child goes after those of equal z, so ties keep the
// order of adding: with z values 0, 1, 1, 3, a new z of 1 gives position 3.
unsigned int CCParticleBatchNode::searchNewPositionInChildrenForZ(int z) {
    const unsigned int count = m_pChildren->count();
    for (unsigned int i = 0; i < count; ++i) {
        if (static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->getZOrder() > z) {
            return i;
        }
    }
    return count;
}

bool CCParticleBatchNode::increaseAtlasCapacityTo(unsigned int quantity) {
    CCLog("engine: CCParticleBatchNode: resizing TextureAtlas capacity from [%lu] to [%lu].",
          static_cast<unsigned long>(m_pTextureAtlas->getCapacity()), static_cast<unsigned long>(quantity));
    bool allowed = !growthHook() || growthHook()(quantity);
    if (allowed) {
        // A failed resize empties the atlas: keep the quads in use to put back.
        const unsigned int used = m_pTextureAtlas->getTotalQuads();
        const unsigned int oldCapacity = m_pTextureAtlas->getCapacity();
        // At least one quad is requested, because malloc of 0 bytes may return null and would look
        // like a lack of memory. If the copy cannot be made, no resize is tried and the atlas
        // stays untouched.
        auto* saved = static_cast<ccV3F_C4B_T2F_Quad*>(std::malloc(std::max(used, 1u) * sizeof(ccV3F_C4B_T2F_Quad)));
        if (saved) {
            std::memcpy(saved, m_pTextureAtlas->getQuads(), used * sizeof(ccV3F_C4B_T2F_Quad));
            if (m_pTextureAtlas->resizeCapacity(quantity)) {
                std::free(saved);
                return true;
            }
            // Goes back to the old capacity, then restores both the quads and their count, since
            // the failed resize cleared them. The caller still gets false and must not use the
            // room it asked for.
            if (m_pTextureAtlas->resizeCapacity(oldCapacity)) {
                std::memcpy(m_pTextureAtlas->getQuads(), saved, used * sizeof(ccV3F_C4B_T2F_Quad));
                m_pTextureAtlas->increaseTotalQuadsWith(used);
            }
            std::free(saved);
        }
    }
    CCLog("%s : %s", "increaseAtlasCapacityTo", "engine: WARNING: Not enough memory to resize the atlas");
    return false;
}

// Gives each child the sum of the totals before it: totals of 100, 50 and 200 give 0, 100 and 150.
// It moves no quads, so callers must shift the atlas contents to match.
void CCParticleBatchNode::updateAllAtlasIndexes() {
    unsigned int index = 0;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        CCParticleSystem* child = systemAt(m_pChildren, i);
        child->setAtlasIndex(index);
        index += child->getTotalParticles();
    }
}

// --- Reordering ----------------------------------------------------------------------

void CCParticleBatchNode::getCurrentIndex(unsigned int* oldIndex, unsigned int* newIndex, CCNode* child, int z) {
    bool foundCurrent = false;
    bool foundNew = false;
    // The caller removes the child before inserting it again, which shifts later slots down by
    // one. With A, B, C, D at z 0 to 3, moving A to z 2 finds D at 3, less one gives 2, and the
    // result is B, C, A, D. Moving D to z 0 finds B at 1 before reaching D, so nothing is
    // subtracted.
    int minusOne = 0;
    const unsigned int count = m_pChildren->count();
    for (unsigned int i = 0; i < count; ++i) {
        auto* node = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        if (node->getZOrder() > z && !foundNew) {
            *newIndex = i;
            foundNew = true;
            if (foundCurrent && foundNew) {
                break;
            }
        }
        if (child == node) {
            *oldIndex = i;
            foundCurrent = true;
            if (!foundNew) {
                minusOne = -1;
            }
            if (foundCurrent && foundNew) {
                break;
            }
        }
    }
    // No sibling has a greater z, so the child goes to the end; with the correction that is count
    // - 1, the last slot.
    if (!foundNew) {
        *newIndex = count;
    }
    *newIndex = static_cast<unsigned int>(static_cast<int>(*newIndex) + minusOne);
}

void CCParticleBatchNode::reorderChild(CCNode* aChild, int zOrder) {
    CCAssert(aChild != nullptr, "Child must be non-NULL");
    CCAssert(dynamic_cast<CCParticleSystem*>(aChild) != nullptr, kOnlyParticles);
    CCAssert(m_pChildren && m_pChildren->containsObject(aChild), "Child doesn't belong to batch");
    auto* child = static_cast<CCParticleSystem*>(aChild);
    if (zOrder == child->getZOrder()) {
        return;
    }
    if (m_pChildren->count() > 1) {
        unsigned int newIndex = 0;
        unsigned int oldIndex = 0;
        getCurrentIndex(&oldIndex, &newIndex, child, zOrder);
        if (oldIndex != newIndex) {
            // Keeps the child alive while it is out of the array, whose reference may be the last
            // one.
            child->retain();
            m_pChildren->removeObjectAtIndex(oldIndex);
            m_pChildren->insertObject(child, newIndex);
            child->release();
            // Must be read before the renumbering overwrites it. With totals A 100, B 50 and C
            // 200, moving A to the end changes its start from 0 to 250, and its 100 quads are then
            // moved from 0 to 250.
            const unsigned int oldAtlasIndex = child->getAtlasIndex();
            updateAllAtlasIndexes();
            const unsigned int newAtlasIndex = child->getAtlasIndex();
            m_pTextureAtlas->moveQuadsFromIndex(oldAtlasIndex, child->getTotalParticles(), newAtlasIndex);
            child->updateWithNoTime();
        }
    }
    // Also reached when the position stays the same, for instance going from z 1 to 2 between
    // siblings at 0 and 5; then only the stored z changes and the atlas is left alone.
    child->_setZOrder(zOrder);
}

// --- Removing ------------------------------------------------------------------------

void CCParticleBatchNode::removeChild(CCNode* aChild, bool cleanup) {
    if (aChild == nullptr) {
        return;
    }
    CCAssert(dynamic_cast<CCParticleSystem*>(aChild) != nullptr, kOnlyParticles);
    CCAssert(m_pChildren && m_pChildren->containsObject(aChild),
             "CCParticleBatchNode doesn't contain the sprite. Can't remove it");
    auto* child = static_cast<CCParticleSystem*>(aChild);
    // The base class removal may drop the last reference, yet the child's total and atlas index
    // are still needed below.
    child->retain();
    CCNode::removeChild(child, cleanup);
    // Its exit handlers may have put it back: only a child that left gives
    // up its range.
    if (child->getParent() != this && m_pTextureAtlas) {
        const unsigned int total = child->getTotalParticles();
        m_pTextureAtlas->removeQuadsAtIndex(child->getAtlasIndex(), total);
        // The used count has already dropped by total, so this blanks the slots freed at the tail.
        // Removing 100 of 350 quads leaves 250 in use and empties 250 to 349.
        m_pTextureAtlas->fillWithEmptyQuadsFromIndex(m_pTextureAtlas->getTotalQuads(), total);
        child->setBatchNode(nullptr);
        updateAllAtlasIndexes();
    }
    child->release();
}

void CCParticleBatchNode::removeChildAtIndex(unsigned int index, bool doCleanup) {
    if (!CCRefuse(m_pChildren && index < m_pChildren->count(), "CCParticleBatchNode: child index out of range")) {
        return;
    }
    removeChild(static_cast<CCNode*>(m_pChildren->objectAtIndex(index)), doCleanup);
}

void CCParticleBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_pChildren) {
        // Children are detached while the array still lists them; the base class call below
        // empties it.
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            systemAt(m_pChildren, i)->setBatchNode(nullptr);
        }
    }
    CCNode::removeAllChildrenWithCleanup(cleanup);
    if (m_pTextureAtlas) {
        // The ranges are dropped all at once, so none has to be closed or renumbered singly.
        m_pTextureAtlas->removeAllQuads();
    }
}

void CCParticleBatchNode::disableParticle(unsigned int particleIndex) {
    // The index counts through the whole atlas, not within one emitter, and is checked against the
    // capacity, so a slot past the quads in use may be cleared too. Only x and y change: all four
    // corners meet at one point, which leaves no area to fill.
    if (!CCRefuse(m_pTextureAtlas && particleIndex < m_pTextureAtlas->getCapacity(),
                  "CCParticleBatchNode: particle index out of range")) {
        return;
    }
    ccV3F_C4B_T2F_Quad* quad = &m_pTextureAtlas->getQuads()[particleIndex];
    quad->br.vertices.x = quad->br.vertices.y = 0;
    quad->tr.vertices.x = quad->tr.vertices.y = 0;
    quad->tl.vertices.x = quad->tl.vertices.y = 0;
    quad->bl.vertices.x = quad->bl.vertices.y = 0;
}

// --- Drawing -------------------------------------------------------------------------

void CCParticleBatchNode::visit() {
    if (!m_bVisible) {
        return;
    }
    // The batch draws its systems' quads itself; they are not visited.
    visitThroughGrid(this, drawingGrid(), GridCaptureFrom::Identity, [&] {
        // Applied before drawing, because draw passes the current matrices to the shader.
        transform();
        draw();
    });
}

void CCParticleBatchNode::draw() {
    if (!m_pTextureAtlas || m_pTextureAtlas->getTotalQuads() == 0 || !m_pTextureAtlas->getTexture()) {
        return;
    }
    ccGLEnable(m_eGLServerState);
    CCAssert(getShaderProgram(), "No shader program set for this node");
    // The program must be current before its uniforms are set, since GL writes uniforms to the
    // program in use.
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    m_pTextureAtlas->drawQuads();
}

// --- Texture ---------------------------------------------------------------------------

CCTexture2D* CCParticleBatchNode::getTexture() { return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr; }

void CCParticleBatchNode::setTexture(CCTexture2D* texture) {
    if (!CCRefuse(m_pTextureAtlas != nullptr, kBatchNotInitialised)) {
        return;
    }
    m_pTextureAtlas->setTexture(texture);
    // Colours without premultiplied alpha must be scaled while blending: a value of 1.0 at alpha
    // 0.5 should add 0.5, but GL_ONE would add 1.0. Only the premultiplied pair is replaced; other
    // blend functions are kept, and a null texture changes nothing here.
    if (texture && !texture->hasPremultipliedAlpha() && m_tBlendFunc.src == GL_ONE &&
        m_tBlendFunc.dst == GL_ONE_MINUS_SRC_ALPHA) {
        m_tBlendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

} // namespace engine
