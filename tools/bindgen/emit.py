"""C++ emitter of the binding generator.

Every wrapper follows one fixed order of checks: the native object of
`this` (members only), the argument count, the conversions in argument order,
the native call, the result. The helpers it calls (namespace jsb) live in
scripting/javascript/bindings/jsb_generated_support.h; the emitter only
chooses which helper and in which order, so the behaviour of a dispatch kind
is written once, in the helpers and here.
"""

from __future__ import annotations

import os

from tables import (ANY_PAIRED, CONTAINER_RE, IGNORED, OUT_LOCALS, RESULTS, SCALARS, UNSUPPLIED, ClassDef,
                    Function, Signature, TableError, Types)


class Context:
    """What the emitter knows about the engine classes at generation time."""

    def __init__(self, types: Types, include_dirs: list[str] | None):
        self.types = types
        self.include_dirs = include_dirs

    def refcounted(self, cls: str) -> bool:
        info = self.types.classes.get(cls)
        return info is None or info.refcounted

    def available(self, cls: str) -> bool:
        """A class whose header exists can be converted; one whose header has
        not landed yet is handled as a class no script object can stand for."""
        info = self.types.classes.get(cls)
        if info is None:
            raise TableError(f"class {cls} is not listed in types.tbl")
        if self.include_dirs is None:
            return True
        return any(os.path.exists(os.path.join(d, info.header)) for d in self.include_dirs)

    def header(self, cls: str) -> str:
        return self.types.classes[cls].header

    def cxx(self, cls: str) -> str:
        """The qualified C++ name (engine classes unless types.tbl says)."""
        return self.types.classes[cls].cxx

    def kind_of(self, t: str) -> str:
        """scalar | enum | object | unsupplied | ignored | anypaired | container"""
        if t in IGNORED:
            return "ignored"
        if t in OUT_LOCALS:
            return "outlocal"
        if t in ANY_PAIRED:
            return "anypaired"
        m = CONTAINER_RE.match(t)
        if m:
            if m.group(1) not in self.types.classes or m.group(2) not in self.types.classes:
                raise TableError(f"container {t!r} names a class not listed in types.tbl")
            return "container"
        if t in SCALARS:
            return "scalar"
        if t in self.types.enums:
            return "enum"
        if t in UNSUPPLIED:
            return "unsupplied"
        if t.endswith("*") and t[:-1] in self.types.classes:
            return "object"
        raise TableError(f"unknown parameter type {t!r}")

    def result_kind(self, t: str) -> str:
        if t in RESULTS:
            return "scalar"
        if t in self.types.enums:
            return "enum"
        if t.endswith("*") and t[:-1] in self.types.classes:
            return "object"
        raise TableError(f"unknown result type {t!r}")




