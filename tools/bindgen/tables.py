"""Reader of the binding tables.

The tables are the only description of the script surface. A table root
holds types.tbl (every native class and enumeration the tables name),
pending.tbl (what is still to build) and one directory per group of
bindings (a namespace: cc, host, global), each with its order.tbl and one
table file per class or small family. '#' starts a comment.

A class block:

    class CCNode                      the native class (engine namespace)
    script Node                       script name (default: the name less "CC")
    namespace cc                      script namespace object (default cc;
                                      "global" for the global object)
    prefix engine                     wrapper prefix: js_<prefix>_<Class>_<method>
    parent -                          native class of the script parent, or -
    cxx engine::CCNode                the qualified C++ name
    constructor own                   own | dummy | empty | body=<function> [body options]
    ctor auto                         auto | yes | no | body=<function>
                                      (auto: own or dummy with members)
    nsattrs 3                         attributes of the namespace's class
                                      property (default 3, enumerable and
                                      read-only; "keep" leaves what the class
                                      definition gives)
    selferr <how>                     the default `this` failure of the
                                      class's body rows (see below)
    member <name> <length> [opt=val ...] : <signatures>
    static <name> <length> [opt=val ...] : <signatures>
    member <name> <length> body=<function> [body options] [: (<params>)]
    static <name> <length> body=<function> [body options] [: (<params>)]
    property <name> <attrs> get=<function> [set=<function>] [selferr=...]
    constant <name> <integer> <attrs>   an integer on the constructor
    extend member <name> <length> <attrs> body=<function> [body options] [: (<params>)]
    extend static <name> <length> <attrs> body=<function> [body options] [: (<params>)]
    extend constructor <name> <length> <attrs> body=<function> [body options]

"member" and "static" rows are defined when the class registers (on the
prototype and on the constructor, attributes 5). "extend" rows are defined
later by the group's extension registration (order.tbl), with their own
attributes, replacing a function of the same name: "extend constructor"
makes a second constructor linked with the prototype. "property" rows are
accessors on the prototype; "constant" rows are values defined on the
constructor with the class, before its static functions.

An object block names a plain object rows are defined on:

    object global | <namespace> | <name on the global object> | <object>.<name>
    create no | missing | always      missing: made when undefined (a namespace);
                                      always: a fresh plain object stored on
                                      the global object (a dotted path: on
                                      the object the path before its last
                                      name finds, which must exist)
    prefix <p>                        generated rows' wrappers are <p>_<native>
                                      (the native's last name)
    count counted | plain | invalid   the count failure of generated rows
                                      (default plain)
    function <name> <length> <attrs> body=<function> [body options] [: (<params>)]
    function <name> <length> <attrs> [opt=val ...] : <signatures>

A handle class block makes a script class whose objects stand for objects
of a C library by a pairing record and the handle table (the physics
classes), not by the engine's pairing:

    hclass <namespace>.<Name>         made on the namespace object (created
                                      when missing), in the order's @ place
    kind Body                         the handle kind (cp61::Kind::Body;
                                      Any for a root taking every kind)
    ctype cpBody                      the C type `this` stands for
    parent <namespace>.<Name> | -     the script parent, made earlier
    finalizer free | keep | space     an owned object is freed | never |
                                      its space members go first
    finalizer body                    freed as free; the body's user data
                                      is traced through its owned object
                                      and goes with it
    finalizer none                    no finalizer: borrowed objects only,
                                      whose record lives in their slots
                                      (made often and dropped young)
    constructor abstract              "No constructor" (with arguments
                                      "Invalid number of arguments")
    constructor : native(type, ...) -> <result>
                                      the object is made first, then the
                                      arguments converted, then paired owned
    constructor body=<function> [body options]
    member <name> <length> : native(type, ...) -> <result>
                                      native(self, arguments...)
    member <name> <length> body=<function> [body options] [: (<params>)]
                                      the body receives self after args

Members check the count ("Invalid number of arguments"), then `this`
(jsb::cpThis: a live cp object of the kind), then convert every argument.

A generated function row calls a free function (qualified names allowed:
jsb_gl::glUniformMatrix2fv) with the converted arguments. An object block
is defined by the group's extension registration, or by its registration
when the order lists it there ("@<path>").

Attributes: fixed (6, read-only and permanent), listed (5, enumerable and
permanent), kept (4, permanent), all (7), or a number.

Signatures of generated rows: native(type, type=default, ...) [-> result],
separated by " | ", tried in the order written. A result written on the last
signature only applies to every signature. Options: form=single|overload|
optional (derived when absent), count=plain (the plain count message in a
single signature) or count=invalid (the binding error path with "Invalid
number of arguments"), raise=always (the message is raised even when an
exception is pending), result=owned (the native hands over a reference the
caller owns: the wrapper autoreleases a non-null object result, as every
object made for scripts is), guard=<function> (called as function(cx, cobj,
converted arguments...) -- for statics and object rows without cobj --
after the conversions and before the native call; it returns false with its
error raised to refuse the call, and may note what the call is about to
change).

Body rows: the generator writes the wrapper's fixed steps and calls the
hand-written body, declared in the group's header as

    bool <function>(JSContext* cx, JS::CallArgs& args [, T* self] [, converted params...]);

(the result slot already holds undefined). Body options:

    self=<Class>|none     the native `this` must be (default: the block's class
                          for prototype rows, none otherwise)
    selferr=log|raise|dot|"<text with %s>"
                          how a missing native of `this` fails: log (the
                          binding error path with "Invalid Native Object"),
                          raise ("Invalid Native Object" at once), dot
                          ("Invalid Native Object." at once) or a text (raised
                          at once, %s the row's name)
    args=<n>|<n>+|<n>-<m>|any
                          the counts accepted (default: the params' count,
                          else any)
    counterr=counted|plain|invalid|ignore|silent|"<text>"|"log:<text>"
                          how another count fails: counted ("wrong number of
                          arguments: %d, was expecting %d", the least count),
                          plain ("wrong number of arguments"), invalid (the
                          binding error path with "Invalid number of
                          arguments"), ignore (success, nothing done), null
                          (success with a null result), silent
                          (failure, nothing raised), a text raised at once (%d
                          the count given) or, after "log:", a text taking
                          the binding error path; default counted for
                          prototype rows, plain otherwise
    converr="<text>"      the message of a failed conversion (default "Error
                          processing arguments"), on the binding error path
    order=count           the count is checked before `this` (default after)
    pre=<function>        bool function(cx, args): an argument check run after
                          the count and before `this` (with order=count)
    needs=<Class>,...     the row exists only once these classes are built

Beyond the scalar kinds and Class*, parameters can be CCArray<Class>* (a
script array whose every element must be a Class object, else the
conversion fails) and CCSet<Class>* (a paired set whose every member must be
a Class object); CCEvent* takes any paired object and passes null (no script
class stands for events and the natives never read them).

The types file (types.tbl):

    type CCNode base_nodes/CCNode.h [noref] [namespace=engine]   (namespace=- for none)
    enum CCTextAlignment int [low high]   optional range: values outside it
                                          fail the conversion
    include <header>                  extra header for body rows

A "noref" class does not derive from CCObject: it is constructed only by a
body (constructor empty or body=).

The pending file (pending.tbl) lists what is still to build; every other
name the tables and the registration list use must exist, or the build
fails:

    class CCParticleSystem            a class: its table rows, and rows of
                                      other classes that take or give one,
                                      refuse its objects and give null
    registration register_all_engine_extension

Out-parameters the native fills and the script never sees ("ulong*",
"uint*", "ccTMXTileFlags_*") are counted arguments that are not read: the
native receives the address of a local. A grid vertex ("ccVertex3F") is a
script {x, y, z}, a tile ("ccQuad3") a {bl, br, tl, tr} of those, both
ways; "Tile*" is a tile offset given as a point (the native receives the
address of a local record). In-out arrays ("uint[]") are script arrays of
whole numbers that the native changes in place: it receives the data of a
native copy, which is written back into the script array after the call;
a guard receives the copy whole. The result "CCString*" is the string's
text, null for a null string. The result "ownedbytes" is a buffer the
native hands to its caller: it is freed, and the script gets undefined.
"""

