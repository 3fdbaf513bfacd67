// The studio widget readers the object factory makes by name ("<widget
// class>Reader"): one row per reader class, in the order a widget of a
// class without a reader of its own (a widget class of the game's) is
// matched against the classes they read. The reader's registration hands
// their records to the factory, and the current generation chooses a custom
// widget's reader from them. A new reader class is one row here.
#pragma once

#include "Studio/Trigger/ObjectFactory.h"

#include <span>
#include <string>

namespace engine::ui {
class Widget;
}

namespace engine::extension {

struct ReaderClass {
    // The reader's own record: its name and creator.
    const ObjectFactory::TInfo* record;
    // Whether a custom widget is of the class this reader reads; null for a
    // reader a custom widget is never given.
    bool (*readsCustom)(ui::Widget* widget);

    const std::string& name() const { return record->_class; }
};

// The rows, in matching order.
std::span<const ReaderClass> readerClasses();

// The UI and scene readers' registration: every reader row's record in the
// object factory, and the UI reader as the render component's reader of UI
// files. Called once by each program that reads UI or scene files, after
// the widgets' and the components' registrations and before the director
// starts; idempotent.
void registerStudioReader();

} // namespace engine::extension
