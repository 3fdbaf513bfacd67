// The studio's registrations for its unit tests, as the client's list makes
// them (Classes/ClientRegistration.cpp): the widgets, the components,
// then the readers. Idempotent, so each fixture calls it.
#pragma once

#include "Studio/Components/ComponentTypes.h"
#include "Studio/GUI/WidgetTypes.h"
#include "Studio/Reader/ReaderTypes.h"

namespace engine::test {

inline void registerStudio() {
    ui::registerStudioWidgets();
    extension::registerStudioComponents();
    extension::registerStudioReader();
}

} // namespace engine::test
