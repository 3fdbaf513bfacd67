// The local store's registration list.
#include "storage/StorageRegistration.h"

#include "platform/linux/WritableNames.h"
#include "storage/LocalStorage.h"

namespace engine::extension {

void registerStorage() {
    declareWritableName({"the local store of sys.localStorage", kLocalStorageFile, nullptr, true});
}

} // namespace engine::extension
