"""Reader of the binding tables.

A table file holds one or more class blocks. Each line is one fact; '#' starts
a comment. A block:

    class CCNode                      the native class (engine namespace)
    script Node                       script name (default: the name less "CC")
    namespace cc                      script namespace object (default cc)
    prefix engine                     wrapper prefix: js_<prefix>_<Class>_<method>
    parent -                          native class of the script parent, or -
    constructor own                   own | dummy | empty | hand=<function>
    ctor auto                         auto | yes | no | hand=<function>
                                      (auto: own or dummy with members)
    member <name> <length> [opt=val ...] : <signatures>
    static <name> <length> [opt=val ...] : <signatures>

Signatures: native(type, type=default, ...) [-> result], separated by " | ",
tried in the order written. A result written on the last signature only
applies to every signature. Options: form=single|overload|optional (derived
when absent), count=plain (the plain count message in a single signature),
raise=always (the message is raised even when an exception is pending),
hand=<function> (a hand-written wrapper takes the row; no signatures needed),
result=owned (the native hands over a reference the caller owns: the
wrapper autoreleases a non-null object result, as every object made for
scripts is),
guard=<function> (called as function(cx, cobj, converted arguments...) -- for
statics without cobj -- after the conversions and before the native call; it
returns false with its error raised to refuse the call).

Beyond the scalar kinds and Class*, parameters can be CCArray<Class>* (a
script array whose every element must be a Class object, else the
conversion fails) and CCSet<Class>* (a paired set whose every member must be
a Class object); CCEvent* takes any paired object and passes null (no script
class stands for events and the natives never read them).

The types file (types.tbl) names every engine class a table mentions, with
the header defining it, and every enumeration with the integer kind it
converts as:

    type CCNode base_nodes/CCNode.h [noref] [namespace=engine]
    enum CCTextAlignment int [low high]   optional range: values outside it
                                          fail the conversion
    include <header>                  extra header for hand-written rows

A "noref" class does not derive from CCObject: it is constructed only by
hand (constructor empty or hand=).

Out-parameters the native fills and the script never sees ("ulong*",
"uint*", "ccTMXTileFlags_*") are counted arguments that are not read: the
native receives the address of a local. The result "CCString*" is the
string's text, null for a null string. The result "ownedbytes" is a buffer the native hands
to its caller: it is freed, and the script gets undefined.
"""

from __future__ import annotations

import dataclasses
import os
import re

SCALARS = {
    # kind: (C++ type of the converted local, conversion helper)
    "int": ("int32_t", "toInt32"),
    "uint": ("uint32_t", "toUint32"),
    "ushort": ("uint16_t", "toUint16"),
    "uchar": ("uint8_t", "toUint8"),
    "short": ("int16_t", "toInt16"),
    "float": ("float", "toFloat"),
    "double": ("double", "toDouble"),
    "bool": ("bool", "toBool"),
    "cstr": ("std::string", "toString"),
    "string": ("std::string", "toString"),
    "CCPoint": ("engine::CCPoint", "toPoint"),
    "CCSize": ("engine::CCSize", "toSize"),
    "CCRect": ("engine::CCRect", "toRect"),
    "ccColor3B": ("engine::ccColor3B", "toColor3B"),
    "ccColor4B": ("engine::ccColor4B", "toColor4B"),
    "ccColor4F": ("engine::ccColor4F", "toColor4F"),
    "CCAffineTransform": ("engine::CCAffineTransform", "toAffineTransform"),
    "fontdef": ("engine::ccFontDefinition", "toFontDefinition"),
    "fontdef*": ("engine::ccFontDefinition", "toFontDefinition"),
    "CCArray*": ("engine::CCArray*", "toArray"),
    "CCDictionary*": ("engine::CCDictionary*", "toDictionary"),
    # A script array of three points: first control point, second control
    # point, end position (the form the path creators take).
    "ccBezierConfig": ("engine::ccBezierConfig", "toBezierConfig"),
    # Point arrays have no script class: a script array of points, made
    # into a new autoreleased native array.
    "CCPointArray*": ("engine::CCPointArray*", "toPointArray"),
}

# Parameters a script cannot supply (out-pointers, raw records): a signature
# holding one never fits, so the call ends in the count message.
UNSUPPLIED = {"float*", "int*", "unsigned*", "ccVertex3F", "ccQuad3", "sImageTGA*"}

