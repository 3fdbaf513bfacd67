// The built script surface equals the checked-in manifest: every object the
// registration list defines, in order, with each member's kind, declared
// length and attributes (1 enumerable, 2 read-only, 4 permanent), constant
// values with theirs, the hand-written rows, the host's globals and
// XMLHttpRequest included. The
// manifest is written by tools/bindgen from the tables, so a change of the
// surface is a reviewable diff; this test catches a surface that drifts from
// it (a row dropped, a class that failed to register). What is still to
// build is named in the test's output and must be absent.
#include "ScriptTestSupport.h"

#include "jsb_registrations.h"

#include <js/CompilationAndEvaluation.h>
#include <js/GlobalObject.h>
#include <js/Realm.h>
#include <js/SourceText.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace engine::test {
namespace {

const std::string kTables = std::string(VELMO_SOURCE_ROOT) + "/scripting/javascript/bindings/tables";

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            out.push_back(line);
        }
    }
    return out;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        out.push_back(w);
    }
    return out;
}

// The object a manifest line belongs to: itself for class and object lines,
// else its path less the member ("global" for a bare function name).
std::string ownerOf(const std::string& line) {
    std::vector<std::string> w = words(line);
    if (w[1] == "class" || w[1] == "object") {
        return w[0];
    }
    size_t dot = w[0].rfind('.');
    return dot == std::string::npos ? "global" : w[0].substr(0, dot);
}

// Evaluates "Object.getOwnPropertyNames(globalThis)" in a fresh global with
// the standard classes only: the names no registration made.
std::set<std::string> standardGlobalNames(JSContext* cx) {
    JS::RealmOptions options;
    static const JSClass kPlainGlobal = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr,
                                         nullptr};
    JS::RootedObject fresh(cx, JS_NewGlobalObject(cx, &kPlainGlobal, nullptr, JS::FireOnNewGlobalHook, options));
    std::set<std::string> names;
    if (!fresh) {
        ADD_FAILURE() << "no fresh global";
        return names;
    }
    std::string joined;
    {
        JSAutoRealm realm(cx, fresh);
        EXPECT_TRUE(JS::InitRealmStandardClasses(cx));
        const char* text = "Object.getOwnPropertyNames(globalThis).join(' ')";
        JS::CompileOptions opts(cx);
        JS::SourceText<mozilla::Utf8Unit> source;
        JS::RootedValue v(cx);
        EXPECT_TRUE(source.init(cx, text, strlen(text), JS::SourceOwnership::Borrowed));
        EXPECT_TRUE(JS::Evaluate(cx, opts, source, &v));
        JS::RootedString s(cx, v.toString());
        JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, s);
        joined = chars.get();
    }
    for (const std::string& n : words(joined)) {
        names.insert(n);
    }
    return names;
}

std::string quotedList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const std::string& i : items) {
        out += (out.size() > 1 ? ",'" : "'") + i + "'";
    }
    return out + "]";
}

class SurfaceManifestTest : public ScriptHostTest {};

