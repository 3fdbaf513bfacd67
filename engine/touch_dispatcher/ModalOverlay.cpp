// The registered modal overlay.
#include "touch_dispatcher/ModalOverlay.h"

#include <atomic>

namespace engine {

namespace {
// Registered by whichever thread first asks for the overlay (an alert may be
// posted from a worker); read on the main thread.
std::atomic<ModalOverlay*> s_overlay{nullptr};
} // namespace

ModalOverlay* ModalOverlay::current() { return s_overlay.load(); }

void ModalOverlay::setCurrent(ModalOverlay* overlay) { s_overlay.store(overlay); }

bool ModalOverlay::anyOpen() {
    ModalOverlay* overlay = s_overlay.load();
    return overlay && overlay->isOpen();
}

} // namespace engine
