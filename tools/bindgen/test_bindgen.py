"""Self-tests of the binding generator: the table reader's rules and errors,
the dispatch kinds as emitted (check order, messages, overload order), the
registration order checks and the manifest. Run by ctest (label unit):

    python3 -m unittest discover -s tools/bindgen
"""

from __future__ import annotations

import os
import re
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bindgen  # noqa: E402
import emit  # noqa: E402
import tables  # noqa: E402

TYPES = """
type CCObject cocoa/CCObject.h
type CCNode base_nodes/CCNode.h
type CCThing thing/CCThing.h
type CCGhost ghost/CCGhost.h
type CCArray cocoa/CCArray.h
type CCSet cocoa/CCSet.h
enum CCTextAlignment int
"""


class Workspace:
    """A table root (types, pending list, one group "cc") in a temp dir.
    CCGhost is still to build, like a class whose header has not landed."""

    def __init__(self, tables_text: dict[str, str], order: str, pending: str = "class CCGhost\n"):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        self.tables = os.path.join(self.root, "tables")
        os.makedirs(os.path.join(self.tables, "cc"))
        with open(os.path.join(self.tables, "types.tbl"), "w") as f:
            f.write(TYPES)
        with open(os.path.join(self.tables, "pending.tbl"), "w") as f:
            f.write(pending)
        with open(os.path.join(self.tables, "cc", "order.tbl"), "w") as f:
            f.write(textwrap.dedent(order))
        for name, text in tables_text.items():
            with open(os.path.join(self.tables, "cc", name), "w") as f:
                f.write(textwrap.dedent(text))

    def write(self, rel: str, text: str, mode: str = "w") -> None:
        with open(os.path.join(self.tables, rel), mode) as f:
            f.write(textwrap.dedent(text))

    def generate(self):
        files = bindgen.generate(self.tables, "cc", self.root)
        files["manifest.txt"] = bindgen.Tables(self.tables).manifest()
        return files

    def close(self):
        self.tmp.cleanup()


NODE = """
class CCNode
parent -
constructor own
member addChild 1 : addChild(CCNode*) | addChild(CCNode*, int, int) | addChild(CCNode*, int) -> void
member setTag 1 : setTag(int) -> void
member getBoundingBox 0 : boundingBox() -> CCRect
member reorderChild 2 : reorderChild(CCNode*, int) -> void
member getPosition 0 : getPosition() -> CCPoint | getPosition(float*, float*) -> void
member touch 2 : touch(int, bool=false, int=-1) -> void
member ghost 1 : ghost(CCGhost*) -> CCGhost*
member setReverse 1 count=plain : setReverse(bool) -> void
member align 1 : align(CCTextAlignment) -> CCTextAlignment
member special 1 body=js_custom_special
member serialize 2 : serialize(int, void*) -> void
static create 0 : create() -> CCNode*
"""

ORDER = """
registration register_all_engine cc
CCNode
CCThing
"""


def body_of(source: str, name: str) -> str:
    m = re.search(r"^(?:static )?bool " + re.escape(name) + r"\(.*?^}\n", source, re.S | re.M)
    assert m, f"{name} not emitted"
    return m.group(0)


class ReaderTest(unittest.TestCase):
    def parse(self, text: str):
        with tempfile.NamedTemporaryFile("w", suffix=".tbl", delete=False) as f:
            f.write(textwrap.dedent(text))
        try:
            return tables.parse_table(f.name)
        finally:
            os.unlink(f.name)

    def test_forms_are_derived_from_the_signatures(self):
        (cd,) = self.parse(NODE)
        forms = {fn.name: fn.form for fn in cd.members}
        self.assertEqual(forms["addChild"], "overload")
        self.assertEqual(forms["setTag"], "single")
        self.assertEqual(forms["touch"], "optional")
        touch = next(fn for fn in cd.members if fn.name == "touch")
        self.assertEqual(touch.required(), 1)

    def test_ctor_is_added_by_rule(self):
        cases = [
            ("own", "member a 0 : a() -> void", True),
            ("dummy", "member a 0 : a() -> void", True),
            ("empty", "member a 0 : a() -> void", False),
            ("own", "static create 0 : create() -> CCNode*", False),
        ]
        for kind, row, expected in cases:
            (cd,) = self.parse(f"class CCX\nconstructor {kind}\n{row}\n")
            self.assertEqual(cd.ctor, expected, (kind, row))

    def test_script_name_drops_the_prefix(self):
        (cd,) = self.parse("class CCLayerColor\nmember a 0 : a() -> void\n")
        self.assertEqual((cd.script, cd.namespace, cd.wrapper_prefix), ("LayerColor", "cc", "js_engine_CCLayerColor"))

    def test_errors_name_the_line(self):
        bad = [
            ("class CCX\nmember a x : a() -> void\n", ":2: declared length 'x'"),
            ("class CCX\nmember a 0 : a( -> void\n", ":2: cannot read signature"),
            ("class CCX\nmember a 0 : a() | b(int)\n", ":2: signature a has no result"),
            ("class CCX\nmember a 1 : a(int=1, bool) -> void\n", ":2: a parameter without default"),
            ("class CCX\nmember a 1 form=single : a(int) | a(bool) -> void\n", ":2: form single takes one"),
            ("class CCX\nmember a 0 : a() -> void\nmember a 0 : a() -> void\n", "member a appears twice"),
            ("class CCX\nmember ctor 0 : ctor() -> void\n", "ctor is added by rule"),
            ("member a 0 : a() -> void\n", ":1: member outside a class or object block"),
            ("class CCX\nmember a 0 bogus=1 : a() -> void\n", "unknown option 'bogus'"),
        ]
        for text, fragment in bad:
            with self.assertRaises(tables.TableError, msg=text) as e:
                self.parse(text)
            self.assertIn(fragment, str(e.exception))


