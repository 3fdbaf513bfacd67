// Fuzz target: a "jsb.sqlite" that another program wrote, as the
// localStorage store opens and uses it. The input bytes become the database
// file (a copy in a temporary directory, since the store writes beside it);
// the store opens it, reads, writes, reads again and removes a key, then
// closes. A file that is no database, a table of another shape or a damaged
// page must end in printed errors, never in a crash.
#include "FuzzSupport.h"

#include "storage/LocalStorage.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace engine::extension;

namespace {

// Where the lengths read go, so the reads stay.
volatile size_t g_seen = 0;

// Reads every byte of a value, so a text past its end is caught.
size_t readAll(const char* text) {
    size_t n = 0;
    while (text && text[n]) {
        ++n;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::initialiseLimits();
    std::string dir = (std::filesystem::temp_directory_path() / "velmo-fuzz-store-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        return 0;
    }
    const std::string file = dir + "/jsb.sqlite";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    localStorageInit(file.c_str());
    size_t seen = readAll(localStorageGetItem("key"));
    localStorageSetItem("key", "value \xc3\xa9");
    seen += readAll(localStorageGetItem("key"));
    localStorageRemoveItem("key");
    seen += readAll(localStorageGetItem("key"));
    g_seen = seen;
    localStorageFree();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
