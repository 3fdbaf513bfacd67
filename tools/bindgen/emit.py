"""C++ emitter of the binding generator.

Every wrapper follows one fixed order of checks: the native object of
`this` (members only), the argument count, the conversions in argument order,
the native call (or the hand-written body), the result. The helpers it calls
(namespace jsb) live in scripting/javascript/bindings/jsb_generated_support.h;
the emitter only chooses which helper and in which order, so the behaviour of
a dispatch kind is written once, in the helpers and here.
"""

from __future__ import annotations

import dataclasses
import re

from tables import (ANY_PAIRED, BUFFERS, CALL_CASTS, CONTAINER_RE, GENERATED_ATTRS, IGNORED, INOUT, OUT_LOCALS,
                    RESULTS, SCALARS, UNSUPPLIED, Body, ClassDef, Function, HandleClassDef, ObjectDef, Pending,
                    Property, Signature, TableError, Types)


class Context:
    """What the emitter knows about the native classes at generation time."""

    def __init__(self, types: Types, pending: Pending):
        self.types = types
        self.pending = pending
        self.group = ""  # the group being generated (names object blocks' functions)
        # The classes the group registers itself; a parent outside them is
        # found through the type records (None: every class is the group's).
        self.local_classes: set[str] | None = None

    def refcounted(self, cls: str) -> bool:
        info = self.types.classes.get(cls)
        return info is None or info.refcounted

    def available(self, cls: str) -> bool:
        """A class still to build (pending.tbl) is one no script object can
        stand for; every other class named in types.tbl must exist."""
        if cls not in self.types.classes:
            raise TableError(f"class {cls} is not listed in types.tbl")
        return cls not in self.pending.classes

    def header(self, cls: str) -> str:
        return self.types.classes[cls].header

    def cxx(self, cls: str) -> str:
        """The qualified C++ name (engine classes unless types.tbl says)."""
        return self.types.classes[cls].cxx

    def kind_of(self, t: str) -> str:
        """scalar | enum | object | unsupplied | ignored | anypaired | container | buffer"""
        if t in BUFFERS:
            return "buffer"
        if t in IGNORED:
            return "ignored"
        if t in OUT_LOCALS:
            return "outlocal"
        if t in INOUT:
            return "inout"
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

    def body_param_type(self, t: str) -> str:
        """The C++ type a body receives for a converted parameter."""
        kind = self.kind_of(t)
        if kind == "scalar":
            ctype = SCALARS[t][0]
            return "const std::string&" if ctype == "std::string" else ctype
        if kind == "enum":
            return f"engine::{t}"
        if kind == "object":
            return f"{self.cxx(t[:-1])}*"
        if kind == "container":
            return f"{self.cxx(CONTAINER_RE.match(t).group(1))}*"
        if kind == "buffer":
            return f"const {BUFFERS[t][0]}&"
        raise TableError(f"a body cannot take a {t} parameter")

    def guard_param_type(self, t: str) -> str:
        """The C++ type a guard receives: the argument as the native gets it."""
        kind = self.kind_of(t)
        if t == "cstr":
            return "const char*"
        if kind == "scalar" and t.endswith("*") and not SCALARS[t][0].endswith("*"):
            return f"{SCALARS[t][0]}*"  # a record converted into a local, passed by address
        if kind == "inout":
            return f"const {INOUT[t][0]}&"  # whole, so the guard can compare a count with its length
        if kind == "outlocal":
            return f"{OUT_LOCALS[t]}*"
        if kind == "ignored":
            return "void*"
        if kind == "anypaired":
            return f"engine::{t[:-1]}*"
        return self.body_param_type(t)

    def body_exists(self, body: Body) -> bool:
        """A body whose `this` class or needed classes are still to build is
        left out until they are."""
        wanted = list(body.needs) + ([body.self_type] if body.self_type else [])
        return all(self.available(c) for c in wanted)


def self_error_call(body: Body, name: str, fname: str) -> str:
    """The statement that fails a wrapper whose `this` has no native."""
    kind = body.self_error
    if kind == "log":
        return f'return jsb::invalidNative(cx, __FILE__, __LINE__, "{fname}");'
    if kind == "raise":
        return "return jsb::invalidNativeAtOnce(cx, jsb::kInvalidNative);"
    if kind == "dot":
        return 'return jsb::invalidNativeAtOnce(cx, "Invalid Native Object.");'
    text = kind[len("text:"):]
    return f'return jsb::raiseNamed(cx, {cstring(text)}, "{name}");'


def count_error_call(body: Body, fname: str, name: str) -> str:
    kind = body.count_error
    if kind == "counted":
        return f"return jsb::countError(cx, argc, {body.min_args});"
    if kind == "plain":
        return "return jsb::plainCountError(cx);"
    if kind == "invalid":
        return f'return jsb::fail(cx, __FILE__, __LINE__, "{fname}", jsb::kInvalidCount);'
    if kind == "ignore":
        return "return true;  // another count does nothing"
    if kind == "null":
        return "args.rval().setNull();  // another count gives null\n        return true;"
    if kind == "silent":
        return "return false;  // another count fails with nothing raised"
    text = kind[len("text:"):]
    if text.startswith("log:"):
        return f'return jsb::fail(cx, __FILE__, __LINE__, "{fname}", {cstring(text[len("log:"):])});'
    return f'return jsb::countErrorText(cx, argc, {cstring(text)}, "{name}");'