TEST_F(SurfaceManifestTest, BuiltSurfaceEqualsTheCheckedInManifest) {
    registerEngine();
    std::vector<std::string> manifest = lines(readFile(kTables + "/manifest.txt"));
    ASSERT_FALSE(manifest.empty());

    // The expected text object by object, in the manifest's order.
    std::vector<std::string> objects;
    std::map<std::string, std::string> expected;
    std::vector<std::string> classes;
    std::vector<std::string> plainObjects;
    for (const std::string& line : manifest) {
        std::string owner = ownerOf(line);
        if (!expected.count(owner)) {
            objects.push_back(owner);
        }
        expected[owner] += line + "\n";
        std::vector<std::string> w = words(line);
        if (w[1] == "class") {
            classes.push_back(w[0]);
        } else if (w[1] == "object") {
            plainObjects.push_back(w[0]);
        }
    }
    std::vector<std::string> standard;
    for (const std::string& n : standardGlobalNames(cx)) {
        standard.push_back(n);
    }

    // The dump walks what scripts see, in property order: a class's
    // prototype, then its constructor; an object's own functions; the global
    // object's names that neither the standard classes nor a manifest object
    // account for.
    std::string dump = R"JS((function (objects, classes, plain, standard) {
  var skip = {};
  classes.concat(plain).concat(standard).forEach(function (p) { skip[p] = true; });
  function resolve(path) {
    return path.split('.').reduce(function (o, k) { return o === undefined ? undefined : o[k]; }, globalThis);
  }
  function holderOf(path) {
    var i = path.lastIndexOf('.');
    return i < 0 ? globalThis : resolve(path.substring(0, i));
  }
  function leaf(path) { return path.substring(path.lastIndexOf('.') + 1); }
  function attrs(d) {
    return (d.enumerable ? 1 : 0) + (d.writable === false ? 2 : 0) + (d.configurable ? 0 : 4);
  }
  function member(prefix, o, k, kind) {
    var d = Object.getOwnPropertyDescriptor(o, k);
    if (d.get || d.set) {
      return prefix + k + ' property ' + (d.set ? 'get,set' : 'get') + ' attrs=' + attrs(d) + '\n';
    }
    if (typeof d.value !== 'function') {
      return prefix + k + ' value ' + String(d.value) + ' attrs=' + attrs(d) + '\n';
    }
    return prefix + k + ' ' + kind + ' ' + d.value.length + ' attrs=' + attrs(d) + '\n';
  }
  var out = {};
  objects.forEach(function (path) {
    var text = '';
    if (classes.indexOf(path) >= 0) {
      var C = resolve(path);
      if (typeof C !== 'function') { out[path] = path + ' missing\n'; return; }
      var d = Object.getOwnPropertyDescriptor(holderOf(path), leaf(path));
      text += path + ' class ' + C.length + ' attrs=' + attrs(d) + '\n';
      Object.getOwnPropertyNames(C.prototype).forEach(function (k) {
        if (k === 'constructor') {
          if (C.prototype.constructor !== C) {
            text += path + '.constructor constructor ' + C.prototype.constructor.length + '\n';
          }
          return;
        }
        text += member(path + '.', C.prototype, k, 'method');
      });
      Object.getOwnPropertyNames(C).forEach(function (k) {
        if (k === 'length' || k === 'name' || k === 'prototype') { return; }
        text += member(path + '.', C, k, 'static');
      });
    } else {
      var o = path === 'global' ? globalThis : resolve(path);
      if (o === undefined || o === null) { out[path] = path + ' missing\n'; return; }
      if (path !== 'global') {
        text += path + ' object attrs=' + attrs(Object.getOwnPropertyDescriptor(holderOf(path), leaf(path))) + '\n';
      }
      var prefix = path === 'global' ? '' : path + '.';
      Object.getOwnPropertyNames(o).forEach(function (k) {
        if (skip[prefix + k]) { return; }
        text += member(prefix, o, k, 'function');
      });
    }
    out[path] = text;
  });
  return objects.map(function (p) { return out[p]; }).join('');
}))JS";
    dump += "(" + quotedList(objects) + "," + quotedList(classes) + "," + quotedList(plainObjects) + "," +
            quotedList(standard) + ")";
    std::string actual = evalString(dump.c_str());

    std::string wanted;
    for (const std::string& o : objects) {
        wanted += expected[o];
    }
    EXPECT_EQ(actual, wanted);
}

TEST_F(SurfaceManifestTest, WhatIsStillToBuildIsNamedAndAbsent) {
    registerEngine();
    std::vector<std::string> pendingClasses;
    std::vector<std::string> pendingRegistrations;
    const std::string pendingText = readFile(kTables + "/pending.tbl");
    for (const std::string& line : lines(pendingText)) {
        std::vector<std::string> w = words(line);
        if (w.size() == 2 && w[0] == "class") {
            pendingClasses.push_back(w[1]);
        } else if (w.size() == 2 && w[0] == "registration") {
            pendingRegistrations.push_back(w[1]);
        }
    }
    // The file was read (every class and registration may be built by now:
    // its comments remain).
    ASSERT_NE(pendingText.find("# What the script surface still lacks."), std::string::npos);
    // The list keeps the slots still to build by name, empty.
    EXPECT_EQ(jsb::pendingRegistrations(), pendingRegistrations);
    std::cout << "still to build: " << pendingRegistrations.size() << " registrations, " << pendingClasses.size()
              << " classes\n";
    for (const std::string& r : pendingRegistrations) {
        std::cout << "  registration " << r << "\n";
    }
    for (const std::string& c : pendingClasses) {
        std::cout << "  class " << c << "\n";
        // Engine classes take the script name without their prefix.
        if (c.rfind("CC", 0) == 0) {
            std::string name = c.substr(2);
            EXPECT_TRUE(evalBool(("typeof cc." + name + " === 'undefined'").c_str()))
                << c << " is built: remove it from pending.tbl";
        }
    }
}

} // namespace
} // namespace engine::test
