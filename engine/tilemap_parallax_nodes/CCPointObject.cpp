// The parallax record: its maker and initialiser.
#include "tilemap_parallax_nodes/CCPointObject.h"

#include "support/Create.h"

namespace engine {

CCPointObject* CCPointObject::pointWithCCPoint(CCPoint ratio, CCPoint offset) {
    return createInitialised<CCPointObject>([&](CCPointObject* record) { record->initWithCCPoint(ratio, offset); });
}

bool CCPointObject::initWithCCPoint(CCPoint ratio, CCPoint offset) {
    m_tRatio = ratio;
    m_tOffset = offset;
    // The child starts null; the parallax node's addChild sets it before the record joins the
    // array, so visit has a child to place.
    m_pChild = nullptr;
    return true;
}

} // namespace engine
