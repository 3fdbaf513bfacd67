// The number of the widget readers' object-factory records; calling it
// keeps them in a static link.
#pragma once

namespace engine::extension {

int linkedReaderTypes();

} // namespace engine::extension
