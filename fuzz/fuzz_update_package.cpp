// Fuzz target: a downloaded update package unpacked into a directory. Beside
// not crashing, the unpacker must never write outside the directory nor
// leave its staging directory behind: either stops the run.
#include "FuzzSupport.h"

#include "AssetsManager/PackageUnpacker.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// A directory for the run, removed at exit.
struct Sandbox {
    Sandbox() {
        std::string pattern = (fs::temp_directory_path() / "velmo-fuzz-unpack-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        fs::create_directories(pattern + "/outside");
        std::ofstream(pattern + "/outside/sentinel") << "keep";
        root = pattern;
    }
    ~Sandbox() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string root;
};

const std::string& sandbox() {
    static const Sandbox box;
    return box.root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::initialiseLimits();
    const std::string& root = sandbox();
    const std::string store = root + "/store";
    std::error_code ec;
    fs::remove_all(store, ec);
    fs::create_directories(store);
    engine::extension::unpackPackage(engine::fuzz::memoryFile(data, size), store);

    std::set<std::string> besides;
    for (const auto& e : fs::directory_iterator(root)) {
        besides.insert(e.path().filename().string());
    }
    std::set<std::string> outside;
    for (const auto& e : fs::recursive_directory_iterator(root + "/outside")) {
        outside.insert(e.path().filename().string());
    }
    if (besides != std::set<std::string>{"outside", "store"} || outside != std::set<std::string>{"sentinel"}) {
        std::abort(); // something was written outside the directory
    }
    return 0;
}
