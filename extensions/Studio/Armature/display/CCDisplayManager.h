// CCDisplayManager: a bone's list of decorative displays and the one it shows.
// Only the current display's node is retained as the render node; the others
// live through their list entries.
#pragma once

#include "Studio/Armature/datas/CCBoneData.h"
#include "Studio/Armature/display/CCDecorativeDisplay.h"
#include "cocoa/CCArray.h"

namespace engine::extension {

class CCBone;

class CCDisplayManager : public CCObject {
public:
    static CCDisplayManager* create(CCBone* bone);

    CCDisplayManager();
    ~CCDisplayManager() override;

    virtual void initDisplayList(CCBoneData* boneData);
    virtual void setCurrentDecorativeDisplay(CCDecorativeDisplay* display);
    virtual CCDecorativeDisplay* getCurrentDecorativeDisplay() { return m_pCurrentDecoDisplay; }
    // Null outside the list.
    virtual CCDecorativeDisplay* getDecorativeDisplayByIndex(int index);
    virtual void setVisible(bool visible);
    virtual bool isVisible() { return m_bVisible; }
    virtual bool containPoint(CCPoint& point);
    virtual bool containPoint(float x, float y);
    virtual bool getForceChangeDisplay() { return m_bForceChangeDisplay; }
    virtual void setForceChangeDisplay(bool force) { m_bForceChangeDisplay = force; }

    bool init(CCBone* bone);
    void addDisplay(CCDisplayData* displayData, int index);
    void addDisplay(CCNode* display, int index);
    // An index outside the list is ignored, logged.
    void removeDisplay(int index);
    CCArray* getDecorativeDisplayList() { return m_pDecoDisplayList; }
    // A negative index shows nothing; one at or past the end is ignored,
    // logged.
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const char* name, bool force);
    CCNode* getDisplayRenderNode() { return m_pDisplayRenderNode; }
    int getDisplayRenderNodeType() { return m_eDisplayType; }
    int getCurrentDisplayIndex() { return m_iCurrentDisplayIndex; }
    CCSize getContentSize();
    CCRect getBoundingBox();
    CCPoint getAnchorPoint();
    CCPoint getAnchorPointInPoints();
    CCBone* getBone() { return m_pBone; }

private:
    CCDecorativeDisplay* takeOrAppend(int index);
    void refreshIfCurrent(int index);

    CCArray* m_pDecoDisplayList;
    CCNode* m_pDisplayRenderNode;
    int m_eDisplayType;
    CCDecorativeDisplay* m_pCurrentDecoDisplay;
    int m_iCurrentDisplayIndex;
    bool m_bForceChangeDisplay;
    bool m_bVisible;
    CCBone* m_pBone;
};

} // namespace engine::extension
