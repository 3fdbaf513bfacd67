// The one way the project includes rapidjson: its checks on kinds, members
// and bounds stay on in every build and stop the process like the engine's
// own invariant checks. Readers never let input reach them (they test kinds
// first, through DictionaryHelper), so a failure here is a fault of ours.
// Include rapidjson only through this header, so every file sees the same
// definition.
#pragma once

#include "support/Checks.h"

#ifndef RAPIDJSON_ASSERT
#define RAPIDJSON_ASSERT(x)                                                                                            \
    ((x) ? static_cast<void>(0) : ::engine::ccFatal(#x, "rapidjson", __FILE__, __LINE__, __func__))
#endif

#include <rapidjson/document.h>
