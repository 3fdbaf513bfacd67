#!/usr/bin/env python3
"""Checks the hand-written binding files: they hold bodies only.

The generated wrapper of a body row takes the call apart, checks `this`
and the argument count and converts the parameters; the tables register
every row. So a file below manual/ may not

- take a call apart or check its count itself (CallArgsFromVp, argc, the
  count messages),
- find or check `this` itself (computeThis, thisv, thisNative, thisAs),
- find a class by evaluating script text, or
- define functions or classes itself (the tables do).

    check_manual.py DIR...        exit 1 and name each offending line
    check_manual.py --self-test   proves the check catches each kind
"""

from __future__ import annotations

import os
import re
import sys
import tempfile

RULES = [
    (re.compile(r"\bCallArgsFromVp\b"), "takes the call apart itself: make it a body row"),
    (re.compile(r"\bargc\b"), "reads the count of the native form: the row's args= checks it"),
    (re.compile(r"\b(countError|plainCountError|countErrorText)\s*\("), "raises a count message: the row's counterr= does"),
    (re.compile(r"\b(computeThis|thisv|thisNative|thisAs)\b"), "finds `this` itself: the row's self= does"),
    (re.compile(r"\b(evaluatedObject|anonEvaluate|JS::Evaluate|JS_EvaluateScript|JS::CompileOptions)\b"),
     "evaluates script text: classes come from the class registry"),
    (re.compile(r"\b(JS_DefineFunction|JS_DefineFunctions|JS_InitClass|JS_FN|JSFunctionSpec|JS_PSGS|JS_PSG|"
                r"JS_LinkConstructorAndPrototype|JS_NewFunction)\b"),
     "defines script functions itself: the tables describe the surface"),
]


def code_only(text: str) -> str:
    """The text with comments and string and character literals blanked, line
    breaks kept, so findings keep their line numbers."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def check_file(path: str) -> list[str]:
    with open(path, encoding="utf-8") as f:
        lines = code_only(f.read()).split("\n")
    found = []
    for number, line in enumerate(lines, 1):
        for pattern, why in RULES:
            if pattern.search(line):
                found.append(f"{path}:{number}: {why}")
    return found


def check(dirs: list[str]) -> list[str]:
    found = []
    for top in dirs:
        for root, _, files in sorted(os.walk(top)):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    found.extend(check_file(os.path.join(root, name)))
    return found


def self_test() -> int:
    bad = {
        "prologue.cpp": "bool f(JSContext* cx, unsigned argc, JS::Value* vp) {\n"
                        "    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);\n    return true;\n}\n",
        "count.cpp": "bool f(JSContext* cx, JS::CallArgs& args) { return jsb::countError(cx, 1, 2); }\n",
        "this.cpp": "bool f(JSContext* cx, JS::CallArgs& args) { JS::RootedObject o(cx); "
                    "return args.computeThis(cx, &o); }\n",
        "evaluate.cpp": "JSObject* f(JSContext* cx) { return jsb::evaluatedObject(cx, \"cc.Menu\"); }\n",
        "define.cpp": "void f(JSContext* cx, JS::HandleObject o) { JS_DefineFunction(cx, o, \"a\", g, 0, 0); }\n",
    }
    good = ("// A body may mention argc and CallArgsFromVp in comments, and \"argc\" in text.\n"
            "bool f(JSContext* cx, JS::CallArgs& args, engine::CCNode* self) {\n"
            "    unsigned given = args.length(); // argc\n    return given > 0;\n}\n")
    with tempfile.TemporaryDirectory() as tmp:
        for name, text in bad.items():
            path = os.path.join(tmp, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            if not check_file(path):
                print(f"check_manual: {name} passed the check")
                return 1
            os.unlink(path)
        path = os.path.join(tmp, "good.cpp")
        with open(path, "w", encoding="utf-8") as f:
            f.write(good)
        if check_file(path):
            print("check_manual: a clean body failed the check:", check_file(path))
            return 1
    print("check_manual: self-test passed")
    return 0


def main(argv: list[str]) -> int:
    if argv == ["--self-test"]:
        return self_test()
    if not argv:
        print(__doc__)
        return 2
    found = check(argv)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
