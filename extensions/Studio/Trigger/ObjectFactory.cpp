#include "Studio/Trigger/ObjectFactory.h"

#include "Studio/Components/ComponentTypes.h"
#include "Studio/GUI/Widget.h"
#include "Studio/GUI/WidgetTypes.h"
#include "Studio/Reader/ReaderTypes.h"
#include "Studio/Reader/WidgetReader/WidgetReaderProtocol.h"
#include "base_nodes/component/CCComponent.h"

namespace engine::extension {

namespace {
// Constant-initialised, so registrations from any static initialiser find it.
ObjectFactory* s_sharedFactory = nullptr;
} // namespace

ObjectFactory::TInfo::TInfo() : _fun(nullptr) {}

ObjectFactory::TInfo::TInfo(const std::string& type, Instance ins) : _class(type), _fun(ins) {
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TInfo::TInfo(const TInfo& other) : _class(other._class), _fun(other._fun) {}

ObjectFactory::TInfo& ObjectFactory::TInfo::operator=(const TInfo& other) {
    _class = other._class;
    _fun = other._fun;
    return *this;
}

ObjectFactory::TInfo::~TInfo() {
    _class.clear();
    _fun = nullptr;
}

ObjectFactory::~ObjectFactory() { _typeMap.clear(); }

ObjectFactory* ObjectFactory::getInstance() {
    if (s_sharedFactory == nullptr) {
        s_sharedFactory = new ObjectFactory();
    }
    return s_sharedFactory;
}

void ObjectFactory::registerType(const TInfo& t) { _typeMap.emplace(t._class, t); }

CCObject* ObjectFactory::createObject(std::string name) {
    // Reaching the rows keeps the widget, reader and component records in a
    // static link.
    static const size_t linked = ui::widgetClasses().size() + readerClasses().size() + componentClasses().size();
    (void)linked;
    FactoryMap::const_iterator it = _typeMap.find(name);
    if (it == _typeMap.end() || it->second._fun == nullptr) {
        return nullptr;
    }
    return it->second._fun();
}

ui::Widget* ObjectFactory::createGUI(std::string name) {
    return dynamic_cast<ui::Widget*>(createObject(ui::widgetClassName(name)));
}

CCComponent* ObjectFactory::createComponent(std::string name) {
    // A file may name any registered class: only a component is one.
    return dynamic_cast<CCComponent*>(createObject(componentClassName(name)));
}

WidgetReaderProtocol* ObjectFactory::createWidgetReaderProtocol(std::string name) {
    return dynamic_cast<WidgetReaderProtocol*>(createObject(name));
}

} // namespace engine::extension
