// What the texture classes read from the director and the configuration: the
// content scale factor (pixels per point) and the largest texture side.
#pragma once

namespace engine {

float ccContentScaleFactor();
int ccMaxTextureSize();

} // namespace engine