from __future__ import annotations

import dataclasses
import os
import re
import shlex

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
    # Grid geometry: {x, y, z} and {bl, br, tl, tr}; a tile record from its
    # offset, a point (passed by address).
    "ccVertex3F": ("engine::ccVertex3F", "toVertex3F"),
    "ccQuad3": ("engine::ccQuad3", "toQuad3"),
    "Tile*": ("engine::Tile", "toTileOffset"),
    # The gl words: enum (unsigned, saturating), int (signed, saturating),
    # float and bool (the low 8 bits of the low 16 bits), all refusing NaN;
    # name (the int's bits as unsigned); string (any value made a string,
    # valid until the end of the frame); a string also written to the
    # standard output with one blank when it converts; a byte offset that
    # GL takes as its pointer argument.
    "GLenum": ("uint32_t", "toUint32"),
    "GLint": ("int32_t", "toInt32"),
    "GLfloat": ("float", "toGLfloat"),
    "GLboolean": ("uint8_t", "toUint8"),
    "GLname": ("uint32_t", "toGLname"),
    "GLstring": ("const char*", "toCharPtr"),
    "GLprintedstring": ("const char*", "toPrintedCharPtr"),
    "GLoffset": ("int32_t", "toInt32"),
    # The cp words: float (any number, NaN kept, rounded to single
    # precision), int (signed, saturating, NaN refused), tag (the int's bits
    # as unsigned), uint32 (unsigned, saturating), a vector {x, y} and a box
    # {l, b, r, t}; physics objects are handles of their kind (0 refused,
    # except where none is a value of the call).
    "cpFloat": ("float", "toFloat"),
    "cpInt": ("int32_t", "toInt32"),
    "cpTag": ("uint32_t", "toCpTag"),
    "cpUint32": ("uint32_t", "toUint32"),
    "cpVect": ("cp61::Vect", "toCpVect"),
    "cpBB": ("cp61::BB", "toCpBB"),
    "cpBody*": ("cpBody*", "toCpBody"),
    "cpBodyOrNone*": ("cpBody*", "toCpBodyOrNone"),
    "cpShape*": ("cpShape*", "toCpShape"),
    "cpShapeOrNone*": ("cpShape*", "toCpShapeOrNone"),
    "cpSpace*": ("cpSpace*", "toCpSpace"),
    "cpSpaceOrNone*": ("cpSpace*", "toCpSpaceOrNone"),
    "cpConstraint*": ("cpConstraint*", "toCpConstraint"),
    "cpArbiter*": ("cpArbiter*", "toCpArbiter"),
    # In the cp classes physics objects are paired script objects of their
    # kind (a subclass counts); OrNone takes null or undefined for none.
    "cpBodyObj": ("cpBody*", "toCpBodyObject"),
    "cpBodyObjOrNone": ("cpBody*", "toCpBodyObjectOrNone"),
    "cpShapeObj": ("cpShape*", "toCpShapeObject"),
    "cpShapeObjOrNone": ("cpShape*", "toCpShapeObjectOrNone"),
    "cpConstraintObj": ("cpConstraint*", "toCpConstraintObject"),
}

