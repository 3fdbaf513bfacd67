// The storage library's registration list.
#include "storage/StorageRegistration.h"

namespace engine::extension {

void registerStorage() { declareLocalStorageSettings(); }

} // namespace engine::extension
