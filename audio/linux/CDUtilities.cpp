// Path resolution for the audio classes. The facade hands over paths already
// resolved by the file utilities, so relative names reaching here are rare.
#include "linux/CDOpenALSupport.h"

namespace audio {

std::string CDUtilities::fullPathFromRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/') {
        return path;
    }
    return path;
}

} // namespace audio
