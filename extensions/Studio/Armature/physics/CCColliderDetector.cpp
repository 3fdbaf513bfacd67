/*
 * Holds collision contours and keeps a transformed copy of their vertices. addContourData pairs
 * each contour with a list of placeholder vertices, and updateTransform overwrites those from the
 * untouched source contour while the detector is active. Callers then read the results through the
 * body list.
 */
#include "Studio/Armature/physics/CCColliderDetector.h"

#include "support/Create.h"

#include <algorithm>

namespace engine::extension {

ColliderBody::ColliderBody(CCContourData* contourData)
    : m_pCalculatedVertexList(CCArray::create()), m_pContourData(contourData) {
    m_pCalculatedVertexList->retain();
    if (m_pContourData) {
        m_pContourData->retain();
    }
}

ColliderBody::~ColliderBody() {
    m_pCalculatedVertexList->release();
    if (m_pContourData) {
        m_pContourData->release();
    }
}

CCColliderDetector* CCColliderDetector::create() {
    return createInitialised<CCColliderDetector>([](CCColliderDetector* d) { return d->init(); });
}

CCColliderDetector* CCColliderDetector::create(CCBone* bone) {
    return createInitialised<CCColliderDetector>([bone](CCColliderDetector* d) { return d->init(bone); });
}

CCColliderDetector::CCColliderDetector() : m_pColliderBodyList(nullptr), m_bActive(false), m_pBone(nullptr) {}

CCColliderDetector::~CCColliderDetector() {
    if (m_pColliderBodyList) {
        m_pColliderBodyList->removeAllObjects();
        m_pColliderBodyList->release();
    }
}

// Starts with an empty body list; a second call drops the bodies added so far.
bool CCColliderDetector::init() {
    if (m_pColliderBodyList) {
        m_pColliderBodyList->release();
    }
    m_pColliderBodyList = CCArray::create();
    m_pColliderBodyList->retain();
    return true;
}

bool CCColliderDetector::init(CCBone* bone) {
    init();
    setBone(bone);
    return true;
}

// The new vertices stay at (0, 0) until the first updateTransform on an active detector. Refusing
// null here is what lets updateTransform use a body's contour without a check.
void CCColliderDetector::addContourData(CCContourData* contourData) {
    if (!contourData) {
        return; // ignored: a null contour adds no body
    }
    if (!m_pColliderBodyList) {
        init();
    }
    auto* body = new ColliderBody(contourData);
    m_pColliderBodyList->addObject(body);
    // The list now holds the body, so the pointer stays valid below.
    body->release();
    CCArray* vertices = body->getCalculatedVertexList();
    for (unsigned int i = 0; i < contourData->vertices.count(); ++i) {
        auto* vertex = new CCContourVertex2(0.0f, 0.0f);
        vertices->addObject(vertex);
        vertex->release();
    }
}

void CCColliderDetector::addContourDataList(CCArray* contourDataList) {
    if (!contourDataList) {
        return; // ignored: a null list adds no body
    }
    for (unsigned int i = 0; i < contourDataList->count(); ++i) {
        // An element of another type casts to null, which addContourData ignores.
        addContourData(dynamic_cast<CCContourData*>(contourDataList->objectAtIndex(i)));
    }
}

// While inactive, the vertices keep their last positions.
void CCColliderDetector::updateTransform(CCAffineTransform& t) {
    if (!m_bActive || !m_pColliderBodyList) {
        return;
    }
    for (unsigned int b = 0; b < m_pColliderBodyList->count(); ++b) {
        auto* body = static_cast<ColliderBody*>(m_pColliderBodyList->objectAtIndex(b));
        CCContourData* contour = body->getContourData();
        CCArray* calculated = body->getCalculatedVertexList();
        // The calculated list was sized when the contour was added; the smaller count keeps both
        // lookups in range if the contour's length has changed since.
        const unsigned int n = std::min(contour->vertices.count(), calculated->count());
        for (unsigned int i = 0; i < n; ++i) {
            auto* source = static_cast<CCContourVertex2*>(contour->vertices.objectAtIndex(i));
            auto* target = static_cast<CCContourVertex2*>(calculated->objectAtIndex(i));
            // Reading from the source each time keeps repeated calls from adding up: (2, 3) moved
            // by (10, 20) gives (12, 23) on every call.
            CCPoint p = CCPointApplyAffineTransform(CCPoint(source->x, source->y), t);
            target->x = p.x;
            target->y = p.y;
        }
    }
}

} // namespace engine::extension
