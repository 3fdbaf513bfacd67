// CCArmature: the node that shows one skeletal character, built from the
// armature data registered under a name: one bone per bone definition in a
// bone tree, each showing one display. Every frame its animation writes the
// bones' tween data and the bones compute their transforms; at draw time the
// skins' quads go into shared texture atlases, one draw per run of skins of
// one atlas and blend function.
#pragma once

#include "CCProtocols.h"
#include "Studio/Armature/CCBone.h"
#include "Studio/Armature/animation/CCArmatureAnimation.h"
#include "Studio/Armature/datas/CCArmatureData.h"
#include "base_nodes/CCNodeRGBA.h"
#include "cocoa/CCDictionary.h"
#include "textures/CCTextureAtlas.h"

#include <string>

namespace engine::extension {

class CCBatchNode;

class CCArmature : public CCNodeRGBA, public CCBlendProtocol {
public:
    static CCArmature* create();
    static CCArmature* create(const char* name);
    static CCArmature* create(const char* name, CCBone* parentBone);

    // The containers init would make, so an armature made without init works.
    CCArmature();
    ~CCArmature() override;

    // Fails when the data manager holds no armature data under a non-empty
    // name; an empty or null name makes "new_armature".
    virtual bool init(const char* name);
    virtual bool init(const char* name, CCBone* parentBone);
    virtual void addBone(CCBone* bone, const char* parentName);
    virtual CCBone* getBone(const char* name);
    virtual void changeBoneParent(CCBone* bone, const char* parentName);
    virtual void removeBone(CCBone* bone, bool recursion);
    virtual CCRect boundingBox();
    virtual void updateOffsetPoint();
    void setBlendFunc(ccBlendFunc blendFunc) override { m_sBlendFunc = blendFunc; }
    ccBlendFunc getBlendFunc() override { return m_sBlendFunc; }
    virtual void setAnimation(CCArmatureAnimation* animation);
    virtual CCArmatureAnimation* getAnimation() { return m_pAnimation; }
    virtual CCTextureAtlas* getTexureAtlasWithTexture(CCTexture2D* texture);
    virtual void drawContour();
    virtual CCArmatureData* getArmatureData() { return m_pArmatureData; }
    // Retained: a record replaced in the data manager (another
    // "new_armature", a file loaded again) stays valid for this armature.
    virtual void setArmatureData(CCArmatureData* data);
    virtual CCBatchNode* getBatchNode() { return m_pBatchNode; }
    virtual void setBatchNode(CCBatchNode* batchNode) { m_pBatchNode = batchNode; }
    virtual std::string getName() { return m_strName; }
    virtual void setName(std::string name) { m_strName = std::move(name); }
    virtual CCTextureAtlas* getTextureAtlas() { return m_pAtlas; }
    virtual void setTextureAtlas(CCTextureAtlas* atlas) { m_pAtlas = atlas; }
    virtual CCBone* getParentBone() { return m_pParentBone; }
    virtual void setParentBone(CCBone* parentBone);
    virtual float getVersion() { return m_fVersion; }
    virtual void setVersion(float version) { m_fVersion = version; }
    virtual bool getArmatureTransformDirty() { return m_bArmatureTransformDirty; }

    bool init() override;
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void draw() override;
    void visit() override;
    CCAffineTransform nodeToParentTransform() override;

    CCDictionary* getBoneDic() { return m_pBoneDic; }
    CCBone* getBoneAtPoint(float x, float y);
    CCArray* getTopBoneList() { return m_pTopBoneList; }
    const CCPoint& getOffsetPoint() const { return m_pOffsetPoint; }

    // How deep armatures may show armatures: a display past it stays empty.
    static constexpr int kMaxNestingDepth = 8;
    // The nesting depth of this armature (0 for a top-level one).
    int nestingDepth();
    // The armature at the top of this one's nesting (itself when it is not
    // nested): the one drawn through visit, whose space the quads of every
    // armature nested in it are in.
    CCArmature* outermostArmature();

protected:
    CCBone* createBone(const char* boneName);

private:
    void clearContainers();
    void setUpArmatureGLState();
    static void flushAtlas(CCTextureAtlas* atlas);

    CCArmatureData* m_pArmatureData;
    CCBatchNode* m_pBatchNode;
    std::string m_strName;
    CCTextureAtlas* m_pAtlas;
    CCBone* m_pParentBone;
    float m_fVersion;
    bool m_bArmatureTransformDirty;
    CCDictionary* m_pBoneDic;
    CCArray* m_pTopBoneList;
    ccBlendFunc m_sBlendFunc;
    CCPoint m_pOffsetPoint;
    CCArmatureAnimation* m_pAnimation;
    CCDictionary* m_pTextureAtlasDic;
    // The bones whose creation is under way (a cyclic parent chain ends).
    std::vector<std::string> m_bonesInProgress;
};

} // namespace engine::extension
