#!/usr/bin/env python3
"""The binding generator: reads the binding tables and writes the generated
C++ bindings of one group (one file per table, the group's registration
functions and header), the registration list, and the manifest of the whole
script surface.

    bindgen.py --tables ROOT --group NAME --out DIR [--source-root DIR]
    bindgen.py --tables ROOT --registrations --out DIR
    bindgen.py --tables ROOT --update-manifest FILE   rewrite the checked-in manifest
    bindgen.py --tables ROOT --check-manifest FILE    exit 1 when it is stale
    bindgen.py --tables ROOT --group NAME --list-outputs
                                                      the file names --out writes
    bindgen.py --tables ROOT --pending                what is still to build

ROOT holds types.tbl, pending.tbl, registrations.tbl and one directory per
group (a namespace's tables with their order.tbl). Nothing is probed: a
class named in the tables exists unless pending.tbl says it is still to
build, so a missing header fails the build. Only files whose content
changes are rewritten, so an edit of one table rebuilds one file.
"""

from __future__ import annotations

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emit  # noqa: E402
import tables  # noqa: E402

MANIFEST = "manifest.txt"


def header_name(group: str) -> str:
    return f"jsb_{group}.h"


def register_name(group: str) -> str:
    return f"jsb_{group}_register.cpp"


def output_name(group_dir: str, table_path: str, group: str) -> str:
    rel = os.path.relpath(table_path, group_dir)
    stem = os.path.splitext(rel)[0].replace(os.sep, "_")
    return f"jsb_{group}_{stem}.cpp"


