"""The studio registries against the binding tables: every class the ccs
group binds that derives from Widget (a widget the object factory makes by
name), from CCComponent (a component a scene file names) or that is or
derives from WidgetReader (a widget reader) is a row of its list, so a class
bound for scripts but missing from its list fails here rather than making
nothing when a file names it. The tables are read as the generator reads
them; the rows are read from the lists' source. Run with the generator's
self-tests:

    python3 -m unittest discover -s tools/bindgen
"""

from __future__ import annotations

import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bindgen  # noqa: E402
import tables  # noqa: E402

SOURCE_ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TABLES = os.path.join(SOURCE_ROOT, "scripting", "javascript", "bindings", "tables")

# kind: (list source, its row array, the row maker, the base class of the
# tables whose descendants belong on the list, whether the base itself does)
LISTS = {
    "widget": ("extensions/Studio/GUI/WidgetTypes.cpp", "kWidgetClasses", "widgetClass", "Widget", False),
    "reader": ("extensions/Studio/Reader/ReaderTypes.cpp", "kReaderClasses", "readerClass", "WidgetReader", True),
    "component": ("extensions/Studio/Components/ComponentTypes.cpp", "kComponentClasses", "componentClass",
                  "CCComponent", False),
}


def list_rows(source: str, array: str, maker: str) -> set[str]:
    """The qualified classes of a list's rows: the first template argument of
    each maker call inside the row array, in the file's namespace."""
    with open(os.path.join(SOURCE_ROOT, source), encoding="utf-8") as f:
        text = f.read()
    namespace = re.search(r"^namespace (engine[\w:]*) \{", text, re.M)
    block = re.search(r"\b" + array + r"\[\] = \{(.*?)\n\};", text, re.S)
    if not namespace or not block:
        raise AssertionError(f"{source}: no namespace or no {array}[] rows")
    names = re.findall(r"\b" + maker + r"<\s*([\w:]+)", block.group(1))
    return {n if n.startswith("engine::") else f"{namespace.group(1)}::{n}" for n in names}


def bound_classes(root: str) -> dict[str, dict[str, str]]:
    """kind -> {qualified class: table file} of the ccs classes that belong
    on each list, by their parent chain in the tables."""
    loaded = bindgen.Tables(root)
    out: dict[str, dict[str, str]] = {kind: {} for kind in LISTS}
    for _, blocks in loaded.files.get("ccs", []):
        for block in blocks:
            if not isinstance(block, tables.ClassDef):
                continue
            chain = []
            parent = block.parent
            while parent and parent not in chain:
                chain.append(parent)
                above = loaded.by_native.get(parent)
                parent = above.parent if above else None
            for kind, (_, _, _, base, base_too) in LISTS.items():
                if base in chain or (base_too and block.native == base):
                    out[kind][block.cxx] = block.source
    return out


def unlisted(bound: dict[str, dict[str, str]], rows: dict[str, set[str]]) -> list[str]:
    return [f"{where}: {cls} is bound in ccs but is no row of the {kind} list ({LISTS[kind][0]})"
            for kind, classes in bound.items() for cls, where in sorted(classes.items()) if cls not in rows[kind]]


class StudioListsTest(unittest.TestCase):
    def setUp(self):
        self.bound = bound_classes(TABLES)
        self.rows = {kind: list_rows(source, array, maker) for kind, (source, array, maker, _, _) in LISTS.items()}

    def test_every_bound_widget_reader_and_component_is_a_row_of_its_list(self):
        self.assertEqual(unlisted(self.bound, self.rows), [])

    def test_a_bound_class_missing_from_its_list_is_reported(self):
        # The check finds the bound classes at all: taking any one of them off
        # its list names exactly that class.
        self.assertTrue(self.bound["widget"] and self.bound["component"])
        for kind in ("widget", "component"):
            for cls in self.bound[kind]:
                short = {k: (v - {cls} if k == kind else v) for k, v in self.rows.items()}
                reported = unlisted(self.bound, short)
                self.assertEqual(len(reported), 1, reported)
                self.assertIn(f" {cls} is bound in ccs", reported[0])

    def test_a_bound_reader_belongs_on_the_reader_list(self):
        # No reader is bound yet: a table binding one must find it listed.
        root = os.path.join(self.tmp_tables(), "tables")
        with open(os.path.join(root, "types.tbl"), "a", encoding="utf-8") as f:
            f.write("type WidgetReader Studio/Reader/WidgetReader/WidgetReader.h namespace=engine::extension\n"
                    "type ButtonReader Studio/Reader/WidgetReader/ButtonReader.h namespace=engine::extension\n"
                    "type RichTextReader Studio/Reader/WidgetReader/RichTextReader.h namespace=engine::extension\n")
        with open(os.path.join(root, "ccs", "Readers.tbl"), "w", encoding="utf-8") as f:
            for cls, parent in (("WidgetReader", "-"), ("ButtonReader", "WidgetReader"),
                                ("RichTextReader", "ButtonReader")):
                f.write(f"class {cls}\nnamespace ccs\nprefix engine_studio\ncxx engine::extension::{cls}\n"
                        f"parent {parent}\nconstructor own\n\n")
        bound = bound_classes(root)
        self.assertEqual(sorted(bound["reader"]), ["engine::extension::ButtonReader",
                                                   "engine::extension::RichTextReader",
                                                   "engine::extension::WidgetReader"])
        reported = unlisted(bound, self.rows)
        self.assertEqual(len(reported), 1, reported)
        self.assertIn("RichTextReader", reported[0])

    def tmp_tables(self) -> str:
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        shutil.copytree(TABLES, os.path.join(tmp.name, "tables"))
        return tmp.name


if __name__ == "__main__":
    unittest.main()