class EmitterTest(unittest.TestCase):
    def setUp(self):
        thing = "class CCThing\nparent CCNode\nconstructor dummy\nmember poke 0 : poke() -> void\n"
        self.ws = Workspace({"CCNode.tbl": NODE, "CCThing.tbl": thing}, ORDER)
        self.files = self.ws.generate()
        self.node = self.files["jsb_cc_CCNode.cpp"]

    def tearDown(self):
        self.ws.close()

    def test_member_checks_this_then_count_then_converts_all_then_calls(self):
        body = body_of(self.node, "js_engine_CCNode_reorderChild")
        steps = ["thisNative<engine::CCNode>", "argc != 2", "jsb::countError(cx, argc, 2)",
                 "toNative<engine::CCNode>(cx, args[0]", "jsb::kInvalidNative",
                 "ok &= jsb::toInt32(cx, args[1]", "if (!ok)", "jsb::kErrorProcessing",
                 "cobj->reorderChild(arg0, arg1)"]
        at = 0
        for step in steps:
            found = body.find(step, at)
            self.assertGreaterEqual(found, 0, f"{step!r} missing or out of order in\n{body}")
            at = found + len(step)

    def test_overloads_are_tried_in_table_order_and_end_in_the_plain_message(self):
        body = body_of(self.node, "js_engine_CCNode_addChild")
        order = [int(n) for n in re.findall(r"if \(argc != (\d)\) break;", body)]
        self.assertEqual(order, [1, 3, 2])
        self.assertIn("if (!jsb::toInt32(cx, args[1], &arg1)) break;", body)
        self.assertTrue(body.rstrip().endswith("return jsb::plainCountError(cx);\n}"))
        self.assertNotIn("countError(cx, argc", body)

    def test_an_unsupplied_parameter_never_fits(self):
        body = body_of(self.node, "js_engine_CCNode_getPosition")
        self.assertEqual(re.findall(r"if \(argc != (\d)\) break;", body), ["0"])
        self.assertNotIn("float*", body.split("//", 1)[0])

    def test_script_name_and_wrapper_name_may_differ(self):
        self.assertIn('JS_FN("getBoundingBox", JSB_NATIVE(js_engine_CCNode_boundingBox), 0', self.node)
        self.assertIn("cobj->boundingBox()", body_of(self.node, "js_engine_CCNode_boundingBox"))

    def test_optional_arguments_take_defaults_and_name_the_required_count(self):
        body = body_of(self.node, "js_engine_CCNode_touch")
        self.assertIn("if (argc < 1 || argc > 3)", body)
        self.assertIn("return jsb::countError(cx, argc, 1);", body)
        self.assertIn("bool arg1{false};", body)
        self.assertIn("if (argc > 1) ok &= jsb::toBool(cx, args[1], &arg1);", body)
        self.assertIn("int32_t arg2{-1};", body)

    def test_statics_and_plain_rows_use_the_plain_count_message(self):
        self.assertIn("return jsb::plainCountError(cx);", body_of(self.node, "js_engine_CCNode_create"))
        self.assertNotIn("thisNative", body_of(self.node, "js_engine_CCNode_create"))
        self.assertIn("return jsb::plainCountError(cx);", body_of(self.node, "js_engine_CCNode_setReverse"))

    def test_enums_convert_as_their_integer_kind(self):
        body = body_of(self.node, "js_engine_CCNode_align")
        self.assertIn("jsb::toInt32(cx, args[0], &arg0)", body)
        self.assertIn("static_cast<engine::CCTextAlignment>(arg0)", body)
        self.assertIn("jsb::fromInt32(cx, static_cast<int32_t>(ret)", body)

    def test_object_results_use_the_declared_type(self):
        self.assertIn("jsb::fromNative<engine::CCNode>(cx, ret, args.rval())",
                      body_of(self.node, "js_engine_CCNode_create"))

    def test_a_class_still_to_build_is_refused_and_null(self):
        body = body_of(self.node, "js_engine_CCNode_ghost")
        self.assertIn("jsb::toUnboundNative(cx, args[0], ok)", body)
        self.assertIn("jsb::fromUnboundNative(ret, args.rval())", body)
        self.assertIn("class CCGhost;", self.node)
        self.assertNotIn("ghost/CCGhost.h", self.node)

    def test_constructor_kinds_and_ctor(self):
        self.assertIn("JSB_NATIVE(js_engine_CCNode_constructor)", self.node)
        ctor = body_of(self.node, "js_engine_CCNode_constructor")
        self.assertIn("if (argc != 0)", ctor)
        self.assertIn("jsb::countError(cx, argc, 0)", ctor)
        self.assertIn('JS_FN("ctor", JSB_NATIVE(js_engine_CCNode_ctor), 0', self.node)
        thing = self.files["jsb_cc_CCThing.cpp"]
        self.assertIn("JSB_NATIVE(dummy_constructor<engine::CCThing>)", thing)
        self.assertIn("jsb_CCNode_prototype.get()", thing)

    def test_function_table_keeps_row_order_with_ctor_last(self):
        names = re.findall(r'JS_FN\("(\w+)"', self.node.split("st_funcs")[0])
        self.assertEqual(names, ["addChild", "setTag", "getBoundingBox", "reorderChild", "getPosition", "touch",
                                 "ghost", "setReverse", "align", "special", "serialize", "ctor"])

    def test_body_rows_and_ignored_parameters(self):
        self.assertIn('JS_FN("special", JSB_NATIVE(jsb_CCNode_member_special), 1', self.node)
        special = body_of(self.node, "jsb_CCNode_member_special")
        self.assertIn("return js_custom_special(cx, args, self);", special)
        self.assertIn("bool js_custom_special(JSContext* cx, JS::CallArgs& args, engine::CCNode* self);",
                      self.files["jsb_cc.h"])
        body = body_of(self.node, "js_engine_CCNode_serialize")
        self.assertIn("if (argc != 2)", body)
        self.assertIn("void* arg1 = nullptr;", body)
        self.assertIn("cobj->serialize(arg0, arg1)", body)

    def test_a_guard_sees_the_converted_arguments_before_the_native_call(self):
        guarded = """
        class CCNode
        parent -
        constructor own
        member adopt 2 guard=jsb_check_adopt : adopt(CCNode*, cstr) -> void
        member pick 1 guard=jsb_check_pick : pick(int) | pick(int, int) -> bool
        static make 1 guard=jsb_check_make : make(int) -> CCNode*
        """
        ws = Workspace({"CCNode.tbl": guarded}, "registration register_all_engine cc\nCCNode\n")
        try:
            node = ws.generate()["jsb_cc_CCNode.cpp"]
        finally:
            ws.close()
        body = body_of(node, "js_engine_CCNode_adopt")
        steps = ["if (!ok)", "jsb::kErrorProcessing", "if (!jsb_check_adopt(cx, cobj, arg0, arg1.c_str())) return false;",
                 "cobj->adopt(arg0, arg1.c_str())"]
        at = 0
        for step in steps:
            found = body.find(step, at)
            self.assertGreaterEqual(found, 0, f"{step!r} missing or out of order in\n{body}")
            at = found + len(step)
        pick = body_of(node, "js_engine_CCNode_pick")
        self.assertEqual(pick.count("if (!jsb_check_pick(cx, cobj, arg0)) return false;"), 1)
        self.assertEqual(pick.count("if (!jsb_check_pick(cx, cobj, arg0, arg1)) return false;"), 1)
        self.assertIn("if (!jsb_check_make(cx, arg0)) return false;", body_of(node, "js_engine_CCNode_make"))
        with self.assertRaises(tables.TableError):
            ReaderTest.parse(self, "class CCX\nmember a 0 body=f guard=g\n")

    def test_registration_follows_the_order_table(self):
        reg = self.files["jsb_cc_register.cpp"]
        self.assertLess(reg.index("js_register_engine_CCNode(cx, ns)"), reg.index("js_register_engine_CCThing(cx, ns)"))
        self.assertIn('jsb::namespaceObject(cx, global, "cc", &ns)', reg)

    def test_manifest(self):
        lines = self.files["manifest.txt"].splitlines()
        self.assertEqual(lines[0], "cc.Node class 0 attrs=3")
        self.assertEqual(lines[1], "cc.Node.addChild method 1 attrs=5")
        self.assertIn("cc.Node.ctor method 0 attrs=5", lines)
        self.assertEqual(lines.index("cc.Node.ctor method 0 attrs=5") + 1, lines.index("cc.Node.create static 0 attrs=5"))
        self.assertIn("cc.Thing.poke method 0 attrs=5", lines)


class ActionRowFormsTest(unittest.TestCase):
    """Row forms of the action tables: object results declared narrower than
    the native's own result type, and the Bezier path and point-array kinds,
    which need no types.tbl entry."""

    def setUp(self):
        thing = textwrap.dedent("""
            class CCThing
            parent CCNode
            constructor dummy
            member reverse 0 : reverse() -> CCThing*
            member initWithPath 2 : initWithPath(float, ccBezierConfig) -> bool
            member getPoints 0 : getPoints() -> CCPointArray*
            member setPoints 1 : setPoints(CCPointArray*) -> void
            """)
        self.ws = Workspace({"CCNode.tbl": NODE, "CCThing.tbl": thing}, ORDER)
        self.files = self.ws.generate()
        self.thing = self.files["jsb_cc_CCThing.cpp"]

    def tearDown(self):
        self.ws.close()

    def test_object_results_are_checked_down_to_the_declared_class(self):
        body = body_of(self.thing, "js_engine_CCThing_reverse")
        self.assertIn("engine::CCThing* ret = jsb::resultAs<engine::CCThing>(cobj->reverse());", body)
        self.assertIn("jsb::fromNative<engine::CCThing>(cx, ret, args.rval())", body)
        # A class not built yet cannot be checked: its results stay null.
        ghost = body_of(self.ws.generate()["jsb_cc_CCNode.cpp"], "js_engine_CCNode_ghost")
        self.assertIn("engine::CCGhost* ret = cobj->ghost(arg0);", ghost)
        self.assertNotIn("resultAs", ghost)

    def test_paths_and_point_arrays_convert_as_values(self):
        body = body_of(self.thing, "js_engine_CCThing_initWithPath")
        self.assertIn("engine::ccBezierConfig arg1{};", body)
        self.assertIn("ok &= jsb::toBezierConfig(cx, args[1], &arg1);", body)
        self.assertIn("cobj->initWithPath(arg0, arg1)", body)
        self.assertIn("ok &= jsb::toPointArray(cx, args[0], &arg0);", body_of(self.thing, "js_engine_CCThing_setPoints"))
        self.assertIn("return jsb::fromPointArray(cx, ret, args.rval());",
                      body_of(self.thing, "js_engine_CCThing_getPoints"))


