/*
 * Draws a tree of sprites from one texture atlas by keeping two arrays in step: the list of
 * descendants and the atlas's quads, with a sprite's atlas index naming its slot in both. Adding a
 * child goes through appendChild, which fills the last slot and sets the dirty flag; visit then
 * sorts, gives out indices in drawing order and swaps entries into place before draw runs. Removal
 * and insertChild instead shift the indices of later sprites immediately. One of the init methods
 * must run before children are added, because it creates the atlas and the list. The quad methods
 * near the end skip parts of this bookkeeping, for subclasses that number their sprites
 * themselves.
 */
#include "sprite_nodes/CCSpriteBatchNode.h"

#include <string>

#include "base_nodes/GridCapture.h"
#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "platform/CCCommon.h"
#include "platform/CCGL.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"
#include "textures/DepthOrder.h"
#include "textures/ViewportMargin.h"

namespace engine {

namespace {

// Reads the array's storage directly, with neither a bounds check nor a type check, so i must be
// below count() and the array must hold nothing but sprites. addChild and asBatchedSprite check
// the type before a node enters the batch.
CCSprite* spriteAt(CCArray* array, unsigned int i) { return static_cast<CCSprite*>(array->data->items[i]); }

CCSprite* childAt(CCNode* node, unsigned int i) { return spriteAt(node->getChildren(), i); }

// A sprite's subtree joins the batch whole, so every node in it must be a
// sprite: anything else has no quad and would be read as one.
CCSprite* asBatchedSprite(CCObject* node) {
    auto* sprite = dynamic_cast<CCSprite*>(node);
    CCAssert(sprite != nullptr, "CCSpriteBatchNode only supports CCSprites as children");
    return sprite;
}

} // namespace

CCSpriteBatchNode::CCSpriteBatchNode() = default;

CCSpriteBatchNode::~CCSpriteBatchNode() {
    // A sprite held elsewhere outlives us: it must not write into the atlas
    // freed here.
    if (m_pobDescendants) {
        for (unsigned int i = 0; i < m_pobDescendants->count(); ++i) {
            spriteAt(m_pobDescendants, i)->setBatchNode(nullptr);
        }
    }
    // Released after the loop, which still needs the list to find the sprites. Either pointer is
    // null if no init method ran.
    CC_SAFE_RELEASE(m_pobTextureAtlas);
    CC_SAFE_RELEASE(m_pobDescendants);
}

CCSpriteBatchNode* CCSpriteBatchNode::createWithTexture(CCTexture2D* texture, unsigned int capacity) {
    // The lambda drops the result of initWithTexture, which returns true on every path. The file
    // version below passes its result on, since loading an image can fail.
    return createInitialised<CCSpriteBatchNode>(
        [&](CCSpriteBatchNode* batchNode) { batchNode->initWithTexture(texture, capacity); });
}

CCSpriteBatchNode* CCSpriteBatchNode::create(const char* fileName, unsigned int capacity) {
    return createInitialised<CCSpriteBatchNode>(
        [&](CCSpriteBatchNode* batchNode) { return batchNode->initWithFile(fileName, capacity); });
}

bool CCSpriteBatchNode::initWithTexture(CCTexture2D* texture, unsigned int capacity) {
    // Premultiplied blending is the starting value. It has to be set before updateBlendFunc runs,
    // because that method only ever switches to straight alpha and never back.
    m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    // Zero asks for the default, so init() with its capacity of 0 gets an atlas for 29 quads.
    if (capacity == 0) {
        capacity = kDefaultSpriteBatchCapacity;
    }
    CC_SAFE_RELEASE(m_pobTextureAtlas);
    m_pobTextureAtlas = new CCTextureAtlas();
    m_pobTextureAtlas->initWithTexture(texture, capacity);
    updateBlendFunc();

    // An existing child array is kept. A new one comes from a factory method and needs a retain to
    // outlive the autorelease pool, while the descendants below are made with new and are already
    // owned.
    if (!m_pChildren) {
        m_pChildren = CCArray::createWithCapacity(capacity);
        m_pChildren->retain();
    }
    CC_SAFE_RELEASE(m_pobDescendants);
    m_pobDescendants = new CCArray();
    m_pobDescendants->initWithCapacity(capacity);

    // usesStandardProgram looks up this same key, so the batch counts as standard until another
    // program is set.
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCSpriteBatchNode::initWithFile(const char* fileName, unsigned int capacity) {
    // A null file name takes the same failure path as an image that cannot be loaded: false is
    // returned before the atlas or the lists are touched.
    CCTexture2D* texture = fileName ? CCTextureCache::sharedTextureCache()->addImage(fileName) : nullptr;
    if (!texture) {
        return false;
    }
    return initWithTexture(texture, capacity);
}

bool CCSpriteBatchNode::init() {
    // The batch starts on a texture object without an image. autorelease gives up the reference
    // held here, so nothing has to be released after the call.
    auto* texture = new CCTexture2D();
    texture->autorelease();
    return initWithTexture(texture, 0);
}

// --- Texture and blending ------------------------------------------------------------

CCTexture2D* CCSpriteBatchNode::getTexture() { return m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : nullptr; }

void CCSpriteBatchNode::setTexture(CCTexture2D* texture) {
    // A batch node made without init has no atlas to give the texture to.
    if (m_pobTextureAtlas == nullptr) {
        return;
    }
    m_pobTextureAtlas->setTexture(texture);
    // The new texture may store alpha differently from the old one. A null texture, or one without
    // premultiplied alpha, selects straight-alpha blending; otherwise the current blend function
    // stays.
    updateBlendFunc();
}

void CCSpriteBatchNode::updateBlendFunc() {
    CCTexture2D* texture = m_pobTextureAtlas->getTexture();
    if (!texture || !texture->hasPremultipliedAlpha()) {
        m_blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

// Swaps in another atlas, or none when given null. The new one is retained before the old one is
// released, and passing the current atlas changes nothing. Blend function, descendants and atlas
// indices are left alone, so the caller has to keep them matched to the new atlas.
void CCSpriteBatchNode::setTextureAtlas(CCTextureAtlas* textureAtlas) {
    if (textureAtlas != m_pobTextureAtlas) {
        CC_SAFE_RETAIN(textureAtlas);
        CC_SAFE_RELEASE(m_pobTextureAtlas);
        m_pobTextureAtlas = textureAtlas;
    }
}

// Compares GL texture names, not pointers, so two texture objects that share a name match. A
// missing texture counts as name 0, which lets a batch without a texture accept sprites without
// one.
bool CCSpriteBatchNode::sameTexture(CCSprite* sprite) {
    CCTexture2D* mine = getTexture();
    CCTexture2D* theirs = sprite->getTexture();
    return (mine ? mine->getName() : 0) == (theirs ? theirs->getName() : 0);
}

// --- Children ----------------------------------------------------------------------

void CCSpriteBatchNode::addChild(CCNode* child, int zOrder, int tag) {
    CCAssert(child != nullptr, "child should not be null");
    auto* sprite = dynamic_cast<CCSprite*>(child);
    CCAssert(sprite != nullptr, "CCSpriteBatchNode only supports CCSprites as children");
    CCAssert(m_pobTextureAtlas && m_pobDescendants, "CCSpriteBatchNode is not initialised");
    CCAssert(sameTexture(sprite), "CCSprite is not using the same texture id");
    // The base class links the child into the tree with its z and tag first. appendChild then
    // gives it a slot at the end of the atlas whatever its z; the proper place is worked out at
    // the next sort.
    CCNode::addChild(child, zOrder, tag);
    appendChild(sprite);
}

void CCSpriteBatchNode::reorderChild(CCNode* child, int zOrder) {
    CCAssert(child != nullptr, "the child should not be null");
    CCAssert(m_pChildren && m_pChildren->containsObject(child), "Child doesn't belong to Sprite");
    // An unchanged z returns early and leaves the child's place among its brothers as it was.
    if (zOrder == child->getZOrder()) {
        return;
    }
    CCNode::reorderChild(child, zOrder);
}

void CCSpriteBatchNode::removeChild(CCNode* child, bool cleanup) {
    if (child == nullptr) {
        return;
    }
    CCAssert(m_pChildren && m_pChildren->containsObject(child), "sprite batch node should contain the child");
    // The atlas part comes first, while the parent's array still holds the child.
    // CCNode::removeChild may drop the last reference, after which the sprite could not be read.
    removeSpriteFromAtlas(static_cast<CCSprite*>(child));
    CCNode::removeChild(child, cleanup);
}

void CCSpriteBatchNode::removeChildAtIndex(unsigned int index, bool doCleanup) {
    CCAssert(m_pChildren && index < m_pChildren->count(), "Invalid index");
    removeChild(static_cast<CCNode*>(m_pChildren->objectAtIndex(index)), doCleanup);
}

void CCSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Sprites at every depth are unlinked before the base class lets go of the direct children, so
    // one that lives on no longer points at this batch. The list and the quads are then emptied as
    // a whole, which avoids the index shifting that removal one by one would need.
    for (unsigned int i = 0; m_pobDescendants && i < m_pobDescendants->count(); ++i) {
        spriteAt(m_pobDescendants, i)->setBatchNode(nullptr);
    }
    CCNode::removeAllChildrenWithCleanup(cleanup);
    if (m_pobDescendants) {
        m_pobDescendants->removeAllObjects();
    }
    if (m_pobTextureAtlas) {
        m_pobTextureAtlas->removeAllQuads();
    }
}

// --- Atlas bookkeeping ----------------------------------------------------------------

void CCSpriteBatchNode::increaseAtlasCapacity() {
    if (m_pobTextureAtlas == nullptr) {
        return;
    }
    unsigned int capacity = m_pobTextureAtlas->getCapacity();
    // Grows by about a third: 29 becomes 30 * 4 / 3 = 40. Adding one first is what makes small
    // atlases grow at all, since integer division would leave 0, 1 and 2 unchanged; with it they
    // become 1, 2 and 4.
    unsigned int quantity = (capacity + 1) * 4 / 3;
    CCLog("engine: CCSpriteBatchNode: resizing TextureAtlas capacity from [%lu] to [%lu].",
          static_cast<unsigned long>(capacity), static_cast<unsigned long>(quantity));
    if (!m_pobTextureAtlas->resizeCapacity(quantity)) {
        CCLog("%s : %s", "increaseAtlasCapacity", "engine: WARNING: Not enough memory to resize the atlas");
        CCAssert(false, "Not enough memory to resize the atlas");
    }
}

void CCSpriteBatchNode::growUntil(unsigned int index) {
    // Two conditions must hold afterwards: index lies within the capacity, and at least one slot
    // is free for an insertion. For index 45 and capacity 29 the steps are 40, then 54.
    while (index >= m_pobTextureAtlas->getCapacity() ||
           m_pobTextureAtlas->getCapacity() == m_pobTextureAtlas->getTotalQuads()) {
        increaseAtlasCapacity();
    }
}

// Places the sprite in the last slot and then does the same for its children, parent before child.
// With 5 sprites in the batch, one with two childless children takes index 5 and they take 6 and
// 7. Negative z is not considered here; the dirty flag leaves that to sortAllChildren.
void CCSpriteBatchNode::appendChild(CCSprite* sprite) {
    m_bReorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    if (m_pobTextureAtlas->getTotalQuads() == m_pobTextureAtlas->getCapacity()) {
        increaseAtlasCapacity();
    }
    m_pobDescendants->addObject(sprite);
    // The list and the atlas have the same length here, so the last list position is also where
    // the new quad belongs.
    unsigned int index = m_pobDescendants->count() - 1;
    sprite->setAtlasIndex(index);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);

    for (unsigned int i = 0; i < sprite->getChildrenCount(); ++i) {
        appendChild(asBatchedSprite(sprite->getChildren()->objectAtIndex(i)));
    }
}

// Keeps the order right immediately, without setting the dirty flag. The price is a walk over all
// later sprites for each one inserted.
void CCSpriteBatchNode::insertChild(CCSprite* sprite, unsigned int index) {
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    if (m_pobTextureAtlas->getTotalQuads() == m_pobTextureAtlas->getCapacity()) {
        increaseAtlasCapacity();
    }
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    m_pobDescendants->insertObject(sprite, index);
    // Starts one past the new sprite, which already has its index. Inserting at 2 among five
    // entries moves the old 2, 3 and 4 to 3, 4 and 5, matching the shift of the quads.
    for (unsigned int i = index + 1; i < m_pobDescendants->count(); ++i) {
        CCSprite* later = spriteAt(m_pobDescendants, i);
        later->setAtlasIndex(later->getAtlasIndex() + 1);
    }

    for (unsigned int i = 0; i < sprite->getChildrenCount(); ++i) {
        CCSprite* child = asBatchedSprite(sprite->getChildren()->objectAtIndex(i));
        // The position is computed anew for each child because earlier insertions move the parent.
        // With the parent at 2, a first child with z -1 takes 2 and pushes the parent to 3; a
        // following child with z 1 then gets 4.
        insertChild(child, atlasIndexForChild(child, child->getZOrder()));
    }
}

void CCSpriteBatchNode::removeSpriteFromAtlas(CCSprite* sprite) {
    // A sprite the atlas holds no quad for (one added without a quad past
    // the end) takes no other sprite's quad with it.
    unsigned int atlasIndex = sprite->getAtlasIndex();
    if (atlasIndex < m_pobTextureAtlas->getTotalQuads()) {
        m_pobTextureAtlas->removeQuadAtIndex(atlasIndex);
    }
    sprite->setBatchNode(nullptr);

    // The list position is searched for and not taken from the atlas index, because
    // addSpriteWithoutQuad can make the two differ.
    unsigned int index = m_pobDescendants->indexOfObject(sprite);
    if (index != CC_INVALID_INDEX) {
        // Still held by its parent, so the release here cannot destroy it.
        m_pobDescendants->removeObjectAtIndex(index);
        for (unsigned int i = index; i < m_pobDescendants->count(); ++i) {
            CCSprite* later = spriteAt(m_pobDescendants, i);
            later->setAtlasIndex(later->getAtlasIndex() - 1);
        }
    }

    // The children come last, when their indices have already been lowered. If the sprite was at 3
    // and its child at 4, the child is at 3 by now, and that is where its quad has moved.
    for (unsigned int i = 0; i < sprite->getChildrenCount(); ++i) {
        if (auto* child = dynamic_cast<CCSprite*>(sprite->getChildren()->objectAtIndex(i))) {
            removeSpriteFromAtlas(child);
        }
    }
}

// Numbers children with negative z, then the parent, then the rest, in two passes, so the two
// groups need not be separated in the child list. Starting at 4 with children of z -1 and 0, they
// get 4 and 6, the parent gets 5, and 7 is returned. The batch node itself takes no index.
unsigned int CCSpriteBatchNode::rebuildIndexInOrder(CCNode* parent, unsigned int index) {
    unsigned int count = parent->getChildrenCount();
    for (unsigned int i = 0; i < count; ++i) {
        CCSprite* child = childAt(parent, i);
        if (child->getZOrder() < 0) {
            index = rebuildIndexInOrder(child, index);
        }
    }
    if (parent != this) {
        static_cast<CCSprite*>(parent)->setAtlasIndex(index);
        ++index;
    }
    for (unsigned int i = 0; i < count; ++i) {
        CCSprite* child = childAt(parent, i);
        if (child->getZOrder() >= 0) {
            index = rebuildIndexInOrder(child, index);
        }
    }
    return index;
}

// Follows the last child at each level down to a sprite without children and returns that sprite's
// index, so the result depends on the order of the child lists. lowestAtlasIndexInChild does the
// same along the first children.
unsigned int CCSpriteBatchNode::highestAtlasIndexInChild(CCSprite* sprite) {
    unsigned int count = sprite->getChildrenCount();
    return count == 0 ? sprite->getAtlasIndex() : highestAtlasIndexInChild(childAt(sprite, count - 1));
}

unsigned int CCSpriteBatchNode::lowestAtlasIndexInChild(CCSprite* sprite) {
    return sprite->getChildrenCount() == 0 ? sprite->getAtlasIndex() : lowestAtlasIndexInChild(childAt(sprite, 0));
}

// Derives the slot from the brother just before the sprite and from the parent, so both must
// already have correct indices and the brothers must be sorted by z.
unsigned int CCSpriteBatchNode::atlasIndexForChild(CCSprite* sprite, int z) {
    CCNode* parent = sprite->getParent();
    CCArray* brothers = parent->getChildren();
    unsigned int childIndex = brothers->indexOfObject(sprite);
    CCAssert(childIndex != CC_INVALID_INDEX, "the sprite should be among its parent's children");
    CCSprite* previous = childIndex > 0 ? spriteAt(brothers, childIndex - 1) : nullptr;

    // The batch has no quad of its own: the first child starts at 0 and each later one follows its
    // brother's subtree.
    if (parent == this) {
        return previous ? highestAtlasIndexInChild(previous) + 1 : 0;
    }
    auto* parentSprite = static_cast<CCSprite*>(parent);
    // A first child with negative z takes the parent's own slot, and inserting it there pushes the
    // parent up. For a parent at 5, z -1 gives 5 and z 2 gives 6.
    if (!previous) {
        return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    }
    // Both brothers are on the same side of the parent, so this one directly follows the previous
    // brother's subtree.
    if ((previous->getZOrder() < 0) == (z < 0)) {
        return highestAtlasIndexInChild(previous) + 1;
    }
    // With sorted brothers, what remains is the first child with z of 0 or more after negative
    // ones, which comes right after the parent.
    return parentSprite->getAtlasIndex() + 1;
}

// --- Reordering ---------------------------------------------------------------------

void CCSpriteBatchNode::sortAllChildren() {
    if (!m_bReorderChildDirty) {
        return;
    }
    CCNode::sortAllChildren();
    unsigned int count = this->getChildrenCount();
    if (count > 0) {
        for (unsigned int i = 0; i < count; ++i) {
            // Child lists have to be in z order before indices are handed out, since
            // updateAtlasIndex finds the parent's place by looking for the first child that is not
            // negative.
            childAt(this, i)->sortAllChildren();
        }
        int index = 0;
        for (unsigned int i = 0; i < count; ++i) {
            updateAtlasIndex(childAt(this, i), &index);
        }
    }
    m_bReorderChildDirty = false;
}

// Walks the subtree in drawing order and gives each sprite the next slot, trading places with the
// sprite found there. Slots below *curIndex are final. With A, B, C in slots 0 to 2 and the wanted
// order C, A, B, C trades with A to give C, B, A; then A trades with B to give C, A, B.
void CCSpriteBatchNode::updateAtlasIndex(CCSprite* sprite, int* curIndex) {
    auto takeIndex = [&](CCSprite* s) {
        int oldIndex = static_cast<int>(s->getAtlasIndex());
        s->setAtlasIndex(static_cast<unsigned int>(*curIndex));
        s->setOrderOfArrival(0);
        // swap runs only for a sprite that is out of place, so a batch already in order moves no
        // quads.
        if (oldIndex != *curIndex) {
            swap(oldIndex, *curIndex);
        }
        ++*curIndex;
    };

    unsigned int count = sprite->getChildrenCount();
    if (count == 0) {
        takeIndex(sprite);
        return;
    }
    bool needsIndex = true;
    // The children are sorted, so a first child with z of 0 or more means none is negative and the
    // sprite goes ahead of them all.
    if (childAt(sprite, 0)->getZOrder() >= 0) {
        takeIndex(sprite);
        needsIndex = false;
    }
    for (unsigned int i = 0; i < count; ++i) {
        CCSprite* child = childAt(sprite, i);
        // The first child that is not negative marks the sprite's own place. With z values -2, -1
        // and 3 starting at 0, the children get 0, 1 and 3 and the sprite gets 2.
        if (needsIndex && child->getZOrder() >= 0) {
            takeIndex(sprite);
            needsIndex = false;
        }
        updateAtlasIndex(child, curIndex);
    }
    // Every child had a negative z, so the sprite is drawn after all of them.
    if (needsIndex) {
        takeIndex(sprite);
    }
}

void CCSpriteBatchNode::swap(int oldIndex, int newIndex) {
    unsigned int count = m_pobDescendants->count();
    // Only indices of sprites the batch holds can trade places; anything
    // else would reach past both arrays.
    if (oldIndex < 0 || newIndex < 0 || static_cast<unsigned int>(oldIndex) >= count ||
        static_cast<unsigned int>(newIndex) >= count ||
        static_cast<unsigned int>(oldIndex) >= m_pobTextureAtlas->getTotalQuads() ||
        static_cast<unsigned int>(newIndex) >= m_pobTextureAtlas->getTotalQuads()) {
        return;
    }
    CCObject** items = m_pobDescendants->data->items;
    ccV3F_C4B_T2F_Quad* quads = m_pobTextureAtlas->getQuads();

    CCObject* oldItem = items[oldIndex];
    ccV3F_C4B_T2F_Quad oldQuad = quads[oldIndex];
    // Only the displaced sprite is renumbered here; takeIndex has already set the index of the
    // other. The list entries are exchanged as raw pointers, which leaves the reference counts
    // unchanged.
    static_cast<CCSprite*>(items[newIndex])->setAtlasIndex(static_cast<unsigned int>(oldIndex));
    items[oldIndex] = items[newIndex];
    quads[oldIndex] = quads[newIndex];
    items[newIndex] = oldItem;
    quads[newIndex] = oldQuad;
}

// --- Drawing ------------------------------------------------------------------------

void CCSpriteBatchNode::visit() {
    if (!m_bVisible) {
        return;
    }
    // The batch draws its sprites itself: sorted (their atlas indices
    // follow), not visited.
    visitThroughGrid(this, drawingGrid(), GridCaptureFrom::Identity, [&] {
        // Sorting comes first so that draw finds indices and quads in drawing order. It returns at
        // once when nothing has changed.
        sortAllChildren();
        transform();
        draw();
    });
    setOrderOfArrival(0);
}

void CCSpriteBatchNode::draw() {
    // Without an atlas or a texture there is nothing to show.
    if (m_pobTextureAtlas == nullptr || m_pobTextureAtlas->getTotalQuads() == 0 ||
        m_pobTextureAtlas->getTexture() == nullptr) {
        return;
    }
    ccGLEnable(m_eGLServerState);
    CCAssert(getShaderProgram(), "No shader program set for this node");
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();

    // Sprites bring their quads up to date here, before drawsOpaque asks the atlas whether its
    // quads are opaque.
    for (unsigned int i = 0; i < this->getChildrenCount(); ++i) {
        childAt(this, i)->updateTransform();
    }
    // Opaque: the same pixels as the alpha blend, without reading the target
    // back, and front to back under the depth test where the frame allows it,
    // so hidden fragments are not textured. Later drawing still sees the
    // blend function this node stands for.
    const bool standard = usesStandardProgram();
    bool opaque = drawsOpaque();
    ccGLBlendFunc(opaque ? GL_ONE : m_blendFunc.src, opaque ? GL_ZERO : m_blendFunc.dst);
    // The engine's program places vertices by the MVP matrix alone, so the
    // batch may draw through the wider viewport: sprites overhanging the
    // view's edge are then not clipped.
    const bool widened = standard && ViewportMargin::begin(getShaderProgram());
    // beginBatch is tried only for an opaque batch, and endBatch is called only when it returned
    // true. When it declines, the quads go out in plain atlas order.
    if (opaque && DepthOrder::beginBatch()) {
        drawAtlasQuads(true);
        DepthOrder::endBatch();
    } else {
        drawAtlasQuads(false);
    }
    if (widened) {
        ViewportMargin::end();
    }
    if (opaque) {
        ccGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    }
}

void CCSpriteBatchNode::drawAtlasQuads(bool frontToBack) {
    if (frontToBack) {
        m_pobTextureAtlas->drawQuadsFrontToBack();
    } else {
        m_pobTextureAtlas->drawQuads();
    }
}

bool CCSpriteBatchNode::usesStandardProgram() {
    static const std::string kStandardProgram = kCCShader_PositionTextureColor;
    return getShaderProgram() == CCShaderCache::sharedShaderCache()->programForKey(kStandardProgram);
}

bool CCSpriteBatchNode::drawsOpaque() {
    // An alpha blend of a fully opaque fragment gives the fragment. That holds
    // for the engine's texture-times-colour program only; another program may
    // make its own alpha.
    bool alphaBlend =
        (m_blendFunc.src == GL_ONE || m_blendFunc.src == GL_SRC_ALPHA) && m_blendFunc.dst == GL_ONE_MINUS_SRC_ALPHA;
    // Reads the atlas and its texture without null checks, so it may be called only after draw has
    // tested both. With a fragment alpha of 1, both accepted blends reduce to factors 1 and 0. The
    // question about the quads stands last and is asked only when everything else holds.
    return alphaBlend && m_pobTextureAtlas->getTexture()->isOpaque() && usesStandardProgram() &&
           m_pobTextureAtlas->quadsOpaque();
}

// --- Quads for subclasses -------------------------------------------------------------

void CCSpriteBatchNode::insertQuadFromSprite(CCSprite* sprite, unsigned int index) {
    CCAssert(sprite != nullptr, "Argument must be non-NULL");
    CCAssert(sprite != nullptr, "CCSpriteBatchNode only supports CCSprites as children");
    // Room is made before the sprite receives its index, so the slot exists when the quad is
    // inserted and updateTransform runs. Unlike insertChild, this renumbers no other sprite; the
    // subclass has to do that.
    growUntil(index);
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

void CCSpriteBatchNode::updateQuadFromSprite(CCSprite* sprite, unsigned int index) {
    CCAssert(sprite != nullptr, "Argument must be non-nil");
    CCAssert(sprite != nullptr, "CCSpriteBatchNode only supports CCSprites as children");
    // Nothing is inserted, so the number of quads stays the same. Marking the sprite dirty makes
    // updateTransform refresh the slot at index.
    growUntil(index);
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

CCSpriteBatchNode* CCSpriteBatchNode::addSpriteWithoutQuad(CCSprite* child, unsigned int z, int tag) {
    CCAssert(child != nullptr, "Argument must be non-NULL");
    CCAssert(child != nullptr, "CCSpriteBatchNode only supports CCSprites as children");
    // z serves both as atlas index and as z order. The indices may have gaps, so the list position
    // can differ from them.
    child->setAtlasIndex(z);
    unsigned int i = 0;
    // Finds the first entry whose index is not below z, which keeps the list sorted. With indices
    // 2, 5 and 9, a z of 5 goes to position 1, 7 to position 2 and 12 to the end.
    for (; i < m_pobDescendants->count(); ++i) {
        if (spriteAt(m_pobDescendants, i)->getAtlasIndex() >= z) {
            break;
        }
    }
    m_pobDescendants->insertObject(child, i);
    // The qualified call bypasses this class's addChild, so appendChild does not run and no quad
    // is made.
    CCNode::addChild(child, static_cast<int>(z), tag);
    // Clears the dirty flag after the child has been added. Otherwise the next visit would
    // renumber the sprites from 0 and lose the indices the caller chose.
    reorderBatch(false);
    return this;
}

} // namespace engine