# Parameters that are counted but never read: the native receives null.
IGNORED = {"void*"}

# Out-parameters: counted, never read; the native writes into a local.
OUT_LOCALS = {"ulong*": "unsigned long", "uint*": "unsigned int", "ccTMXTileFlags_*": "engine::ccTMXTileFlags_"}

# Parameters that must be some paired script object, of any class, although
# the native receives null (event arguments of the touch handlers).
ANY_PAIRED = {"CCEvent*"}

# Containers whose elements are checked against a class: CCArray<CCLayer>*.
CONTAINER_RE = re.compile(r"^(CCArray|CCSet)<([A-Za-z_][A-Za-z0-9_]*)>\*$")

RESULTS = {
    "void": None,
    "none": None,
    "bool": "fromBool",
    "int": "fromInt32",
    "short": "fromInt32",
    "uint": "fromUint32",
    "ushort": "fromUint32",
    "uchar": "fromUint32",
    "float": "fromFloat",
    "double": "fromDouble",
    "cstr": "fromCString",
    # An engine string object: its text, or null for none (a lookup that
    # found nothing).
    "CCString*": "fromCCString",
    "string": "fromStdString",
    "CCPoint": "fromPoint",
    "CCSize": "fromSize",
    "CCRect": "fromRect",
    "ccColor3B": "fromColor3B",
    "ccColor4F": "fromColor4F",
    "CCAffineTransform": "fromAffineTransform",
    "CCArray*": "fromArray",
    "CCDictionary*": "fromDictionary",
    "CCPointArray*": "fromPointArray",
    "ownedbytes": None,  # freed; the script gets undefined
}

FORMS = ("single", "overload", "optional")
CONSTRUCTORS = ("own", "dummy", "empty")


class TableError(Exception):
    """A table that cannot be read; the message names file and line."""


@dataclasses.dataclass
class Param:
    type: str  # a scalar kind, an enum, "Class*" or an unsupplied kind
    default: str | None = None


@dataclasses.dataclass
class Signature:
    native: str
    params: list[Param]
    result: str | None  # None until resolved from the row


@dataclasses.dataclass
class Function:
    name: str
    length: int
    static: bool
    form: str
    signatures: list[Signature]
    count: str = "counted"  # counted | plain
    raise_: str = "pending"  # pending | always
    hand: str | None = None
    line: int = 0
    owned: bool = False
    guard: str | None = None

    def required(self) -> int:
        sig = self.signatures[0]
        return sum(1 for p in sig.params if p.default is None)


@dataclasses.dataclass
class ClassDef:
    native: str
    script: str
    namespace: str
    prefix: str
    parent: str | None
    constructor: str
    constructor_hand: str | None
    ctor: bool
    members: list[Function]
    statics: list[Function]
    source: str
    cxx: str = ""
    ctor_hand: str | None = None

    @property
    def wrapper_prefix(self) -> str:
        return f"js_{self.prefix}_{self.native}"


@dataclasses.dataclass
class TypeInfo:
    name: str
    header: str | None
    refcounted: bool = True
    enum_kind: str | None = None
    namespace: str = "engine"

    @property
    def cxx(self) -> str:
        return f"{self.namespace}::{self.name}"


@dataclasses.dataclass
class Types:
    classes: dict[str, TypeInfo]
    enums: dict[str, str]
    includes: list[str]
    enum_ranges: dict[str, tuple[int, int]] = dataclasses.field(default_factory=dict)


_SIG_RE = re.compile(r"^\s*([A-Za-z_][A-Za-z0-9_]*)\s*\((.*)\)\s*(?:->\s*(\S+))?\s*$")


def _where(path: str, line: int) -> str:
    return f"{path}:{line}"