class ClassEmitter:
    def __init__(self, ctx: Context, cd: ClassDef):
        self.ctx = ctx
        self.cd = cd
        self.out: list[str] = []
        self.names: dict[tuple[bool, str], str] = {}

    # -- small helpers -------------------------------------------------

    def w(self, line: str = "") -> None:
        self.out.append(line)

    def wrapper_name(self, fn: Function, sig: Signature | None = None) -> str:
        """Named after the native method; a second row calling the same
        native adds its script name, so every wrapper stays distinct."""
        native = sig.native if sig else (fn.signatures[0].native if fn.signatures else fn.name)
        name = f"{self.cd.wrapper_prefix}_{native}"
        key = (fn.static, fn.name)
        if key in self.names:
            return self.names[key]
        if name in self.names.values():
            name = f"{name}_{'static_' if fn.static else ''}{fn.name}"
        self.names[key] = name
        return name

    def fail(self, fname: str, message: str, fn: Function | None = None) -> str:
        helper = "jsb::failAlways" if fn is not None and fn.raise_ == "always" else "jsb::fail"
        return f'return {helper}(cx, __FILE__, __LINE__, "{fname}", {message});'

    # -- conversions ---------------------------------------------------

    def refuse_unless(self, conv: str, guard: str, fname: str, fn: Function, sequential: bool,
                      indent: str) -> None:
        """A conversion that returns false for a wrong object fails with the
        invalid-native message; one that only clears ok abandons the
        signature in sequential mode."""
        self.w(f"{indent}{guard}if (!{conv}) {{")
        self.w(f"{indent}    {self.fail(fname, 'jsb::kInvalidNative', fn)}")
        self.w(f"{indent}}}")
        if sequential:
            self.w(f"{indent}if (!ok) break;")

    def emit_param(self, i: int, p, fname: str, fn: Function, sequential: bool, indent: str,
                   optional: bool = False) -> None:
        """Declares arg<i> and converts args[i] into it. In sequential mode a
        failure abandons the signature (break); otherwise it only clears ok."""
        kind = self.ctx.kind_of(p.type)
        local = f"arg{i}"
        init = p.default if p.default is not None else "{}"
        guard = f"if (argc > {i}) " if optional else ""
        if kind == "unsupplied":
            raise TableError(f"{fname}: parameter {p.type} cannot be converted")
        if kind == "ignored":
            self.w(f"{indent}{p.type} {local} = nullptr;  // counted, never read")
            return
        if kind == "outlocal":
            zero = "0" if OUT_LOCALS[p.type].startswith("unsigned") else "{}"  # an enumeration takes no 0
            self.w(f"{indent}{OUT_LOCALS[p.type]} {local} = {zero};  // counted, never read; the native writes it")
            self.casts[i] = f"&{local}"
            return
        if kind == "anypaired":
            # Any paired object stands in; the native receives null.
            self.w(f"{indent}engine::{p.type[:-1]}* {local} = nullptr;")
            self.refuse_unless(f"jsb::toAnyPaired(cx, args[{i}], ok)", guard, fname, fn, sequential, indent)
            return
        if kind == "container":
            m = CONTAINER_RE.match(p.type)
            box, elem = m.group(1), m.group(2)
            self.w(f"{indent}{self.ctx.cxx(box)}* {local} = nullptr;")
            elem_t = self.ctx.cxx(elem) if self.ctx.available(elem) else "void"
            if box == "CCArray":
                conv = f"jsb::toArrayOf<{elem_t}>(cx, args[{i}], &{local})"
                if sequential:
                    self.w(f"{indent}if (!{conv}) break;")
                else:
                    self.w(f"{indent}{guard}ok &= {conv};")
            else:
                conv = f"jsb::toSetOf<{elem_t}>(cx, args[{i}], &{local}, ok)"
                self.refuse_unless(conv, guard, fname, fn, sequential, indent)
            return
        if kind == "scalar":
            ctype, helper = SCALARS[p.type]
            if p.type == "cstr" and p.default is not None:
                raise TableError(f"{fname}: give text defaults through a string parameter")
            self.w(f"{indent}{ctype} {local}{'{' + init + '}' if p.default is not None else '{}'};")
            if sequential:
                self.w(f"{indent}if (!jsb::{helper}(cx, args[{i}], &{local})) break;")
            else:
                self.w(f"{indent}{guard}ok &= jsb::{helper}(cx, args[{i}], &{local});")
        elif kind == "enum":
            base = self.ctx.types.enums[p.type]
            ctype, helper = SCALARS[base]
            enum_t = f"engine::{p.type}"
            dflt = f"static_cast<{ctype}>({p.default})" if p.default is not None else ""
            self.w(f"{indent}{ctype} {local}{{{dflt}}};")
            conv = f"jsb::{helper}(cx, args[{i}], &{local})"
            if p.type in self.ctx.types.enum_ranges:
                # Values outside the enumeration's range fail like a failed conversion.
                low, high = self.ctx.types.enum_ranges[p.type]
                conv = f"{conv} && {local} >= {low} && {local} <= {high}"
            if sequential:
                self.w(f"{indent}if (!({conv})) break;")
            else:
                self.w(f"{indent}{guard}ok &= {conv};")
            self.casts[i] = f"static_cast<{enum_t}>({local})"
        else:  # object
            cls = p.type[:-1]
            ctype = f"{self.ctx.cxx(cls)}*"
            dflt = p.default if p.default is not None else "nullptr"
            self.w(f"{indent}{ctype} {local} = {dflt};")
            if self.ctx.available(cls):
                conv = f"jsb::toNative<{self.ctx.cxx(cls)}>(cx, args[{i}], &{local}, ok)"
            else:
                conv = f"jsb::toUnboundNative(cx, args[{i}], ok)"
            self.refuse_unless(conv, guard, fname, fn, sequential, indent)

    def call_args(self, sig: Signature) -> str:
        parts = []
        for i, p in enumerate(sig.params):
            if i in self.casts:
                parts.append(self.casts[i])
            elif p.type == "cstr":
                parts.append(f"arg{i}.c_str()")
            elif p.type == "fontdef*":
                parts.append(f"&arg{i}")
            else:
                parts.append(f"arg{i}")
        return ", ".join(parts)

    def emit_call(self, fn: Function, sig: Signature, indent: str) -> None:
        target = f"{self.cd.cxx}::" if fn.static else "cobj->"
        call = f"{target}{sig.native}({self.call_args(sig)})"
        if fn.guard:
            guard_args = ", ".join(a for a in ("cx", "" if fn.static else "cobj", self.call_args(sig)) if a)
            self.w(f"{indent}if (!{fn.guard}({guard_args})) return false;  // refused; the guard raised")
        res = sig.result
        if res == "ownedbytes":
            # The caller owns the buffer; the script never sees its bytes.
            self.w(f"{indent}unsigned char* ret = {call};")
            self.w(f"{indent}delete[] ret;")
            self.w(f"{indent}args.rval().setUndefined();")
            self.w(f"{indent}return true;")
            return
        if res in ("void", "none"):
            self.w(f"{indent}{call};")
            self.w(f"{indent}args.rval().setUndefined();")
            self.w(f"{indent}return true;")
            return
        kind = self.ctx.result_kind(res)
        if kind == "scalar":
            self.w(f"{indent}auto&& ret = {call};")
            self.w(f"{indent}return jsb::{RESULTS[res]}(cx, ret, args.rval());")
        elif kind == "enum":
            self.w(f"{indent}auto ret = {call};")
            base = self.ctx.types.enums[res]
            self.w(f"{indent}return jsb::{RESULTS[base]}(cx, static_cast<{SCALARS[base][0]}>(ret), args.rval());")
        else:
            cls = res[:-1]
            # The row may declare a narrower class than the native's own
            # result type (a reverse declared as an interval action): the
            # result is checked down to it, never cast blindly.
            if self.ctx.available(cls):
                self.w(f"{indent}{self.ctx.cxx(cls)}* ret = jsb::resultAs<{self.ctx.cxx(cls)}>({call});")
                self.emit_owned(fn, indent)
                self.w(f"{indent}return jsb::fromNative<{self.ctx.cxx(cls)}>(cx, ret, args.rval());")
            else:
                self.w(f"{indent}{self.ctx.cxx(cls)}* ret = {call};")
                self.emit_owned(fn, indent)
                self.w(f"{indent}return jsb::fromUnboundNative(ret, args.rval());")

    def emit_owned(self, fn: Function, indent: str) -> None:
        if fn.owned:
            self.w(f"{indent}if (ret) ret->autorelease();  // the caller's reference goes to the pool")

    # -- wrappers ------------------------------------------------------

    def emit_this(self, fname: str, fn: Function) -> None:
        self.w(f"    {self.cd.cxx}* cobj = nullptr;")
        self.w(f"    if (!jsb::thisNative<{self.cd.cxx}>(cx, args, &cobj)) {{")
        self.w(f"        {self.fail(fname, 'jsb::kInvalidNative', fn)}")
        self.w("    }")

    def count_error(self, fn: Function, expected: int) -> str:
        if fn.static or fn.count == "plain":
            return "return jsb::plainCountError(cx);"
        return f"return jsb::countError(cx, argc, {expected});"

    def emit_function(self, fn: Function) -> str:
        if fn.hand:
            return fn.hand
        sig0 = fn.signatures[0]
        fname = self.wrapper_name(fn, sig0)
        self.w(f"// {self.cd.namespace}.{self.cd.script}{'.' if fn.static else '.prototype.'}"
               f"{fn.name}: {fn.form}, declared length {fn.length}")
        self.w(f"bool {fname}(JSContext* cx, unsigned argc, JS::Value* vp) {{")
        self.w("    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);")
        if not fn.static:
            self.emit_this(fname, fn)
        if fn.form == "overload":
            self.emit_overload(fn, fname)
        elif fn.form == "optional":
            self.emit_optional(fn, fname)
        else:
            self.emit_single(fn, fname)
        self.w("}")
        self.w()
        return fname

    def emit_single(self, fn: Function, fname: str) -> None:
        sig = fn.signatures[0]
        n = len(sig.params)
        self.casts = {}
        self.w(f"    if (argc != {n}) {{")
        self.w(f"        {self.count_error(fn, n)}")
        self.w("    }")
        if any(self.ctx.kind_of(p.type) == "unsupplied" for p in sig.params):
            # No value a script gives can stand for this parameter.
            self.w(f"    {self.fail(fname, 'jsb::kErrorProcessing', fn)}")
            return
        if n:
            self.w("    bool ok = true;")
            for i, p in enumerate(sig.params):
                self.emit_param(i, p, fname, fn, sequential=False, indent="    ")
            self.w("    if (!ok) {")
            self.w(f"        {self.fail(fname, 'jsb::kErrorProcessing', fn)}")
            self.w("    }")
        self.emit_call(fn, sig, "    ")

    def emit_optional(self, fn: Function, fname: str) -> None:
        sig = fn.signatures[0]
        n = len(sig.params)
        req = fn.required()
        self.casts = {}
        self.w(f"    if ({'argc < ' + str(req) + ' || ' if req else ''}argc > {n}) {{")
        self.w(f"        {self.count_error(fn, req)}")
        self.w("    }")
        self.w("    bool ok = true;")
        for i, p in enumerate(sig.params):
            self.emit_param(i, p, fname, fn, sequential=False, indent="    ", optional=i >= req)
        self.w("    if (!ok) {")
        self.w(f"        {self.fail(fname, 'jsb::kErrorProcessing', fn)}")
        self.w("    }")
        self.emit_call(fn, sig, "    ")

    def emit_overload(self, fn: Function, fname: str) -> None:
        for sig in fn.signatures:
            self.casts = {}
            n = len(sig.params)
            shown = ", ".join(p.type for p in sig.params)
            if any(self.ctx.kind_of(p.type) == "unsupplied" for p in sig.params):
                self.w(f"    // {sig.native}({shown}): a script cannot supply these; never fits.")
                continue
            self.w(f"    do {{  // {sig.native}({shown})")
            self.w(f"        if (argc != {n}) break;")
            if any(self.ctx.kind_of(p.type) in ("object", "anypaired") or p.type.startswith("CCSet<")
                   for p in sig.params):
                self.w("        bool ok = true;")
            if n:
                for i, p in enumerate(sig.params):
                    self.emit_param(i, p, fname, fn, sequential=True, indent="        ")
            self.emit_call(fn, sig, "        ")
            self.w("    } while (false);")
        self.w("    return jsb::plainCountError(cx);")

    # -- constructors --------------------------------------------------

    def emit_constructors(self) -> tuple[str, str | None]:
        cd = self.cd
        cx_t = cd.cxx
        if not self.ctx.refcounted(cd.native):
            if cd.constructor in ("own", "dummy") or (cd.ctor and not cd.ctor_hand):
                raise TableError(f"{cd.source}: {cd.native}: a noref class cannot be constructed by rule; "
                                 "use constructor empty or hand=")
        if cd.constructor == "hand":
            ctor_fn = cd.constructor_hand
        elif cd.constructor == "empty":
            ctor_fn = "empty_constructor"
        elif cd.constructor == "dummy":
            ctor_fn = f"dummy_constructor<{cx_t}>"
        else:
            ctor_fn = f"{cd.wrapper_prefix}_constructor"
            self.w(f"bool {ctor_fn}(JSContext* cx, unsigned argc, JS::Value* vp) {{")
            self.w("    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);")
            self.w("    if (argc != 0) {")
            self.w("        return jsb::countError(cx, argc, 0);")
            self.w("    }")
            self.w(f"    return jsb::construct<{cx_t}>(cx, args, new {cx_t}());")
            self.w("}")
            self.w()
        ctor_proto = None
        if cd.ctor and cd.ctor_hand:
            ctor_proto = cd.ctor_hand
        elif cd.ctor:
            ctor_proto = f"{cd.wrapper_prefix}_ctor"
            if cd.constructor == "empty":
                raise TableError(f"{cd.source}: {cd.native}: ctor needs a constructible class")
            self.w(f"bool {ctor_proto}(JSContext* cx, unsigned argc, JS::Value* vp) {{")
            self.w("    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);")
            self.w(f"    return jsb::ctorPair<{cx_t}>(cx, args, new {cx_t}());")
            self.w("}")
            self.w()
        return ctor_fn, ctor_proto

    # -- the class -----------------------------------------------------

    def emit(self) -> list[str]:
        cd = self.cd
        self.w(f"// {cd.namespace}.{cd.script} ({cd.cxx})")
        self.w(f'static const JSClass jsb_{cd.native}_class_record = {{"{cd.script}", JSB_CLASS_FLAGS, nullptr, nullptr, nullptr, nullptr}};')
        self.w(f"const JSClass* const jsb_{cd.native}_class = &jsb_{cd.native}_class_record;")
        self.w(f"const jsb::PrototypeGlobal jsb_{cd.native}_prototype{{&TypeTest<{cd.cxx}>::s_id}};")
        self.w()
        member_names = [(fn.name, self.emit_function(fn), fn.length) for fn in cd.members]
        static_names = [(fn.name, self.emit_function(fn), fn.length) for fn in cd.statics]
        ctor_fn, ctor_proto = self.emit_constructors()
        if ctor_proto:
            member_names.append(("ctor", ctor_proto, 0))
        self.w(f"void js_register_{cd.prefix}_{cd.native}(JSContext* cx, JS::HandleObject ns) {{")
        flags = "JSPROP_ENUMERATE | JSPROP_PERMANENT"
        for table, rows in (("funcs", member_names), ("st_funcs", static_names)):
            if not rows:
                continue
            self.w(f"    static const JSFunctionSpec {table}[] = {{")
            for name, native, length in rows:
                self.w(f'        JS_FN("{name}", JSB_NATIVE({native}), {length}, {flags}),')
            self.w("        JS_FS_END,")
            self.w("    };")
        parent = f"jsb_{cd.parent}_prototype.get()" if cd.parent else "nullptr"
        self.w(f"    jsb::registerClass<{cd.cxx}>(cx, ns, &jsb_{cd.native}_class_record, JSB_NATIVE({ctor_fn}),")
        self.w(f"        {parent}, {'funcs' if member_names else 'nullptr'}, "
               f"{'st_funcs' if static_names else 'nullptr'});")
        self.w("}")
        self.w()
        return self.out