GRID = """
class CCThing
parent -
constructor dummy
member vertex 1 : vertex(CCPoint) -> ccVertex3F
member setTile 2 : setTile(CCPoint, ccQuad3) -> void
member placeTile 2 : placeTile(CCPoint, Tile*) -> void
member shuffle 2 guard=jsb_check_count_within : shuffle(uint[], uint) -> void
"""


class GridFormsTest(unittest.TestCase):
    """Grid geometry as plain objects both ways, a tile record made from a
    point and passed by address, and an array the native shuffles in place:
    converted, guarded whole, passed as data, written back after the call."""

    def setUp(self):
        self.ws = Workspace({"CCThing.tbl": GRID}, "registration register_all_engine cc\nCCThing\n")
        self.files = self.ws.generate()
        self.thing = self.files["jsb_cc_CCThing.cpp"]

    def tearDown(self):
        self.ws.close()

    def test_vertices_and_tiles_convert_both_ways(self):
        vertex = body_of(self.thing, "js_engine_CCThing_vertex")
        self.assertIn("auto&& ret = cobj->vertex(arg0);", vertex)
        self.assertIn("return jsb::fromVertex3F(cx, ret, args.rval());", vertex)
        tile = body_of(self.thing, "js_engine_CCThing_setTile")
        self.assertIn("engine::ccQuad3 arg1{};", tile)
        self.assertIn("ok &= jsb::toQuad3(cx, args[1], &arg1);", tile)
        self.assertIn("cobj->setTile(arg0, arg1);", tile)

    def test_a_tile_record_is_passed_by_address(self):
        place = body_of(self.thing, "js_engine_CCThing_placeTile")
        self.assertIn("engine::Tile arg1{};", place)
        self.assertIn("ok &= jsb::toTileOffset(cx, args[1], &arg1);", place)
        self.assertIn("cobj->placeTile(arg0, &arg1);", place)

    def test_an_in_out_array_is_guarded_whole_passed_as_data_and_written_back(self):
        body = body_of(self.thing, "js_engine_CCThing_shuffle")
        steps = ["jsb::UintArray arg0;", "ok &= jsb::toUintArray(cx, args[0], &arg0);", "jsb::kErrorProcessing",
                 "if (!jsb_check_count_within(cx, cobj, arg0, arg1)) return false;",
                 "cobj->shuffle(arg0.data(), arg1);", "if (!jsb::backUintArray(cx, args[0], arg0)) return false;",
                 "args.rval().setUndefined();"]
        at = 0
        for step in steps:
            found = body.find(step, at)
            self.assertGreaterEqual(found, 0, f"{step!r} missing or out of order in\n{body}")
            at = found + len(step)

    def test_the_guard_is_declared_with_the_array_whole(self):
        self.assertIn("bool jsb_check_count_within(JSContext* cx, engine::CCThing* cobj, const jsb::UintArray& arg0, "
                      "uint32_t arg1);", self.files["jsb_cc.h"])

    def test_an_in_out_array_needs_a_plain_result(self):
        bad = GRID.replace("shuffle(uint[], uint) -> void", "shuffle(uint[], uint) -> CCThing*")
        ws = Workspace({"CCThing.tbl": bad}, "registration register_all_engine cc\nCCThing\n")
        try:
            with self.assertRaises(tables.TableError) as e:
                ws.generate()
            self.assertIn("in-out parameter", str(e.exception))
        finally:
            ws.close()


KINDS = """
class CCNode
parent -
constructor own
member layers 1 : layers(CCArray<CCNode>*) -> bool
member ghosts 1 : ghosts(CCArray<CCGhost>*) -> bool
member touches 2 : touches(CCSet<CCNode>*, CCEvent*) -> void
member pick 1 : pick(int) | pick(CCSet<CCNode>*, CCEvent*) -> void
member duplicate 0 result=owned : duplicate() -> CCSet*
member view 0 : view() -> CCNode*
"""


class ParameterKindTest(unittest.TestCase):
    """Element-checked containers, stand-in events and results the caller owns."""

    def setUp(self):
        self.ws = Workspace({"CCNode.tbl": KINDS}, "registration register_all_engine cc\nCCNode\n")
        self.node = self.ws.generate()["jsb_cc_CCNode.cpp"]

    def tearDown(self):
        self.ws.close()

    def test_arrays_check_their_elements_and_fail_as_a_conversion(self):
        body = body_of(self.node, "js_engine_CCNode_layers")
        self.assertIn("engine::CCArray* arg0 = nullptr;", body)
        self.assertIn("ok &= jsb::toArrayOf<engine::CCNode>(cx, args[0], &arg0);", body)
        self.assertLess(body.index("toArrayOf"), body.index("jsb::kErrorProcessing"))
        # A class not built yet: no element can be one.
        self.assertIn("jsb::toArrayOf<void>(cx, args[0], &arg0)", body_of(self.node, "js_engine_CCNode_ghosts"))
        self.assertIn('#include "cocoa/CCArray.h"', self.node)

    def test_sets_and_events_refuse_unpaired_objects_at_once(self):
        body = body_of(self.node, "js_engine_CCNode_touches")
        steps = ["jsb::toSetOf<engine::CCNode>(cx, args[0], &arg0, ok)", "jsb::kInvalidNative",
                 "engine::CCEvent* arg1 = nullptr;", "jsb::toAnyPaired(cx, args[1], ok)", "jsb::kInvalidNative",
                 "if (!ok)", "jsb::kErrorProcessing", "cobj->touches(arg0, arg1)"]
        at = 0
        for step in steps:
            found = body.find(step, at)
            self.assertGreaterEqual(found, 0, f"{step!r} missing or out of order in\n{body}")
            at = found + len(step)
        pick = body_of(self.node, "js_engine_CCNode_pick")
        self.assertIn("bool ok = true;", pick.split("argc != 2")[1])
        self.assertIn("if (!ok) break;", pick)

    def test_owned_results_go_to_the_pool_before_they_reach_scripts(self):
        body = body_of(self.node, "js_engine_CCNode_duplicate")
        self.assertLess(body.index("if (ret) ret->autorelease();"), body.index("jsb::fromNative<engine::CCSet>"))
        self.assertNotIn("autorelease", body_of(self.node, "js_engine_CCNode_view"))

    def test_bad_rows_are_refused(self):
        bad = [
            ("class CCX\nmember a 0 result=owned : a() -> int\n", "result=owned needs an object result"),
            ("class CCX\nmember a 0 result=mine : a() -> CCNode*\n", "result must be plain or owned"),
        ]
        for text, fragment in bad:
            with tempfile.NamedTemporaryFile("w", suffix=".tbl", delete=False) as f:
                f.write(text)
            try:
                with self.assertRaises(tables.TableError) as e:
                    tables.parse_table(f.name)
                self.assertIn(fragment, str(e.exception))
            finally:
                os.unlink(f.name)
        ctx = emit.Context(tables.parse_types(os.path.join(self.ws.tables, "types.tbl")), None)
        with self.assertRaises(tables.TableError) as e:
            ctx.kind_of("CCArray<CCMissing>*")
        self.assertIn("not listed in types.tbl", str(e.exception))