class Tables:
    """Everything below a table root, read once."""

    def __init__(self, root: str):
        self.root = root
        self.types = tables.parse_types(os.path.join(root, "types.tbl"))
        self.pending = tables.parse_pending(os.path.join(root, "pending.tbl"))
        self.ctx = emit.Context(self.types, self.pending)
        self.groups: dict[str, tables.Group] = {}
        self.files: dict[str, list[tuple[str, list]]] = {}  # group -> [(path, blocks)]
        for name in tables.group_dirs(root):
            gdir = os.path.join(root, name)
            self.groups[name] = tables.parse_order(os.path.join(gdir, "order.tbl"))
            self.files[name] = [(p, tables.parse_table(p)) for p in tables.table_files(gdir)]
        self.by_native: dict[str, tables.ClassDef] = {}
        self.objects: dict[str, dict[str, tables.ObjectDef]] = {}
        for name, files in self.files.items():
            self.objects[name] = {}
            for _, blocks in files:
                for b in blocks:
                    if isinstance(b, tables.ClassDef):
                        if b.native in self.by_native:
                            raise tables.TableError(f"{b.source}: class {b.native} is defined twice")
                        if b.native not in self.types.classes:
                            raise tables.TableError(f"{b.source}: class {b.native} is not listed in types.tbl")
                        self.by_native[b.native] = b
                    else:
                        if b.path in self.objects[name]:
                            raise tables.TableError(f"{b.source}: object {b.path} is defined twice in {name}")
                        self.objects[name][b.path] = b
        self.registrations = self.read_registrations()

    def read_registrations(self) -> list[tuple[str, bool]]:
        """(name, built) for each callback of registrations.tbl; every name is
        a group's registration or extension, or still to build."""
        path = os.path.join(self.root, "registrations.tbl")
        known = {}
        for g in self.groups.values():
            for entry in (g.registration, g.extension):
                if entry:
                    known[entry[0]] = g.name
        out = []
        if not os.path.exists(path):
            return out
        with open(path, encoding="utf-8") as f:
            for n, raw in enumerate(f, 1):
                words = raw.split("#", 1)[0].split()
                if not words:
                    continue
                if len(words) != 1:
                    raise tables.TableError(f"{path}:{n}: one registration name a line")
                name = words[0]
                built = name in known
                if built and name in self.pending.registrations:
                    raise tables.TableError(f"{path}:{n}: {name} is built but still listed in pending.tbl")
                if not built and name not in self.pending.registrations:
                    raise tables.TableError(f"{path}:{n}: {name} is neither generated nor listed in pending.tbl")
                out.append((name, built))
        for name in self.pending.registrations:
            if name not in [n for n, _ in out]:
                raise tables.TableError(f"pending.tbl: registration {name} is not in registrations.tbl")
        return out

    def ordered_classes(self, group: str) -> list[tables.ClassDef]:
        """The group's classes in registration order (see registration_entries)."""
        return [e for e in self.registration_entries(group) if isinstance(e, tables.ClassDef)]

    def registered_before(self, group: str) -> set[str]:
        """The classes of the groups whose registration runs before group's."""
        out: set[str] = set()
        for g, kind in self.sequence():
            if g == group:
                break
            if kind == "registration":
                out |= {b.native for _, blocks in self.files[g] for b in blocks if isinstance(b, tables.ClassDef)}
        return out

    def registration_entries(self, group: str) -> list:
        """The group's classes and the object blocks its registration defines,
        in registration order, checked: every class registered once, after
        its script parent (of this group, or of a group registered earlier),
        and listed in the order; a class the order names without a table must
        be still to build."""
        g = self.groups[group]
        mine = {b.native: b for _, blocks in self.files[group] for b in blocks if isinstance(b, tables.ClassDef)}
        placed: set[str] = set()
        out = []
        earlier: set[str] | None = None
        if g.registration:
            fn_name, ns, names = g.registration
            seen = set()
            for name in names:
                if name in seen:
                    raise tables.TableError(f"{group}/order.tbl: {name} is listed twice")
                seen.add(name)
                if name.startswith("@"):
                    od = self.objects[group].get(name[1:])
                    if od is None:
                        raise tables.TableError(f"{group}/order.tbl: no object block {name[1:]}")
                    out.append(od)
                    continue
                cd = mine.get(name)
                if cd is None:
                    if name not in self.pending.classes:
                        raise tables.TableError(
                            f"{group}/order.tbl: {name} has no table and is not listed in pending.tbl")
                    continue
                if cd.namespace != ns:
                    raise tables.TableError(f"{cd.source}: {name} is in {cd.namespace}, its registration in {ns}")
                if cd.parent and cd.parent not in placed:
                    if cd.parent not in mine and earlier is None:
                        earlier = self.registered_before(group)
                    if cd.parent in mine or cd.parent not in earlier:
                        raise tables.TableError(f"{group}/order.tbl: {name} registers before its parent {cd.parent}")
                placed.add(name)
                if self.ctx.available(name):
                    out.append(cd)
        missing = sorted(set(mine) - placed)
        if missing:
            raise tables.TableError(f"{group}/order.tbl: {missing[0]} has a table but no place in the order")
        return out

    def extension_blocks(self, group: str) -> list:
        """The blocks whose extend rows the group's extension registration
        defines, in its order; every block with such rows must be listed."""
        g = self.groups[group]
        mine_classes = {b.native: b for _, blocks in self.files[group] for b in blocks
                        if isinstance(b, tables.ClassDef)}
        in_registration = set(g.registration[2]) if g.registration else set()
        wanted = {n for n, b in mine_classes.items() if b.extends} | {
            "@" + p for p in self.objects[group] if "@" + p not in in_registration}
        out = []
        listed = set()
        if g.extension:
            for name in g.extension[2]:
                if name in listed:
                    raise tables.TableError(f"{group}/order.tbl: {name} is listed twice in the extension")
                listed.add(name)
                if name.startswith("@"):
                    od = self.objects[group].get(name[1:])
                    if od is None:
                        raise tables.TableError(f"{group}/order.tbl: no object block {name[1:]}")
                    out.append(od)
                    continue
                cd = mine_classes.get(name)
                if cd is None:
                    if name not in self.pending.classes:
                        raise tables.TableError(
                            f"{group}/order.tbl: {name} has no table and is not listed in pending.tbl")
                    continue
                if not cd.extends:
                    raise tables.TableError(f"{group}/order.tbl: {name} has no extend rows")
                if self.ctx.available(name):
                    out.append(cd)
        unlisted = sorted(wanted - listed)
        if unlisted:
            raise tables.TableError(f"{group}/order.tbl: {unlisted[0]} has extension rows but no place in the extension")
        return out

    def generate_group(self, group: str, source_root: str | None = None) -> dict[str, str]:
        header = header_name(group)
        gdir = os.path.join(self.root, group)
        self.ctx.group = group
        self.ctx.local_classes = {b.native for _, blocks in self.files[group] for b in blocks
                                  if isinstance(b, tables.ClassDef)}
        entries = self.registration_entries(group)
        ext = self.extension_blocks(group)
        files = {}
        all_blocks = []
        for path, blocks in self.files[group]:
            built = [b for b in blocks if not isinstance(b, tables.ClassDef) or self.ctx.available(b.native)]
            all_blocks.extend(built)
            rel = os.path.relpath(path, source_root or os.path.dirname(self.root))
            files[output_name(gdir, path, group)] = emit.emit_file(self.ctx, built, rel, header,
                                                                   self.groups[group].includes)
        files[header] = emit.emit_header(self.ctx, self.groups[group], entries, all_blocks, ext)
        files[register_name(group)] = emit.emit_registration(self.ctx, self.groups[group], entries, ext, header)
        return files

    def registration_list(self) -> dict[str, str]:
        built = {n for n, ok in self.registrations if ok}
        headers = [header_name(g.name) for g in self.groups.values()
                   if any(e and e[0] in built for e in (g.registration, g.extension))]
        return {"jsb_registrations.cpp": emit.emit_registration_list(self.registrations, headers)}

    def sequence(self) -> list[tuple[str, str]]:
        """(group, "registration" | "extension") in the order the host runs
        them: the host's defaults first, then the registration list."""
        by_name = {}
        for g in self.groups.values():
            if g.registration:
                by_name[g.registration[0]] = (g.name, "registration")
            if g.extension:
                by_name[g.extension[0]] = (g.name, "extension")
        steps = []
        if "host" in self.groups:
            for kind in ("registration", "extension"):
                entry = getattr(self.groups["host"], kind)
                if entry:
                    steps.append(("host", kind))
        for name, built in self.registrations:
            if built and by_name[name][0] != "host":
                steps.append(by_name[name])
        # Groups the list does not run (test probes) follow, in name order.
        for g in sorted(self.groups):
            for kind in ("registration", "extension"):
                if getattr(self.groups[g], kind) and (g, kind) not in steps:
                    steps.append((g, kind))
        return steps

    def manifest(self) -> str:
        surface = emit.Surface()
        for group, kind in self.sequence():
            if kind == "registration":
                for entry in self.registration_entries(group):
                    if isinstance(entry, tables.ClassDef):
                        emit.manifest_class(surface, self.ctx, entry)
                    else:
                        emit.manifest_object(surface, self.ctx, entry)
            else:
                for block in self.extension_blocks(group):
                    if isinstance(block, tables.ClassDef):
                        emit.manifest_extends(surface, self.ctx, block)
                    else:
                        emit.manifest_object(surface, self.ctx, block)
        return "\n".join(surface.lines()) + "\n"

    def pending_names(self) -> list[str]:
        out = [f"registration {n}" for n in self.pending.registrations]
        out += [f"class {c}" for c in sorted(self.pending.classes)]
        return out


