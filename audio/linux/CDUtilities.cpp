// Path resolution for the audio classes: a relative name is a resource of the
// application bundle, which on Linux is the resources directory. The facade
// hands over paths already resolved by the file utilities, so relative names
// reaching here are those no search path held.
#include "linux/CDOpenALSupport.h"

#include "platform/linux/FileUtilsLinux.h"

#include <sys/stat.h>

namespace audio {

std::string CDUtilities::fullPathFromRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/') {
        return path;
    }
    std::string root = engine::FileUtilsLinux::getResourceDirectory();
    if (root.empty()) {
        return path;
    }
    if (root.back() != '/') {
        root += '/';
    }
    // The directory part and the last component, as the bundle looks them up.
    std::string candidate = root + path;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        return candidate;
    }
    return path;
}

} // namespace audio
