#!/usr/bin/env python3
"""Holds the map of README.md to the configured build: every library,
module and program the build defines (BUILD_DIR/velmo_map.txt, written at
configure time), every binding group of the tables and every callback of
the registration list, every library registration function of the
client's list of its parts (Classes/ClientRegistration.cpp), and every
directory of extensions/ (two levels deep) is named there, and nothing it
names in their place is gone; the layer picture at the head of "What is
there" shows every library, module and program, each above what it links
(the build's "links" lines), and every place its table of split folders
names is there; and the figures HACKING.md quotes are the build's. The
self-test shows each one change of a fixture, and (given the build) of
this tree, giving exactly the one problem that names it.

    check_map.py BUILD_DIR SOURCE_DIR
    check_map.py --self-test [BUILD_DIR SOURCE_DIR]
"""

import dataclasses
import os
import re
import sys

MAP_FILE = "velmo_map.txt"
TABLES = os.path.join("scripting", "javascript", "bindings", "tables")
CLIENT_PARTS = os.path.join("Classes", "ClientRegistration.cpp")
NUMBER_WORDS = {"one": 1, "two": 2, "three": 3, "four": 4, "five": 5, "six": 6, "seven": 7, "eight": 8,
                "nine": 9, "ten": 10, "eleven": 11, "twelve": 12, "sixteen": 16}

# The figures HACKING.md quotes: the build's name for it, what it is, and the
# phrase it stands in (the figure is its group, in digits or words).
FIGURES = [
    ("unit_test_timeout", "the unit test time-out (seconds)", re.compile(r"label `unit`, (\w+) s time-out")),
    ("unit_test_further_case_timeout", "a unit suite's time-out for each further case (seconds)",
     re.compile(r"and (\w+) s for each further one")),
    ("unity_batch_size", "the size of the test files' unity groups", re.compile(r"unity groups of (\w+)")),
]


@dataclasses.dataclass
class MapTree:
    readme: str
    hacking: str
    targets: list  # (kind, name, source directory), as the build defines them
    figures: dict  # name -> value, as the build sets them
    groups: dict  # binding group -> the registration callbacks its order.tbl defines
    registrations: list  # the registration list, in order
    extension_dirs: list  # "extensions/A" and "extensions/A/B"
    extension_paths: set  # every file and directory below extensions/, relative to the source root
    present: set  # the places the table of split folders names that are in the tree
    links: dict = dataclasses.field(default_factory=dict)  # target -> the targets of ours it links
    parts: list = dataclasses.field(default_factory=list)  # the client's list: its registration functions


PICTURE_HEAD = "## What is there"
TABLE_HEAD = "Where a folder and a library part:"


def layer_picture(readme: str):
    """The first ```text block after the heading of "What is there", or None."""
    start = readme.find(PICTURE_HEAD)
    if start < 0:
        return None
    found = re.compile(r"^```text\n(.*?)^```", re.M | re.S).search(readme, start)
    next_section = readme.find("\n## ", start + len(PICTURE_HEAD))
    if not found or (next_section >= 0 and found.start() > next_section):
        return None
    return found.group(1)


def table_places(readme: str) -> list:
    """The places the first column of the table of split folders names."""
    start = readme.find(TABLE_HEAD)
    if start < 0:
        return []
    places = []
    for line in readme[start:].split("\n")[1:]:
        if line.strip() and not line.startswith("|"):
            break
        cells = line.split("|")
        if len(cells) > 2:
            places += re.findall(r"`([^`\s]+)`", cells[1])
    return places


def read_build_map(build: str) -> tuple[list, dict, dict]:
    path = os.path.join(build, MAP_FILE)
    targets, figures, links = [], {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) == 3 and words[0] == "figure":
                figures[words[1]] = int(words[2])
            elif len(words) >= 3 and words[0] == "links":
                links[words[1]] = words[2:]
            elif len(words) == 3:
                targets.append(tuple(words))
            elif words:
                raise ValueError(f"{path}: unreadable line {line!r}")
    return targets, figures, links