def generate(root: str, group: str, source_root: str | None = None) -> dict[str, str]:
    """{file name: content} for everything --out writes for one group."""
    return Tables(root).generate_group(group, source_root)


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
    ap.add_argument("--group")
    ap.add_argument("--out")
    ap.add_argument("--source-root", help="the project root (for the paths named in comments)")
    ap.add_argument("--registrations", action="store_true")
    ap.add_argument("--update-manifest")
    ap.add_argument("--check-manifest")
    ap.add_argument("--list-outputs", action="store_true")
    ap.add_argument("--pending", action="store_true")
    a = ap.parse_args(argv)
    try:
        t = Tables(a.tables)
        if a.list_outputs:
            gdir = os.path.join(a.tables, a.group)
            names = [output_name(gdir, p, a.group) for p, _ in t.files[a.group]]
            print(";".join(names + [register_name(a.group)]))
            return 0
        if a.pending:
            print("\n".join(t.pending_names()))
            return 0
        files = {}
        if a.group:
            files.update(t.generate_group(a.group, a.source_root))
        if a.registrations:
            files.update(t.registration_list())
        manifest = t.manifest()
    except tables.TableError as e:
        print(f"bindgen: {e}", file=sys.stderr)
        return 2
    if a.out:
        os.makedirs(a.out, exist_ok=True)
        for name, content in files.items():
            write_if_changed(os.path.join(a.out, name), content)
    if a.update_manifest:
        write_if_changed(a.update_manifest, manifest)
    if a.check_manifest:
        with open(a.check_manifest, encoding="utf-8") as f:
            if f.read() != manifest:
                print(f"bindgen: {a.check_manifest} differs from the tables; run "
                      f"tools/bindgen/bindgen.py --tables {a.tables} --update-manifest "
                      f"{a.check_manifest} and review the diff", file=sys.stderr)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
