// Runs a fuzz target over every file of the given directories once, without
// libFuzzer: the seed corpora become ordinary tests in the normal
// (sanitizer) build.
#include "FuzzSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    size_t runs = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i], ec)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++runs;
        }
        if (ec) {
            std::fprintf(stderr, "corpus_driver: cannot read %s\n", argv[i]);
            return 2;
        }
    }
    engine::fuzz::endRun();
    std::printf("corpus_driver: %zu inputs\n", runs);
    return runs > 0 ? 0 : 1;
}