class OrderTest(unittest.TestCase):
    def test_parent_must_register_first(self):
        thing = "class CCThing\nparent CCNode\nmember poke 0 : poke() -> void\n"
        ws = Workspace({"CCNode.tbl": NODE, "CCThing.tbl": thing},
                       "registration register_all_engine cc\nCCThing\nCCNode\n")
        try:
            with self.assertRaises(tables.TableError) as e:
                ws.generate()
            self.assertIn("CCThing registers before its parent CCNode", str(e.exception))
        finally:
            ws.close()

    def test_a_class_outside_the_order_is_an_error(self):
        ws = Workspace({"CCNode.tbl": NODE}, "registration register_all_engine cc\nCCOther\n",
                       pending="class CCGhost\nclass CCOther\n")
        try:
            with self.assertRaises(tables.TableError) as e:
                ws.generate()
            self.assertIn("CCNode has a table but no place", str(e.exception))
        finally:
            ws.close()

    def test_a_class_neither_built_nor_pending_fails_the_build(self):
        # A class the order names must have a table or be listed as still to
        # build: a table removed or renamed cannot drop a class quietly.
        ws = Workspace({"CCNode.tbl": NODE}, "registration register_all_engine cc\nCCNode\nCCGone\n")
        try:
            with self.assertRaises(tables.TableError) as e:
                ws.generate()
            self.assertIn("CCGone has no table and is not listed in pending.tbl", str(e.exception))
        finally:
            ws.close()

    def test_a_name_registered_twice_shows_the_last_in_the_manifest(self):
        a = "class CCA\nscript Same\nmember one 0 : one() -> void\n"
        b = "class CCB\nscript Same\nparent CCA\nmember two 0 : two() -> void\n"
        types_extra = "type CCA a.h\ntype CCB b.h\n"
        ws = Workspace({"A.tbl": a, "B.tbl": b}, "registration register_all_engine cc\nCCA\nCCB\n")
        try:
            with open(os.path.join(ws.tables, "types.tbl"), "a") as f:
                f.write(types_extra)
            manifest = ws.generate()["manifest.txt"].splitlines()
            self.assertEqual(manifest, ["cc.Same class 0 attrs=3", "cc.Same.two method 0 attrs=5",
                                        "cc.Same.ctor method 0 attrs=5"])
        finally:
            ws.close()

    def test_extension_rows_of_the_shadowed_class_stay_out_of_the_manifest(self):
        # They go on the first class's prototype, which the name no longer
        # reaches; the later class's own extension rows are listed.
        a = "class CCA\nscript Same\nmember one 0 : one() -> void\n" \
            "extend member blend 2 fixed body=jsb_a_blend args=2\n"
        b = "class CCB\nscript Same\nparent CCA\nmember two 0 : two() -> void\n" \
            "extend member tint 1 fixed body=jsb_b_tint args=1\n"
        order = "registration register_all_engine cc\nCCA\nCCB\n" \
                "extension register_engine_js_extensions cc\nCCA\nCCB\n"
        ws = Workspace({"A.tbl": a, "B.tbl": b}, order)
        try:
            with open(os.path.join(ws.tables, "types.tbl"), "a") as f:
                f.write("type CCA a.h\ntype CCB b.h\n")
            manifest = ws.generate()["manifest.txt"].splitlines()
            self.assertEqual(manifest, ["cc.Same class 0 attrs=3", "cc.Same.two method 0 attrs=5",
                                        "cc.Same.ctor method 0 attrs=5", "cc.Same.tint method 1 attrs=6"])
        finally:
            ws.close()


class ForeignNamespaceTest(unittest.TestCase):
    """A class outside the engine namespace: its declared type, its results and
    its forward declaration carry the namespace types.tbl gives it."""

    def test_namespace_flag_reaches_every_use(self):
        facade = textwrap.dedent("""
            class Facade
            cxx audio::Facade
            constructor empty
            member volume 0 : volume() -> float
            member pair 1 : pair(Facade*, Echo*) -> Echo*
            static getInstance 0 : shared() -> Facade*
            """)
        ws = Workspace({"Facade.tbl": facade}, "registration register_all_engine cc\nFacade\n",
                       pending="class CCGhost\nclass Echo\n")
        try:
            with open(os.path.join(ws.tables, "types.tbl"), "a") as f:
                f.write("type Facade facade/Facade.h noref namespace=audio\n"
                        "type Echo echo/Echo.h noref namespace=audio\n")
            src = ws.generate()["jsb_cc_Facade.cpp"]
        finally:
            ws.close()
        self.assertIn("thisNative<audio::Facade>", body_of(src, "js_engine_Facade_volume"))
        self.assertIn("jsb::fromNative<audio::Facade>(cx, ret, args.rval())", body_of(src, "js_engine_Facade_shared"))
        pair = body_of(src, "js_engine_Facade_pair")
        self.assertIn("toNative<audio::Facade>(cx, args[0]", pair)
        self.assertIn("jsb::toUnboundNative(cx, args[1], ok)", pair)
        self.assertIn("namespace audio { class Echo; }", src)
        self.assertIn("registerClass<audio::Facade>", src)
        self.assertNotIn("engine::Facade", src)

    def test_unknown_type_flags_are_refused(self):
        with tempfile.NamedTemporaryFile("w", suffix=".tbl", delete=False) as f:
            f.write("type Facade facade/Facade.h namespace=\n")
        try:
            with self.assertRaises(tables.TableError) as e:
                tables.parse_types(f.name)
            self.assertIn(":1: unknown type flag 'namespace='", str(e.exception))
        finally:
            os.unlink(f.name)
class PlatformFormsTest(unittest.TestCase):
    """Out-parameters, owned buffers, enum ranges, hand-written constructors
    and the construction rule of classes outside CCObject."""

    TABLE = """
    class CCBaseView
    parent -
    constructor empty
    member setPolicy 1 : setPolicy(Policy) -> void
    member read 2 : read(cstr, ulong*) -> ownedbytes

    class CCView
    parent CCBaseView
    constructor empty
    member open 0 : open() -> bool

    class CCCache
    parent -
    constructor body=js_custom_cache_constructor
    ctor body=js_custom_cache_ctor
    member poke 0 : poke() -> void
    """
    EXTRA_TYPES = ("type CCBaseView base/BaseView.h noref\ntype CCView view/View.h noref\n"
                   "type CCCache cache/Cache.h\nenum Policy int 0 4\n")

    def setUp(self):
        self.ws = Workspace({"Platform.tbl": self.TABLE},
                            "registration register_all_engine cc\nCCBaseView\nCCView\nCCCache\n")
        with open(os.path.join(self.ws.tables, "types.tbl"), "a") as f:
            f.write(self.EXTRA_TYPES)
        self.source = self.ws.generate()["jsb_cc_Platform.cpp"]

    def tearDown(self):
        self.ws.close()

    def test_noref_members_check_this_as_their_class(self):
        body = body_of(self.source, "js_engine_CCView_open")
        self.assertIn("thisNative<engine::CCView>(cx, args, &cobj)", body)
        self.assertIn("registerClass<engine::CCView>", self.source)

    def test_enum_range_fails_the_conversion(self):
        body = body_of(self.source, "js_engine_CCBaseView_setPolicy")
        self.assertIn("ok &= jsb::toInt32(cx, args[0], &arg0) && arg0 >= 0 && arg0 <= 4;", body)

    def test_out_parameter_and_owned_buffer(self):
        body = body_of(self.source, "js_engine_CCBaseView_read")
        self.assertIn("if (argc != 2)", body)
        self.assertIn("unsigned long arg1 = 0;", body)
        self.assertNotIn("args[1]", body)
        self.assertIn("cobj->read(arg0.c_str(), &arg1);", body)
        self.assertIn("delete[] ret;", body)
        self.assertIn("args.rval().setUndefined();", body)

    def test_body_constructor_and_ctor(self):
        self.assertIn("JSB_NATIVE(jsb_CCCache_constructor)", self.source)
        self.assertIn("return js_custom_cache_constructor(cx, args);", body_of(self.source, "jsb_CCCache_constructor"))
        self.assertIn('JS_FN("ctor", JSB_NATIVE(jsb_CCCache_ctor), 0', self.source)
        self.assertNotIn("bool js_engine_CCCache_ctor", self.source)

    def test_noref_classes_cannot_be_constructed_by_rule(self):
        ws = Workspace({"V.tbl": "class CCBaseView\nconstructor own\nmember a 0 : a() -> void\n"},
                       "registration register_all_engine cc\nCCBaseView\n")
        try:
            with open(os.path.join(ws.tables, "types.tbl"), "a") as f:
                f.write("type CCBaseView base/BaseView.h noref\n")
            with self.assertRaises(tables.TableError) as e:
                ws.generate()
            self.assertIn("noref class cannot be constructed by rule", str(e.exception))
        finally:
            ws.close()

    def test_enum_range_must_be_two_ordered_integers(self):
        for text, fragment in (("enum E int 4 0\n", "enum range is empty"),
                               ("enum E int a b\n", "two integers")):
            with tempfile.NamedTemporaryFile("w", suffix=".tbl", delete=False) as f:
                f.write(text)
            try:
                with self.assertRaises(tables.TableError) as e:
                    tables.parse_types(f.name)
                self.assertIn(fragment, str(e.exception))
            finally:
                os.unlink(f.name)


