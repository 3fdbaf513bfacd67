// Fuzz target: a finished resource download as the package loader handles
// it. The first byte picks the kind (0 and 2: an archive unpacked into the
// download directory; 1: a gzip text inflated in memory), the rest is the
// body the server sent. Beside not crashing, nothing may be written outside
// the download directory, and the archive file must not stay behind.
#include "FuzzSupport.h"

#include "VPackageLoader.h"

#include "platform/linux/FileUtilsLinux.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

struct LoaderSandbox {
    LoaderSandbox() {
        std::string pattern = (fs::temp_directory_path() / "velmo-fuzz-loader-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        root = pattern;
        engine::FileUtilsLinux::setWritableDirectory(root + "/");
        std::ofstream(root + "/sentinel") << "keep";
    }
    ~LoaderSandbox() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string root;
};

const std::string& loaderSandbox() {
    static const LoaderSandbox box;
    return box.root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::initialiseLimits();
    const std::string& root = loaderSandbox();
    static VPackageLoader* loader = new VPackageLoader();
    std::error_code ec;
    fs::remove_all(loader->downloadDirectory(), ec);
    fs::create_directories(loader->downloadDirectory());
    if (size == 0) {
        return 0;
    }
    const char* urls[] = {"http://127.0.0.1/p/card.zip", "http://127.0.0.1/p/text.gz", "http://127.0.0.1/p/pack"};
    const int kind = data[0] % 3;
    const std::string url = urls[kind];
    loader->handleFinished(url, data + 1, size - 1);

    std::set<std::string> besides;
    for (const auto& e : fs::directory_iterator(root)) {
        besides.insert(e.path().filename().string());
    }
    if (besides != std::set<std::string>{"sentinel", "tmpdir"} ||
        fs::exists(loader->downloadDirectory() + VPackageLoader::archiveNameOf(VPackageLoader::keyOf(url)))) {
        std::abort(); // written outside, or the archive left behind
    }
    return 0;
}
