/*
 * Keeps creator functions by class name and runs the one asked for. registerType() fills the map
 * with copies of the records; createObject() finds a name and returns whatever its creator
 * returns, be it a new object or a shared one, as with the widget readers.
 */
#include "Studio/Trigger/ObjectFactory.h"

namespace engine::extension {

namespace {
// Made by the first registration.
ObjectFactory* s_sharedFactory = nullptr;
} // namespace

ObjectFactory::TInfo::TInfo() : _fun(nullptr) {}

ObjectFactory::TInfo::TInfo(const std::string& type, Instance ins) : _class(type), _fun(ins) {}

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
    FactoryMap::const_iterator it = _typeMap.find(name);
    // A record may carry a null creator, so isRegistered() can be true for a name that yields null
    // here.
    if (it == _typeMap.end() || it->second._fun == nullptr) {
        return nullptr;
    }
    return it->second._fun();
}

} // namespace engine::extension
