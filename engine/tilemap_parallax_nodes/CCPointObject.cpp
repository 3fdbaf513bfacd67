// The parallax record: its maker and initialiser.
#include "tilemap_parallax_nodes/CCPointObject.h"

namespace engine {

CCPointObject* CCPointObject::pointWithCCPoint(CCPoint ratio, CCPoint offset) {
    auto* record = new CCPointObject();
    record->initWithCCPoint(ratio, offset);
    record->autorelease();
    return record;
}

bool CCPointObject::initWithCCPoint(CCPoint ratio, CCPoint offset) {
    m_tRatio = ratio;
    m_tOffset = offset;
    m_pChild = nullptr;
    return true;
}

} // namespace engine
