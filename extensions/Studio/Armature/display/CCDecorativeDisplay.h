// CCDecorativeDisplay: one entry of a bone's display list: the display node,
// the display data it was made from and its collider detector, each retained.
#pragma once

#include "Studio/Armature/datas/CCDisplayData.h"
#include "base_nodes/CCNode.h"

namespace engine::extension {

class CCColliderDetector;

class CCDecorativeDisplay : public CCObject {
public:
    static CCDecorativeDisplay* create();

    CCDecorativeDisplay();
    ~CCDecorativeDisplay() override;

    virtual bool init() { return true; }
    virtual CCNode* getDisplay() { return m_pDisplay; }
    virtual void setDisplay(CCNode* display);
    virtual CCDisplayData* getDisplayData() { return m_pDisplayData; }
    virtual void setDisplayData(CCDisplayData* data);
    virtual CCColliderDetector* getColliderDetector() { return m_pColliderDetector; }
    virtual void setColliderDetector(CCColliderDetector* detector);

private:
    CCNode* m_pDisplay;
    CCDisplayData* m_pDisplayData;
    CCColliderDetector* m_pColliderDetector;
};

} // namespace engine::extension
