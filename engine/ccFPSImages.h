// The built-in image of the director's statistics labels: a PNG of 256 x 32
// pixels whose 12 x 32 cells hold '.', '/' and '0' to '9'.
#pragma once

namespace engine {

// The PNG bytes (owned by the program) and their length.
void getFPSImageData(unsigned char** datapointer, unsigned int* length);
unsigned int cc_fps_images_len();

} // namespace engine
