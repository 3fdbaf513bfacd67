// The client's entry point on Linux: parses the command line and starts the
// game. The engine's start-up comes with the application shell.
#include "platform/CCCommon.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void printUsage(FILE* out) {
    std::fprintf(out,
                 "usage: velmo [options]\n"
                 "  --help               show this text\n"
                 "  --resources DIR      the application bundle (scripts, images, databases)\n"
                 "  --writable DIR       where downloads, databases and preferences are kept\n"
                 "  --headless           render off-screen, even with a display\n"
                 "  --frames N           stop after N frames\n"
                 "  --screenshot FILE    write the last frame as PNG\n"
                 "  --size WxH           window size in pixels\n"
                 "  --settings FILE      settings that override the bundle's\n");
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage(stdout);
            return 0;
        }
    }
    std::fprintf(stderr, "velmo: the game loop is not built yet\n");
    printUsage(stderr);
    return 2;
}
