// The studio components the object factory makes by name: one row per
// class, with the other names scene files give for it. The components'
// registration hands their records to the factory, and a scene file's
// component name is resolved through them. A new component class is one
// row here.
#pragma once

#include "Studio/Trigger/ObjectFactory.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace engine::extension {

struct ComponentClass {
    // The component's own record: its name and creator.
    const ObjectFactory::TInfo* record;
    // The other names a scene file gives the component by.
    std::array<std::string_view, 5> aliases;

    const std::string& name() const { return record->_class; }
};

// The rows, in a fixed order.
std::span<const ComponentClass> componentClasses();

// The components' registration: every row's record in the object factory.
// Called once by each program that reads scene files, before the director
// starts; idempotent.
void registerStudioComponents();

// The class name a scene file's component name stands for: the name itself
// unless it is an alias.
std::string componentClassName(const std::string& name);

} // namespace engine::extension
