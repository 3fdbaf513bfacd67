// ObjectFactory: the registry from a class name, as the studio export files
// write it, to a function that makes an object of that class. Each class a
// file may name owns a static TInfo record (its name and creator, plain
// data); the registration function of its library hands the records of its
// rows to registerType() when the program starts (registerStudioWidgets,
// registerStudioComponents, registerStudioReader), and a game's own class
// is registered by the game's code the same way. The first record of a name
// is kept. The registry is made by the first registration and lives until
// the process ends; after start-up it is only read, on the main thread.
#pragma once

#include "cocoa/CCObject.h"

#include <map>
#include <string>

namespace engine {
class CCComponent;
}
namespace engine::ui {
class Widget;
}

namespace engine::extension {

class WidgetReaderProtocol;

class ObjectFactory {
public:
    using Instance = CCObject* (*)();

    struct TInfo {
        TInfo();
        // A record; registerType() puts a copy in the registry.
        TInfo(const std::string& type, Instance ins = nullptr);
        TInfo(const TInfo& other);
        TInfo& operator=(const TInfo& other);
        // Empties this record; the registry's copy stays.
        ~TInfo();

        std::string _class;
        Instance _fun;
    };
    using FactoryMap = std::map<std::string, TInfo>;

    virtual ~ObjectFactory();

    // The registry, made empty on first use.
    static ObjectFactory* getInstance();

    // Keeps a copy of the record (a name already registered keeps its first
    // record).
    void registerType(const TInfo& t);
    // Whether a record of the name was registered.
    bool isRegistered(const std::string& name) const { return _typeMap.count(name) != 0; }
    // The creator's object for the name; null for a name without a creator.
    CCObject* createObject(std::string name);
    // The makers of the layers above, each defined beside its rows (the
    // widgets', the components', the readers'), in the layer that knows
    // their classes.

    // The widget for a UI file's class name (an alias of the widget rows,
    // Studio/GUI/WidgetTypes.h, stands for its class); null when the name
    // has no creator or makes no widget.
    ui::Widget* createGUI(std::string name);
    // The object for a scene file's component name (its substitutions
    // applied); null when the name has no creator or makes no component.
    CCComponent* createComponent(std::string name);
    // The object for the name when it is a widget reader, else null (an
    // object that is none is left to its pool).
    WidgetReaderProtocol* createWidgetReaderProtocol(std::string name);

private:
    ObjectFactory() = default;

    FactoryMap _typeMap;
};

} // namespace engine::extension