class TileMapFormsTest(unittest.TestCase):
    """The tile layer's forms: a flags out-parameter of an enumeration type,
    an engine-string result that is null for a missing string, and a record
    scripts cannot supply."""

    TABLE = """
    class CCTileLayer
    parent -
    constructor own
    member getTileGIDAt 1 : tileGIDAt(CCPoint) | tileGIDAt(CCPoint, ccTMXTileFlags_*) -> uint
    member getProperty 1 : propertyNamed(cstr) -> CCString*
    member setTGAInfo 1 : setTGAInfo(sImageTGA*) -> void
    member setFlags 1 : setFlags(ccTMXTileFlags_) -> void
    """

    def setUp(self):
        self.ws = Workspace({"Tiles.tbl": self.TABLE}, "registration register_all_engine cc\nCCTileLayer\n")
        with open(os.path.join(self.ws.tables, "types.tbl"), "a") as f:
            f.write("type CCTileLayer tiles/CCTileLayer.h\nenum ccTMXTileFlags_ int\n")
        self.source = self.ws.generate()["jsb_cc_Tiles.cpp"]

    def tearDown(self):
        self.ws.close()

    def test_flags_out_parameter_is_counted_and_zeroed_as_an_enumeration(self):
        body = body_of(self.source, "js_engine_CCTileLayer_tileGIDAt")
        second = body[body.index("// tileGIDAt(CCPoint, ccTMXTileFlags_*)"):]
        self.assertIn("if (argc != 2) break;", second)
        self.assertIn("engine::ccTMXTileFlags_ arg1 = {};", second)
        self.assertNotIn("args[1]", second)
        self.assertIn("cobj->tileGIDAt(arg0, &arg1);", second)
        # The unsigned out-parameters keep their literal zero.
        self.assertNotIn("arg1 = 0;", second)

    def test_engine_string_result_goes_through_its_own_conversion(self):
        body = body_of(self.source, "js_engine_CCTileLayer_propertyNamed")
        self.assertIn("cobj->propertyNamed(arg0.c_str())", body)
        self.assertIn("jsb::fromCCString(cx, ret, args.rval())", body)
        self.assertNotIn("fromNative", body)

    def test_tga_record_never_fits(self):
        body = body_of(self.source, "js_engine_CCTileLayer_setTGAInfo")
        self.assertNotIn("cobj->setTGAInfo", body)
        self.assertNotIn("sImageTGA", body.split("\n", 1)[1].replace("// setTGAInfo(sImageTGA*)", ""))

    def test_flags_by_value_convert_as_their_integer_kind(self):
        body = body_of(self.source, "js_engine_CCTileLayer_setFlags")
        self.assertIn("jsb::toInt32(cx, args[0], &arg0)", body)
        self.assertIn("static_cast<engine::ccTMXTileFlags_>(arg0)", body)


BODIES = """
class CCNode
parent -
constructor own
member setTag 1 : setTag(int) -> void
member init 0 : init() -> bool
member poke 1 body=jsb_poke args=1-2 counterr="wanted %d"
extend member retain 0 fixed body=jsb_retain self=CCObject selferr=dot
extend member init 0 listed body=jsb_nothing self=none
extend member grid 1 fixed body=jsb_grid needs=CCGhost
extend member later 1 fixed body=jsb_later args=1 counterr=ignore order=count
extend member checked 2 fixed body=jsb_checked order=count args=2 pre=jsb_first_given
extend static make 2 fixed body=jsb_make counterr=counted : (int, CCPoint)
extend constructor constructor 0 fixed body=jsb_second args=0 counterr=null
property size listed get=jsb_size_get set=jsb_size_set

object cc
create missing
function add 1 fixed body=jsb_add counterr=counted : (CCPoint, CCPoint)

object global
function hello 0 all body=jsb_hello
"""

BODY_ORDER = """
registration register_all_engine cc
CCNode
extension register_engine_js_extensions cc
@global
CCNode
@cc
"""


