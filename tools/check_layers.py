#!/usr/bin/env python3
"""Proves the layering holds at compile time: through a library's include
view, a header of a library below compiles and a header of a library above
is not there at all (the engine's layers, and the extensions' libraries over
the engine). Then the tree rule that keeps the views honest: no include of
our own code names a path with "..", which would reach past a view by the
file system.

    check_layers.py COMPILER BUILD_DIR SOURCE_DIR
    check_layers.py --self-test
"""

import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# (views, library, header, whether it must compile)
CASES = [
    ("engine", "velmo_foundation", "cocoa/CCObject.h", True),
    ("engine", "velmo_foundation", "support/Checks.h", True),
    ("engine", "velmo_foundation", "platform/CCFileUtils.h", False),  # files are the render layer's
    ("engine", "velmo_foundation", "CCDirector.h", False),
    ("engine", "velmo_render", "textures/CCTexture2D.h", True),
    ("engine", "velmo_render", "platform/Stage.h", True),
    ("engine", "velmo_render", "CCDirector.h", False),  # the platform layer reaching up to the director
    ("engine", "velmo_render", "base_nodes/CCNode.h", False),
    ("engine", "velmo_render", "sprite_nodes/CCSprite.h", False),
    ("engine", "velmo_render", "text_input_node/CCIMEDispatcher.h", True),
    ("engine", "velmo_render", "text_input_node/CCTextFieldTTF.h", False),  # a label: the scene's
    ("extensions", "velmo_gui", "GUI/CCControlExtension/CCControlButton.h", True),
    ("extensions", "velmo_gui", "GUI/CCScrollView/CCTableView.h", True),
    ("extensions", "velmo_gui", "CCBReader/CCBReader.h", False),  # the builder reader stands above
    ("extensions", "velmo_ccb", "CCBReader/CCNodeLoaderLibrary.h", True),
    ("extensions", "velmo_ccb", "GUI/CCEditBox/CCEditBox.h", True),
    ("extensions", "velmo_ccb", "Studio/Json/DictionaryHelper.h", False),
    ("extensions", "velmo_studio_data", "Studio/Json/DictionaryHelper.h", True),
    ("extensions", "velmo_studio_data", "Studio/Armature/datas/CCArmatureData.h", True),
    ("extensions", "velmo_studio_data", "Studio/Trigger/ObjectFactory.h", True),  # the factory below all
    ("extensions", "velmo_studio_data", "Studio/Trigger/TriggerMng.h", False),  # the triggers themselves are not
    ("extensions", "velmo_studio_data", "Studio/Armature/CCArmature.h", False),
    ("extensions", "velmo_studio_armature", "Studio/Armature/CCArmature.h", True),
    ("extensions", "velmo_studio_armature", "Studio/GUI/Widget.h", False),
    ("extensions", "velmo_studio_widgets", "Studio/GUI/Button.h", True),
    ("extensions", "velmo_studio_widgets", "GUI/CCControlExtension/CCScale9Sprite.h", True),
    ("extensions", "velmo_studio_widgets", "Studio/Components/ComponentTypes.h", False),  # the factory's old reach
    ("extensions", "velmo_studio_widgets", "Studio/Reader/GUIReader.h", False),
    ("extensions", "velmo_studio_action", "Studio/Action/CCActionManager.h", True),
    ("extensions", "velmo_studio_action", "Studio/Reader/GUIReader.h", False),
    ("extensions", "velmo_studio_trigger", "Studio/Trigger/TriggerMng.h", True),
    ("extensions", "velmo_studio_trigger", "Studio/GUI/Widget.h", False),
    ("extensions", "velmo_studio_components", "Studio/Components/CCComRender.h", True),
    ("extensions", "velmo_studio_components", "Studio/Reader/GUIReader.h", False),  # the render component's old reach
    ("extensions", "velmo_studio_reader", "Studio/Reader/SceneReader.h", True),
    ("extensions", "velmo_studio_reader", "CCBReader/CCData.h", True),
    ("extensions", "velmo_studio_reader", "network/HttpClient.h", False),
    ("extensions", "velmo_physics_nodes", "physics_nodes/CCPhysicsSprite.h", True),
    ("extensions", "velmo_physics_nodes", "GUI/CCControlExtension/CCControl.h", False),
    ("extensions", "velmo_network", "network/WebSocket.h", True),
    ("extensions", "velmo_network", "storage/LocalStorage.h", False),
    ("extensions", "velmo_storage", "storage/LocalStorage.h", True),
    ("extensions", "velmo_storage", "network/HttpClient.h", False),
    ("extensions", "velmo_assets", "AssetsManager/AssetsManager.h", True),
    ("extensions", "velmo_assets", "network/HttpClient.h", False),
]

