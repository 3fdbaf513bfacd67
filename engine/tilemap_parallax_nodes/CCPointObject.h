// CCPointObject: the record a parallax node keeps of each child added with a
// ratio and an offset. The child is not retained: the node's child list
// keeps it alive, and its removal drops the record.
#pragma once

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

namespace engine {

class CCNode;

class CCPointObject : public CCObject {
public:
    // Zeroed, then initWithCCPoint; autoreleased.
    static CCPointObject* pointWithCCPoint(CCPoint ratio, CCPoint offset);
    // Both points and no child; true.
    bool initWithCCPoint(CCPoint ratio, CCPoint offset);

    virtual CCPoint getRatio() const { return m_tRatio; }
    virtual void setRatio(CCPoint ratio) { m_tRatio = ratio; }
    virtual CCPoint getOffset() const { return m_tOffset; }
    virtual void setOffset(CCPoint offset) { m_tOffset = offset; }
    virtual CCNode* getChild() const { return m_pChild; }
    virtual void setChild(CCNode* child) { m_pChild = child; }

private:
    CCPoint m_tRatio;
    CCPoint m_tOffset;
    CCNode* m_pChild = nullptr;
};

} // namespace engine
