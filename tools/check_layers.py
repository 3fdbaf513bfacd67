#!/usr/bin/env python3
"""Proves the engine's layering holds at compile time: through a layer's
include view, a header of the layer below compiles and a header of a layer
above is not there at all.

    check_layers.py COMPILER VIEWS_DIR
"""

import os
import subprocess
import sys
import tempfile

# (view, header, whether it must compile)
CASES = [
    ("velmo_foundation", "cocoa/CCObject.h", True),
    ("velmo_foundation", "support/Checks.h", True),
    ("velmo_foundation", "platform/CCFileUtils.h", False),  # files are the render layer's
    ("velmo_foundation", "CCDirector.h", False),
    ("velmo_render", "textures/CCTexture2D.h", True),
    ("velmo_render", "platform/Stage.h", True),
    ("velmo_render", "CCDirector.h", False),  # the platform layer reaching up to the director
    ("velmo_render", "base_nodes/CCNode.h", False),
    ("velmo_render", "sprite_nodes/CCSprite.h", False),
    ("velmo_render", "text_input_node/CCIMEDispatcher.h", True),
    ("velmo_render", "text_input_node/CCTextFieldTTF.h", False),  # a label: the scene's
]


def compiles(compiler: str, view: str, header: str) -> tuple[bool, str]:
    with tempfile.TemporaryDirectory() as tmp:
        probe = os.path.join(tmp, "probe.cpp")
        with open(probe, "w") as f:
            f.write(f'#include "{header}"\n')
        r = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", "-I", view, probe],
                           capture_output=True, text=True)
        return r.returncode == 0, r.stderr


def main() -> int:
    compiler, views = sys.argv[1], sys.argv[2]
    failures = []
    for view, header, wanted in CASES:
        ok, err = compiles(compiler, os.path.join(views, view), header)
        if ok != wanted:
            failures.append(f"{header} through {view}: {'compiled' if ok else 'failed'}\n{err[:800]}")
        elif not wanted and "No such file" not in err:
            failures.append(f"{header} through {view} failed for another reason:\n{err[:800]}")
    for f in failures:
        print("check_layers:", f)
    print(f"check_layers: {len(CASES) - len(failures)} of {len(CASES)} cases hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
