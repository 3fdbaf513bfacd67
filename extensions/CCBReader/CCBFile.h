// CCBFile: the placeholder node of an embedded builder document, holding the
// embedded document's root (retained) until the reader splices it in.
#pragma once

#include "base_nodes/CCNode.h"

namespace engine::extension {

class CCBFile : public CCNode {
public:
    CCBFile() = default;
    CCBFile(const CCBFile&) = delete;
    CCBFile& operator=(const CCBFile&) = delete;
    ~CCBFile() override;

    // A new autoreleased placeholder without an embedded node.
    static CCBFile* create();
    CCNode* getCCBFileNode() const { return m_ccbFileNode; }
    // Retains the new node, releases the old one; null clears.
    void setCCBFileNode(CCNode* node);

private:
    CCNode* m_ccbFileNode = nullptr;
};

} // namespace engine::extension