class BodyRowTest(unittest.TestCase):
    """Body rows: the fixed steps before a hand-written body, the rows defined
    after registration on prototypes, constructors and plain objects, their
    manifest lines and the checks that keep the tables honest."""

    def setUp(self):
        self.ws = Workspace({"CCNode.tbl": BODIES}, BODY_ORDER)
        self.files = self.ws.generate()
        self.node = self.files["jsb_cc_CCNode.cpp"]
        self.header = self.files["jsb_cc.h"]

    def tearDown(self):
        self.ws.close()

    def steps(self, body: str, steps: list[str]) -> None:
        at = 0
        for step in steps:
            found = body.find(step, at)
            self.assertGreaterEqual(found, 0, f"{step!r} missing or out of order in\n{body}")
            at = found + len(step)

    def test_prologue_kinds_in_their_order(self):
        self.steps(body_of(self.node, "jsb_CCNode_member_poke"),
                   ["args.rval().setUndefined();", "thisNative<engine::CCNode>(cx, args, &self)",
                    'jsb::invalidNative(cx, __FILE__, __LINE__, "jsb_poke")', "argc < 1 || argc > 2",
                    'jsb::countErrorText(cx, argc, "wanted %d", "poke")', "return jsb_poke(cx, args, self);"])
        self.steps(body_of(self.node, "jsb_CCNode_extend_proto_retain"),
                   ["thisNative<engine::CCObject>", 'jsb::invalidNativeAtOnce(cx, "Invalid Native Object.")',
                    "return jsb_retain(cx, args, self);"])
        self.assertNotIn("if (argc", body_of(self.node, "jsb_CCNode_extend_proto_retain"))
        self.steps(body_of(self.node, "jsb_CCNode_extend_proto_later"),
                   ["argc != 1", "return true;", "thisNative<engine::CCNode>", "return jsb_later(cx, args, self);"])
        self.steps(body_of(self.node, "jsb_CCNode_extend_proto_checked"),
                   ["argc != 2", "jsb::countError(cx, argc, 2)", "if (!jsb_first_given(cx, args))",
                    "thisNative<engine::CCNode>"])
        self.steps(body_of(self.node, "jsb_CCNode_extend_static_make"),
                   ["argc != 2", "jsb::countError(cx, argc, 2)", "ok &= jsb::toInt32(cx, args[0], &arg0);",
                    "ok &= jsb::toPoint(cx, args[1], &arg1);", "jsb::kErrorProcessing",
                    "return jsb_make(cx, args, arg0, arg1);"])
        self.assertNotIn("thisNative", body_of(self.node, "jsb_CCNode_extend_static_make"))
        self.steps(body_of(self.node, "jsb_CCNode_extend_link_constructor"),
                   ["argc != 0", "args.rval().setNull();", "return true;", "return jsb_second(cx, args);"])

    def test_bodies_are_declared_once_with_their_arguments(self):
        for decl in ["bool jsb_poke(JSContext* cx, JS::CallArgs& args, engine::CCNode* self);",
                     "bool jsb_retain(JSContext* cx, JS::CallArgs& args, engine::CCObject* self);",
                     "bool jsb_nothing(JSContext* cx, JS::CallArgs& args);",
                     "bool jsb_make(JSContext* cx, JS::CallArgs& args, int32_t arg0, engine::CCPoint arg1);",
                     "bool jsb_first_given(JSContext* cx, JS::CallArgs& args);",
                     "bool jsb_add(JSContext* cx, JS::CallArgs& args, engine::CCPoint arg0, engine::CCPoint arg1);"]:
            self.assertEqual(self.header.count(decl), 1, decl)
        # A row needing a class still to build is left out, body and all.
        self.assertNotIn("jsb_grid", self.header + self.node)

    def test_extension_rows_come_from_the_class_registry_in_their_order(self):
        extend = body_of_void(self.node, "jsb_extend_CCNode")
        self.steps(extend, ['{"retain", JSB_NATIVE(jsb_CCNode_extend_proto_retain), 0, 6}',
                            '{"init", JSB_NATIVE(jsb_CCNode_extend_proto_init), 0, 5}',
                            '{"later", JSB_NATIVE(jsb_CCNode_extend_proto_later), 1, 6}',
                            "jsb::registeredPrototype(TypeTest<engine::CCNode>::s_id()",
                            '{"make", JSB_NATIVE(jsb_CCNode_extend_static_make), 2, 6}',
                            "jsb::registeredConstructor(TypeTest<engine::CCNode>::s_id()",
                            'jsb::linkConstructor(cx, TypeTest<engine::CCNode>::s_id(), "cc.Node", "constructor"'])
        self.assertNotIn("Evaluate", self.node)
        reg = self.files["jsb_cc_register.cpp"]
        self.steps(reg, ["void register_engine_js_extensions(JSContext* cx, JS::HandleObject global) {",
                         "jsb_cc_extend_object_global(cx, global);", "jsb_extend_CCNode(cx, global);",
                         "jsb_cc_extend_object_cc(cx, global);"])
        self.assertIn('JS_PSGS("size", JSB_NATIVE(jsb_CCNode_get_size), JSB_NATIVE(jsb_CCNode_set_size), 5)',
                      self.node)

    def test_manifest_lists_every_row_with_its_attributes(self):
        lines = self.files["manifest.txt"].splitlines()
        node = [l for l in lines if l.startswith("cc.Node")]
        self.assertEqual(node, [
            "cc.Node class 0 attrs=3",
            "cc.Node.constructor constructor 0",
            "cc.Node.size property get,set attrs=5",
            "cc.Node.setTag method 1 attrs=5",
            "cc.Node.init method 0 attrs=5",
            "cc.Node.poke method 1 attrs=5",
            "cc.Node.ctor method 0 attrs=5",
            "cc.Node.retain method 0 attrs=6",
            "cc.Node.later method 1 attrs=6",
            "cc.Node.checked method 2 attrs=6",
            "cc.Node.make static 2 attrs=6",
        ])
        self.assertIn("hello function 0 attrs=7", lines)
        self.assertIn("cc.add function 1 attrs=6", lines)
        # Objects follow in the order the registrations first define them.
        self.assertLess(lines.index("cc.Node class 0 attrs=3"), lines.index("hello function 0 attrs=7"))

    def test_bad_body_rows_are_refused(self):
        bad = [
            ("class CCX\nmember a 0 hand=f\n", "hand-written rows are body rows"),
            ("class CCX\nextend member a 0 fixed : a() -> void\n", "needs body=<function>"),
            ("class CCX\nmember a 0 body=f args=3-1\n", "args range is empty"),
            ("class CCX\nmember a 0 body=f pre=g\n", "it needs order=count"),
            ("class CCX\nmember a 0 body=f whatever=1\n", "does not apply to a body row"),
            ("class CCX\nextend member a 0 loud body=f\n", "attributes 'loud'"),
            ("class CCX\nmember a 0 self=CCX\n", "self belongs to a body row"),
        ]
        for text, fragment in bad:
            with tempfile.NamedTemporaryFile("w", suffix=".tbl", delete=False) as f:
                f.write(text)
            try:
                with self.assertRaises(tables.TableError, msg=text) as e:
                    tables.parse_table(f.name)
                self.assertIn(fragment, str(e.exception))
            finally:
                os.unlink(f.name)

    def test_the_tables_must_account_for_every_block_and_name(self):
        cases = [
            # A block with extension rows outside the extension order.
            ({"CCNode.tbl": BODIES}, BODY_ORDER.replace("@cc\n", ""), "@cc has extension rows but no place"),
            # A replacement that would change a permanent property's enumerability.
            ({"CCNode.tbl": BODIES.replace("extend member init 0 listed", "extend member init 0 fixed")}, BODY_ORDER,
             "cannot change whether it is enumerable"),
            # One body called with different arguments.
            ({"CCNode.tbl": BODIES.replace("body=jsb_nothing self=none", "body=jsb_poke self=none")}, BODY_ORDER,
             "body jsb_poke is called with other arguments"),
        ]
        for tables_text, order, fragment in cases:
            ws = Workspace(tables_text, order)
            try:
                with self.assertRaises(tables.TableError, msg=fragment) as e:
                    ws.generate()
                self.assertIn(fragment, str(e.exception))
            finally:
                ws.close()

    def test_registration_list_names_every_slot(self):
        self.ws.write("registrations.tbl", "register_all_engine\nregister_later\nregister_engine_js_extensions\n")
        self.ws.write("pending.tbl", "registration register_later\n", "a")
        listing = bindgen.Tables(self.ws.tables).registration_list()["jsb_registrations.cpp"]
        self.steps(listing, ['{"register_all_engine", register_all_engine}', '{"register_later", nullptr}',
                             '{"register_engine_js_extensions", register_engine_js_extensions}'])
        for registrations, pending, fragment in [
            ("register_all_engine\nregister_gone\n", "", "register_gone is neither generated nor listed"),
            ("register_all_engine\n", "registration register_all_engine\n", "is built but still listed"),
        ]:
            self.ws.write("registrations.tbl", registrations)
            self.ws.write("pending.tbl", "class CCGhost\n" + pending)
            with self.assertRaises(tables.TableError) as e:
                bindgen.Tables(self.ws.tables)
            self.assertIn(fragment, str(e.exception))


GL_TABLE = """
object gl
create always
prefix JSB
count invalid
function getError 0 all : glGetError() -> GLenum
function clearColor 4 all : glClearColor(GLfloat, GLfloat, GLfloat, GLfloat) -> void
function colorMask 1 all : glDepthMask(GLboolean) -> void
function bufferData 4 all guard=check_buffer : glBufferData(GLenum, GLsizedview, GLenum) -> void
function uniformMatrix2fv 4 all guard=check_matrix : jsb_gl::glUniformMatrix2fv(GLint, GLboolean, GLfloatdata) -> void
function vertexAttribPointer 6 all : glVertexAttribPointer(GLenum, GLint, GLenum, GLboolean, GLint, GLoffset) -> void
function getLocation 2 all : glGetUniformLocation(GLenum, GLprintedstring) -> GLint
function isTexture 1 all count=plain : glIsTexture(GLenum) -> GLboolean
function getTexParameter 3 all body=get_tex counterr="log:get_tex: Invalid number of arguments" converr="get_tex: Error processing arguments" : (GLname, GLname)
"""

GL_THING = """
class CCThing
parent CCNode
constructor own
ctor yes
"""


