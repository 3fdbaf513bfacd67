// Fuzz target: a UI file as a downloaded package could deliver it, read by
// the UI reader from a private directory (its images and sheets resolve
// there and are mostly missing), in whichever generation its version picks;
// the tree it gives is entered and left once. The off-screen view gives the
// widgets a GL context for the images that do load.
#include "FuzzSupport.h"

#include "Studio/GUI/Widget.h"
#include "Studio/Reader/GUIReader.h"
#include "cocoa/CCAutoreleasePool.h"

#include <cstdlib>
#include <fstream>
#include <string>

using namespace engine;

namespace {

const std::string& uiPath() {
    static const std::string path = [] {
        char directory[] = "/tmp/velmo-fuzz-ui-XXXXXX";
        if (::mkdtemp(directory) == nullptr) {
            std::abort();
        }
        return std::string(directory) + "/screen.json";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    fuzz::sharedView();
    {
        std::ofstream out(uiPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ui::Widget* root = extension::GUIReader::shareReader()->widgetFromJsonFile(uiPath().c_str());
    if (root != nullptr) {
        root->retain();
        root->onEnter();
        root->onExit();
        root->cleanup();
        root->release();
    }
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}