# How a converted scalar reaches the native when not as itself ({0}: the local).
CALL_CASTS = {
    "GLoffset": "reinterpret_cast<const void*>(static_cast<intptr_t>({0}))",
}

# Script memory GL reads or writes in place: (holder of the converted
# argument, conversion helper, what the native receives; {0}: the holder).
# The pointer is taken inside a no-GC scope right before the native call,
# so a collection that moves the data cannot come between.
BUFFERS = {
    # A typed array or DataView: its bytes.
    "GLview": ("jsb::ArrayView", "toArrayView", "{0}.data(nogc)"),
    # The same, passed as its byte length and its bytes.
    "GLsizedview": ("jsb::ArrayView", "toArrayView", "static_cast<GLsizeiptr>({0}.byteLength()), {0}.data(nogc)"),
    # A Float32Array (in place) or a plain array (copied) of floats.
    "GLfloatdata": ("jsb::ElementData", "toFloatData", "{0}.floats(nogc)"),
    # An Int32Array (in place) or a plain array (copied) of ints.
    "GLintdata": ("jsb::ElementData", "toIntData", "{0}.ints(nogc)"),
}

# Parameters a script cannot supply (out-pointers, raw records): a signature
# holding one never fits, so the call ends in the count message.
UNSUPPLIED = {"float*", "int*", "unsigned*", "sImageTGA*"}

# In-out parameters: kind -> (C++ type of the local, conversion in, write-back
# after the call). The native receives the local's data().
INOUT = {"uint[]": ("jsb::UintArray", "toUintArray", "backUintArray")}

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
    "ccVertex3F": "fromVertex3F",
    "ccQuad3": "fromQuad3",
    "ownedbytes": None,  # freed; the script gets undefined
    # gl results: signed ints, unsigned numbers, GL booleans as 1 or 0.
    "GLint": "fromInt32",
    "GLuint": "fromUint32",
    "GLenum": "fromUint32",
    "GLboolean": "fromUint32",
    # cp results: floats widened, library booleans as integers, unsigned
    # numbers, new {x, y} and {l, b, r, t} objects, handles (0 for none; a
    # shape or null for a query).
    "cpFloat": "fromFloat",
    "cpInt": "fromInt32",
    "cpUint": "fromUint32",
    "cpVect": "fromCpVect",
    "cpBB": "fromCpBB",
    "cpBody*": "fromCpBody",
    "cpShape*": "fromCpShape",
    "cpShapeOrNull*": "fromCpShapeOrNull",
    "cpSpace*": "fromCpSpace",
    "cpConstraint*": "fromCpConstraint",
    # The script object of a physics object: the paired one, else a new
    # borrowed one of the named class; null for none.
    "cpBodyObj": "fromCpBodyObject",
    "cpShapeObj": "fromCpShapeObject",
    "cpSpaceObj": "fromCpSpaceObject",
}

