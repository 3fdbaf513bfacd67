#!/usr/bin/env python3
"""The binding generator: reads the binding tables and writes the generated
C++ bindings (one file per table), the registration functions and the
manifest of the script surface.

    bindgen.py --tables DIR --out DIR [--include-dir DIR]... [--name STEM] [--source-root DIR]
    bindgen.py --tables DIR --update-manifest FILE    rewrite the checked-in manifest
    bindgen.py --tables DIR --check-manifest FILE     exit 1 when it is stale
    bindgen.py --tables DIR --list-outputs            the file names --out writes
    bindgen.py --tables DIR --include-dir DIR --headers-present
                                                      which engine headers exist

Only files whose content changes are rewritten, so an edit of one table
rebuilds one file.
"""

from __future__ import annotations

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emit  # noqa: E402
import tables  # noqa: E402

MANIFEST = "manifest.txt"
UNBUILT = "unbuilt.txt"  # script classes left out because their engine header is missing


def header_name(name: str) -> str:
    return f"jsb_{name}.h"


def register_name(name: str) -> str:
    return f"jsb_{name}_register.cpp"


def output_name(table_dir: str, table_path: str, name: str = "auto") -> str:
    rel = os.path.relpath(table_path, table_dir)
    stem = os.path.splitext(rel)[0].replace(os.sep, "_")
    return f"jsb_{name}_{stem}.cpp"


def table_files(table_dir: str) -> list[str]:
    found = []
    for root, _, files in sorted(os.walk(table_dir)):
        for name in sorted(files):
            if name.endswith(".tbl") and name not in ("types.tbl", "order.tbl"):
                found.append(os.path.join(root, name))
    return found


def ordered_registrations(order, classes):
    """Puts the table classes in registration order and checks it: every class
    registered once, after its script parent, and listed in the order."""
    by_native = {}
    for cd in classes:
        if cd.native in by_native:
            raise tables.TableError(f"{cd.source}: class {cd.native} is defined twice")
        by_native[cd.native] = cd
    placed = set()
    regs = []
    for fn_name, ns, names in order:
        seen = set()
        group = []
        for name in names:
            if name in seen:
                raise tables.TableError(f"order.tbl: {name} is listed twice")
            seen.add(name)
            cd = by_native.get(name)
            if cd is None:
                continue  # bound by a later table
            if cd.namespace != ns:
                raise tables.TableError(f"{cd.source}: {name} is in {cd.namespace}, its registration in {ns}")
            if cd.parent and cd.parent not in placed:
                raise tables.TableError(
                    f"order.tbl: {name} registers before its parent {cd.parent}")
            placed.add(name)
            group.append(cd)
        regs.append((fn_name, ns, group))
    missing = sorted(set(by_native) - placed)
    if missing:
        raise tables.TableError(f"order.tbl: {missing[0]} has a table but no place in the order")
    return regs


def generate(table_dir: str, include_dirs: list[str] | None, name: str = "auto", source_root: str | None = None):
    """Returns {file name: content} for everything --out writes. A class whose
    header is in none of include_dirs counts as not built (None: all are)."""
    header = header_name(name)
    types = tables.parse_types(os.path.join(table_dir, "types.tbl"))
    order = tables.parse_order(os.path.join(table_dir, "order.tbl"))
    ctx = emit.Context(types, include_dirs)
    files = {}
    all_classes = []
    unbuilt = []
    for path in table_files(table_dir):
        classes = tables.parse_table(path)
        all_classes.extend(classes)
        # A class whose own header has not landed is left out until it does.
        built = [cd for cd in classes if ctx.available(cd.native)]
        unbuilt.extend(f"{cd.namespace}.{cd.script}" for cd in classes if cd not in built)
        rel = os.path.relpath(path, source_root or os.path.dirname(table_dir))
        files[output_name(table_dir, path, name)] = emit.emit_file(ctx, built, rel, header)
    regs = ordered_registrations(order, all_classes)
    ordered = [cd for _, _, group in regs for cd in group]
    files[MANIFEST] = "\n".join(emit.manifest_lines(ordered)) + "\n"
    regs = [(f, ns, [cd for cd in group if ctx.available(cd.native)]) for f, ns, group in regs]
    files[header] = emit.emit_header([(f, c) for f, _, c in regs], "")
    files[register_name(name)] = emit.emit_registration(regs, header)
    files[UNBUILT] = "".join(f"{name}\n" for name in unbuilt)
    return files


def write_if_changed(path: str, content: str) -> None:
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def main(argv=None) -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tables", required=True)
    ap.add_argument("--out")
    ap.add_argument("--source-root", help="the project root (for the paths named in comments)")
    ap.add_argument("--include-dir", action="append",
                    help="where the engine headers of types.tbl are looked for (repeatable)")
    ap.add_argument("--name", default="auto", help="stem of the generated file names")
    ap.add_argument("--update-manifest")
    ap.add_argument("--check-manifest")
    ap.add_argument("--list-outputs", action="store_true")
    ap.add_argument("--headers-present", action="store_true")
    a = ap.parse_args(argv)
    try:
        if a.list_outputs:
            names = [output_name(a.tables, p, a.name) for p in table_files(a.tables)]
            print(";".join(names + [register_name(a.name)]))
            return 0
        if a.headers_present:
            types = tables.parse_types(os.path.join(a.tables, "types.tbl"))
            ctx = emit.Context(types, a.include_dir)
            for name in sorted(types.classes):
                print(f"{name} {'present' if ctx.available(name) else 'missing'}")
            return 0
        files = generate(a.tables, a.include_dir, a.name, a.source_root)
    except tables.TableError as e:
        print(f"bindgen: {e}", file=sys.stderr)
        return 2
    if a.out:
        os.makedirs(a.out, exist_ok=True)
        for name, content in files.items():
            write_if_changed(os.path.join(a.out, name), content)
    if a.update_manifest:
        write_if_changed(a.update_manifest, files[MANIFEST])
    if a.check_manifest:
        with open(a.check_manifest, encoding="utf-8") as f:
            if f.read() != files[MANIFEST]:
                print(f"bindgen: {a.check_manifest} differs from the tables; run "
                      f"tools/bindgen/bindgen.py --tables {a.tables} --update-manifest "
                      f"{a.check_manifest} and review the diff", file=sys.stderr)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
