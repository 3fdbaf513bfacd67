#!/usr/bin/env python3
"""Holds the settings to their contract (engine/support/Settings.h), read from
the sources of the production tree:

- every key is read only through its declaration: an IntSetting or a
  RealSetting (a number with its range), a HostPathSetting, a TextSetting, a
  FlagSetting or a SecretSetting. A bare getInt/getDouble on the settings
  skips the range check at start; a bare getString/getBool/find leaves the key
  out of the list the start holds a settings file's keys against;
- each key is declared once;
- each declaration is handed to the start by a declareSettings({...}) of its
  own file (the file's part of its library's registration function): one
  left out would be neither checked at start nor kept from the bundle;
- README.md names every key the code reads: each declared one, and each the
  engine's configuration is asked for (conf->getNumber("engine.fps", ...));
- README.md's list of the keys a bundle cannot set (the clause saying "a
  bundle cannot set", to its ";" or ".") is exactly the HostPathSetting
  declarations.

Usage: check_settings.py SOURCE_DIR      (exit 1 listing each problem)
       check_settings.py --self-test     (the checks catch what they should)
"""
import os
import re
import sys
import tempfile

# The directories of the production tree; tests, fuzz targets and benchmarks
# read settings by hand on purpose.
SKIPPED = {"tests", "fuzz", "bench", "tools", "samples", "cmake", "build", ".git"}
SETTINGS_SOURCE = os.path.join("engine", "support", "Settings.cpp")

KEY = r'[a-z][a-z0-9_]*(?:\.[a-z0-9_]+)+'
CONSTANT = re.compile(r'\b(k\w+)\s*(?:\[\])?\s*=\s*"(' + KEY + r')"')
KINDS = r'(?:IntSetting|RealSetting|HostPathSetting|TextSetting|FlagSetting|SecretSetting)'
NAMED = r'[({]\s*(?:"(' + KEY + r')"|(?:\w+::)*(k\w+))'
DECLARATION = re.compile(r'\b(' + KINDS + r')\s+\w+\s*' + NAMED)
DECLARED_OBJECT = re.compile(r'\b' + KINDS + r'\s+(\w+)\s*' + NAMED)
HANDED_OVER = re.compile(r'\bdeclareSettings\(\s*\{([^}]*)\}')
# A settings object: the shared one, or a variable named for it.
RECEIVER = r'(?:Settings::shared\(\)|\b\w*[sS]ettings\b)\s*(?:\.|->)\s*'
BARE_READ = re.compile(RECEIVER + r'(getInt|getDouble|getString|getBool|find)\s*\(')
NUMERIC_READS = {"getInt", "getDouble"}
# The engine's configuration (its "engine.*" values), asked for by key.
CONFIGURATION_READ = re.compile(r'\bconf\s*(?:\.|->)\s*(?:getString|getBool|getNumber|getCString)\s*\(\s*(?:"(' +
                                KEY + r')"|(?:\w+::)*(k\w+))')
# The list runs from "a bundle cannot set" to the end of its clause.
README_BUNDLE_LIST = re.compile(r'[Aa] bundle cannot set\b(.*?)(?:;|\.\s|\n\n|$)', re.S)


def sources(root):
    for dirpath, dirnames, names in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel == ".":
            dirnames[:] = [d for d in dirnames if d not in SKIPPED and not d.startswith("build")]
        for name in sorted(names):
            if name.endswith((".h", ".hpp", ".cpp", ".cc", ".mm")):
                path = os.path.join(dirpath, name)
                yield os.path.relpath(path, root), open(path, encoding="utf-8", errors="replace").read()


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def with_constants(files):
    """Each file with its key constants: the file's own, else a header's."""
    shared = {}
    for _, text in files:
        for m in CONSTANT.finditer(text):
            shared[m.group(1)] = m.group(2)
    for rel, text in files:
        yield rel, text, {**shared, **{m.group(1): m.group(2) for m in CONSTANT.finditer(text)}}


def declarations(root):
    """(kind, key, where) of every declaration of the production tree."""
    out = []
    for rel, text, constants in with_constants(list(sources(root))):
        for m in DECLARATION.finditer(text):
            key = m.group(2) or constants.get(m.group(3))
            if key:
                out.append((m.group(1), key, f"{rel}:{line_of(text, m.start())}"))
    return out


