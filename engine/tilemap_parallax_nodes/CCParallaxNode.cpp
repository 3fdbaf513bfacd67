// The parallax node: its records, their placement when the absolute position
// changes, and their removal with their children.
#include "tilemap_parallax_nodes/CCParallaxNode.h"

#include "support/Checks.h"
#include "tilemap_parallax_nodes/CCPointObject.h"

namespace engine {

// visit compares the absolute position with m_tLastPosition, so a start value away from the origin
// makes the first visit place the children even when the node sits at (0, 0).
CCParallaxNode::CCParallaxNode() : m_pParallaxArray(ccArrayNew(5)), m_tLastPosition(-100, -100) {}

CCParallaxNode::~CCParallaxNode() {
    if (m_pParallaxArray) {
        ccArrayFree(m_pParallaxArray);
    }
}

CCParallaxNode* CCParallaxNode::create() {
    auto* node = new CCParallaxNode();
    node->autorelease();
    return node;
}

void CCParallaxNode::addChild(CCNode* child, unsigned int z, int tag) {
    (void)child;
    (void)z;
    (void)tag;
    CCRefuse(false, "ParallaxNode: use addChild:z:parallaxRatio:positionOffset instead");
}

void CCParallaxNode::addChild(CCNode* child, unsigned int z, const CCPoint& ratio, const CCPoint& offset) {
    CCAssert(child != nullptr, "Argument must be non-nil");
    CCPointObject* record = CCPointObject::pointWithCCPoint(ratio, offset);
    record->setChild(child);
    ccArrayAppendObjectWithResize(m_pParallaxArray, record);

    // Placed here at P x ratio + offset, without the -P term that visit adds: with the node at x
    // 100, ratio 0.5 and offset 10, the child gets x 60.
    CCPoint pos = m_obPosition;
    pos.x = pos.x * ratio.x + offset.x;
    pos.y = pos.y * ratio.y + offset.y;
    child->setPosition(pos);

    CCNode::addChild(child, static_cast<int>(z), child->getTag());
}

void CCParallaxNode::removeChild(CCNode* child, bool cleanup) {
    // The record goes before the child, because it holds a bare pointer that visit would follow
    // after the child is gone. The loop stops at the first match, as the removal shifts the items
    // behind i.
    for (unsigned int i = 0; i < m_pParallaxArray->num; ++i) {
        auto* record = static_cast<CCPointObject*>(m_pParallaxArray->items[i]);
        if (record->getChild() == child) {
            ccArrayRemoveObjectAtIndex(m_pParallaxArray, i, true);
            break;
        }
    }
    CCNode::removeChild(child, cleanup);
}

void CCParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    ccArrayRemoveAllObjects(m_pParallaxArray);
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

CCPoint CCParallaxNode::absolutePosition() {
    CCPoint ret = m_obPosition;
    CCNode* cn = this;
    // Sums positions up to the root; scale and rotation of the ancestors play no part.
    while (cn->getParent() != nullptr) {
        cn = cn->getParent();
        ret = ret + cn->getPosition();
    }
    return ret;
}

void CCParallaxNode::visit() {
    const CCPoint pos = absolutePosition();
    if (!pos.equals(m_tLastPosition)) {
        for (unsigned int i = 0; i < m_pParallaxArray->num; ++i) {
            auto* record = static_cast<CCPointObject*>(m_pParallaxArray->items[i]);
            // The child is drawn relative to this node, so -P first cancels the movement it
            // inherits. With P 100, ratio 0.5 and offset 10, x is -100 + 50 + 10 = -40, which
            // shows at 60.
            const float x = -pos.x + pos.x * record->getRatio().x + record->getOffset().x;
            const float y = -pos.y + pos.y * record->getRatio().y + record->getOffset().y;
            record->getChild()->setPosition(CCPoint(x, y));
        }
        m_tLastPosition = pos;
    }
    CCNode::visit();
}

} // namespace engine
