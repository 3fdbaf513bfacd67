// Writing a frame (or any RGBA pixel block) as a PNG file, for --screenshot
// and for render tests that keep the image of a failed comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// rgba holds width x height pixels, bottom row first as glReadPixels gives
// them; the file shows the top row first. False when the file cannot be
// written.
bool ccWritePNG(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

} // namespace engine
