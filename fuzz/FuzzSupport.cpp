#include "FuzzSupport.h"

#include "CCDirector.h"
#include "ClientEnd.h"
#include "ClientRegistration.h"
#include "platform/linux/CCEGLView.h"
#include "support/Settings.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

// The leak checker's list of leaks inside uninstrumented system libraries
// (the GL driver, fontconfig, SDL) applies to every target as it is run,
// without a variable to set; LSAN_OPTIONS still overrides it. As in
// tools/test.sh, the dynamic TLS blocks of loaded libraries (the GL driver's,
// FFmpeg's in the media module) are not intercepted: the tracer misreads
// them and crashes at exit.
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() {
    return "suppressions=" VELMO_SOURCE_ROOT "/tools/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0";
}

namespace engine::fuzz {

void initialiseLimits(bool again) {
    static bool done = false;
    if (!done || again) {
        done = true;
        // The client's list of its parts, as its start runs it.
        registerClient();
        Settings::shared().set("zip.inflate_max_bytes", "16777216");
        Settings::shared().set("package_loader.text_max_bytes", "16777216");
    }
}

void endRun() {
    // The director of the targets that draw is never run by a frame loop:
    // it and its view stay to the process's end, as the view's driver does.
    endClient(ClientEndHost{});
}

std::string memoryFile(const uint8_t* data, size_t size) {
    static int fd = memfd_create("velmo-fuzz", 0);
    if (fd < 0) {
        return "/nonexistent";
    }
    if (ftruncate(fd, 0) != 0) {
        return "/nonexistent";
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

int listenLoopback(uint16_t* port) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (listener >= 0) {
            close(listener);
        }
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return listener;
}

bool sendAll(int fd, const void* bytes, size_t size) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        ssize_t n = send(fd, at, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

CCEGLView* sharedView() {
    static CCEGLView* view = [] {
        EGLViewOptions options;
        options.width = 64;
        options.height = 64;
        options.headless = true;
        CCEGLView::setStartupOptions(options);
        CCEGLView* v = CCEGLView::sharedOpenGLView();
        if (!v->isOpenGLReady()) {
            return static_cast<CCEGLView*>(nullptr);
        }
        CCDirector::sharedDirector()->setOpenGLView(v);
        return v;
    }();
    return view;
}

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

int utf8Characters(const std::string& text) {
    int count = 0;
    for (unsigned char byte : text) {
        count += (byte & 0xC0) != 0x80;
    }
    return count;
}

std::string takeBytes(const uint8_t* data, size_t size, size_t& i, size_t limit) {
    const size_t len = i < size ? data[i++] % limit : 0;
    const size_t n = len < size - i ? len : size - i;
    std::string bytes(reinterpret_cast<const char*>(data + i), n);
    i += n;
    return bytes;
}

} // namespace engine::fuzz