FORMS = ("single", "overload", "optional")
CONSTRUCTORS = ("own", "dummy", "empty")
ATTRS = {"fixed": 6, "listed": 5, "kept": 4, "all": 7}
GENERATED_ATTRS = 5  # enumerable and permanent: rows defined with their class
SELF_ERRORS = ("log", "raise", "dot")
COUNT_ERRORS = ("counted", "plain", "invalid", "ignore", "null", "silent")
BODY_OPTIONS = {"body", "self", "selferr", "args", "counterr", "converr", "order", "needs", "pre"}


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
class Body:
    """The fixed steps a generated wrapper runs before a hand-written body."""
    function: str
    self_type: str | None  # native class `this` must be, or None
    self_error: str = "log"  # log | raise | dot | text:<message>
    min_args: int = 0
    max_args: int | None = None  # None: no upper bound
    count_error: str = "counted"  # counted | plain | invalid | ignore | text:<message>
    count_first: bool = False
    params: list[Param] = dataclasses.field(default_factory=list)
    needs: list[str] = dataclasses.field(default_factory=list)
    pre: str | None = None  # an argument check run after the count, before `this`
    conversion_error: str | None = None  # the message of a failed conversion


@dataclasses.dataclass
class Function:
    name: str
    length: int
    static: bool
    form: str
    signatures: list[Signature]
    count: str = "counted"  # counted | plain
    raise_: str = "pending"  # pending | always
    line: int = 0
    owned: bool = False
    guard: str | None = None
    body: Body | None = None
    # Where the row is defined: "class" (with its class, attributes 5),
    # "extend" (the group's extension registration), "object" (an object
    # block), "link" (a second constructor linked with the prototype).
    where: str = "class"
    attrs: int = GENERATED_ATTRS

    def required(self) -> int:
        sig = self.signatures[0]
        return sum(1 for p in sig.params if p.default is None)


@dataclasses.dataclass
class Property:
    name: str
    attrs: int
    getter: Body
    setter: Body | None
    line: int = 0


@dataclasses.dataclass
class Constant:
    name: str
    value: int
    attrs: int
    line: int = 0


@dataclasses.dataclass
class ClassDef:
    native: str
    script: str
    namespace: str
    prefix: str
    parent: str | None
    constructor: str
    constructor_body: Body | None
    ctor: bool
    members: list[Function]
    statics: list[Function]
    source: str
    cxx: str = ""
    ctor_body: Body | None = None
    extends: list[Function] = dataclasses.field(default_factory=list)
    properties: list[Property] = dataclasses.field(default_factory=list)
    nsattrs: int | None = 3  # None: as the class definition leaves it
    constants: list[Constant] = dataclasses.field(default_factory=list)

    @property
    def wrapper_prefix(self) -> str:
        return f"js_{self.prefix}_{self.native}"

    @property
    def path(self) -> str:
        return self.script if self.namespace == "global" else f"{self.namespace}.{self.script}"


@dataclasses.dataclass
class ObjectDef:
    """A plain object (the global object, a namespace, an object stored on the
    global object) and the functions defined on it."""
    path: str
    create: str  # no | missing | always
    functions: list[Function]
    source: str
    prefix: str | None = None  # wrapper prefix of generated rows

    @property
    def ident(self) -> str:
        return re.sub(r"[^A-Za-z0-9_]", "_", self.path)


@dataclasses.dataclass
class HandleClassDef(ObjectDef):
    """A script class whose objects stand for C-library objects (physics
    bodies, spaces, ...) by a pairing record and the handle table, not by
    the engine's pairing of reference-counted natives. Its path is
    <namespace>.<Name>; the group's registration makes it in its order."""
    kind: str = ""  # the handle kind of its objects (cp61::Kind::<kind>)
    ctype: str = ""  # the C type `this` stands for
    parent: str | None = None  # path of the script parent class
    finalizer: str = "free"  # free (an owned object) | keep (never) | space (members first) | body (user data
    # traced through the object) | none (slot record)
    constructor: Function | None = None  # None: abstract ("No constructor")

    @property
    def script(self) -> str:
        return self.path.rsplit(".", 1)[1]

    @property
    def namespace(self) -> str:
        return self.path.rsplit(".", 1)[0]


@dataclasses.dataclass
class TypeInfo:
    name: str
    header: str | None
    refcounted: bool = True
    enum_kind: str | None = None
    namespace: str = "engine"

    @property
    def cxx(self) -> str:
        return self.name if self.namespace == "-" else f"{self.namespace}::{self.name}"


@dataclasses.dataclass
class Types:
    classes: dict[str, TypeInfo]
    enums: dict[str, str]
    includes: list[str]
    enum_ranges: dict[str, tuple[int, int]] = dataclasses.field(default_factory=dict)


@dataclasses.dataclass
class Pending:
    classes: set[str] = dataclasses.field(default_factory=set)
    registrations: list[str] = dataclasses.field(default_factory=list)


@dataclasses.dataclass
class Group:
    """One group of bindings: its registration (generated classes, in order)
    and its extension registration (blocks whose extend rows it defines)."""
    name: str
    registration: tuple[str, str, list[str]] | None  # (function, namespace, classes)
    extension: tuple[str, str, list[str]] | None  # (function, namespace, blocks)
    includes: list[str] = dataclasses.field(default_factory=list)  # headers of the group's bodies
    # A function each registration function calls last: "registration" or
    # "extension" -> function(cx, global).
    then: dict[str, str] = dataclasses.field(default_factory=dict)


