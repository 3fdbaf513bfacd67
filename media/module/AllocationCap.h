// The module's one allocation cap: the largest block libavutil hands out at
// once, to every decoder of the module. libavutil keeps it in one plain
// process-wide variable that every allocation reads on whatever thread, so it
// is written once, when the caller loads the module, and never at an open.
#pragma once

#include <cstddef>

namespace media_module {

// The cap in force: the first value given to velmo_media_set_max_alloc, or 0
// when none was (libavutil's own default then holds).
size_t allocationCap();

} // namespace media_module