def read_map_tree(build: str, source: str) -> MapTree:
    targets, figures, links = read_build_map(build)
    tables = os.path.join(source, TABLES)
    groups = {}
    for group in sorted(os.listdir(tables)):
        order = os.path.join(tables, group, "order.tbl")
        if not os.path.isfile(order):
            continue
        callbacks = []
        with open(order, encoding="utf-8") as f:
            for line in f:
                words = line.split()
                if len(words) == 3 and words[0] in ("registration", "extension"):
                    callbacks.append(words[1])
        groups[group] = callbacks
    with open(os.path.join(tables, "registrations.tbl"), encoding="utf-8") as f:
        registrations = [line.strip() for line in f if line.strip() and not line.lstrip().startswith("#")]
    dirs, paths = [], {"extensions"}
    ext_root = os.path.join(source, "extensions")
    for dirpath, dirnames, filenames in os.walk(ext_root):
        dirnames.sort()
        rel = os.path.relpath(dirpath, source).replace(os.sep, "/")
        paths.add(rel)
        if rel != "extensions" and rel.count("/") <= 2:
            dirs.append(rel)
        paths.update(f"{rel}/{name}" for name in filenames)
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    with open(os.path.join(source, "HACKING.md"), encoding="utf-8") as f:
        hacking = f.read()
    present = {place for place in table_places(readme) if os.path.exists(os.path.join(source, place))}
    with open(os.path.join(source, CLIENT_PARTS), encoding="utf-8") as f:
        parts = re.findall(r'\{"\w+",\s*&(?:\w+::)*(\w+)\}', f.read())
    return MapTree(readme, hacking, targets, figures, groups, registrations, dirs, paths, present, links, parts)


def figure_value(text: str):
    if text.isdigit():
        return int(text)
    return NUMBER_WORDS.get(text.lower())


def map_problems(tree: MapTree) -> list[str]:
    """What README.md leaves out of the build's map or names that is not
    there, and each figure of HACKING.md that is not the build's."""
    problems = []
    readme = tree.readme
    names = {name for _, name, _ in tree.targets}
    for kind, name, where in tree.targets:
        if f"`{name}`" not in readme:
            problems.append(f"README.md does not name the {kind} `{name}` ({where}/)")
    for group in tree.groups:
        if f"group `{group}`" not in readme:
            problems.append(f"README.md does not name the binding group `{group}` (write \"group `{group}`\")")
    callbacks = list(tree.registrations)
    callbacks += [c for group in tree.groups.values() for c in group if c not in callbacks]
    for callback in callbacks:
        if f"`{callback}`" not in readme:
            problems.append(f"README.md does not name the registration `{callback}`")
    for part in tree.parts:
        if f"`{part}`" not in readme:
            problems.append(f"README.md does not name the client part `{part}` ({CLIENT_PARTS})")
    for d in tree.extension_dirs:
        if not re.search(re.escape(d) + r"[/`]", readme):
            problems.append(f"README.md does not name the directory `{d}/`")
    # What the map names in those places must still be there.
    for name in sorted(set(re.findall(r"`(velmo_[a-z0-9_]+)`", readme)) - names):
        problems.append(f"README.md names `{name}`, which the build does not define")
    for group in sorted(set(re.findall(r"group `([a-z0-9_]+)`", readme)) - set(tree.groups)):
        problems.append(f"README.md names the binding group `{group}`, which the tables do not have")
    for path in sorted(set(re.findall(r"`(extensions/[^`\s]*)`", readme))):
        if path.rstrip("/") not in tree.extension_paths:
            problems.append(f"README.md names `{path}`, which is not in the tree")
    # The layer picture: every target the map names, and only the build's.
    picture = layer_picture(readme)
    if picture is None:
        problems.append(f"README.md has no layer picture (a ```text block under \"{PICTURE_HEAD}\")")
    else:
        shown = set(re.findall(r"\bvelmo(?:_[a-z0-9]+)*\b", picture))
        for kind, name, _ in tree.targets:
            if f"`{name}`" in readme and name not in shown:
                problems.append(f"README.md's layer picture does not show the {kind} `{name}`")
        backticked = set(re.findall(r"`(velmo_[a-z0-9_]+)`", readme))
        for name in sorted(shown - names - backticked):
            problems.append(f"README.md's layer picture shows `{name}`, which the build does not define")
        # Highest first: what a library links stands on a row below its own.
        row = {}
        for number, line in enumerate(picture.split("\n")):
            for name in re.findall(r"\bvelmo(?:_[a-z0-9]+)*\b", line):
                row.setdefault(name, number)
        for target, linked in sorted(tree.links.items()):
            for below in linked:
                if target in row and below in row and row[below] <= row[target]:
                    problems.append(f"README.md's layer picture does not put `{below}` below `{target}`, "
                                    "which links it")
    places = table_places(readme)
    if not places:
        problems.append(f"README.md has no table of split folders (\"{TABLE_HEAD}\")")
    for place in places:
        if place not in tree.present:
            problems.append(f"README.md's table of split folders names `{place}`, which is not in the tree")
    # A phrase may be wrapped across lines.
    hacking = " ".join(tree.hacking.split())
    for key, what, phrase in FIGURES:
        quoted = phrase.findall(hacking)
        if not quoted:
            problems.append(f"HACKING.md no longer quotes {what} (\"{phrase.pattern}\")")
        for text in quoted:
            if figure_value(text) != tree.figures.get(key):
                problems.append(f"HACKING.md gives {what} as {text}; the build's is {tree.figures.get(key)}")
    return problems