def parse_types(path: str) -> Types:
    classes: dict[str, TypeInfo] = {}
    enums: dict[str, str] = {}
    includes: list[str] = []
    ranges: dict[str, tuple[int, int]] = {}
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == "type" and len(words) >= 3:
                info = TypeInfo(words[1], words[2])
                for flag in words[3:]:
                    if flag == "noref":
                        info.refcounted = False
                    elif flag.startswith("namespace=") and len(flag) > len("namespace="):
                        info.namespace = flag[len("namespace="):]
                    else:
                        raise TableError(f"{_where(path, n)}: unknown type flag {flag!r}")
                classes[words[1]] = info
            elif words[0] == "enum" and len(words) in (3, 5):
                if words[2] not in ("int", "uint"):
                    raise TableError(f"{_where(path, n)}: enum kind must be int or uint")
                enums[words[1]] = words[2]
                if len(words) == 5:
                    try:
                        low, high = int(words[3]), int(words[4])
                    except ValueError:
                        raise TableError(f"{_where(path, n)}: enum range must be two integers") from None
                    if low > high:
                        raise TableError(f"{_where(path, n)}: enum range is empty")
                    ranges[words[1]] = (low, high)
            elif words[0] == "include" and len(words) == 2:
                includes.append(words[1])
            else:
                raise TableError(f"{_where(path, n)}: cannot read {line!r}")
    return Types(classes, enums, includes, ranges)


def _split_top(text: str, sep: str) -> list[str]:
    """Splits on sep outside parentheses."""
    parts, depth, cur = [], 0, []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        if depth == 0 and text.startswith(sep, i):
            parts.append("".join(cur))
            cur = []
            i += len(sep)
            continue
        cur.append(c)
        i += 1
    parts.append("".join(cur))
    return parts


def _parse_param(text: str, where: str) -> Param:
    text = text.strip()
    default = None
    if "=" in text:
        text, default = (s.strip() for s in text.split("=", 1))
        if not default:
            raise TableError(f"{where}: empty default")
    text = text.replace(" *", "*")
    if not text:
        raise TableError(f"{where}: empty parameter")
    return Param(text, default)


def _parse_signatures(text: str, where: str) -> list[Signature]:
    sigs = []
    for part in _split_top(text, "|"):
        m = _SIG_RE.match(part)
        if not m:
            raise TableError(f"{where}: cannot read signature {part.strip()!r}")
        native, plist, result = m.group(1), m.group(2).strip(), m.group(3)
        params = [_parse_param(p, where) for p in _split_top(plist, ",")] if plist else []
        sigs.append(Signature(native, params, result))
    # A result written once, on the last signature, applies to all of them.
    if sigs[-1].result and all(s.result is None for s in sigs[:-1]):
        for s in sigs:
            s.result = sigs[-1].result
    for s in sigs:
        if s.result is None:
            raise TableError(f"{where}: signature {s.native} has no result")
    return sigs


def _parse_function(words: list[str], rest: str, static: bool, where: str, line: int) -> Function:
    if len(words) < 3:
        raise TableError(f"{where}: a function row needs a name and a declared length")
    name = words[1]
    try:
        length = int(words[2])
    except ValueError:
        raise TableError(f"{where}: declared length {words[2]!r} is not a number") from None
    opts = {}
    for w in words[3:]:
        if "=" not in w:
            raise TableError(f"{where}: option {w!r} is not name=value")
        k, v = w.split("=", 1)
        opts[k] = v
    unknown = set(opts) - {"form", "count", "raise", "hand", "result", "guard"}
    if unknown:
        raise TableError(f"{where}: unknown option {sorted(unknown)[0]!r}")
    hand = opts.get("hand")
    sigs = _parse_signatures(rest, where) if rest.strip() else []
    if not sigs and not hand:
        raise TableError(f"{where}: {name} has neither signatures nor hand=")
    if sigs:
        has_defaults = any(p.default for p in sigs[0].params)
        derived = "overload" if len(sigs) > 1 else ("optional" if has_defaults else "single")
    else:
        derived = "single"
    form = opts.get("form", derived)
    if form not in FORMS:
        raise TableError(f"{where}: unknown form {form!r}")
    if form != "overload" and len(sigs) > 1:
        raise TableError(f"{where}: form {form} takes one signature")
    if form == "optional":
        ps = sigs[0].params
        seen_default = False
        for p in ps:
            if p.default is None and seen_default:
                raise TableError(f"{where}: a parameter without default follows one with")
            seen_default = seen_default or p.default is not None
    elif any(p.default for s in sigs for p in s.params):
        raise TableError(f"{where}: defaults only belong to form optional")
    count = opts.get("count", "counted")
    if count not in ("counted", "plain"):
        raise TableError(f"{where}: count must be counted or plain")
    raise_ = opts.get("raise", "pending")
    if raise_ not in ("pending", "always"):
        raise TableError(f"{where}: raise must be pending or always")
    owned = opts.get("result", "plain")
    if owned not in ("plain", "owned"):
        raise TableError(f"{where}: result must be plain or owned")
    if owned == "owned" and not all(s.result.endswith("*") for s in sigs):
        raise TableError(f"{where}: result=owned needs an object result")
    guard = opts.get("guard")
    if guard and hand:
        raise TableError(f"{where}: a hand-written row has no guard")
    return Function(name, length, static, form, sigs, count, raise_, hand, line, owned == "owned", guard)


