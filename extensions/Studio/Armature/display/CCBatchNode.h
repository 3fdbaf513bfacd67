// CCBatchNode: a node whose armature children share texture atlases, so
// consecutive armatures of one texture draw in one call. Quads of its
// armatures are in its own space.
#pragma once

#include "base_nodes/CCNode.h"
#include "cocoa/CCDictionary.h"
#include "textures/CCTextureAtlas.h"

namespace engine::extension {

class CCBatchNode : public CCNode {
public:
    static CCBatchNode* create();

    CCBatchNode();
    ~CCBatchNode() override;

    virtual CCTextureAtlas* getTexureAtlasWithTexture(CCTexture2D* texture);

    bool init() override;
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    void removeChild(CCNode* child, bool cleanup) override;
    void draw() override;
    void visit() override;

    using CCNode::removeChild;

private:
    CCTextureAtlas* m_pAtlas;
    CCDictionary* m_pTextureAtlasDic;
};

} // namespace engine::extension
