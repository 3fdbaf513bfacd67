// CCParallaxNode: moves its children by a fraction of its own movement. Each
// child added with a ratio and an offset is placed, whenever the node's
// absolute position (its position plus its ancestors', nothing else of their
// transforms) changes, at -P + P x ratio + offset. Children added through the
// node's inherited addChild forms get no record and are never moved.
//
// The three-argument form with an unsigned z-order is refused (a script error
// inside a call from script, else one log line; no child is added). Main
// thread only.
#pragma once

#include "base_nodes/CCNode.h"
#include "support/data_support/ccCArray.h"

namespace engine {

class CCParallaxNode : public CCNode {
public:
    CCParallaxNode();
    ~CCParallaxNode() override;
    CCParallaxNode(const CCParallaxNode&) = delete;
    CCParallaxNode& operator=(const CCParallaxNode&) = delete;

    // A new node, autoreleased (usable without init).
    static CCParallaxNode* create();

    using CCNode::addChild;
    // Plain accessors of the records' array (the setter only stores it).
    virtual _ccArray* getParallaxArray() { return m_pParallaxArray; }
    virtual void setParallaxArray(_ccArray* array) { m_pParallaxArray = array; }
    // Records the ratio and offset, places the child by the node's own
    // position and adds it with its own tag.
    virtual void addChild(CCNode* child, unsigned int z, const CCPoint& parallaxRatio, const CCPoint& positionOffset);
    // Refused: a parallax child needs a ratio and an offset.
    virtual void addChild(CCNode* child, unsigned int z, int tag);

    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit() override;

    // The node's position plus its ancestors' positions.
    CCPoint absolutePosition();

private:
    _ccArray* m_pParallaxArray;
    CCPoint m_tLastPosition;
};

} // namespace engine
