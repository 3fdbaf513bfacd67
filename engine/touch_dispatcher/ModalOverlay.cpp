// The registered modal overlays.
#include "touch_dispatcher/ModalOverlay.h"

#include <atomic>

namespace engine {

namespace {
// Registered by whichever thread first asks for an overlay (an alert may be
// posted from a worker); read on the main thread.
std::atomic<ModalOverlay*> s_overlays[ModalOverlay::kLayerCount] = {};
} // namespace

ModalOverlay* ModalOverlay::at(Layer layer) { return s_overlays[layer].load(); }

void ModalOverlay::setAt(Layer layer, ModalOverlay* overlay) { s_overlays[layer].store(overlay); }

ModalOverlay* ModalOverlay::topOpen() {
    for (int layer = kLayerCount - 1; layer >= 0; --layer) {
        ModalOverlay* overlay = s_overlays[layer].load();
        if (overlay && overlay->isOpen()) {
            return overlay;
        }
    }
    return nullptr;
}

void ModalOverlay::visitAll() {
    for (auto& slot : s_overlays) {
        if (ModalOverlay* overlay = slot.load()) {
            overlay->visit();
        }
    }
}

void ModalOverlay::clearAll() {
    for (auto& slot : s_overlays) {
        if (ModalOverlay* overlay = slot.load()) {
            overlay->clear();
        }
    }
}

} // namespace engine
