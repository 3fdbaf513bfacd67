// Fuzz target: a downloaded zip archive read through the file utilities, by
// the entry names a game asks for.
#include "FuzzSupport.h"

#include "platform/CCFileUtils.h"

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    const std::string path = fuzz::memoryFile(data, size);
    for (const char* name : {"a.txt", "dir/b.bin"}) {
        unsigned long length = 0;
        unsigned char* bytes = CCFileUtils::sharedFileUtils()->getFileDataFromZip(path.c_str(), name, &length);
        unsigned sum = 0;
        for (unsigned long i = 0; bytes && i < length; ++i) {
            sum += bytes[i];
        }
        (void)sum;
        delete[] bytes;
    }
    return 0;
}
