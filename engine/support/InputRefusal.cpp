// The one log line of a refused outside input.
#include "support/InputRefusal.h"

#include "platform/CCCommon.h"

namespace engine {

bool ccRefuseInput(const std::string& file, const std::string& reason) {
    if (file.empty()) {
        CCLog("Input refused: %s", reason.c_str());
    } else {
        CCLog("Input refused: %s: %s", file.c_str(), reason.c_str());
    }
    return false;
}

} // namespace engine
