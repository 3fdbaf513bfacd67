// Fuzz target: a settings file (the bundle's or --settings) read into the
// settings, then the values of the keys it set read back as each kind.
#include "FuzzSupport.h"

#include "support/Settings.h"

#include <string>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    Settings& settings = Settings::shared();
    if (settings.loadText(text, "fuzz.settings", Settings::Source::File, &error)) {
        for (const char* key : {"a", "a.b", "view.width", "image.max_dimension", "x.key"}) {
            (void)settings.getString(key, "");
            (void)settings.getInt(key, 0);
            (void)settings.getDouble(key, 0);
            (void)settings.getBool(key, false);
        }
    }
    settings.reset();
    fuzz::initialiseLimits(true);
    return 0;
}