def check_map(build: str, source: str) -> int:
    if not os.path.isfile(os.path.join(build, MAP_FILE)):
        print(f"check_map: {build} has no {MAP_FILE}: configure it again (velmo_write_map)")
        return 1
    tree = read_map_tree(build, source)
    problems = map_problems(tree)
    for p in problems:
        print("check_map:", p)
    print(f"check_map: the map names {len(tree.targets)} targets, {len(tree.groups)} binding groups and "
          f"{len(tree.extension_dirs)} extension directories; {len(problems)} problems")
    return 1 if problems else 0


def map_fixture() -> MapTree:
    readme = ("## What is there\n\n```text\nvelmo\nvelmo_bindings_cc\nvelmo_decoder\n"
              "velmo_gui velmo_net\nvelmo_high\nvelmo_low\n```\n\n" + TABLE_HEAD + "\n\n"
              "| place | library |\n| --- | --- |\n| `extensions/GUI/Box/` | `velmo_gui` |\n\n"
              "- `velmo_low` over `velmo_high` (`registerLow`)\n"
              "- `velmo_gui` (`extensions/GUI/`: `extensions/GUI/Box/`), `velmo_net` (`extensions/net/`)\n"
              "- `velmo_decoder`, a module; `velmo`, the client\n"
              "- `velmo_bindings_cc`, group `cc` (`register_cc`, `register_cc_manual`); "
              "group `host` (`registerDefaultClasses`)\n")
    hacking = ("one ctest entry (label `unit`, 90 s time-out for the first case and 30 s for each further one);"
               " in unity groups of eight (one translation unit)\n")
    targets = [("library", "velmo_low", "engine"), ("library", "velmo_high", "engine"),
               ("library", "velmo_gui", "extensions"), ("library", "velmo_net", "extensions"),
               ("module", "velmo_decoder", "media"), ("library", "velmo_bindings_cc", "scripting"),
               ("program", "velmo", "proj.linux")]
    groups = {"cc": ["register_cc", "register_cc_manual"], "host": ["registerDefaultClasses"]}
    dirs = ["extensions/GUI", "extensions/GUI/Box", "extensions/net"]
    paths = set(dirs) | {"extensions/GUI/Box/Box.h", "extensions/net/Old"}
    links = {"velmo": ["velmo_bindings_cc"], "velmo_gui": ["velmo_high"], "velmo_high": ["velmo_low"]}
    return MapTree(readme, hacking, targets, {"unit_test_timeout": 90, "unit_test_further_case_timeout": 30, "unity_batch_size": 8}, groups,
                   ["register_cc", "register_cc_manual"], dirs, paths, {"extensions/GUI/Box/"}, links, ["registerLow"])


def changed(tree: MapTree, **fields) -> MapTree:
    return dataclasses.replace(tree, **fields)


def map_self_test() -> list[str]:
    """The map check on a fixture: the whole map passes, and each one change
    gives exactly one problem, the one that names what changed."""
    tree = map_fixture()
    failures = []
    base = map_problems(tree)
    if base:
        failures.append(f"the complete fixture has problems: {base}")
    cases = [
        ("a library not named", changed(tree, readme=tree.readme.replace("`velmo_high`", "the next")),
         "library `velmo_high`"),
        ("a library added", changed(tree, targets=tree.targets + [("library", "velmo_new", "extensions")]),
         "library `velmo_new`"),
        ("a module added", changed(tree, targets=tree.targets + [("module", "velmo_other", "webview")]),
         "module `velmo_other`"),
        ("a program added", changed(tree, targets=tree.targets + [("program", "velmo_tool", "proj.linux")]),
         "program `velmo_tool`"),
        ("a group added", changed(tree, groups={**tree.groups, "gl": []}), "binding group `gl`"),
        ("a registration added", changed(tree, registrations=tree.registrations + ["register_gl"]),
         "registration `register_gl`"),
        ("a group's own registration added", changed(tree, groups={**tree.groups, "host": ["registerDefaultClasses",
                                                                                          "register_host_extra"]}),
         "registration `register_host_extra`"),
        ("a client part added", changed(tree, parts=tree.parts + ["registerHigh"]), "client part `registerHigh`"),
        ("a directory added", changed(tree, extension_dirs=tree.extension_dirs + ["extensions/Studio"]),
         "directory `extensions/Studio/`"),
        ("a directory added below one", changed(tree, extension_dirs=tree.extension_dirs + ["extensions/net/Ws"]),
         "directory `extensions/net/Ws/`"),
        ("a library gone", changed(tree, targets=[t for t in tree.targets if t[1] != "velmo_net"],
                                   readme=tree.readme + "`velmo_net`\n"), "`velmo_net`, which the build"),
        ("a group gone", changed(tree, readme=tree.readme + "group `sys`\n"), "group `sys`, which"),
        ("a directory gone", changed(tree, readme=tree.readme + "`extensions/Gone/`\n"),
         "`extensions/Gone/`, which"),
        ("a library named but not in the picture", changed(tree, readme=tree.readme.replace("velmo_high\n", "")),
         "picture does not show the library `velmo_high`"),
        ("a library the build lacks in the picture", changed(tree, readme=tree.readme.replace("velmo_net\n",
                                                                                            "velmo_net velmo_old\n")),
         "picture shows `velmo_old`"),
        ("a library put beside what it links", changed(tree, readme=tree.readme.replace("velmo_high\nvelmo_low",
                                                                                      "velmo_high velmo_low")),
         "put `velmo_low` below `velmo_high`"),
        ("a link upwards", changed(tree, links={**tree.links, "velmo_low": ["velmo_gui"]}),
         "put `velmo_gui` below `velmo_low`"),
        ("no layer picture", changed(tree, readme=tree.readme.replace("```text", "```")), "no layer picture"),
        ("a split folder gone", changed(tree, present=set()), "names `extensions/GUI/Box/`, which is not"),
        ("the time-out changed", changed(tree, hacking=tree.hacking.replace("90 s", "30 s")), "as 30; the build's is 90"),
        ("the time-out no longer quoted", changed(tree, hacking=tree.hacking.replace("90 s time-out", "a time-out")),
         "no longer quotes the unit test time-out"),
        ("the further cases' time-out changed",
         changed(tree, hacking=tree.hacking.replace("30 s for each", "20 s for each")), "as 20; the build's is 30"),
        ("the unity group size changed", changed(tree, hacking=tree.hacking.replace("of eight", "of four")),
         "as four; the build's is 8"),
    ]
    for what, mutated, expected in cases:
        found = map_problems(mutated)
        if len(found) != 1 or expected not in found[0]:
            failures.append(f"{what}: expected one problem with {expected!r}, found {found}")
    return failures


