// Fuzz target: the first byte picks the reader of the rest: 'c' a CCZ file
// (plain or encrypted, with a fixed key set), 'g' a gzip file, anything else
// the in-memory inflate.
#include "FuzzSupport.h"

#include "platform/zip_support/ZipUtils.h"

#include <cstdlib>
#include <vector>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    if (size == 0) {
        return 0;
    }
    ZipUtils::ccSetPvrEncryptionKey(0x01020304, 0x05060708, 0x090a0b0c, 0x0d0e0f10);
    unsigned char* out = nullptr;
    if (data[0] == 'c') {
        std::string path = fuzz::memoryFile(data + 1, size - 1);
        ZipUtils::ccInflateCCZFile(path.c_str(), &out);
    } else if (data[0] == 'g') {
        std::string path = fuzz::memoryFile(data + 1, size - 1);
        ZipUtils::ccInflateGZipFile(path.c_str(), &out);
    } else {
        std::vector<unsigned char> copy(data + 1, data + size);
        ZipUtils::ccInflateMemory(copy.data(), static_cast<unsigned int>(copy.size()), &out);
    }
    std::free(out);
    return 0;
}