def parse_table(path: str) -> list[ClassDef]:
    classes: list[ClassDef] = []
    cur: dict | None = None

    def finish():
        if cur is None:
            return
        native = cur["native"]
        ctor_kind = cur.get("constructor", "own")
        hand = None
        if ctor_kind.startswith("hand="):
            hand = ctor_kind[5:]
            ctor_kind = "hand"
        elif ctor_kind not in CONSTRUCTORS:
            raise TableError(f"{path}: {native}: unknown constructor kind {ctor_kind!r}")
        ctor_opt = cur.get("ctor", "auto")
        ctor_hand = None
        if ctor_opt.startswith("hand="):
            ctor_hand = ctor_opt[5:]
            ctor_opt = "yes"
        if ctor_opt not in ("auto", "yes", "no"):
            raise TableError(f"{path}: {native}: ctor must be auto, yes, no or hand=<function>")
        members, statics = cur["members"], cur["statics"]
        if ctor_opt == "auto":
            has_ctor = ctor_kind in ("own", "dummy", "hand") and bool(members)
        else:
            has_ctor = ctor_opt == "yes"
        script = cur.get("script", native[2:] if native.startswith("CC") else native)
        parent = cur.get("parent", "-")
        names = [f.name for f in members]
        dupes = {n for n in names if names.count(n) > 1}
        if dupes:
            raise TableError(f"{path}: {native}: member {sorted(dupes)[0]} appears twice")
        if has_ctor and "ctor" in names:
            raise TableError(f"{path}: {native}: ctor is added by rule; do not list it")
        classes.append(ClassDef(
            native=native, script=script, namespace=cur.get("namespace", "cc"),
            prefix=cur.get("prefix", "engine"), parent=None if parent == "-" else parent,
            constructor=ctor_kind, constructor_hand=hand, ctor=has_ctor,
            members=members, statics=statics, source=path,
            cxx=cur.get("cxx", f"engine::{native}"), ctor_hand=ctor_hand))

    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            text = raw.split("#", 1)[0].rstrip()
            if not text.strip():
                continue
            where = _where(path, n)
            head, _, rest = text.partition(":")
            words = head.split()
            key = words[0]
            if key == "class":
                finish()
                if len(words) != 2:
                    raise TableError(f"{where}: class takes one name")
                cur = {"native": words[1], "members": [], "statics": []}
                continue
            if cur is None:
                raise TableError(f"{where}: {key} outside a class block")
            if key in ("member", "static"):
                fn = _parse_function(words, rest, key == "static", where, n)
                (cur["statics"] if fn.static else cur["members"]).append(fn)
            elif key in ("script", "namespace", "prefix", "parent", "constructor", "ctor", "cxx"):
                # Only function rows have a signature part; "::" belongs to the value.
                words = text.split()
                if len(words) != 2:
                    raise TableError(f"{where}: {key} takes one value")
                cur[key] = words[1]
            else:
                raise TableError(f"{where}: unknown key {key!r}")
    finish()
    return classes


def parse_order(path: str) -> list[tuple[str, str, list[str]]]:
    """The registration order: 'registration <function> <namespace>' headers,
    each followed by one native class per line, in the order they register."""
    order: list[tuple[str, str, list[str]]] = []
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == "registration" and len(words) == 3:
                order.append((words[1], words[2], []))
            elif len(words) == 1 and order:
                order[-1][2].append(words[0])
            else:
                raise TableError(f"{_where(path, n)}: cannot read {line!r}")
    return order


def load(table_dir: str):
    """Reads types.tbl, order.tbl and every other .tbl below table_dir."""
    types = parse_types(os.path.join(table_dir, "types.tbl"))
    order = parse_order(os.path.join(table_dir, "order.tbl"))
    classes: list[ClassDef] = []
    for root, _, files in sorted(os.walk(table_dir)):
        for name in sorted(files):
            if name.endswith(".tbl") and name not in ("types.tbl", "order.tbl"):
                classes.extend(parse_table(os.path.join(root, name)))
    return types, order, classes