def headers_for(ctx: Context, classes: list[ClassDef]) -> list[str]:
    """The engine headers a generated file includes, in a stable order."""
    wanted: list[str] = []

    def add(cls: str) -> None:
        if ctx.available(cls):
            h = ctx.header(cls)
            if h not in wanted:
                wanted.append(h)

    for cd in classes:
        add(cd.native)
        for fn in cd.members + cd.statics:
            for sig in fn.signatures:
                for t in [p.type for p in sig.params] + [sig.result]:
                    m = CONTAINER_RE.match(t or "")
                    if m:
                        add(m.group(1))
                        add(m.group(2))
                    elif t and t.endswith("*") and t[:-1] in ctx.types.classes:
                        add(t[:-1])
    return wanted


def forward_decls(ctx: Context, classes: list[ClassDef]) -> list[str]:
    """Forward declarations of the classes whose headers have not landed."""
    missing: list[str] = []
    for cd in classes:
        for fn in cd.members + cd.statics:
            for sig in fn.signatures:
                for t in [p.type for p in sig.params] + [sig.result]:
                    if t and t.endswith("*") and t[:-1] in ctx.types.classes and not ctx.available(t[:-1]):
                        if t[:-1] not in missing:
                            missing.append(t[:-1])
    return missing


def emit_file(ctx: Context, classes: list[ClassDef], table_rel: str, header_name: str) -> str:
    lines = [
        f"// Generated by tools/bindgen from {table_rel}; edit the table, not this file.",
        f'#include "{header_name}"',
        '#include "jsb_generated_support.h"',
        "",
    ]
    for h in headers_for(ctx, classes):
        lines.append(f'#include "{h}"')
    for inc in ctx.types.includes:
        lines.append(f'#include "{inc}"')
    fwd = forward_decls(ctx, classes)
    if fwd:
        lines.append("")
        lines.append("// Classes not built yet: no script object can stand for them.")
        for cls in fwd:
            lines.append(f"namespace {ctx.types.classes[cls].namespace} {{ class {cls}; }}")
    lines.append("")
    for cd in classes:
        lines.extend(ClassEmitter(ctx, cd).emit())
    return "\n".join(lines) + "\n"


