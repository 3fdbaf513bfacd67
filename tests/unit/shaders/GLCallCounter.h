// A counting shim over the GL entry points that the state cache and the
// uniform cache exist to spare: the test binary defines these functions
// itself, so the engine's calls land here, are counted, and go on to the real
// GL library.
#pragma once

#include <map>
#include <string>

namespace engine::test {

class GLCallCounter {
public:
    static std::map<std::string, int>& counts();
    static void reset() { counts().clear(); }
    static int count(const std::string& name) {
        auto it = counts().find(name);
        return it == counts().end() ? 0 : it->second;
    }
    // The vertex-array-object binder is an extension pointer: swapped for a
    // counting one while installed.
    static void installVertexArrayCounter();
    static void removeVertexArrayCounter();
    static unsigned int lastBoundVertexArray;
};

} // namespace engine::test
