#!/usr/bin/env python3
"""Lists declarations that keep a raw JSObject*, JS::Value, JSString* or jsval
outside the GC's reach (a data member or an unrooted variable). Under a moving
collector such a pointer goes stale at the next collection; hold script values
in JS::Heap members of a JSBTraced holder, or in JS::Rooted on the stack.

Usage: check_script_members.py DIR...   (exit 1 when anything is found)
"""
import os
import re
import sys

DECL = re.compile(r'^\s*(?:static\s+|mutable\s+)*(?:const\s+)?'
                  r'(?:JSObject\s*\*|JSString\s*\*|JS::Value|jsval)\s*'
                  r'(?:const\s+)?\w+\s*(?:\[[^\]]*\])?\s*;')


def main(paths):
    found = 0
    for root in paths:
        if not os.path.exists(root):
            continue
        for dirpath, _, names in os.walk(root):
            for name in sorted(names):
                if not name.endswith(('.h', '.hpp', '.cpp', '.cc')):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        if DECL.match(line):
                            print(f'{path}:{number}: raw script value kept: {line.strip()}')
                            found += 1
    print(f'{found} raw script values found')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