_SIG_RE = re.compile(r"^\s*([A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)*)\s*\((.*)\)\s*(?:->\s*(\S+))?\s*$")
_PARAMS_RE = re.compile(r"^\s*\((.*)\)\s*$")
_ARGS_RE = re.compile(r"^(\d+)(?:(\+)|-(\d+))?$")


def _where(path: str, line: int) -> str:
    return f"{path}:{line}"


def _words(line: str) -> list[str]:
    """Comments stripped, split on white space; inside double quotes '#' and
    spaces belong to the word."""
    lexer = shlex.shlex(line, posix=True)
    lexer.whitespace_split = True
    lexer.commenters = "#"
    lexer.quotes = '"'
    return list(lexer)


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


def parse_pending(path: str) -> Pending:
    pending = Pending()
    if not os.path.exists(path):
        return pending
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            words = raw.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) == 2 and words[0] == "class":
                pending.classes.add(words[1])
            elif len(words) == 2 and words[0] == "registration":
                pending.registrations.append(words[1])
            else:
                raise TableError(f"{_where(path, n)}: cannot read {' '.join(words)!r}")
    return pending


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


def _parse_params(plist: str, where: str) -> list[Param]:
    plist = plist.strip()
    return [_parse_param(p, where) for p in _split_top(plist, ",")] if plist else []


def _parse_signatures(text: str, where: str) -> list[Signature]:
    sigs = []
    for part in _split_top(text, "|"):
        m = _SIG_RE.match(part)
        if not m:
            raise TableError(f"{where}: cannot read signature {part.strip()!r}")
        native, plist, result = m.group(1), m.group(2), m.group(3)
        sigs.append(Signature(native, _parse_params(plist, where), result))
    # A result written once, on the last signature, applies to all of them.
    if sigs[-1].result and all(s.result is None for s in sigs[:-1]):
        for s in sigs:
            s.result = sigs[-1].result
    for s in sigs:
        if s.result is None:
            raise TableError(f"{where}: signature {s.native} has no result")
    return sigs


def _options(words: list[str], where: str) -> dict[str, str]:
    opts = {}
    for w in words:
        if "=" not in w:
            raise TableError(f"{where}: option {w!r} is not name=value")
        k, v = w.split("=", 1)
        if k in opts:
            raise TableError(f"{where}: option {k!r} given twice")
        opts[k] = v
    return opts


def _parse_attrs(word: str, where: str) -> int:
    if word in ATTRS:
        return ATTRS[word]
    if word.isdigit() and 0 <= int(word) <= 7:
        return int(word)
    raise TableError(f"{where}: attributes {word!r} are none of fixed, listed, kept, all or 0 to 7")


def _parse_body(opts: dict[str, str], rest: str, where: str, default_self: str | None,
                default_selferr: str, default_counterr: str) -> Body:
    """The body options of a row (opts holds only body options)."""
    unknown = set(opts) - BODY_OPTIONS
    if unknown:
        raise TableError(f"{where}: unknown body option {sorted(unknown)[0]!r}")
    params: list[Param] = []
    if rest.strip():
        m = _PARAMS_RE.match(rest)
        if not m:
            raise TableError(f"{where}: a body row's parameters are written (type, type, ...)")
        params = _parse_params(m.group(1), where)
        if any(p.default for p in params):
            raise TableError(f"{where}: a body row's parameters take no defaults")
    self_type = opts.get("self", default_self or "none")
    if self_type == "none":
        self_type = None
    selferr = opts.get("selferr", default_selferr)
    if selferr not in SELF_ERRORS:
        if "%s" not in selferr and not selferr.strip():
            raise TableError(f"{where}: selferr must be log, raise, dot or a message")
        selferr = "text:" + selferr
    if self_type is None and "selferr" in opts:
        raise TableError(f"{where}: selferr needs a self")
    counterr = opts.get("counterr", default_counterr)
    if counterr not in COUNT_ERRORS:
        if not counterr.strip():
            raise TableError(f"{where}: counterr must be counted, plain, invalid, ignore or a message")
        counterr = "text:" + counterr
    spec = opts.get("args")
    if spec is None:
        lo, hi = (len(params), len(params)) if params else (0, None)
    elif spec == "any":
        lo, hi = 0, None
    else:
        m = _ARGS_RE.match(spec)
        if not m:
            raise TableError(f"{where}: args must be N, N+, N-M or any")
        lo = int(m.group(1))
        hi = None if m.group(2) else (int(m.group(3)) if m.group(3) else lo)
        if hi is not None and hi < lo:
            raise TableError(f"{where}: args range is empty")
    # A body may take more arguments than the prologue converts (it reads
    # the rest itself), never fewer.
    if params and (lo < len(params) or (hi is not None and hi < len(params))):
        raise TableError(f"{where}: the converted parameters must all be given (args {spec})")
    order = opts.get("order", "self")
    if order not in ("self", "count"):
        raise TableError(f"{where}: order must be self or count")
    needs = [n for n in opts.get("needs", "").split(",") if n]
    pre = opts.get("pre")
    if pre and order != "count":
        raise TableError(f"{where}: pre= runs between the count and `this`: it needs order=count")
    converr = opts.get("converr")
    if converr is not None and (not converr.strip() or not params):
        raise TableError(f"{where}: converr needs a message and parameters to convert")
    return Body(opts["body"], self_type, selferr, lo, hi, counterr, order == "count", params, needs, pre, converr)