def emit_header(registrations: list[tuple[str, list[ClassDef]]], prefix_fn: str) -> str:
    lines = [
        "// Generated by tools/bindgen: the registrations, class records and prototype",
        "// globals of the generated script classes, for hand-written bindings to use.",
        "#pragma once",
        "",
        '#include "jsb_generated_support.h"',
        "",
    ]
    for fn_name, classes in registrations:
        lines.append(f"// Registers every generated class of its namespace, parents first.")
        lines.append(f"void {fn_name}(JSContext* cx, JS::HandleObject global);")
        for cd in classes:
            lines.append(f"void js_register_{cd.prefix}_{cd.native}(JSContext* cx, JS::HandleObject ns);")
            lines.append(f"extern const JSClass* const jsb_{cd.native}_class;")
            lines.append(f"extern const jsb::PrototypeGlobal jsb_{cd.native}_prototype;")
        lines.append("")
    return "\n".join(lines) + "\n"


def emit_registration(registrations: list[tuple[str, str, list[ClassDef]]], header_name: str) -> str:
    lines = [
        "// Generated by tools/bindgen from the order table: each namespace's classes",
        "// register in the fixed order, every class after its script parent.",
        f'#include "{header_name}"',
        "",
    ]
    for fn_name, ns, classes in registrations:
        lines.append(f"void {fn_name}(JSContext* cx, JS::HandleObject global) {{")
        lines.append("    JS::RootedObject ns(cx);")
        lines.append(f'    if (!jsb::namespaceObject(cx, global, "{ns}", &ns)) {{')
        lines.append("        return;")
        lines.append("    }")
        for cd in classes:
            lines.append(f"    js_register_{cd.prefix}_{cd.native}(cx, ns);")
        lines.append("}")
        lines.append("")
    return "\n".join(lines) + "\n"


def manifest_lines(classes: list[ClassDef]) -> list[str]:
    """One line per script-visible member: path, kind, declared length. A
    script name registered twice shows the last registration, as scripts do."""
    by_path: dict[str, list[str]] = {}
    order: list[str] = []
    for cd in classes:
        path = f"{cd.namespace}.{cd.script}"
        rows = [f"{path} class 0"]
        for fn in cd.members:
            rows.append(f"{path}.{fn.name} method {fn.length}")
        if cd.ctor:
            rows.append(f"{path}.ctor method 0")
        for fn in cd.statics:
            rows.append(f"{path}.{fn.name} static {fn.length}")
        if path in by_path:
            order.remove(path)
        by_path[path] = rows
        order.append(path)
    out: list[str] = []
    for path in order:
        out.extend(by_path[path])
    return out
