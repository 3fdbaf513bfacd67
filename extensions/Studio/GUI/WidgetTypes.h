// The number of widget records of the object factory; calling it keeps
// them in a static link.
#pragma once

namespace engine::ui {

int linkedWidgetTypes();

} // namespace engine::ui
