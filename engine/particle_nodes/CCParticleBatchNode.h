// CCParticleBatchNode: draws the particles of several emitters that share one
// texture and one blend function with a single draw call. Its children are
// emitters, ordered by z order; each holds one contiguous range of the shared
// atlas, one quad per particle record, starting at the sum of the earlier
// children's particle totals. The children write their quads during their
// own updates; this node draws the whole atlas and never visits them.
//
// A node whose image could not be loaded has an atlas without a texture: it
// draws nothing and refuses every child. A child that would need the atlas
// to grow past what memory allows is refused too; neither stops the process.
// Main thread only.
#pragma once

#include <functional>

#include "CCProtocols.h"
#include "base_nodes/CCNode.h"
#include "ccTypes.h"

namespace engine {

class CCParticleSystem;
class CCTexture2D;
class CCTextureAtlas;

// Quads an atlas holds when no capacity is given.
constexpr unsigned int kCCParticleDefaultCapacity = 500;

class CCParticleBatchNode : public CCNode, public CCTextureProtocol {
public:
    CCParticleBatchNode();
    ~CCParticleBatchNode() override;

    static CCParticleBatchNode* createWithTexture(CCTexture2D* texture,
                                                  unsigned int capacity = kCCParticleDefaultCapacity);
    static CCParticleBatchNode* create(const char* fileImage, unsigned int capacity = kCCParticleDefaultCapacity);

    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);
    // Succeeds also when the image cannot be loaded (see above).
    bool initWithFile(const char* fileImage, unsigned int capacity);

    void addChild(CCNode* child) override { CCNode::addChild(child); }
    void addChild(CCNode* child, int zOrder) override { CCNode::addChild(child, zOrder); }
    // Only emitters on this node's texture and blend function.
    void addChild(CCNode* child, int zOrder, int tag) override;
    // Opens the system's range at index in the atlas (growing it when
    // needed) and renumbers the children. False when refused.
    bool insertChild(CCParticleSystem* system, unsigned int index);
    using CCNode::removeChild;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeChildAtIndex(unsigned int index, bool doCleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(CCNode* child, int zOrder) override;

    // Zeroes the corners of one atlas quad, so it draws nothing.
    void disableParticle(unsigned int particleIndex);

    void draw() override;
    void visit() override;

    CCTexture2D* getTexture() override;
    void setTexture(CCTexture2D* texture) override;
    void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    CCTextureAtlas* getTextureAtlas() { return m_pTextureAtlas; }
    // Neither retains nor releases.
    void setTextureAtlas(CCTextureAtlas* atlas) { m_pTextureAtlas = atlas; }

    // Test hook: when set, asked before the atlas grows to a capacity;
    // answering false fails the growth as an allocation failure would.
    static void setAtlasGrowthHookForTesting(std::function<bool(unsigned int)> hook);

private:
    int addChildHelper(CCParticleSystem* child, int z, int tag);
    unsigned int searchNewPositionInChildrenForZ(int z);
    void getCurrentIndex(unsigned int* oldIndex, unsigned int* newIndex, CCNode* child, int z);
    void updateAllAtlasIndexes();
    bool increaseAtlasCapacityTo(unsigned int quantity);
    // The refusals shared by adding and inserting; false refused.
    bool acceptsChild(CCNode* child);

    CCTextureAtlas* m_pTextureAtlas = nullptr; // retained
    ccBlendFunc m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
};

} // namespace engine