def real_map_self_test(build: str, source: str) -> list[str]:
    """The map check on this tree: a library added to the build and not
    named, a library's name taken out of README.md, and out of the layer
    picture, a link upwards, and a figure of HACKING.md changed from the
    build's each give exactly one problem more."""
    tree = read_map_tree(build, source)
    timeout = tree.figures["unit_test_timeout"]

    def with_timeout(seconds):
        return changed(tree, hacking=re.sub(r"label `unit`, \w+ s", f"label `unit`, {seconds} s", tree.hacking))

    cases = [("a library added to the build", tree,
              changed(tree, targets=tree.targets + [("library", "velmo_unnamed", "extensions")]),
              "library `velmo_unnamed`")]
    named = [name for kind, name, _ in tree.targets if kind == "library" and f"`{name}`" in tree.readme]
    if named:
        cases.append((f"`{named[0]}` taken out of README.md", tree,
                      changed(tree, readme=tree.readme.replace(f"`{named[0]}`", "it")), f"library `{named[0]}`"))
        picture = layer_picture(tree.readme) or ""
        if re.search(rf"\b{named[0]}\b", picture):
            cut = picture.replace(named[0], "", 1)
            cases.append((f"`{named[0]}` taken out of the layer picture", tree,
                          changed(tree, readme=tree.readme.replace(picture, cut)),
                          f"picture does not show the library `{named[0]}`"))
    if "velmo_foundation" in tree.links or any(t[1] == "velmo_foundation" for t in tree.targets):
        cases.append(("the foundation linking the scene", tree,
                      changed(tree, links={**tree.links, "velmo_foundation": ["velmo_engine"]}),
                      "put `velmo_engine` below `velmo_foundation`"))
    cases.append(("the unit time-out of HACKING.md changed", with_timeout(timeout), with_timeout(timeout - 60),
                  f"as {timeout - 60}; the build's is {timeout}"))
    failures = []
    for what, before, after, expected in cases:
        base = map_problems(before)
        found = map_problems(after)
        extra = [p for p in found if p not in base]
        if len(found) != len(base) + 1 or len(extra) != 1 or expected not in extra[0]:
            failures.append(f"{what}: expected one problem more, with {expected!r}; found {extra}")
        else:
            print(f"check_map self-test: {what}: {extra[0]}")
    return failures


def self_test(args: list[str]) -> int:
    failures = map_self_test()
    if args:
        failures += real_map_self_test(args[0], args[1])
    for f in failures:
        print("check_map self-test:", f)
    if failures:
        return 1
    print("check_map self-test: the map check finds each change of the fixture" + (" and of this tree" if args else ""))
    return 0


def main() -> int:
    if sys.argv[1:2] == ["--self-test"] and len(sys.argv) in (2, 4):
        return self_test(sys.argv[2:])
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    return check_map(sys.argv[1], sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())
