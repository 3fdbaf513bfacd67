/*
 * Owns the parts of a display entry through assignRetained, which the setters and the destructor
 * share. The three parts are independent: replacing the display leaves the old display data and
 * collider detector in place, so a caller that wants those changed must set them as well.
 */
#include "Studio/Armature/display/CCDecorativeDisplay.h"

#include "Studio/Armature/physics/CCColliderDetector.h"
#include "support/Create.h"
#include "support/Retained.h"

namespace engine::extension {

CCDecorativeDisplay* CCDecorativeDisplay::create() {
    return createInitialised<CCDecorativeDisplay>([](CCDecorativeDisplay* d) { return d->init(); });
}

CCDecorativeDisplay::CCDecorativeDisplay()
    : m_pDisplay(nullptr), m_pDisplayData(nullptr), m_pColliderDetector(nullptr) {}

CCDecorativeDisplay::~CCDecorativeDisplay() {
    assignRetained<CCNode>(m_pDisplay, nullptr);
    assignRetained<CCDisplayData>(m_pDisplayData, nullptr);
    assignRetained<CCColliderDetector>(m_pColliderDetector, nullptr);
}

void CCDecorativeDisplay::setDisplay(CCNode* display) { assignRetained(m_pDisplay, display); }

void CCDecorativeDisplay::setDisplayData(CCDisplayData* data) { assignRetained(m_pDisplayData, data); }

void CCDecorativeDisplay::setColliderDetector(CCColliderDetector* detector) {
    assignRetained(m_pColliderDetector, detector);
}

} // namespace engine::extension