def _split_options(words: list[str], where: str) -> tuple[dict[str, str], dict[str, str]]:
    """(body options, other options) of a row."""
    opts = _options(words, where)
    body = {k: v for k, v in opts.items() if k in BODY_OPTIONS}
    other = {k: v for k, v in opts.items() if k not in BODY_OPTIONS}
    if body and "body" not in body:
        raise TableError(f"{where}: {sorted(body)[0]} belongs to a body row")
    return body, other


def _parse_function(words: list[str], rest: str, static: bool, where: str, line: int,
                    native: str | None, selferr: str, attrs: int | None = None,
                    where_kind: str = "class", default_count: str = "counted") -> Function:
    if len(words) < 3:
        raise TableError(f"{where}: a function row needs a name and a declared length")
    name = words[1]
    try:
        length = int(words[2])
    except ValueError:
        raise TableError(f"{where}: declared length {words[2]!r} is not a number") from None
    body_opts, opts = _split_options(words[3:], where)
    if "hand" in opts:
        raise TableError(f"{where}: hand-written rows are body rows: write body=<function>")
    if body_opts:
        if opts:
            raise TableError(f"{where}: option {sorted(opts)[0]!r} does not apply to a body row")
        default_self = None if static or where_kind == "object" else native
        body = _parse_body(body_opts, rest, where, default_self, selferr,
                           "plain" if static or where_kind == "object" else "counted")
        return Function(name, length, static, "single", [], line=line, body=body, where=where_kind,
                        attrs=GENERATED_ATTRS if attrs is None else attrs)
    if where_kind not in ("class", "object"):
        raise TableError(f"{where}: a row defined after registration needs body=<function>")
    unknown = set(opts) - {"form", "count", "raise", "result", "guard"}
    if unknown:
        raise TableError(f"{where}: unknown option {sorted(unknown)[0]!r}")
    sigs = _parse_signatures(rest, where) if rest.strip() else []
    if not sigs:
        raise TableError(f"{where}: {name} has neither signatures nor body=")
    has_defaults = any(p.default for p in sigs[0].params)
    derived = "overload" if len(sigs) > 1 else ("optional" if has_defaults else "single")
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
    count = opts.get("count", default_count)
    if count not in ("counted", "plain", "invalid"):
        raise TableError(f"{where}: count must be counted, plain or invalid")
    raise_ = opts.get("raise", "pending")
    if raise_ not in ("pending", "always"):
        raise TableError(f"{where}: raise must be pending or always")
    owned = opts.get("result", "plain")
    if owned not in ("plain", "owned"):
        raise TableError(f"{where}: result must be plain or owned")
    if owned == "owned" and not all(s.result.endswith("*") for s in sigs):
        raise TableError(f"{where}: result=owned needs an object result")
    guard = opts.get("guard")
    return Function(name, length, static, form, sigs, count, raise_, line, owned == "owned", guard,
                    where=where_kind, attrs=GENERATED_ATTRS if attrs is None else attrs)


def _parse_property(words: list[str], where: str, line: int, native: str, cur: dict) -> Property:
    if len(words) < 4:
        raise TableError(f"{where}: a property row needs a name, attributes and get=")
    attrs = _parse_attrs(words[2], where)
    opts = _options(words[3:], where)
    unknown = set(opts) - {"get", "set"}
    if unknown or "get" not in opts:
        raise TableError(f"{where}: a property row takes get= and set=")
    getter = Body(opts["get"], native, cur["gettererr"], 0, None, "ignore")
    setter = Body(opts["set"], native, cur["settererr"], 0, None, "ignore") if "set" in opts else None
    return Property(words[1], attrs, getter, setter, line)


def _split_row(raw: str) -> tuple[str, str]:
    """(head, signature part) of a row: the comment dropped and the line split
    at its first ':', both outside double quotes."""
    quoted = False
    colon = None
    for i, c in enumerate(raw):
        if c == '"':
            quoted = not quoted
        elif not quoted and c == "#":
            raw = raw[:i]
            break
        elif not quoted and c == ":" and colon is None and raw[i - 1:i] != ":" and raw[i + 1:i + 2] != ":":
            colon = i
    if colon is None or colon >= len(raw):
        return raw, ""
    return raw[:colon], raw[colon + 1:]