def cstring(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def count_test(body: Body) -> str | None:
    lo, hi = body.min_args, body.max_args
    if hi is None:
        return f"argc < {lo}" if lo else None
    if lo == hi:
        return f"argc != {lo}"
    return f"argc < {lo} || argc > {hi}" if lo else f"argc > {hi}"


class ClassEmitter:
    def __init__(self, ctx: Context, cd: ClassDef | None):
        self.ctx = ctx
        self.cd = cd
        self.out: list[str] = []
        self.names: dict[tuple[bool, str], str] = {}
        self.casts: dict[int, str] = {}

    # -- small helpers -------------------------------------------------

    def w(self, line: str = "") -> None:
        self.out.append(line)

    def wrapper_name(self, fn: Function, sig: Signature | None = None) -> str:
        """Named after the native method; a second row calling the same
        native adds its script name, so every wrapper stays distinct."""
        native = sig.native if sig else fn.name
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
        if kind == "inout":
            ctype, helper, back = INOUT[p.type]
            self.w(f"{indent}{ctype} {local};")
            if sequential:
                self.w(f"{indent}if (!jsb::{helper}(cx, args[{i}], &{local})) break;")
            else:
                self.w(f"{indent}{guard}ok &= jsb::{helper}(cx, args[{i}], &{local});")
            self.casts[i] = f"{local}.data()"
            self.writebacks.append(f"jsb::{back}(cx, args[{i}], {local})")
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
        if kind == "buffer":
            holder, helper, passed = BUFFERS[p.type]
            if p.default is not None:
                raise TableError(f"{fname}: a {p.type} parameter takes no default")
            self.w(f"{indent}{holder} {local};")
            if sequential:
                self.w(f"{indent}if (!jsb::{helper}(cx, args[{i}], &{local})) break;")
            else:
                self.w(f"{indent}{guard}ok &= jsb::{helper}(cx, args[{i}], &{local});")
            self.casts[i] = passed.format(local)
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
            if p.type in CALL_CASTS:
                self.casts[i] = CALL_CASTS[p.type].format(local)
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

    def passed_args(self, sig: Signature, for_guard: bool = False) -> list[str]:
        """Each parameter as the native receives it; a guard gets in-out
        locals whole, so it can compare a count with the array's length."""
        parts = []
        for i, p in enumerate(sig.params):
            if for_guard and p.type in INOUT:
                parts.append(f"arg{i}")
            elif i in self.casts:
                parts.append(self.casts[i])
            elif p.type == "cstr":
                parts.append(f"arg{i}.c_str()")
            elif p.type in SCALARS and p.type.endswith("*") and not SCALARS[p.type][0].endswith("*"):
                # A record kind converted into a local: the native takes its address.
                parts.append(f"&arg{i}")
            else:
                parts.append(f"arg{i}")
        return parts

    def call_args(self, sig: Signature) -> str:
        return ", ".join(self.passed_args(sig))

    def guard_args(self, sig: Signature) -> str:
        """The guard's arguments: as the native gets them, except that data
        GL reads in place and offsets come as their converted holders."""
        passed = self.passed_args(sig, True)
        for i, p in enumerate(sig.params):
            if p.type in BUFFERS or p.type in CALL_CASTS:
                passed[i] = f"arg{i}"
        return ", ".join(passed)

    def call_target(self, fn: Function) -> str:
        return f"{self.cd.cxx}::" if fn.static else "cobj->"

    def emit_writebacks(self, indent: str) -> None:
        for back in self.writebacks:
            self.w(f"{indent}if (!{back}) return false;  // the array went back to the script")

    def emit_call(self, fn: Function, sig: Signature, indent: str) -> None:
        target = self.call_target(fn)
        call = f"{target}{sig.native}({self.call_args(sig)})"
        if fn.guard:
            guard_args = ", ".join(a for a in ("cx", "" if fn.static else "cobj", self.guard_args(sig)) if a)
            self.w(f"{indent}if (!{fn.guard}({guard_args})) return false;  // refused; the guard raised")
        res = sig.result
        if any(p.type in BUFFERS for p in sig.params):
            if res not in ("void", "none"):
                raise TableError(f"{sig.native}: a call on script memory returns nothing")
            # The data's address is taken and used with no collection between.
            self.w(f"{indent}{{")
            self.w(f"{indent}    JS::AutoCheckCannotGC nogc;")
            self.w(f"{indent}    {call};")
            self.w(f"{indent}}}")
            self.w(f"{indent}args.rval().setUndefined();")
            self.w(f"{indent}return true;")
            return
        if res == "ownedbytes":
            # The caller owns the buffer; the script never sees its bytes.
            self.w(f"{indent}unsigned char* ret = {call};")
            self.w(f"{indent}delete[] ret;")
            self.w(f"{indent}args.rval().setUndefined();")
            self.w(f"{indent}return true;")
            return
        if res in ("void", "none"):
            self.w(f"{indent}{call};")
            self.emit_writebacks(indent)
            self.w(f"{indent}args.rval().setUndefined();")
            self.w(f"{indent}return true;")
            return
        kind = self.ctx.result_kind(res)
        if self.writebacks and kind != "scalar":
            raise TableError(f"{sig.native}: an in-out parameter needs a void or scalar result")
        if kind == "scalar":
            self.w(f"{indent}auto&& ret = {call};")
            self.emit_writebacks(indent)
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

    # -- generated wrappers --------------------------------------------

    def emit_this(self, fname: str, fn: Function) -> None:
        self.w(f"    {self.cd.cxx}* cobj = nullptr;")
        self.w(f"    if (!jsb::thisNative<{self.cd.cxx}>(cx, args, &cobj)) {{")
        if fn.raise_ == "always":
            self.w(f"        {self.fail(fname, 'jsb::kInvalidNative', fn)}")
        else:
            self.w(f'        return jsb::invalidNative(cx, __FILE__, __LINE__, "{fname}");')
        self.w("    }")

    def shown(self, fn: Function) -> str:
        return f"{self.cd.namespace}.{self.cd.script}{'.' if fn.static else '.prototype.'}{fn.name}"

    def count_error(self, fn: Function, expected: int, fname: str) -> str:
        if fn.count == "invalid":
            return self.fail(fname, "jsb::kInvalidCount", fn)
        if fn.static or fn.count == "plain":
            return "return jsb::plainCountError(cx);"
        return f"return jsb::countError(cx, argc, {expected});"

    def emit_function(self, fn: Function) -> str:
        if fn.body:
            return self.emit_body_wrapper(fn.body, fn.name, self.body_wrapper_name(fn),
                                          f"{self.cd.path}{'.' if fn.static else '.prototype.'}{fn.name}")
        sig0 = fn.signatures[0]
        fname = self.wrapper_name(fn, sig0)
        self.w(f"// {self.shown(fn)}: {fn.form}, declared length {fn.length}")
        self.w(f"static bool {fname}(JSContext* cx, unsigned argc, JS::Value* vp) {{")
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
        self.writebacks = []
        self.w(f"    if (argc != {n}) {{")
        self.w(f"        {self.count_error(fn, n, fname)}")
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
        self.writebacks = []
        self.w(f"    if ({'argc < ' + str(req) + ' || ' if req else ''}argc > {n}) {{")
        self.w(f"        {self.count_error(fn, req, fname)}")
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
            self.writebacks = []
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

    # -- body wrappers ---------------------------------------------------

    def body_wrapper_name(self, fn: Function, kind: str | None = None) -> str:
        owner = self.cd.native if self.cd else "object"
        where = kind or ("static" if fn.static else "member")
        return f"jsb_{owner}_{where}_{fn.name}"

    def emit_body_wrapper(self, body: Body, name: str, wname: str, shown: str) -> str:
        """The fixed steps before a hand-written body: the result slot set to
        undefined, `this`, the count (in the row's order), the conversions."""
        fname = body.function
        self.w(f"// {shown}: body {fname}")
        self.w(f"static bool {wname}(JSContext* cx, unsigned argc, JS::Value* vp) {{")
        self.w("    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);")
        self.w("    args.rval().setUndefined();")
        test = count_test(body)

        def count_check():
            if test:
                self.w(f"    if ({test}) {{")
                self.w(f"        {count_error_call(body, fname, name)}")
                self.w("    }")

        if body.count_first:
            count_check()
            if body.pre:
                self.w(f"    if (!{body.pre}(cx, args)) {{")
                self.w("        return false;  // refused; the check raised")
                self.w("    }")
        call = ["cx", "args"]
        if body.self_type:
            cxx = self.ctx.cxx(body.self_type)
            self.w(f"    {cxx}* self = nullptr;")
            self.w(f"    if (!jsb::thisNative<{cxx}>(cx, args, &self)) {{")
            self.w(f"        {self_error_call(body, name, fname)}")
            self.w("    }")
            call.append("self")
        if not body.count_first:
            count_check()
        self.emit_body_call(name, fname, body, call)
        return wname

    def emit_body_call(self, name: str, fname: str, body, call: list[str]) -> None:
        """Converts a hand-written body's declared parameters (one failure
        message for all), then calls the body and closes the wrapper."""
        if body.params:
            self.casts = {}
            self.w("    bool ok = true;")
            pseudo = Function(name, 0, False, "single", [])
            for i, p in enumerate(body.params):
                self.emit_param(i, p, fname, pseudo, sequential=False, indent="    ")
            message = cstring(body.conversion_error) if body.conversion_error else "jsb::kErrorProcessing"
            self.w("    if (!ok) {")
            self.w(f"        {self.fail(fname, message)}")
            self.w("    }")
            for i, p in enumerate(body.params):
                call.append(self.casts.get(i, f"arg{i}"))
        self.w(f"    return {fname}({', '.join(call)});")
        self.w("}")
        self.w()

    # -- constructors --------------------------------------------------

    def emit_constructors(self) -> tuple[str, str | None]:
        cd = self.cd
        cx_t = cd.cxx
        if not self.ctx.refcounted(cd.native):
            if cd.constructor in ("own", "dummy") or (cd.ctor and not cd.ctor_body):
                raise TableError(f"{cd.source}: {cd.native}: a noref class cannot be constructed by rule; "
                                 "use constructor empty or body=")
        if cd.constructor == "body":
            ctor_fn = self.emit_body_wrapper(cd.constructor_body, cd.script, f"jsb_{cd.native}_constructor",
                                             f"new {cd.path}")
        elif cd.constructor == "empty":
            ctor_fn = "empty_constructor"
        elif cd.constructor == "dummy":
            ctor_fn = f"dummy_constructor<{cx_t}>"
        else:
            ctor_fn = f"{cd.wrapper_prefix}_constructor"
            self.w(f"static bool {ctor_fn}(JSContext* cx, unsigned argc, JS::Value* vp) {{")
            self.w("    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);")
            self.w("    if (argc != 0) {")
            self.w("        return jsb::countError(cx, argc, 0);")
            self.w("    }")
            self.w(f"    return jsb::construct<{cx_t}>(cx, args, new {cx_t}());")
            self.w("}")
            self.w()
        ctor_proto = None
        if cd.ctor and cd.ctor_body:
            ctor_proto = self.emit_body_wrapper(cd.ctor_body, "ctor", f"jsb_{cd.native}_ctor",
                                                f"{cd.path}.prototype.ctor")
        elif cd.ctor:
            ctor_proto = f"{cd.wrapper_prefix}_ctor"
            if cd.constructor == "empty":
                raise TableError(f"{cd.source}: {cd.native}: ctor needs a constructible class")
            self.w(f"static bool {ctor_proto}(JSContext* cx, unsigned argc, JS::Value* vp) {{")
            self.w("    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);")
            self.w(f"    return jsb::ctorPair<{cx_t}>(cx, args, new {cx_t}());")
            self.w("}")
            self.w()
        return ctor_fn, ctor_proto

    # -- the class -----------------------------------------------------

    def emit_properties(self) -> str | None:
        cd = self.cd
        if not cd.properties:
            return None
        rows = []
        for prop in cd.properties:
            getter = self.emit_body_wrapper(prop.getter, prop.name, f"jsb_{cd.native}_get_{prop.name}",
                                            f"{cd.path}.prototype.{prop.name} (get)")
            setter = None
            if prop.setter:
                setter = self.emit_body_wrapper(prop.setter, prop.name, f"jsb_{cd.native}_set_{prop.name}",
                                                f"{cd.path}.prototype.{prop.name} (set)")
            rows.append((prop, getter, setter))
        self.w(f"const JSPropertySpec jsb_{cd.native}_properties[] = {{")
        for prop, getter, setter in rows:
            if setter:
                self.w(f'    JS_PSGS("{prop.name}", JSB_NATIVE({getter}), JSB_NATIVE({setter}), {prop.attrs}),')
            else:
                self.w(f'    JS_PSG("{prop.name}", JSB_NATIVE({getter}), {prop.attrs}),')
        self.w("    JS_PS_END,")
        self.w("};")
        self.w()
        return f"jsb_{cd.native}_properties"

    def emit(self) -> list[str]:
        cd = self.cd
        self.w(f"// {cd.path} ({cd.cxx})")
        self.w(f'static const JSClass jsb_{cd.native}_class_record = {{"{cd.script}", JSB_CLASS_FLAGS, nullptr, nullptr, nullptr, nullptr}};')
        self.w(f"const JSClass* const jsb_{cd.native}_class = &jsb_{cd.native}_class_record;")
        self.w(f"const jsb::PrototypeGlobal jsb_{cd.native}_prototype{{&TypeTest<{cd.cxx}>::s_id}};")
        self.w()
        members = [fn for fn in cd.members if not fn.body or self.ctx.body_exists(fn.body)]
        statics = [fn for fn in cd.statics if not fn.body or self.ctx.body_exists(fn.body)]
        member_names = [(fn.name, self.emit_function(fn), fn.length) for fn in members]
        static_names = [(fn.name, self.emit_function(fn), fn.length) for fn in statics]
        ctor_fn, ctor_proto = self.emit_constructors()
        if ctor_proto:
            member_names.append(("ctor", ctor_proto, 0))
        props = self.emit_properties()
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
        if cd.constants:
            self.w("    static const JSPropertySpec st_values[] = {")
            for c in cd.constants:
                self.w(f'        JS_INT32_PS("{c.name}", {c.value}, {c.attrs}),')
            self.w("        JS_PS_END,")
            self.w("    };")
        if not cd.parent:
            parent = "nullptr"
        elif self.ctx.local_classes is None or cd.parent in self.ctx.local_classes:
            parent = f"jsb_{cd.parent}_prototype.get()"
        else:
            # A parent another group registered earlier: its type record.
            parent = f"jsb::PrototypeGlobal(&TypeTest<{self.ctx.cxx(cd.parent)}>::s_id).get()"
        nsattrs = -1 if cd.nsattrs is None else cd.nsattrs
        self.w(f"    jsb::registerClass<{cd.cxx}>(cx, ns, &jsb_{cd.native}_class_record, JSB_NATIVE({ctor_fn}),")
        self.w(f"        {parent}, {'funcs' if member_names else 'nullptr'}, "
               f"{'st_funcs' if static_names else 'nullptr'}, {props or 'nullptr'}, {nsattrs}"
               f"{', st_values' if cd.constants else ''});")
        self.w("}")
        self.w()
        self.emit_extends()
        return self.out

    def emit_extends(self) -> None:
        """The class's extend rows, defined by the group's extension
        registration on the prototype or the constructor found in the class
        registry."""
        cd = self.cd
        rows = [fn for fn in cd.extends if self.ctx.body_exists(fn.body)]
        if not cd.extends:
            return
        wrappers = []
        for fn in rows:
            kind = {"extend": "static" if fn.static else "proto", "link": "link"}[fn.where]
            shown = f"{cd.path}{'.' if fn.static else '.prototype.'}{fn.name}"
            wrappers.append((fn, kind, self.emit_body_wrapper(fn.body, fn.name,
                                                              self.body_wrapper_name(fn, "extend_" + kind), shown)))
        self.w(f"void jsb_extend_{cd.native}(JSContext* cx, JS::HandleObject global) {{")
        for kind in ("proto", "static"):
            mine = [(fn, w) for fn, k, w in wrappers if k == kind]
            if not mine:
                continue
            table = "proto_rows" if kind == "proto" else "static_rows"
            self.w(f"    static const jsb::Row {table}[] = {{")
            for fn, w in mine:
                self.w(f'        {{"{fn.name}", JSB_NATIVE({w}), {fn.length}, {fn.attrs}}},')
            self.w("    };")
            target = "Prototype" if kind == "proto" else "Constructor"
            shown = f"{cd.path}.prototype" if kind == "proto" else cd.path
            var = "proto" if kind == "proto" else "ctor"
            self.w(f'    JS::RootedObject {var}(cx, jsb::registered{target}(TypeTest<{cd.cxx}>::s_id(), "{cd.path}"));')
            self.w(f'    jsb::defineRows(cx, {var}, {table}, "{shown}");')
        for fn, kind, w in wrappers:
            if kind == "link":
                self.w(f'    jsb::linkConstructor(cx, TypeTest<{cd.cxx}>::s_id(), "{cd.path}", "{fn.name}", '
                       f"JSB_NATIVE({w}), {fn.length});")
        self.w("}")
        self.w()


class ObjectEmitter(ClassEmitter):
    """An object block: its functions, defined on the object by the group's
    extension registration (or its registration): hand-written bodies, and
    generated rows calling free functions."""

    def __init__(self, ctx: Context, od: ObjectDef):
        super().__init__(ctx, None)
        self.od = od

    def shown(self, fn: Function) -> str:
        return f"{self.od.path}.{fn.name}" if self.od.path != "global" else fn.name

    def call_target(self, fn: Function) -> str:
        return ""

    def wrapper_name(self, fn: Function, sig: Signature | None = None) -> str:
        """<prefix>_<native's last name> (JSB_glBindTexture), else named
        after the group, object and row."""
        key = (fn.static, fn.name)
        if key in self.names:
            return self.names[key]
        if self.od.prefix and sig is not None:
            name = f"{self.od.prefix}_{sig.native.split('::')[-1]}"
        else:
            name = f"jsb_{self.ctx.group}_{self.od.ident}_{fn.name}"
        if name in self.names.values():
            name = f"{name}_{fn.name}"
        self.names[key] = name
        return name

    def emit(self) -> list[str]:
        od = self.od
        rows = [fn for fn in od.functions if not fn.body or self.ctx.body_exists(fn.body)]
        wrappers = []
        for fn in rows:
            if fn.body:
                wrappers.append((fn, self.emit_body_wrapper(fn.body, fn.name,
                                                            f"jsb_{self.ctx.group}_{od.ident}_{fn.name}",
                                                            self.shown(fn))))
            else:
                wrappers.append((fn, self.emit_function(fn)))
        self.w(f"void {object_function(self.ctx, od)}(JSContext* cx, JS::HandleObject global) {{")
        if od.path == "global":
            self.w("    JS::RootedObject target(cx, global);")
        else:
            self.w("    JS::RootedObject target(cx);")
            self.w(f'    if (!jsb::objectOfGlobal(cx, global, "{od.path}", jsb::ObjectCreation::{od.create.capitalize()}, '
                   f"&target)) {{")
            self.w("        return;")
            self.w("    }")
        if wrappers:
            self.w("    static const jsb::Row rows[] = {")
            for fn, w in wrappers:
                self.w(f'        {{"{fn.name}", JSB_NATIVE({w}), {fn.length}, {fn.attrs}}},')
            self.w("    };")
            self.w(f'    jsb::defineRows(cx, target, rows, "{od.path}");')
        self.w("}")
        self.w()
        return self.out


class HandleClassEmitter(ClassEmitter):
    """A handle class: a JSClass whose objects carry a pairing record (flag
    0 owned, 1 borrowed) of one handle kind; its constructor (abstract,
    generated or a body), finalizer and methods. A method takes `this`'s
    object by its record (a record of another kind, or of an object freed
    elsewhere, fails) and passes it first to the free function of its row;
    bodies receive it as self. The support (jsb::cpThis, ...) is the
    group's (CpClasses.h)."""

    def __init__(self, ctx: Context, hd: HandleClassDef):
        super().__init__(ctx, None)
        self.hd = hd
        self.ident = re.sub(r"[^A-Za-z0-9_]", "_", hd.path)

    def shown(self, fn: Function) -> str:
        return f"{self.hd.path}.prototype.{fn.name}"

    def call_target(self, fn: Function) -> str:
        return ""

    def call_args(self, sig: Signature) -> str:
        return ", ".join(["self"] + self.passed_args(sig))

    def wrapper_name(self, fn: Function, sig: Signature | None = None) -> str:
        key = (fn.static, fn.name)
        if key not in self.names:
            self.names[key] = f"JSB_cp{self.hd.script}_{fn.name}"
        return self.names[key]

    def emit_this(self, fname: str, fn: Function) -> None:
        self.w(f"    {self.hd.ctype}* self = nullptr;")
        self.w(f'    if (!jsb::cpThis(cx, args, cp61::Kind::{self.hd.kind}, "{fname}", '
               f"reinterpret_cast<void**>(&self))) {{")
        self.w("        return false;")
        self.w("    }")

    def emit_body_member(self, fn: Function) -> str:
        """A body row: count, `this`, conversions, then the body with self."""
        body = fn.body
        fname = body.function
        wname = f"JSB_cp{self.hd.script}_{fn.name}"
        self.w(f"// {self.shown(fn)}: body {fname}")
        self.w(f"static bool {wname}(JSContext* cx, unsigned argc, JS::Value* vp) {{")
        self.w("    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);")
        self.w("    args.rval().setUndefined();")
        test = count_test(body)
        if test:
            self.w(f"    if ({test}) {{")
            self.w(f"        {count_error_call(body, fname, fn.name)}")
            self.w("    }")
        self.w(f"    {self.hd.ctype}* self = nullptr;")
        self.w(f'    if (!jsb::cpThis(cx, args, cp61::Kind::{self.hd.kind}, "{fname}", '
               f"reinterpret_cast<void**>(&self))) {{")
        self.w("        return false;")
        self.w("    }")
        call = ["cx", "args", "self"]
        self.emit_body_call(fn.name, fname, body, call)
        return wname

    def emit_constructor(self) -> str:
        hd = self.hd
        name = f"JSB_cp{hd.script}_constructor"
        fn = hd.constructor
        if fn is not None and fn.body:
            return self.emit_body_wrapper(fn.body, hd.script, name, f"new {hd.path}")
        self.w(f"// new {hd.path}")
        self.w(f"static bool {name}(JSContext* cx, unsigned argc, JS::Value* vp) {{")
        if fn is None:
            self.w("    if (argc != 0) {")
            self.w(f"        {self.fail(name, 'jsb::kInvalidCount')}")
            self.w("    }")
            self.w(f'    {self.fail(name, cstring("No constructor"))}')
            self.w("}")
            self.w()
            return name
        sig = fn.signatures[0]
        n = len(sig.params)
        self.casts = {}
        self.writebacks = []
        self.w("    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);")
        self.w(f"    if (argc != {n}) {{")
        self.w(f"        {self.fail(name, 'jsb::kInvalidCount')}")
        self.w("    }")
        self.w("    // Made before any argument is looked at; left unpaired when one fails.")
        self.w(f'    JS::RootedObject obj(cx, jsb::newCpObject(cx, "{hd.path}"));')
        self.w("    if (!obj) {")
        self.w("        return false;")
        self.w("    }")
        if n:
            self.w("    bool ok = true;")
            for i, p in enumerate(sig.params):
                self.emit_param(i, p, name, fn, sequential=False, indent="    ")
            self.w("    if (!ok) {")
            self.w(f"        {self.fail(name, 'jsb::kErrorProcessing')}")
            self.w("    }")
        self.w(f"    void* made = {sig.native}({', '.join(self.passed_args(sig))});")
        self.w("    jsb::pairCpObject(obj, made, 0);")
        self.w("    args.rval().setObject(*obj);")
        self.w("    return true;")
        self.w("}")
        self.w()
        return name

    def emit(self) -> list[str]:
        hd = self.hd
        wrappers = []
        for fn in hd.functions:
            if fn.body:
                wrappers.append((fn, self.emit_body_member(fn)))
            else:
                wrappers.append((fn, self.emit_function(fn)))
        ctor = self.emit_constructor()
        if hd.finalizer == "none":
            # The record lives in the object's slots and nothing is freed:
            # no finalizer, so the objects can be made in the nursery.
            self.w(f'static const JSClass {self.ident}_class = {{"{hd.script}", JSB_C_SLOT_RECORD_CLASS_FLAGS, '
                   "nullptr, nullptr, nullptr, nullptr};")
        else:
            fin = f"JSB_cp{hd.script}_finalize"
            self.w(f"static void {fin}(JS::GCContext*, JSObject* obj) {{")
            self.w(f"    jsb::finalizeCpObject(obj, cp61::Kind::{hd.kind}, "
                   f"jsb::CpFinalizer::{hd.finalizer.capitalize()});")
            self.w("}")
            trace = "nullptr"
            if hd.finalizer in ("space", "body"):
                # What an owned space (its handlers) or body (its user data)
                # keeps is traced through its object, so a value that refers
                # back to the object does not keep it alive.
                trace = f"JSB_cp{hd.script}_trace"
                traced = "traceCpSpace" if hd.finalizer == "space" else "traceCpBody"
                self.w(f"static void {trace}(JSTracer* trc, JSObject* obj) {{ jsb::{traced}(trc, obj); }}")
            self.w(f"static const JSClassOps {self.ident}_ops = {{nullptr, nullptr, nullptr, nullptr, nullptr, "
                   f"nullptr, {fin}, nullptr, nullptr, {trace}}};")
            self.w(f'static const JSClass {self.ident}_class = {{"{hd.script}", JSB_C_CLASS_FLAGS, &{self.ident}_ops, '
                   "nullptr, nullptr, nullptr};")
        self.w()
        self.w(f"void {object_function(self.ctx, hd)}(JSContext* cx, JS::HandleObject global) {{")
        self.w("    static const JSFunctionSpec funcs[] = {")
        for fn, w in wrappers:
            self.w(f'        JS_FN("{fn.name}", JSB_NATIVE({w}), {fn.length}, JSPROP_ENUMERATE | JSPROP_PERMANENT),')
        self.w("        JS_FS_END,")
        self.w("    };")
        parent = f'"{hd.parent}"' if hd.parent else "nullptr"
        self.w(f'    jsb::defineCpClass(cx, global, "{hd.path}", &{self.ident}_class, JSB_NATIVE({ctor}), {parent}, '
               f"funcs, cp61::Kind::{hd.kind});")
        self.w("}")
        self.w()
        return self.out


def headers_for(ctx: Context, classes: list[ClassDef]) -> list[str]:
    """The native headers a generated file includes, in a stable order."""
    wanted: list[str] = []

    def add(cls: str | None) -> None:
        if cls and ctx.available(cls):
            h = ctx.header(cls)
            if h not in wanted:
                wanted.append(h)

    for cd in classes:
        add(cd.native)
        for fn in cd.members + cd.statics + cd.extends:
            if fn.body:
                add(fn.body.self_type)
                for p in fn.body.params:
                    add_type(add, p.type, ctx)
            for sig in fn.signatures:
                for t in [p.type for p in sig.params] + [sig.result]:
                    add_type(add, t, ctx)
    return wanted


def add_type(add, t: str | None, ctx: Context) -> None:
    m = CONTAINER_RE.match(t or "")
    if m:
        add(m.group(1))
        add(m.group(2))
    elif t and t.endswith("*") and t[:-1] in ctx.types.classes:
        add(t[:-1])


def forward_decls(ctx: Context, classes: list[ClassDef]) -> list[str]:
    """Forward declarations of the classes still to build."""
    missing: list[str] = []
    for cd in classes:
        for fn in cd.members + cd.statics:
            for sig in fn.signatures:
                for t in [p.type for p in sig.params] + [sig.result]:
                    if t and t.endswith("*") and t[:-1] in ctx.types.classes and not ctx.available(t[:-1]):
                        if t[:-1] not in missing:
                            missing.append(t[:-1])
    return missing


def emit_file(ctx: Context, blocks: list, table_rel: str, header_name: str, group_includes=()) -> str:
    classes = [b for b in blocks if isinstance(b, ClassDef)]
    lines = [
        f"// Generated by tools/bindgen from {table_rel}; edit the table, not this file.",
        f'#include "{header_name}"',
        '#include "jsb_generated_support.h"',
        "",
    ]
    for h in headers_for(ctx, classes):
        lines.append(f'#include "{h}"')
    for inc in list(ctx.types.includes) + list(group_includes):
        lines.append(f'#include "{inc}"')
    fwd = forward_decls(ctx, classes)
    if fwd:
        lines.append("")
        lines.append("// Classes still to build: no script object can stand for them.")
        for cls in fwd:
            ns = ctx.types.classes[cls].namespace
            lines.append(f"class {cls};" if ns == "-" else f"namespace {ns} {{ class {cls}; }}")
    lines.append("")
    for block in blocks:
        if isinstance(block, ClassDef):
            lines.extend(ClassEmitter(ctx, block).emit())
        elif isinstance(block, HandleClassDef):
            lines.extend(HandleClassEmitter(ctx, block).emit())
        else:
            lines.extend(ObjectEmitter(ctx, block).emit())
    return "\n".join(lines) + "\n"


def body_declarations(ctx: Context, blocks: list) -> list[str]:
    """The declarations of every body the group's rows call; a body named by
    several rows must take the same arguments in each."""
    seen: dict[str, str] = {}
    order: list[str] = []

    def add(body: Body, where: str, handle_self: str | None = None) -> None:
        if not ctx.body_exists(body):
            return
        params = ["JSContext* cx", "JS::CallArgs& args"]
        if body.self_type:
            params.append(f"{ctx.cxx(body.self_type)}* self")
        if handle_self:
            params.append(f"{handle_self}* self")
        params += [f"{ctx.body_param_type(p.type)} arg{i}" for i, p in enumerate(body.params)]
        decl = f"bool {body.function}({', '.join(params)});"
        if body.pre:
            pre = f"bool {body.pre}(JSContext* cx, JS::CallArgs& args);"
            if pre not in order:
                order.append(pre)
        if body.function in seen:
            if seen[body.function] != decl:
                raise TableError(f"{where}: body {body.function} is called with other arguments elsewhere")
            return
        seen[body.function] = decl
        if "::" not in body.function:  # a class member is declared by its class
            order.append(decl)

    def add_guard(block, fn: Function, sig: Signature) -> None:
        params = ["JSContext* cx"] + ([] if fn.static else [f"{block.cxx}* cobj"])
        params += [f"{ctx.guard_param_type(p.type)} arg{i}" for i, p in enumerate(sig.params)]
        decl = f"bool {fn.guard}({', '.join(params)});"
        if decl not in order:
            order.append(decl)

    for block in blocks:
        if isinstance(block, ClassDef):
            fns = block.members + block.statics + block.extends
            for fn in fns:
                if fn.guard:
                    for sig in fn.signatures:
                        add_guard(block, fn, sig)
                if fn.body:
                    add(fn.body, f"{block.source}:{fn.line}")
            for b in (block.constructor_body, block.ctor_body):
                if b:
                    add(b, block.source)
            for prop in block.properties:
                add(prop.getter, f"{block.source}:{prop.line}")
                if prop.setter:
                    add(prop.setter, f"{block.source}:{prop.line}")
        else:
            handle_self = block.ctype if isinstance(block, HandleClassDef) else None
            if handle_self and block.constructor and block.constructor.body:
                add(block.constructor.body, block.source)
            for fn in block.functions:
                if fn.body:
                    add(fn.body, f"{block.source}:{fn.line}", handle_self)
                elif fn.guard:
                    for sig in fn.signatures:
                        add_guard(block, fn, sig)
    return order


def emit_header(ctx: Context, group, entries: list, blocks: list, extension_blocks: list) -> str:
    """entries: the registration's classes and object blocks, in order."""
    classes = [e for e in entries if isinstance(e, ClassDef)]
    lines = [
        "// Generated by tools/bindgen: the registrations, class records and prototype",
        "// globals of the generated script classes, and the hand-written bodies their",
        "// rows call.",
        "#pragma once",
        "",
        '#include "jsb_generated_support.h"',
        "",
    ]
    for inc in list(ctx.types.includes) + list(group.includes):
        lines.append(f'#include "{inc}"')
    natives = sorted({c for b in blocks if isinstance(b, ClassDef)
                      for c in classes_named(b) if ctx.available(c)})
    for cls in natives:
        lines.append(f'#include "{ctx.header(cls)}"')
    lines.append("")
    if group.registration:
        fn_name = group.registration[0]
        if "::" not in fn_name:
            lines.append("// Registers every generated class of its namespace, parents first.")
            lines.append(f"void {fn_name}(JSContext* cx, JS::HandleObject global);")
    if group.extension and "::" not in group.extension[0]:
        lines.append("// Defines the rows added after the classes, in their fixed order.")
        lines.append(f"void {group.extension[0]}(JSContext* cx, JS::HandleObject global);")
    for kind, fn in group.then.items():
        lines.append(f"// Runs last in the group's {kind} (hand-written).")
        lines.append(f"void {fn}(JSContext* cx, JS::HandleObject global);")
    for cd in classes:
        lines.append(f"void js_register_{cd.prefix}_{cd.native}(JSContext* cx, JS::HandleObject ns);")
        lines.append(f"extern const JSClass* const jsb_{cd.native}_class;")
        lines.append(f"extern const jsb::PrototypeGlobal jsb_{cd.native}_prototype;")
    for block in [e for e in entries if not isinstance(e, ClassDef)] + list(extension_blocks):
        if isinstance(block, ClassDef):
            lines.append(f"void jsb_extend_{block.native}(JSContext* cx, JS::HandleObject global);")
        else:
            lines.append(f"void {object_function(ctx, block)}(JSContext* cx, JS::HandleObject global);")
    lines.append("")
    lines.append("// Hand-written bodies and guards (scripting/javascript/bindings/manual/).")
    lines.extend(body_declarations(ctx, blocks))
    lines.append("")
    return "\n".join(lines) + "\n"


def classes_named(cd: ClassDef) -> list[str]:
    out = [cd.native]
    for fn in cd.members + cd.statics + cd.extends:
        if fn.body:
            out += [c for c in ([fn.body.self_type] if fn.body.self_type else [])]
            out += [t[:-1] for t in (p.type for p in fn.body.params)
                    if t.endswith("*") and "<" not in t and t not in SCALARS]
    for prop in cd.properties:
        out.append(prop.getter.self_type)
    return [c for c in out if c]


def object_function(ctx: Context, od: ObjectDef) -> str:
    """The function defining an object block's rows (one per group and object)."""
    return f"jsb_{ctx.group}_extend_object_{od.ident}"


def emit_registration(ctx: Context, group, entries: list, extension_blocks: list, header_name: str) -> str:
    """entries: the registration's classes and object blocks, in order."""
    lines = [
        "// Generated by tools/bindgen from the order table: the namespace's classes",
        "// register in the fixed order, every class after its script parent, and the",
        "// extension rows follow in theirs.",
        f'#include "{header_name}"',
        "",
    ]
    if group.registration:
        fn_name, ns, _ = group.registration
        lines.append(f"void {fn_name}(JSContext* cx, JS::HandleObject global) {{")
        lines.append("    JS::RootedObject ns(cx);")
        if ns == "global":
            lines.append("    ns = global;")
        else:
            lines.append(f'    if (!jsb::namespaceObject(cx, global, "{ns}", &ns)) {{')
            lines.append("        return;")
            lines.append("    }")
        for entry in entries:
            if isinstance(entry, ClassDef):
                lines.append(f"    js_register_{entry.prefix}_{entry.native}(cx, ns);")
            else:
                lines.append(f"    {object_function(ctx, entry)}(cx, global);")
        if "registration" in group.then:
            lines.append(f"    {group.then['registration']}(cx, global);")
        lines.append("}")
        lines.append("")
    if group.extension:
        fn_name, ns, _ = group.extension
        lines.append(f"void {fn_name}(JSContext* cx, JS::HandleObject global) {{")
        if ns != "global":
            # The namespace object exists before any row is defined on it.
            lines.append("    JS::RootedObject ns(cx);")
            lines.append(f'    if (!jsb::namespaceObject(cx, global, "{ns}", &ns)) {{')
            lines.append("        return;")
            lines.append("    }")
        for block in extension_blocks:
            if isinstance(block, ClassDef):
                lines.append(f"    jsb_extend_{block.native}(cx, global);")
            else:
                lines.append(f"    {object_function(ctx, block)}(cx, global);")
        if "extension" in group.then:
            lines.append(f"    {group.then['extension']}(cx, global);")
        lines.append("}")
        lines.append("")
    return "\n".join(lines) + "\n"


def emit_registration_list(entries: list[tuple[str, bool]], headers: list[str]) -> str:
    """The one list of registration callbacks the client and every test host
    use, in order; a slot still to build holds null and keeps its name."""
    lines = [
        "// Generated by tools/bindgen from tables/registrations.tbl: the registration",
        "// callbacks handed to the script host, in their fixed order.",
        '#include "jsb_registrations.h"',
        "",
    ]
    for h in headers:
        lines.append(f'#include "{h}"')
    lines.append("")
    lines.append("namespace jsb {")
    lines.append("")
    lines.append("const std::vector<Registration>& registrationList() {")
    lines.append("    static const std::vector<Registration> list = {")
    for name, built in entries:
        lines.append(f'        {{"{name}", {name if built else "nullptr"}}},')
    lines.append("    };")
    lines.append("    return list;")
    lines.append("}")
    lines.append("")
    lines.append("} // namespace jsb")
    return "\n".join(lines) + "\n"


# -- the manifest -------------------------------------------------------------


@dataclasses.dataclass
class Surface:
    """What a registration sequence defines, object by object in the order
    objects first appear: each object's head line, then its prototype's
    members, its constructor's members and its own functions, each in
    definition order (a redefinition keeps its place, as a property does)."""
    objects: dict[str, dict[str, dict[str, str] | str]] = dataclasses.field(default_factory=dict)
    # The native class whose registration holds each name.
    owners: dict[str, str] = dataclasses.field(default_factory=dict)

    def head(self, path: str, text: str) -> None:
        self.objects.setdefault(path, {})["head"] = text

    def line(self, path: str, part: str, key: str, text: str) -> None:
        self.objects.setdefault(path, {}).setdefault(part, {})[key] = text

    def replace_object(self, path: str) -> None:
        """A name defined again (a class registered twice): the old rows go."""
        self.objects.pop(path, None)

    def lines(self) -> list[str]:
        out: list[str] = []
        for parts in self.objects.values():
            if "head" in parts:
                out.append(parts["head"])
            for part in ("proto", "static", "own"):
                out.extend(parts.get(part, {}).values())
        return out


def manifest_class(surface: Surface, ctx: Context, cd: ClassDef) -> None:
    path = cd.path
    surface.replace_object(path)
    surface.owners[path] = cd.native
    # A class defined as the class definition leaves it: writable,
    # configurable and not enumerable (0).
    surface.head(path, f"{path} class 0 attrs={0 if cd.nsattrs is None else cd.nsattrs}")
    # Accessors are defined before the functions, as the class definition does.
    for prop in cd.properties:
        kinds = "get,set" if prop.setter else "get"
        surface.line(path, "proto", prop.name, f"{path}.{prop.name} property {kinds} attrs={prop.attrs}")
    for fn in cd.members:
        if not fn.body or ctx.body_exists(fn.body):
            surface.line(path, "proto", fn.name, f"{path}.{fn.name} method {fn.length} attrs={GENERATED_ATTRS}")
    if cd.ctor:
        surface.line(path, "proto", "ctor", f"{path}.ctor method 0 attrs={GENERATED_ATTRS}")
    # Values come before the static functions, as the class definition makes them.
    for c in cd.constants:
        surface.line(path, "static", c.name, f"{path}.{c.name} value {c.value} attrs={c.attrs}")
    for fn in cd.statics:
        if not fn.body or ctx.body_exists(fn.body):
            surface.line(path, "static", fn.name, f"{path}.{fn.name} static {fn.length} attrs={GENERATED_ATTRS}")


def manifest_extends(surface: Surface, ctx: Context, cd: ClassDef) -> None:
    path = cd.path
    if surface.owners.get(path, cd.native) != cd.native:
        # The name now holds a later class: these rows go on a prototype no
        # name reaches (the shadowed class's, further up the new one's chain).
        return
    for fn in cd.extends:
        if not ctx.body_exists(fn.body):
            continue
        if fn.where == "link":
            # The prototype's constructor property comes first: the class
            # definition made it before any member.
            proto = surface.objects.setdefault(path, {}).setdefault("proto", {})
            rest = dict(proto)
            proto.clear()
            proto[fn.name] = f"{path}.{fn.name} constructor {fn.length}"
            proto.update(rest)
        else:
            part = "static" if fn.static else "proto"
            old = surface.objects.get(path, {}).get(part, {}).get(fn.name)
            if old and "attrs=" in old:
                # A permanent property keeps whether it is enumerable: a row
                # that changes it would fail to define at run time.
                old_attrs = int(old.rsplit("attrs=", 1)[1])
                if old_attrs & 4 and (old_attrs & 1) != (fn.attrs & 1):
                    raise TableError(f"{cd.source}:{fn.line}: {path}.{fn.name} is defined with attributes "
                                     f"{old_attrs}; a permanent property cannot change whether it is enumerable")
            kind = "static" if fn.static else "method"
            surface.line(path, part, fn.name, f"{path}.{fn.name} {kind} {fn.length} attrs={fn.attrs}")


def manifest_object(surface: Surface, ctx: Context, od: ObjectDef) -> None:
    if isinstance(od, HandleClassDef):
        # Made on its namespace object, enumerable and read-only (3); the
        # constructor's declared length is 0.
        surface.head(od.path, f"{od.path} class 0 attrs=3")
        for fn in od.functions:
            surface.line(od.path, "proto", fn.name, f"{od.path}.{fn.name} method {fn.length} attrs={GENERATED_ATTRS}")
        return
    # Rows defined on a bound class or its prototype are the class's own
    # static functions and methods, as scripts enumerate them.
    base = od.path[: -len(".prototype")] if od.path.endswith(".prototype") else od.path
    if od.create == "no" and base in surface.owners:
        part, kind = ("proto", "method") if base != od.path else ("static", "static")
        for fn in od.functions:
            if not fn.body or ctx.body_exists(fn.body):
                surface.line(base, part, fn.name, f"{base}.{fn.name} {kind} {fn.length} attrs={fn.attrs}")
        return
    if od.path != "global" and od.create != "no":
        surface.head(od.path, f"{od.path} object attrs=1")
    for fn in od.functions:
        if not fn.body or ctx.body_exists(fn.body):
            name = fn.name if od.path == "global" else f"{od.path}.{fn.name}"
            surface.line(od.path, "own", fn.name, f"{name} function {fn.length} attrs={fn.attrs}")
