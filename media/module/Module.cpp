// The module's API version and its process-wide allocation cap (see
// AllocationCap.h): the first call sets it, later ones change nothing.
#include "AllocationCap.h"
#include "MediaApi.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <atomic>
#include <mutex>

namespace {
std::atomic<size_t> g_cap{0};
} // namespace

size_t media_module::allocationCap() { return g_cap.load(); }

extern "C" __attribute__((visibility("default"))) const int velmo_module_api_version = VELMO_MEDIA_API_VERSION;

extern "C" __attribute__((visibility("default"))) size_t velmo_media_set_max_alloc(size_t bytes) {
    static std::once_flag once;
    std::call_once(once, [bytes] {
        if (bytes > 0) {
            av_max_alloc(bytes);
            g_cap = bytes;
        }
    });
    return g_cap.load();
}