def parse_table(path: str) -> list[ClassDef | ObjectDef]:
    blocks: list[ClassDef | ObjectDef] = []
    cur: dict | None = None

    def finish():
        if cur is None:
            return
        if cur["kind"] == "object":
            blocks.append(ObjectDef(cur["path"], cur.get("create", "no"), cur["functions"], path, cur.get("prefix")))
            return
        if cur["kind"] == "hclass":
            for key in ("kind_name", "ctype"):
                if key not in cur:
                    raise TableError(f"{path}: hclass {cur['path']} needs {key}")
            # Without a finalizer an owned object would never be freed.
            if cur.get("finalizer") == "none" and cur.get("constructor") is not None:
                raise TableError(f"{path}: hclass {cur['path']}: finalizer none needs constructor abstract")
            blocks.append(HandleClassDef(cur["path"], "no", cur["functions"], path, None, cur["kind_name"],
                                         cur["ctype"], cur.get("parent"), cur.get("finalizer", "free"),
                                         cur.get("constructor")))
            return
        native = cur["native"]
        ctor_kind = cur.get("constructor", "own")
        ctor_body = None
        if isinstance(ctor_kind, Body):
            ctor_body = ctor_kind
            ctor_kind = "body"
        elif ctor_kind not in CONSTRUCTORS:
            raise TableError(f"{path}: {native}: unknown constructor kind {ctor_kind!r}")
        ctor_opt = cur.get("ctor", "auto")
        ctor_proto_body = None
        if isinstance(ctor_opt, Body):
            ctor_proto_body = ctor_opt
            ctor_opt = "yes"
        if ctor_opt not in ("auto", "yes", "no"):
            raise TableError(f"{path}: {native}: ctor must be auto, yes, no or body=<function>")
        members, statics = cur["members"], cur["statics"]
        if ctor_opt == "auto":
            has_ctor = ctor_kind in ("own", "dummy", "body") and bool(members)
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
        nsattrs = cur.get("nsattrs", "3")
        blocks.append(ClassDef(
            native=native, script=script, namespace=cur.get("namespace", "cc"),
            prefix=cur.get("prefix", "engine"), parent=None if parent == "-" else parent,
            constructor=ctor_kind, constructor_body=ctor_body, ctor=has_ctor,
            members=members, statics=statics, source=path,
            cxx=cur.get("cxx", f"engine::{native}"), ctor_body=ctor_proto_body,
            extends=cur["extends"], properties=cur["properties"],
            nsattrs=None if nsattrs == "keep" else _parse_attrs(nsattrs, path),
            constants=cur["constants"]))

    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            where = _where(path, n)
            head, rest = _split_row(raw)
            try:
                words = _words(head)
            except ValueError as e:
                raise TableError(f"{where}: {e}") from None
            if not words:
                continue
            key = words[0]
            if key == "class":
                finish()
                if len(words) != 2:
                    raise TableError(f"{where}: class takes one name")
                cur = {"kind": "class", "native": words[1], "members": [], "statics": [], "extends": [],
                       "properties": [], "constants": [], "selferr": "log", "gettererr": "log",
                       "settererr": "log"}
                continue
            if key == "object":
                finish()
                if len(words) != 2:
                    raise TableError(f"{where}: object takes one path")
                cur = {"kind": "object", "path": words[1], "functions": []}
                continue
            if key == "hclass":
                finish()
                if len(words) != 2 or "." not in words[1]:
                    raise TableError(f"{where}: hclass takes one path <namespace>.<Name>")
                cur = {"kind": "hclass", "path": words[1], "functions": []}
                continue
            if cur is None:
                raise TableError(f"{where}: {key} outside a class or object block")
            if cur["kind"] == "hclass":
                if key in ("kind", "ctype") and len(words) == 2:
                    cur["kind_name" if key == "kind" else key] = words[1]
                elif key == "parent" and len(words) == 2:
                    cur["parent"] = None if words[1] == "-" else words[1]
                elif key == "finalizer" and len(words) == 2 and words[1] in ("free", "keep", "space", "body", "none"):
                    cur["finalizer"] = words[1]
                elif key == "constructor" and words[1:] == ["abstract"]:
                    cur["constructor"] = None
                elif key == "constructor":
                    cur["constructor"] = _parse_function(["constructor", cur["path"].rsplit(".", 1)[1], "0"] + words[1:],
                                                         rest, True, where, n, None, "log", GENERATED_ATTRS,
                                                         "object", "invalid")
                elif key == "member":
                    cur["functions"].append(_parse_function(words, rest, False, where, n, None, "log",
                                                            GENERATED_ATTRS, "object", "invalid"))
                else:
                    raise TableError(f"{where}: unknown key {key!r} in an hclass block")
                continue
            if cur["kind"] == "object":
                if key == "create" and len(words) == 2 and words[1] in ("no", "missing", "always"):
                    cur["create"] = words[1]
                elif key == "prefix" and len(words) == 2 and re.match(r"^[A-Za-z_][A-Za-z0-9_]*$", words[1]):
                    cur["prefix"] = words[1]
                elif key == "count" and len(words) == 2 and words[1] in ("counted", "plain", "invalid"):
                    cur["count"] = words[1]
                elif key == "function":
                    if len(words) < 4:
                        raise TableError(f"{where}: a function row needs a name, a length and attributes")
                    attrs = _parse_attrs(words[3], where)
                    cur["functions"].append(_parse_function(words[:3] + words[4:], rest, True, where, n, None,
                                                            "log", attrs, "object", cur.get("count", "plain")))
                else:
                    raise TableError(f"{where}: unknown key {key!r} in an object block")
                continue
            native = cur["native"]
            if key in ("member", "static"):
                fn = _parse_function(words, rest, key == "static", where, n, native, cur["selferr"])
                (cur["statics"] if fn.static else cur["members"]).append(fn)
            elif key == "extend":
                if len(words) < 5 or words[1] not in ("member", "static", "constructor"):
                    raise TableError(f"{where}: extend member|static|constructor <name> <length> <attrs> body=...")
                attrs = _parse_attrs(words[4], where)
                kind = "link" if words[1] == "constructor" else "extend"
                fn = _parse_function(words[1:4] + words[5:], rest, words[1] != "member", where, n, native,
                                     cur["selferr"], attrs, kind)
                cur["extends"].append(fn)
            elif key == "property":
                cur["properties"].append(_parse_property(words, where, n, native, cur))
            elif key == "constant":
                if len(words) != 4 or not re.fullmatch(r"-?\d+", words[2]):
                    raise TableError(f"{where}: constant <name> <integer> <attrs>")
                value = int(words[2])
                if not -2**31 <= value < 2**31:
                    raise TableError(f"{where}: constant {words[1]} does not fit in 32 bits")
                if any(c.name == words[1] for c in cur["constants"]):
                    raise TableError(f"{where}: constant {words[1]} appears twice")
                cur["constants"].append(Constant(words[1], value, _parse_attrs(words[3], where), n))
            elif key in ("constructor", "ctor") and len(words) >= 2 and words[1].startswith("body="):
                body_opts, other = _split_options(words[1:], where)
                if other:
                    raise TableError(f"{where}: option {sorted(other)[0]!r} does not apply to a body row")
                cur[key] = _parse_body(body_opts, rest, where, None, "log", "counted")
            elif key in ("script", "namespace", "prefix", "parent", "constructor", "ctor", "cxx", "nsattrs",
                         "selferr", "gettererr", "settererr"):
                # Only function rows have a signature part; "::" belongs to the value.
                words = _words(_split_row(raw)[0])
                if len(words) != 2:
                    raise TableError(f"{where}: {key} takes one value")
                if key in ("selferr", "gettererr", "settererr"):
                    value = words[1]
                    cur[key] = value if value in SELF_ERRORS else "text:" + value
                else:
                    cur[key] = words[1]
            else:
                raise TableError(f"{where}: unknown key {key!r}")
    finish()
    return blocks


