// The placeholder node of embedded builder documents.
#include "CCBReader/CCBFile.h"

namespace engine::extension {

// Holds one reference to an embedded root, which the destructor drops through the setter;
// retaining before releasing allows the same node to be set again.
CCBFile::~CCBFile() { setCCBFileNode(nullptr); }

CCBFile* CCBFile::create() {
    auto* made = new CCBFile();
    made->autorelease();
    return made;
}

void CCBFile::setCCBFileNode(CCNode* node) {
    if (node != nullptr) {
        node->retain();
    }
    if (m_ccbFileNode != nullptr) {
        m_ccbFileNode->release();
    }
    m_ccbFileNode = node;
}

} // namespace engine::extension
