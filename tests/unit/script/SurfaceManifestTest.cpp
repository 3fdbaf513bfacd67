// The built script surface equals the checked-in manifest: for every class
// the generator registers, the keys of its prototype and of its constructor
// in enumeration order, with the declared length of each function. The
// manifest is written by tools/bindgen, so a change of the surface is a
// reviewable diff; this test catches a surface that drifts from it.
#include "ScriptTestSupport.h"

#include "jsb_auto.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace engine::test {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SurfaceManifestTest : public ScriptHostTest {};

TEST_F(SurfaceManifestTest, BuiltSurfaceEqualsTheCheckedInManifest) {
    JS::RootedObject global(cx, core->getGlobalObject());
    register_all_engine(cx, global);
    ASSERT_FALSE(JS_IsExceptionPending(cx));

    std::string manifest =
        readFile(std::string(VELMO_SOURCE_ROOT) + "/scripting/javascript/bindings/tables/manifest.txt");
    ASSERT_FALSE(manifest.empty());
    // Classes whose engine header has not landed are not built yet.
    std::set<std::string> unbuilt;
    std::istringstream unbuiltLines(readFile(std::string(VELMO_BINDGEN_OUT) + "/unbuilt.txt"));
    for (std::string line; std::getline(unbuiltLines, line);) {
        unbuilt.insert(line);
    }

    std::string expected;
    std::string classList;
    std::istringstream lines(manifest);
    std::string current;
    for (std::string line; std::getline(lines, line);) {
        std::string path = line.substr(0, line.find(' '));
        if (line.find(" class ") != std::string::npos) {
            current = path;
            if (!unbuilt.count(current)) {
                classList += (classList.empty() ? "'" : ",'") + current + "'";
            }
        }
        if (!unbuilt.count(current)) {
            expected += line + "\n";
        }
    }

    std::string dump = "(function (classes) { var out = '';"
                       "  classes.forEach(function (path) {"
                       "    var parts = path.split('.'); var C = globalThis[parts[0]][parts[1]];"
                       "    if (typeof C !== 'function') { out += path + ' missing\\n'; return; }"
                       "    out += path + ' class ' + C.length + '\\n';"
                       "    Object.keys(C.prototype).forEach(function (k) {"
                       "      out += path + '.' + k + ' method ' + C.prototype[k].length + '\\n'; });"
                       "    Object.keys(C).forEach(function (k) {"
                       "      out += path + '.' + k + ' static ' + C[k].length + '\\n'; });"
                       "  });"
                       "  return out; })([" +
                       classList + "])";
    EXPECT_EQ(evalString(dump.c_str()), expected);
}

} // namespace
} // namespace engine::test
