// The number of the components' object-factory records; calling it keeps
// them in a static link.
#pragma once

namespace engine::extension {

int linkedComponentTypes();

} // namespace engine::extension