def problems(root):
    found = []
    declared = {}  # key -> [(kind, where)]
    for kind, key, where in declarations(root):
        declared.setdefault(key, []).append((kind, where))
    read = {}  # key -> where
    for rel, text, constants in with_constants(list(sources(root))):
        for m in CONFIGURATION_READ.finditer(text):
            key = m.group(1) or constants.get(m.group(2))
            if key:
                read.setdefault(key, f"{rel}:{line_of(text, m.start())}")
        handed = {n for m in HANDED_OVER.finditer(text) for n in re.findall(r'&\s*(\w+)', m.group(1))}
        for m in DECLARED_OBJECT.finditer(text):
            if m.group(1) not in handed:
                found.append(f"{rel}:{line_of(text, m.start())}: {m.group(1)} is declared but no declareSettings "
                             "of its file hands it over (its library's registration), so the start never checks it")
        if rel == SETTINGS_SOURCE:
            continue
        for m in BARE_READ.finditer(text):
            if m.group(1) in NUMERIC_READS:
                found.append(f"{rel}:{line_of(text, m.start())}: a numeric setting read by {m.group(1)} outside a "
                             "declaration (declare it as an IntSetting or RealSetting with its range)")
            else:
                found.append(f"{rel}:{line_of(text, m.start())}: a setting read by {m.group(1)} outside a "
                             "declaration (declare it as a TextSetting, FlagSetting or SecretSetting)")
    for key, places in sorted(declared.items()):
        if len(places) > 1:
            found.append(f"{key} is declared {len(places)} times: " + ", ".join(w for _, w in places))
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    for key in sorted(set(declared) | set(read)):
        if f"`{key}`" not in readme:
            where = declared[key][0][1] if key in declared else read[key]
            found.append(f"README.md does not name the setting `{key}` ({where})")
    host = {k for k, places in declared.items() if any(kind == "HostPathSetting" for kind, _ in places)}
    m = README_BUNDLE_LIST.search(readme)
    listed = set(re.findall(r'`(' + KEY + r')`', m.group(1))) if m else set()
    if not m:
        found.append('README.md has no list of the keys a bundle cannot set ("A bundle cannot set ...")')
    for key in sorted(host - listed):
        found.append(f"README.md's list of the keys a bundle cannot set leaves out `{key}`")
    for key in sorted(listed - host):
        found.append(f"README.md lists `{key}` as a key a bundle cannot set, but no HostPathSetting declares it")
    return found


