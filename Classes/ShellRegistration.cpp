// The game shell's registration list.
#include "ShellRegistration.h"

#include "VNativeUtils.h"

// A declare function runs only through its call here, so a new file's settings stay undeclared
// until it is listed.
void registerShell() {
    declareSocketSettings();
    declareDatabaseSettings();
    declareUpdateSceneSettings();
    declareVersionCheckSettings();
    declareHeroDataSettings();
    declareCodeUploadSettings();
    declareDatabaseStores();
    declareHeroDataStores();
    declarePackageLoaderSettings();
    VNativeUtils::connectReplies();
}
