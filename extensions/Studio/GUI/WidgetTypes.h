// The studio widget classes the object factory makes by name: one row per
// class, with the other names UI files give for it. Every table of widget
// names is made from these rows: the widgets' registration hands their
// records to the factory, both reader generations resolve a file's class
// name through them, and the 0.25 generation knows its classes by their
// older names. A new widget class is one row here.
#pragma once

#include "Studio/Trigger/ObjectFactory.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace engine::ui {

class Widget;

struct WidgetClass {
    // The class's own record: the name a UI file gives and its creator.
    const extension::ObjectFactory::TInfo* record;
    // A new autoreleased widget of the class.
    Widget* (*make)();
    // Older names that stand for the class in a UI file of any version.
    std::array<std::string_view, 1> aliases;
    // Every name a file of the 0.25 format gives the class by; none when
    // that format had no such widget.
    std::array<std::string_view, 2> olderNames;

    const std::string& name() const { return record->_class; }
};

// The rows, in a fixed order.
std::span<const WidgetClass> widgetClasses();

// The widgets' registration: every row's record in the object factory.
// Called once by each program that reads UI files, before the director
// starts; idempotent.
void registerStudioWidgets();
// Whether registerStudioWidgets() ran: without it a UI file makes no widget.
bool studioWidgetsRegistered();

// The class name a UI file's class name stands for: the name itself unless
// it is an alias.
std::string widgetClassName(const std::string& name);

// The row of the class a file of the 0.25 format names, or null.
const WidgetClass* olderWidgetClass(std::string_view name);

} // namespace engine::ui