class FreeFunctionRowsTest(unittest.TestCase):
    """Generated rows of an object block calling free functions (the gl
    words, script memory taken in a no-GC scope, guards seeing the holders),
    an object block defined by a group's registration, and a class whose
    parent another group registered earlier."""

    def setUp(self):
        self.ws = Workspace({"CCNode.tbl": NODE}, "registration register_all_engine cc\nCCNode\n")
        os.makedirs(os.path.join(self.ws.tables, "gl"))
        self.ws.write("gl/order.tbl", "include GLCalls.h\nregistration register_gl cc\n@gl\nCCThing\n")
        self.ws.write("gl/gl.tbl", GL_TABLE)
        self.ws.write("gl/CCThing.tbl", GL_THING)
        self.ws.write("registrations.tbl", "register_all_engine\nregister_gl\n")
        self.files = bindgen.generate(self.ws.tables, "gl", self.ws.root)
        self.gl = self.files["jsb_gl_gl.cpp"]

    def tearDown(self):
        self.ws.close()

    def steps(self, body: str, steps: list[str]) -> None:
        BodyRowTest.steps(self, body, steps)

    def test_wrappers_are_named_after_the_native_and_fail_on_the_binding_path(self):
        self.steps(body_of(self.gl, "JSB_glClearColor"),
                   ["if (argc != 4)", 'jsb::fail(cx, __FILE__, __LINE__, "JSB_glClearColor", jsb::kInvalidCount)',
                    "ok &= jsb::toGLfloat(cx, args[0], &arg0);", "ok &= jsb::toGLfloat(cx, args[3], &arg3);",
                    'jsb::fail(cx, __FILE__, __LINE__, "JSB_glClearColor", jsb::kErrorProcessing)',
                    "glClearColor(arg0, arg1, arg2, arg3);"])
        self.assertIn("return jsb::fromUint32(cx, ret, args.rval());", body_of(self.gl, "JSB_glGetError"))
        self.assertIn("ok &= jsb::toUint8(cx, args[0], &arg0);", body_of(self.gl, "JSB_glDepthMask"))
        self.assertIn("return jsb::fromInt32(cx, ret, args.rval());", body_of(self.gl, "JSB_glGetUniformLocation"))
        self.assertIn("ok &= jsb::toPrintedCharPtr(cx, args[1], &arg1);", body_of(self.gl, "JSB_glGetUniformLocation"))
        self.assertIn("return jsb::plainCountError(cx);", body_of(self.gl, "JSB_glIsTexture"))
        self.assertIn('{"getError", JSB_NATIVE(JSB_glGetError), 0, 7}', self.gl)

    def test_script_memory_is_taken_right_before_the_call_and_guards_see_the_holders(self):
        self.steps(body_of(self.gl, "JSB_glBufferData"),
                   ["jsb::ArrayView arg1;", "ok &= jsb::toArrayView(cx, args[1], &arg1);", "if (!ok)",
                    "if (!check_buffer(cx, arg0, arg1, arg2)) return false;", "JS::AutoCheckCannotGC nogc;",
                    "glBufferData(arg0, static_cast<GLsizeiptr>(arg1.byteLength()), arg1.data(nogc), arg2);"])
        self.steps(body_of(self.gl, "JSB_glUniformMatrix2fv"),
                   ["jsb::ElementData arg2;", "ok &= jsb::toFloatData(cx, args[2], &arg2);",
                    "if (!check_matrix(cx, arg0, arg1, arg2)) return false;", "JS::AutoCheckCannotGC nogc;",
                    "jsb_gl::glUniformMatrix2fv(arg0, arg1, arg2.floats(nogc));"])
        self.assertIn("glVertexAttribPointer(arg0, arg1, arg2, arg3, arg4, "
                      "reinterpret_cast<const void*>(static_cast<intptr_t>(arg5)));",
                      body_of(self.gl, "JSB_glVertexAttribPointer"))
        header = self.files["jsb_gl.h"]
        self.assertIn("bool check_buffer(JSContext* cx, uint32_t arg0, const jsb::ArrayView& arg1, uint32_t arg2);",
                      header)
        self.assertIn("bool check_matrix(JSContext* cx, int32_t arg0, uint8_t arg1, const jsb::ElementData& arg2);",
                      header)
        self.assertIn('#include "GLCalls.h"', self.gl)

    def test_a_body_row_may_name_its_conversion_message(self):
        body = body_of(self.gl, "jsb_gl_gl_getTexParameter")
        self.steps(body, ['"get_tex", "get_tex: Invalid number of arguments"', "ok &= jsb::toGLname(cx, args[0], &arg0);",
                          '"get_tex", "get_tex: Error processing arguments"', "return get_tex(cx, args, arg0, arg1);"])

    def test_the_registration_defines_its_object_and_finds_a_parent_of_another_group(self):
        reg = self.files["jsb_gl_register.cpp"]
        self.steps(reg, ["void register_gl(JSContext* cx, JS::HandleObject global) {",
                         'jsb::namespaceObject(cx, global, "cc", &ns)', "jsb_gl_extend_object_gl(cx, global);",
                         "js_register_engine_CCThing(cx, ns);"])
        self.assertIn("jsb::PrototypeGlobal(&TypeTest<engine::CCNode>::s_id).get()", self.files["jsb_gl_CCThing.cpp"])
        lines = bindgen.Tables(self.ws.tables).manifest().splitlines()
        self.steps("\n".join(lines), ["cc.Node class 0 attrs=3", "gl object attrs=1", "gl.getError function 0 attrs=7",
                                      "gl.bufferData function 4 attrs=7", "gl.getTexParameter function 3 attrs=7",
                                      "cc.Thing class 0 attrs=3", "cc.Thing.ctor method 0 attrs=5"])

    def test_bad_uses_are_refused(self):
        cases = [
            # The parent's group registers later.
            ("registrations.tbl", "register_gl\nregister_all_engine\n", "registers before its parent CCNode"),
            # Script memory with a result.
            ("gl/gl.tbl", GL_TABLE + "function f 1 all : glF(GLview) -> GLint\n", "returns nothing"),
            ("gl/order.tbl", "registration register_gl cc\n@nothing\nCCThing\n", "no object block nothing"),
            ("gl/gl.tbl", GL_TABLE + "function f 0 all count=loud : glF() -> void\n", "count must be"),
            ("gl/gl.tbl", GL_TABLE + "function f 0 all body=g converr=x\n", "converr needs"),
        ]
        for rel, text, fragment in cases:
            with open(os.path.join(self.ws.tables, rel)) as f:
                before = f.read()
            self.ws.write(rel, text)
            try:
                with self.assertRaises(tables.TableError, msg=fragment) as e:
                    bindgen.generate(self.ws.tables, "gl", self.ws.root)
                self.assertIn(fragment, str(e.exception))
            finally:
                with open(os.path.join(self.ws.tables, rel), "w") as f:
                    f.write(before)


def body_of_void(source: str, name: str) -> str:
    m = re.search(r"^void " + re.escape(name) + r"\(.*?^}\n", source, re.S | re.M)
    assert m, f"{name} not emitted"
    return m.group(0)


CONSTANTS = """
class CCNode
parent -
constructor own
member setTag 1 : setTag(int) -> void
static make 0 body=jsb_make_node
constant FIRST 0 all
constant LAST -3 fixed

object store
create always

object store.inner
create always
function peek 1 all body=jsb_peek args=1
"""

CONSTANTS_ORDER = """
registration register_all_engine cc
CCNode
then jsb_after_classes
extension register_engine_js_extensions global
@store
@store.inner
then jsb_after_rows
"""