def self_test():
    """Each check fails on a small tree that breaks it, and passes on one
    that keeps it."""
    good_readme = ("Settings: `a.count`, `a.seconds`, `a.name`, `a.file`, `a.on`, `a.key`, `c.fps`.\n\n"
                   "A bundle cannot set the keys that name a file:\n`a.file`; `a.name` is a name.\n")
    good = {
        "engine/a.cpp": ('const IntSetting kCount("a.count", 1, 0, 9);\n'
                         'const RealSetting kSeconds(kSecondsSetting, 1.0, 0.0, 9.0);\n'
                         'const HostPathSetting kFile("a.file", "");\n'
                         'const TextSetting kName(Holder::kNameSetting, "");\n'
                         'const FlagSetting kOn("a.on", false);\n'
                         'const SecretSetting kKey("a.key");\n'
                         'double fps = conf->getNumber("c.fps", 60);\n'
                         'void declareA() {\n    declareSettings({&kCount, &kSeconds});\n'
                         '    declareSettings({&kFile});\n    declareSettings({&kName});\n'
                         '    declareSettings({&kOn});\n    declareSettings({&kKey});\n}\n'),
        "engine/a.h": ('static constexpr const char* kSecondsSetting = "a.seconds";\n'
                       'struct Holder { static constexpr const char* kNameSetting = "a.name"; };\n'),
        "tests/t.cpp": 'int x = Settings::shared().getInt("t.bare", 1);\nauto y = Settings::shared().getString("t.s", "");\n',
        "engine/support/Settings.cpp": 'int64_t v = settings.getInt(key, 0);\nauto t = settings.find(key);\n',
        "README.md": good_readme,
    }
    cases = [
        ("a tree that keeps every rule", {}, None),
        ("a bare numeric read", {"engine/b.cpp": 'auto s = Settings::shared().getDouble("a.seconds", 5);\n'},
         "engine/b.cpp:1: a numeric setting read by getDouble outside a declaration"),
        ("a bare read through a reference", {"engine/b.cpp": 'const Settings& settings = Settings::shared();\n'
                                             'long n = settings.getInt("a.count", 5) * 1000;\n'},
         "engine/b.cpp:2: a numeric setting read by getInt"),
        ("a key declared twice", {"engine/b.cpp": 'const IntSetting kAgain("a.count", 1, 0, 9);\n'},
         "a.count is declared 2 times"),
        ("a declared key README leaves out", {"engine/b.cpp": 'const IntSetting kNew("b.new", 1, 0, 9);\n'},
         "README.md does not name the setting `b.new` (engine/b.cpp:1)"),
        ("a declaration no registration hands over",
         {"engine/b.cpp": 'const IntSetting kNew("a.count2", 1, 0, 9);\nconst IntSetting kOther("a.seconds2", 1, 0, 9);\n'
                          'void declareB() { declareSettings({&kOther}); }\n'},
         "engine/b.cpp:1: kNew is declared but no declareSettings of its file hands it over"),
        ("a configuration key README leaves out", {"engine/b.cpp": 'bool f = conf->getBool("b.flag", false);\n'},
         "README.md does not name the setting `b.flag`"),
        ("a text read by name", {"engine/b.cpp": 'std::string h = Settings::shared().getString("a.name", "");\n'},
         "engine/b.cpp:1: a setting read by getString outside a declaration"),
        ("a flag read by name", {"engine/b.cpp": 'const Settings& s = Settings::shared();\n'
                                 'bool on = settings.getBool("a.on", false);\n'},
         "engine/b.cpp:2: a setting read by getBool outside a declaration"),
        ("a secret found by name", {"engine/b.cpp": 'auto k = Settings::shared().find("a.key");\n'},
         "engine/b.cpp:1: a setting read by find outside a declaration"),
        ("a text declaration no registration hands over",
         {"engine/b.cpp": 'const TextSetting kHost("b.host", "");\n'},
         "engine/b.cpp:1: kHost is declared but no declareSettings of its file hands it over"),
        ("a secret declared twice", {"engine/b.cpp": 'const SecretSetting kAgain("a.key");\n'
                                     'void declareB() { declareSettings({&kAgain}); }\n'},
         "a.key is declared 2 times"),
        ("a flag README leaves out", {"engine/b.cpp": 'const FlagSetting kNew("b.on", true);\n'
                                      'void declareB() { declareSettings({&kNew}); }\n'},
         "README.md does not name the setting `b.on` (engine/b.cpp:1)"),
        ("a host path missing from the bundle list",
         {"engine/b.cpp": 'const HostPathSetting kDir("a.name", "");\n'},
         "README.md's list of the keys a bundle cannot set leaves out `a.name`"),
        ("a bundle list naming no host path", {"README.md": good_readme + "\nA bundle cannot set `a.count`.\n"},
         None),  # the first list is the one read
        ("no bundle list", {"README.md": "Settings: `a.count`, `a.seconds`, `a.name`, `a.file`.\n"},
         "README.md has no list of the keys a bundle cannot set"),
        ("a listed key no declaration has",
         {"README.md": good_readme.replace("`a.file`;", "`a.file`, `a.count`;")},
         "README.md lists `a.count` as a key a bundle cannot set"),
    ]
    failed = 0
    for name, changes, expected in cases:
        with tempfile.TemporaryDirectory() as tmp:
            for rel, text in {**good, **changes}.items():
                os.makedirs(os.path.dirname(os.path.join(tmp, rel)), exist_ok=True)
                with open(os.path.join(tmp, rel), "w") as f:
                    f.write(text)
            got = problems(tmp)
        ok = (not got) if expected is None else (any(expected in p for p in got))
        if not ok:
            failed += 1
            print(f"self-test: {name}: expected {expected or 'no problem'!r}, got {got}")
    print(f"self-test: {len(cases) - failed} of {len(cases)} cases as expected")
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = problems(argv[1])
    for p in found:
        print(p)
    print(f"{len(found)} settings problems found")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
