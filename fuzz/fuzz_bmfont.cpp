// Fuzz target: the bitmap-font reader over any text, as a downloaded update
// could deliver it.
#include "FuzzSupport.h"

#include "label_nodes/CCLabelBMFont.h"

#include <string_view>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    auto* configuration = new CCBMFontConfiguration();
    configuration->parseConfigText(std::string_view(reinterpret_cast<const char*>(data), size), "fonts/fuzz.fnt");
    unsigned long sum = 0;
    for (const auto& [id, def] : configuration->m_pFontDefDictionary) {
        sum += id + static_cast<unsigned long>(def.xAdvance);
    }
    (void)sum;
    configuration->release();
    return 0;
}