class ConstantsAndHooksTest(unittest.TestCase):
    """Constant values on constructors, objects on objects, and the function
    a group's registration calls last."""

    def setUp(self):
        self.ws = Workspace({"CCNode.tbl": CONSTANTS}, CONSTANTS_ORDER)
        self.files = self.ws.generate()

    def tearDown(self):
        self.ws.close()

    def test_constants_are_values_on_the_constructor_before_its_statics(self):
        node = self.files["jsb_cc_CCNode.cpp"]
        self.assertIn('JS_INT32_PS("FIRST", 0, 7),', node)
        self.assertIn('JS_INT32_PS("LAST", -3, 6),', node)
        self.assertIn("funcs, st_funcs, nullptr, 3, st_values);", body_of_void(node, "js_register_engine_CCNode"))
        lines = self.files["manifest.txt"].splitlines()
        self.assertEqual([l for l in lines if l.startswith("cc.Node.") and " method " not in l], [
            "cc.Node.FIRST value 0 attrs=7",
            "cc.Node.LAST value -3 attrs=6",
            "cc.Node.make static 0 attrs=5",
        ])

    def test_then_runs_last_in_its_section(self):
        reg = self.files["jsb_cc_register.cpp"]
        classes = body_of_void(reg, "register_all_engine")
        self.assertTrue(classes.rstrip().endswith("jsb_after_classes(cx, global);\n}"), classes)
        rows = body_of_void(reg, "register_engine_js_extensions")
        self.assertLess(rows.index("jsb_cc_extend_object_store_inner(cx, global);"),
                        rows.index("jsb_after_rows(cx, global);"))
        header = self.files["jsb_cc.h"]
        self.assertIn("void jsb_after_classes(JSContext* cx, JS::HandleObject global);", header)
        self.assertIn("void jsb_after_rows(JSContext* cx, JS::HandleObject global);", header)

    def test_a_dotted_object_is_made_on_its_holder(self):
        node = self.files["jsb_cc_CCNode.cpp"]
        inner = body_of_void(node, "jsb_cc_extend_object_store_inner")
        self.assertIn('jsb::objectOfGlobal(cx, global, "store.inner", jsb::ObjectCreation::Always, &target)', inner)
        lines = self.files["manifest.txt"].splitlines()
        self.assertEqual([l for l in lines if l.startswith("store")],
                         ["store object attrs=1", "store.inner object attrs=1", "store.inner.peek function 1 attrs=7"])

    def test_bad_constants_and_hooks_are_refused(self):
        for text, fragment in [
            ("class CCX\nconstant A x all\n", "constant <name> <integer> <attrs>"),
            ("class CCX\nconstant A 1\n", "constant <name> <integer> <attrs>"),
            ("class CCX\nconstant A 4294967296 all\n", "does not fit in 32 bits"),
            ("class CCX\nconstant A 1 all\nconstant A 2 all\n", "constant A appears twice"),
        ]:
            with tempfile.NamedTemporaryFile("w", suffix=".tbl", delete=False) as f:
                f.write(text)
            try:
                with self.assertRaises(tables.TableError, msg=text) as e:
                    tables.parse_table(f.name)
                self.assertIn(fragment, str(e.exception))
            finally:
                os.unlink(f.name)
        for order, fragment in [("then f\nregistration r cc\n", "then belongs to a registration"),
                                ("registration r cc\nthen f\nthen g\n", "one then per section")]:
            with tempfile.NamedTemporaryFile("w", suffix=".tbl", delete=False) as f:
                f.write(order)
            try:
                with self.assertRaises(tables.TableError, msg=order) as e:
                    tables.parse_order(f.name)
                self.assertIn(fragment, str(e.exception))
            finally:
                os.unlink(f.name)


class CheckedInTablesTest(unittest.TestCase):
    """The project's own tables generate, and the checked-in manifest is theirs."""

    def test_manifest_is_current(self):
        here = os.path.dirname(os.path.abspath(__file__))
        root = os.path.dirname(os.path.dirname(here))
        table_dir = os.path.join(root, "scripting", "javascript", "bindings", "tables")
        manifest = bindgen.Tables(table_dir).manifest()
        with open(os.path.join(table_dir, "manifest.txt"), encoding="utf-8") as f:
            self.assertEqual(f.read(), manifest,
                             "run tools/bindgen/bindgen.py --tables scripting/javascript/bindings/tables "
                             "--update-manifest scripting/javascript/bindings/tables/manifest.txt")


class HandleClassTest(unittest.TestCase):
    """Handle classes: the class made on its namespace with its parent, a
    method taking `this` by its record of the kind and passing it first, a
    generated constructor that makes its object before converting, an
    abstract one, and body rows receiving self."""

    TABLE = """
    hclass cp.Thing
    kind Body
    ctype cpBody
    parent -
    constructor : cp61::makeThing(cpFloat) -> cpBody*
    member getMass 0 : cp61::thingMass() -> cpFloat
    member push 2 : cp61::thingPush(cpVect, cpBodyObj) -> void
    member hook 1 body=jsb_thing_hook args=1 counterr=invalid : (cpFloat)

    hclass cp.Idea
    kind Shape
    ctype cpShape
    parent cp.Thing
    finalizer keep
    constructor abstract

    hclass cp.Touch
    kind Arbiter
    ctype cpArbiter
    parent cp.Thing
    finalizer none
    constructor abstract

    hclass cp.Ball
    kind Body
    ctype cpBody
    parent cp.Thing
    finalizer body
    constructor abstract
    """

    def generated(self):
        ws = Workspace({"Thing.tbl": self.TABLE}, "registration register_cc cc\n@cp.Thing\n@cp.Idea\n@cp.Touch\n@cp.Ball\n")
        self.addCleanup(ws.tmp.cleanup)
        return ws.generate()

    def test_methods_take_this_by_kind_and_pass_it_first(self):
        out = self.generated()["jsb_cc_Thing.cpp"]
        self.assertIn('jsb::cpThis(cx, args, cp61::Kind::Body, "JSB_cpThing_getMass"', out)
        self.assertIn("cp61::thingMass(self)", out)
        self.assertIn("cp61::thingPush(self, arg0, arg1)", out)
        self.assertIn("jsb::toCpBodyObject(cx, args[1], &arg1)", out)
        self.assertLess(out.index("if (argc != 2)"), out.index("jsb::toCpVect(cx, args[0]"))

    def test_constructors_and_finalizers(self):
        out = self.generated()["jsb_cc_Thing.cpp"]
        ctor = out[out.index("bool JSB_cpThing_constructor"):]
        self.assertLess(ctor.index("jsb::newCpObject"), ctor.index("jsb::toFloat"))
        self.assertIn("jsb::pairCpObject(obj, made, 0)", ctor)
        idea = out[out.index("bool JSB_cpIdea_constructor"):]
        self.assertIn('"No constructor"', idea[:idea.index("\n}\n")])
        self.assertIn("jsb::CpFinalizer::Keep", out)
        self.assertIn('jsb::defineCpClass(cx, global, "cp.Idea", &cp_Idea_class, JSB_NATIVE(JSB_cpIdea_constructor), '
                      '"cp.Thing"', out)
        # finalizer none: the record in the slots and no finalizer.
        self.assertIn('cp_Touch_class = {"Touch", JSB_C_SLOT_RECORD_CLASS_FLAGS, nullptr,', out)
        self.assertNotIn("JSB_cpTouch_finalize", out)
        # finalizer body: freed as free, the user data traced through the object.
        self.assertIn("jsb::finalizeCpObject(obj, cp61::Kind::Body, jsb::CpFinalizer::Body)", out)
        self.assertIn("static void JSB_cpBall_trace(JSTracer* trc, JSObject* obj) { jsb::traceCpBody(trc, obj); }", out)
        self.assertIn("JSB_cpBall_finalize, nullptr, nullptr, JSB_cpBall_trace};", out)
        self.assertNotIn("JSB_cpThing_trace", out)

    def test_bodies_receive_self_and_the_manifest_lists_the_class(self):
        files = self.generated()
        self.assertIn("bool jsb_thing_hook(JSContext* cx, JS::CallArgs& args, cpBody* self, float arg0);",
                      files["jsb_cc.h"])
        self.assertIn("cp.Thing class 0 attrs=3", files["manifest.txt"])
        self.assertIn("cp.Thing.push method 2 attrs=5", files["manifest.txt"])

    def test_incomplete_or_leaking_blocks_are_refused(self):
        cases = [
            ("hclass cp.Thing\nctype cpBody\n", "needs kind_name"),
            # Nothing would free what a generated constructor owns.
            ("hclass cp.Thing\nkind Body\nctype cpBody\nfinalizer none\n"
             "constructor : cp61::makeThing(cpFloat) -> cpBody*\n", "finalizer none needs constructor abstract"),
        ]
        for table, error in cases:
            with self.subTest(error=error):
                ws = Workspace({"Thing.tbl": table}, "registration register_cc cc\n@cp.Thing\n")
                self.addCleanup(ws.tmp.cleanup)
                with self.assertRaisesRegex(tables.TableError, error):
                    ws.generate()


if __name__ == "__main__":
    unittest.main()
