/*
 * Fills a contour by copying each point's coordinates into a vertex object of its own.
 */
#include "Studio/Armature/datas/CCContourData.h"

#include "support/Create.h"

namespace engine::extension {

CCContourData* CCContourData::create() {
    return createInitialised<CCContourData>([](CCContourData* contour) { return contour->init(); });
}

CCContourData::CCContourData() = default;

CCContourData::~CCContourData() = default;

bool CCContourData::init() {
    vertices.removeAllObjects();
    return true;
}

void CCContourData::addVertex(CCPoint* vertex) {
    auto* vertex2 = new CCContourVertex2(vertex->x, vertex->y);
    vertices.addObject(vertex2);
    // Drops the reference from new; the array's own reference keeps the vertex alive.
    vertex2->release();
}

} // namespace engine::extension
