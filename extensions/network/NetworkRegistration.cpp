// The network library's registration list.
#include "network/NetworkRegistration.h"

namespace engine::extension {

void registerNetwork() {
    declareHttpClientSettings();
    declareQuickHttpSettings();
    declareWebSocketSettings();
}

} // namespace engine::extension
