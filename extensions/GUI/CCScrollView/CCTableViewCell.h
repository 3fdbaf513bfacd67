// CCTableViewCell: the node a table view shows for one row. Its one number
// is both its row index and its object id in the sorted cell arrays; the
// invalid index (all bits set) means no row, from construction and after
// reset.
#pragma once

#include "GUI/CCScrollView/CCSorting.h"
#include "base_nodes/CCNode.h"

namespace engine::extension {

class CCTableViewCell : public CCNode, public CCSortableObject {
public:
    CCTableViewCell() = default;

    unsigned int getIdx() const { return m_uIdx; }
    void setIdx(unsigned int idx) { m_uIdx = idx; }
    void reset() { m_uIdx = kInvalidIndex; }
    void setObjectID(unsigned int idx) override { m_uIdx = idx; }
    unsigned int getObjectID() override { return m_uIdx; }

    static constexpr unsigned int kInvalidIndex = 0xFFFFFFFFu;

private:
    unsigned int m_uIdx = kInvalidIndex;
};

} // namespace engine::extension
