// CCBone: one bone of an armature. It turns its tween data (written by its
// tween) and its bone data into a transform relative to the armature, shows
// one of its displays through its display manager, and passes colour, z
// order and blend function to that display. Child bones are kept in the
// node's children array; their node parent is the armature.
#pragma once

#include "Studio/Armature/datas/CCBoneData.h"
#include "Studio/Armature/datas/CCFrameData.h"
#include "base_nodes/CCNodeRGBA.h"

#include <string>

namespace engine::extension {

class CCArmature;
class CCDisplayManager;
class CCTween;

class CCBone : public CCNodeRGBA {
public:
    static CCBone* create();
    static CCBone* create(const char* name);

    // Makes every part init would, so a bone made without init works.
    CCBone();
    ~CCBone() override;

    virtual bool init(const char* name);
    virtual void setTransformDirty(bool dirty) { m_bBoneTransformDirty = dirty; }
    virtual bool isTransformDirty() { return m_bBoneTransformDirty; }
    virtual void setBlendFunc(const ccBlendFunc& blendFunc);
    virtual ccBlendFunc getBlendFunc() { return m_sBlendFunc; }
    virtual void setBlendDirty(bool dirty) { m_bBlendDirty = dirty; }
    virtual bool isBlendDirty() { return m_bBlendDirty; }
    virtual CCAffineTransform nodeToArmatureTransform() { return m_tWorldTransform; }
    // The bodies of the current display's collider detector, or null.
    virtual CCArray* getColliderBodyList();
    virtual CCBoneData* getBoneData() { return m_pBoneData; }
    virtual void setBoneData(CCBoneData* boneData);
    virtual CCArmature* getArmature() { return m_pArmature; }
    virtual void setArmature(CCArmature* armature);
    virtual CCArmature* getChildArmature() { return m_pChildArmature; }
    virtual void setChildArmature(CCArmature* armature);
    virtual CCDisplayManager* getDisplayManager() { return m_pDisplayManager; }
    virtual void setDisplayManager(CCDisplayManager* manager);
    virtual bool getIgnoreMovementBoneData() { return m_bIgnoreMovementBoneData; }
    virtual void setIgnoreMovementBoneData(bool ignore) { m_bIgnoreMovementBoneData = ignore; }
    virtual void applyParentTransform(CCBone* parent);
    virtual CCFrameData* getTweenData() { return m_pTweenData; }
    virtual std::string getName() { return m_strName; }
    virtual void setName(std::string name) { m_strName = std::move(name); }
    virtual CCBaseData* getWorldInfo() { return m_pWorldInfo; }

    bool init() override;
    void update(float dt) override;
    void setZOrder(int zOrder) override;
    CCAffineTransform nodeToWorldTransform() override;
    void setOpacity(unsigned char opacity) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    // The displays the armature draws or steps in this bone's place, but its
    // skins (quads of the armature's atlas, never visited): none may lead
    // back to the bone.
    void appendHeldNodes(std::vector<CCNode*>& held) const override;

    // Nothing for itself or null; a bone that leads back to this one (whose
    // child bones hold it) is refused with one line, as its update would
    // never end.
    void addChildBone(CCBone* child);
    void removeChildBone(CCBone* bone, bool recursion);
    void removeFromParent(bool recursion);
    void setParentBone(CCBone* parent) { m_pParentBone = parent; }
    CCBone* getParentBone() { return m_pParentBone; }
    CCTween* getTween() { return m_pTween; }
    void updateColor();
    void updateZOrder();
    CCNode* getDisplayRenderNode();
    int getDisplayRenderNodeType();
    void addDisplay(CCDisplayData* displayData, int index);
    // A display that leads back to this bone is refused (CCDisplayManager).
    void addDisplay(CCNode* display, int index);
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const char* name, bool force);

    using CCNode::removeFromParent;

private:
    void makeParts();
    void dropParts();

    CCBoneData* m_pBoneData;
    CCArmature* m_pArmature;
    CCArmature* m_pChildArmature;
    CCDisplayManager* m_pDisplayManager;
    bool m_bIgnoreMovementBoneData;
    CCTween* m_pTween;
    CCFrameData* m_pTweenData;
    std::string m_strName;
    CCBone* m_pParentBone;
    bool m_bBoneTransformDirty;
    CCAffineTransform m_tWorldTransform;
    CCBaseData* m_pWorldInfo;
    CCBone* m_pArmatureParentBone;
    float m_fDataVersion;
    ccBlendFunc m_sBlendFunc;
    bool m_bBlendDirty;
};

} // namespace engine::extension
