// CCSkin: the sprite a bone shows. Its transform is its own offset from the
// bone (the skin data) composed with the bone's transform in the armature;
// its quad is appended to the armature's atlas for its texture at draw time.
#pragma once

#include "Studio/Armature/datas/CCBaseData.h"
#include "sprite_nodes/CCSprite.h"

#include <string>

namespace engine::extension {

class CCBone;
class CCArmature;

class CCSkin : public CCSprite {
public:
    static CCSkin* create();
    static CCSkin* create(const char* fileName);
    static CCSkin* createWithSpriteFrameName(const char* frameName);

    CCSkin();
    ~CCSkin() override;

    virtual const CCBaseData& getSkinData() const { return m_sSkinData; }
    virtual void setSkinData(const CCBaseData& data);
    virtual CCBone* getBone() { return m_pBone; }
    virtual void setBone(CCBone* bone);
    virtual std::string getDisplayName() { return m_strDisplayName; }

    void updateTransform() override;
    CCAffineTransform nodeToWorldTransform() override;
    bool initWithSpriteFrameName(const char* frameName) override;
    bool initWithFile(const char* fileName) override;

    void updateArmatureTransform();
    CCAffineTransform nodeToWorldTransformAR();
    CCArmature* getArmature() { return m_pArmature; }

    using CCSprite::initWithFile;

private:
    CCBaseData m_sSkinData;
    CCBone* m_pBone;
    CCArmature* m_pArmature;
    CCAffineTransform m_tSkinTransform;
    std::string m_strDisplayName;
};

} // namespace engine::extension
