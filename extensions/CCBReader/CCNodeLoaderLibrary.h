// CCNodeLoaderLibrary: the class names of builder records mapped to the
// loaders that make their nodes. The shared library holds the fourteen
// default loaders; the first loader registered under a name stays.
#pragma once

#include "cocoa/CCObject.h"

#include <map>
#include <string>

namespace engine::extension {

class CCNodeLoader;

class CCNodeLoaderLibrary : public CCObject {
public:
    CCNodeLoaderLibrary() = default;
    CCNodeLoaderLibrary(const CCNodeLoaderLibrary&) = delete;
    CCNodeLoaderLibrary& operator=(const CCNodeLoaderLibrary&) = delete;
    ~CCNodeLoaderLibrary() override;

    // Created on first use with the default loaders; never released.
    static CCNodeLoaderLibrary* sharedCCNodeLoaderLibrary();
    // A new autoreleased library with the default loaders.
    static CCNodeLoaderLibrary* newDefaultCCNodeLoaderLibrary();

    void registerDefaultCCNodeLoaders();
    // Retains the loader; a name already registered keeps its first loader.
    void registerCCNodeLoader(const char* className, CCNodeLoader* loader);
    // Null when no loader has the name.
    CCNodeLoader* getCCNodeLoader(const char* className);

private:
    std::map<std::string, CCNodeLoader*> m_loaders;
};

} // namespace engine::extension