def parse_order(path: str) -> Group:
    """A group's order: 'registration <function> <namespace>' followed by one
    native class per line in the order they register (or '@<object path>',
    an object block the registration defines at that place), and 'extension
    <function> <namespace>' followed by the blocks (native class names, or
    '@<object path>') whose extend rows that function defines, in order;
    'then <function>' in either section names a function(cx, global) that
    section's registration function calls last; 'include <header>' names a
    header the group's bodies are declared in."""
    registration = None
    extension = None
    current = None
    current_kind = None
    then: dict[str, str] = {}
    includes: list[str] = []
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] in ("registration", "extension") and len(words) == 3:
                entry = (words[1], words[2], [])
                if words[0] == "registration":
                    if registration:
                        raise TableError(f"{_where(path, n)}: one registration per group")
                    registration = entry
                else:
                    if extension:
                        raise TableError(f"{_where(path, n)}: one extension per group")
                    extension = entry
                current = entry
                current_kind = words[0]
            elif words[0] == "then" and len(words) == 2:
                if not current_kind:
                    raise TableError(f"{_where(path, n)}: then belongs to a registration or extension section")
                if current_kind in then:
                    raise TableError(f"{_where(path, n)}: one then per section")
                then[current_kind] = words[1]
            elif words[0] == "include" and len(words) == 2:
                includes.append(words[1])
            elif len(words) == 1 and current:
                current[2].append(words[0])
            else:
                raise TableError(f"{_where(path, n)}: cannot read {line!r}")
    return Group(os.path.basename(os.path.dirname(path)), registration, extension, includes, then)


def group_dirs(root: str) -> list[str]:
    """The group directories of a table root: those with an order.tbl."""
    return sorted(d for d in os.listdir(root) if os.path.exists(os.path.join(root, d, "order.tbl")))


def table_files(group_dir: str) -> list[str]:
    found = []
    for walk_root, _, files in sorted(os.walk(group_dir)):
        for name in sorted(files):
            if name.endswith(".tbl") and name != "order.tbl":
                found.append(os.path.join(walk_root, name))
    return found