# The directories of our own code; build trees and third-party code are not.
OWN_TREES = ["engine", "extensions", "audio", "media", "webview", "scripting", "Classes", "proj.linux", "tests",
             "bench", "fuzz"]
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".mm")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]*)"')


def compiles(compiler: str, includes: list[str], header: str) -> tuple[bool, str]:
    with tempfile.TemporaryDirectory() as tmp:
        probe = os.path.join(tmp, "probe.cpp")
        with open(probe, "w") as f:
            f.write(f'#include "{header}"\n')
        args = [compiler, "-std=c++20", "-fsyntax-only"]
        for inc in includes:
            args += ["-I", inc]
        r = subprocess.run(args + [probe], capture_output=True, text=True)
        return r.returncode == 0, r.stderr


def check_views(compiler: str, build: str, source: str) -> list[str]:
    def probe(case):
        views, library, header, _ = case
        view = os.path.join(build, f"{views}-views", library)
        if not os.path.isdir(view):
            return None
        # The extensions see the engine and the sound engine whole.
        includes = [view]
        if views != "engine":
            includes += [os.path.join(source, d) for d in ("engine", "audio", "media")]
        return compiles(compiler, includes, header)

    # Two compilers at a time: each probe parses a layer's headers.
    with ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(probe, CASES))
    failures = []
    for (views, library, header, wanted), result in zip(CASES, results):
        if result is None:
            failures.append(f"{library}: no view at {os.path.join(build, f'{views}-views', library)}")
            continue
        ok, err = result
        if ok != wanted:
            failures.append(f"{header} through {library}: {'compiled' if ok else 'failed'}\n{err[:800]}")
        elif not wanted and f"{header}: No such file" not in err and f"'{header}' file not found" not in err:
            failures.append(f"{header} through {library} failed for another reason:\n{err[:800]}")
    return failures


def parent_includes(root: str) -> list[str]:
    """Every include of our own trees below root that names a ".." component."""
    found = []
    for tree in OWN_TREES:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, tree)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and ".." in m.group(1).replace("\\", "/").split("/"):
                            found.append(f"{os.path.relpath(path, root)}:{number}: #include \"{m.group(1)}\"")
    return found


def self_test() -> int:
    """The ".." rule on a fixture tree: it finds the reach past a wall, and
    only it."""
    with tempfile.TemporaryDirectory() as tmp:
        files = {
            "engine/platform/Reach.cpp": '#include "../CCDirector.h"\n',
            "tests/unit/a/Deep.h": '  #  include "../../support/X.h"\n',
            "engine/platform/Fine.cpp": '#include "CCDirector.h"\n#include <../sys/x.h>\n// #include "../not.h" in a comment\n',
            "engine/Dotted.h": '#include "a..b/c.h"\n',
            "build/asan/Generated.cpp": '#include "../engine/x.h"\n',
            "tests/unit/a/notes.txt": '#include "../x.h"\n',
        }
        for rel, text in files.items():
            path = os.path.join(tmp, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        found = parent_includes(tmp)
        expected = ['engine/platform/Reach.cpp:1: #include "../CCDirector.h"',
                    'tests/unit/a/Deep.h:1: #include "../../support/X.h"']
        if found != expected:
            print("check_layers self-test: expected", expected, "found", found)
            return 1
    print("check_layers self-test: the rule finds exactly the two reaches")
    return 0


def main() -> int:
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    compiler, build, source = sys.argv[1], sys.argv[2], sys.argv[3]
    failures = check_views(compiler, build, source)
    reaches = parent_includes(source)
    for f in failures:
        print("check_layers:", f)
    for r in reaches:
        print("check_layers: an include reaches past the views by '..':", r)
    print(f"check_layers: {len(CASES) - len(failures)} of {len(CASES)} cases hold; "
          f"{len(reaches)} includes name '..'")
    return 1 if failures or reaches else 0


if __name__ == "__main__":
    sys.exit(main())
