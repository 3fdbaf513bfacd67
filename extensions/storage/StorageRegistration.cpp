// The storage library's registration list.
#include "storage/StorageRegistration.h"

#include "platform/linux/WritableNames.h"
#include "storage/LocalStorage.h"

namespace engine::extension {

void registerStorage() {
    declareLocalStorageSettings();
    declareWritableName({"the local store of sys.localStorage", kLocalStorageFile, nullptr, true, true});
}

} // namespace engine::extension
