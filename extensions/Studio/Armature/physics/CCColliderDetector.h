// CCColliderDetector and ColliderBody: a display's collision contours, kept
// as vertex lists transformed into the armature's parent space while the
// display is current. No physics engine is attached: callers read the lists
// for hit tests and debug drawing. CCColliderFilter is the empty filter
// record scripts may meet.
#pragma once

#include "Studio/Armature/datas/CCContourData.h"
#include "cocoa/CCAffineTransform.h"
#include "cocoa/CCArray.h"

namespace engine::extension {

class CCBone;

class CCColliderFilter : public CCObject {};

class ColliderBody : public CCObject {
public:
    explicit ColliderBody(CCContourData* contourData);
    ~ColliderBody() override;

    // CCContourVertex2 objects, one per contour vertex, in its order.
    virtual CCArray* getCalculatedVertexList() { return m_pCalculatedVertexList; }
    CCContourData* getContourData() { return m_pContourData; }

private:
    CCArray* m_pCalculatedVertexList;
    CCContourData* m_pContourData;
};

class CCColliderDetector : public CCObject {
public:
    static CCColliderDetector* create();
    static CCColliderDetector* create(CCBone* bone);

    CCColliderDetector();
    ~CCColliderDetector() override;

    virtual bool init();
    virtual bool init(CCBone* bone);
    virtual CCBone* getBone() { return m_pBone; }
    virtual void setBone(CCBone* bone) { m_pBone = bone; }

    void addContourData(CCContourData* contourData);
    void addContourDataList(CCArray* contourDataList);
    void setActive(bool active) { m_bActive = active; }
    bool getActive() const { return m_bActive; }
    CCArray* getColliderBodyList() { return m_pColliderBodyList; }
    void updateTransform(CCAffineTransform& t);

private:
    CCArray* m_pColliderBodyList;
    bool m_bActive;
    CCBone* m_pBone;
};

} // namespace engine::extension
