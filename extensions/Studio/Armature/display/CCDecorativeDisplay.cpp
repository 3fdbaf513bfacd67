#include "Studio/Armature/display/CCDecorativeDisplay.h"

#include "Studio/Armature/physics/CCColliderDetector.h"
#include "support/Create.h"

namespace engine::extension {

namespace {
template <typename T> void replaceRetained(T*& slot, T* value) {
    if (slot == value) {
        return;
    }
    if (value) {
        value->retain();
    }
    if (slot) {
        slot->release();
    }
    slot = value;
}
} // namespace

CCDecorativeDisplay* CCDecorativeDisplay::create() {
    return createInitialised<CCDecorativeDisplay>([](CCDecorativeDisplay* d) { return d->init(); });
}

CCDecorativeDisplay::CCDecorativeDisplay()
    : m_pDisplay(nullptr), m_pDisplayData(nullptr), m_pColliderDetector(nullptr) {}

CCDecorativeDisplay::~CCDecorativeDisplay() {
    replaceRetained<CCNode>(m_pDisplay, nullptr);
    replaceRetained<CCDisplayData>(m_pDisplayData, nullptr);
    replaceRetained<CCColliderDetector>(m_pColliderDetector, nullptr);
}

void CCDecorativeDisplay::setDisplay(CCNode* display) { replaceRetained(m_pDisplay, display); }

void CCDecorativeDisplay::setDisplayData(CCDisplayData* data) { replaceRetained(m_pDisplayData, data); }

void CCDecorativeDisplay::setColliderDetector(CCColliderDetector* detector) {
    replaceRetained(m_pColliderDetector, detector);
}

} // namespace engine::extension
