#!/usr/bin/env python3
"""Fails when two source files of one target define the same file-private
name.

The sanitizer trees compile each target's files in unity groups, so two
files of one folder may meet in one translation unit whenever a file is
added or removed beside them. A name with internal linkage (a member of an
anonymous namespace, a `static` function or variable, a `const` or
`constexpr` variable at namespace scope) defined in two files of one target
is then a redefinition, in files nobody touched; so is a type defined at
namespace scope in two files (of a named namespace too, where it also
breaks the one-definition rule without a group), an enumerator of an
unscoped enum at namespace scope (it is a name of the enclosing namespace),
an `inline`, `constexpr` or template function defined in a named namespace
(or the global one: each file may define it, the linker keeps one, and a
group sees two definitions), and a namespace alias naming another namespace
than the other file's; and a macro a file leaves defined reaches every file
after it in its group: a macro of two files, or one that another file's
code spells, is a clash. This check holds every
target to names of their own, whatever the groups are today.

Usage: check_private_names.py SOURCES_FILE
       check_private_names.py --files FILE...   (the files as one target)
       check_private_names.py --self-test       (planted clashes found, overloads not,
                                                 and the names planted files define)

SOURCES_FILE holds one target a line, as the configure step writes it:
`<target> <file>;<file>;...`. Only the files' own text is read (never their
headers), with comments, literals and preprocessor lines taken out first
(the `#define`s and `#undef`s kept aside), and attributes (`[[...]]`,
`__attribute__((...))`, `alignas(...)`) taken out of the code. A file that
cannot be read is reported as missing, and fails the check too.
"""
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict

TOKEN = re.compile(r"[A-Za-z_][A-Za-z0-9_]*|::|->|\.\.\.|[^\sA-Za-z0-9_]|[0-9][A-Za-z0-9_.']*")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*$")
CLASS_KEYS = {"class", "struct", "union", "enum"}
# Words that come before a declared name but are never one.
NOT_NAMES = {
    "const", "constexpr", "constinit", "static", "inline", "extern", "thread_local", "volatile", "mutable",
    "unsigned", "signed", "long", "short", "int", "char", "bool", "float", "double", "void", "auto",
    "template", "typename", "noexcept", "override", "final", "alignas", "decltype", "operator", "return",
    "class", "struct", "union", "enum",
}


def strip(text, directives=None):
    """The file's code without comments, string and character literals or
    preprocessor lines (each literal becomes an empty "" so statements keep
    their shape); each directive's text, its continuation lines joined, is
    added to directives when given."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            # A directive, with its continuation lines.
            start = i
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    i += 2
                    continue
                i += 1
            if directives is not None:
                directives.append(text[start:i].replace("\\\n", " "))
            continue
        line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + raw.group(1) + '"', i + raw.end())
            i = n if end < 0 else end + len(raw.group(1)) + 2
            out.append('""')
            continue
        if c in "\"'":
            # A digit separator (1'000) is no literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            out.append('""')
            continue
        if c == "\n":
            line_start = True
        out.append(c)
        i += 1
    return "".join(out)


DIRECTIVE = re.compile(r"#\s*(define|undef)\s+([A-Za-z_]\w*)")


def left_defined(directives):
    """The macros the directives leave defined at the file's end, in the
    order they were defined: what reaches the files after it in a group."""
    macros = {}
    for directive in directives:
        m = DIRECTIVE.match(directive)
        if m and m.group(1) == "define":
            macros[m.group(2)] = True
        elif m:
            macros.pop(m.group(2), None)
    return list(macros)


def without_attributes(tokens):
    """The tokens without attribute specifiers (`[[nodiscard]]`,
    `__attribute__((unused))`, `alignas(16)`, `__declspec(...)`): the
    compiler reads the declaration after them as if they were not there."""
    out, k = [], 0
    while k < len(tokens):
        if tokens[k] == "[" and k + 1 < len(tokens) and tokens[k + 1] == "[":
            k = matching_close(tokens, k, "[", "]") + 1
            continue
        if tokens[k] in ("__attribute__", "__attribute", "alignas", "__declspec") and k + 1 < len(tokens) and \
                tokens[k + 1] == "(":
            k = matching_close(tokens, k + 1, "(", ")") + 1
            continue
        out.append(tokens[k])
        k += 1
    return out


def matching_close(seq, k, opening, closing):
    """Where the bracket opened at seq[k] closes, counting the brackets of
    its kind nested in it; len(seq) when it never does."""
    depth = 0
    while k < len(seq):
        if seq[k] == opening:
            depth += 1
        elif seq[k] == closing:
            depth -= 1
            if depth == 0:
                return k
        k += 1
    return k


def after_template(words):
    """The words after a template head (`template <class T = std::vector<int>>`),
    or all of them when there is none."""
    if words[:1] != ["template"]:
        return words
    return words[matching_close(words, 1, "<", ">") + 1:]


def opens_body(head):
    """Whether the "{" after head opens a function's body (or a
    constructor's initialiser list): after any template head, a parameter
    list with no "=" before it but an operator's name's (`operator==`).
    After `kTable = make(` or `kTwice = [](int n)` the brace is in an
    initialiser."""
    words = after_template(head)
    if "(" not in words:
        return False
    before = words[:words.index("(")]
    return "=" not in before or "operator" in before


def declared_names(statement):
    """The names a namespace-scope statement declares, with whether each has
    internal linkage by its own words (`static`, or a `const` or `constexpr`
    variable that is neither `extern` nor `inline`), and whether it is a
    function every file may define alike (`inline`, `constexpr`, `consteval`
    or a template): the linker keeps one of them, so only a unity group sees
    the two."""
    template = statement[:1] == ["template"]
    words = after_template(statement)
    if not words or words[0] in ("static_assert", "friend"):
        return []
    if words[0] == "using":
        if len(words) > 2 and words[2] == "=":
            return [(words[1], False, "alias " + " ".join(words[3:]), False)]
        return []
    if words[0] == "typedef":
        names = [w for w in words if IDENTIFIER.match(w) and w not in NOT_NAMES]
        return [(names[-1], False, "alias " + " ".join(words[1:-1]), False)] if names else []
    # The words outside every bracket, up to the initialiser.
    top, depth = [], 0
    for w in words:
        if w in ("(", "[", "{"):
            depth += 1
        elif w in (")", "]", "}"):
            depth -= 1
        elif depth == 0:
            top.append(w)
    head = before_init(top)
    function = False
    signature = ""
    names = []
    for k, w in enumerate(words):
        prev = words[k - 1] if k else ""
        at = k  # the word after the name
        if w == "(" and prev == ">" and template:
            # An explicit specialisation: the name before its arguments.
            opened = k - 1
            depth = 0
            while opened > 0:
                depth += {">": 1, "<": -1}.get(words[opened], 0)
                if depth == 0:
                    break
                opened -= 1
            prev = words[opened - 1] if opened > 0 else ""
            at = opened
        if not IDENTIFIER.match(prev) or prev in NOT_NAMES or (at >= 2 and words[at - 2] in ("::", ".", "->", "~", "operator")):
            prev = ""
        if w == "(":
            if prev and not prev.isupper():
                names.append(prev)
                function = True
                signature = parameters(words, k)
            break
        if w in ("=", "{", "[", ";", ":"):
            if prev:
                names.append(prev)
            break
        if w == ",":
            if prev:
                names.append(prev)
    else:
        last = words[-1]
        if IDENTIFIER.match(last) and last not in NOT_NAMES:
            names.append(last)
    internal = "static" in head or (
        not function and ("const" in head or "constexpr" in head) and "extern" not in head and "inline" not in head)
    kind = "function " + signature if function else "variable"
    alike = function and (template or any(w in head for w in ("inline", "constexpr", "consteval")))
    return [(name, internal, kind, alike) for name in names]


def parameters(words, open_at):
    """A function's parameter types from the "(" at open_at: each parameter
    without its name and default, so two files' declarations of one
    signature compare equal."""
    depth, current, params = 0, [], []
    for w in words[open_at + 1:]:
        if w in ("(", "[", "{", "<"):
            depth += 1
        elif w in (")", "]", "}", ">"):
            if depth == 0:
                break
            depth -= 1
        if depth == 0 and w == ",":
            params.append(current)
            current = []
            continue
        current.append(w)
    params.append(current)
    shown = []
    for param in params:
        if "=" in param:
            param = param[:param.index("=")]
        if len(param) > 1 and IDENTIFIER.match(param[-1]) and param[-1] not in NOT_NAMES:
            param = param[:-1]
        shown.append(" ".join(param))
    return "(" + ", ".join(shown) + ")"


def before_init(top):
    """The statement's words before its initialiser."""
    for mark in ("=", "{"):
        if mark in top:
            top = top[:top.index(mark)]
    return top


def type_name(words):
    """The name a class, struct, union or enum definition's head gives, with
    its qualifier and template arguments (`Outer::Inner`, `hash<Key>`); None
    for an unnamed one."""
    name = []
    for w in words[1:]:
        if w in (":", "final", "{") or (not name and w in ("class", "struct")):
            if name:
                break
            if w == ":":
                return None
            continue
        name.append(w)
    return "".join(name) if name and IDENTIFIER.match(name[0]) and not name[0][0].isdigit() else None


def private_names(text):
    """(namespace path, name, kind, private) of every file-private name the
    file defines (private true), and of every name it defines at namespace
    scope that a second file of its group may not define again: a type
    (kind "class"), an enumerator of an unscoped enum ("enumerator"), an
    inline, constexpr or template function's definition and a namespace
    alias ("namespace alias" and the namespace it names); a function's kind
    holds its parameter types, an alias's the type it names."""
    return names_in_code(strip(text))


def enumerators(tokens, start, end):
    """The enumerators of the enum body between the braces at tokens[start]
    and tokens[end]: the first word of each entry at the body's top."""
    names, depth, first = [], 0, True
    for t in tokens[start + 1:end]:
        # Not "<": an initialiser may shift.
        if t in ("(", "[", "{"):
            depth += 1
        elif t in (")", "]", "}"):
            depth -= 1
        elif depth == 0 and t == ",":
            first = True
            continue
        if first and depth == 0 and IDENTIFIER.match(t):
            names.append(t)
        first = False
    return names


def names_in_code(code):
    """private_names of a file's code as strip gives it."""
    tokens = without_attributes(TOKEN.findall(code))
    found = set()
    # Scopes: ("ns", name) | ("anon",) | ("extern",); anything else is skipped
    # whole by brace matching.
    scopes = []
    statement = []
    i = 0

    def path():
        return "::".join(s[1] for s in scopes if s[0] == "ns")

    def in_anonymous():
        return any(s[0] == "anon" for s in scopes)

    def record(words, tag=None, body=False):
        if tag:
            # A type of any namespace: one of a named namespace in two files
            # is a redefinition in a group and two definitions without.
            found.add((path(), tag, "class", in_anonymous()))
            return
        for name, internal, kind, alike in declared_names(words):
            if internal or in_anonymous():
                found.add((path(), name, kind, True))
            elif body and alike:
                found.add((path(), name, kind, False))

    def skip_block(k):
        return min(matching_close(tokens, k, "{", "}") + 1, len(tokens))

    while i < len(tokens):
        t = tokens[i]
        if t == "namespace" and not statement:
            j = i + 1
            name = []
            while j < len(tokens) and tokens[j] not in ("{", "=", ";"):
                if tokens[j] != "::":
                    name.append(tokens[j])
                j += 1
            if j < len(tokens) and tokens[j] == "{":
                if name:
                    for part in name:
                        scopes.append(("ns", part))
                    scopes.append(("close", len(name)))
                else:
                    scopes.append(("anon",))
                i = j + 1
                continue
            # A namespace alias: one name may be given again, for the same
            # namespace only.
            k = j + 1
            while k < len(tokens) and tokens[k] != ";":
                k += 1
            if j < len(tokens) and tokens[j] == "=" and len(name) == 1:
                found.add((path(), name[0], "namespace alias " + "".join(tokens[j + 1:k]), in_anonymous()))
            i = k + 1
            continue
        if t == "extern" and not statement and i + 2 < len(tokens) and tokens[i + 1] == '"' and tokens[i + 2] == '"':
            k = i + 3
            if k < len(tokens) and tokens[k] == "{":
                scopes.append(("extern",))
                i = k + 1
                continue
            i = k
            continue
        if t == "}" and not statement:
            if scopes:
                top = scopes.pop()
                if top[0] == "close":
                    for _ in range(top[1]):
                        scopes.pop()
            i += 1
            continue
        if t == ";":
            if statement:
                record(statement)
            statement = []
            i += 1
            continue
        if t == "{":
            head = statement
            words = after_template(head)
            if words and words[0] in CLASS_KEYS and "(" not in words and "=" not in words:
                # A class, struct, union or enum definition.
                tag = type_name(words)
                if tag:
                    record(None, tag=tag)
                end = skip_block(i)
                if words[0] == "enum" and words[1:2] not in (["class"], ["struct"]):
                    # An unscoped enum's enumerators are names of the namespace.
                    for name in enumerators(tokens, i, end - 1):
                        found.add((path(), name, "enumerator", in_anonymous()))
                i = end
                # A variable may follow the body (struct {..} s_x;).
                statement = ["struct"]
                continue
            if opens_body(head):
                # A function body (or a constructor's initialiser list).
                record(head, body=True)
                statement = []
                i = skip_block(i)
                continue
            # A brace initialiser: part of the statement.
            j = skip_block(i)
            statement = head + ["{"] + ["}"]
            i = j
            continue
        statement.append(t)
        i += 1
    return found


def clashes(kinds):
    """Whether the kinds one name has in two files would meet as a
    redefinition: any variable, class or enumerator, a function of one
    signature twice, an alias of two types, a namespace alias of two
    namespaces, or two of these kinds. Overloads and an alias repeated alike
    are no clash."""
    if any(k in ("variable", "class", "enumerator") for k in kinds):
        return True
    functions = [k for k in kinds if k.startswith("function")]
    aliases = {k for k in kinds if k.startswith("alias")}
    spaces = {k for k in kinds if k.startswith("namespace alias")}
    if sum(1 for of_kind in (functions, aliases, spaces) if of_kind) > 1:
        return True
    return len(set(functions)) < len(functions) or len(aliases) > 1 or len(spaces) > 1


def spelled(code, directives):
    """The identifiers a file's code and its directives spell (what a macro
    left defined before it in a group would change), its own `#define`s and
    `#undef`s aside."""
    words = set(re.findall(r"[A-Za-z_]\w*", code))
    for directive in directives:
        if not DIRECTIVE.match(directive):
            words |= set(re.findall(r"[A-Za-z_]\w*", re.sub(r'"[^"]*"|<[^>]*>', "", directive)))
    return words


def check(targets):
    """The clashes of each target's files, and the files that could not be
    read ("target: file: why")."""
    failures, missing = [], []
    for target, files in targets:
        owners = defaultdict(lambda: defaultdict(set))
        shared = set()  # the names some file defines outside an anonymous namespace
        macros = defaultdict(list)  # macro -> the files that leave it defined
        spelling = {}  # file -> the identifiers it spells
        for file in files:
            try:
                with open(file, encoding="utf-8", errors="replace") as handle:
                    text = handle.read()
            except OSError as error:
                missing.append(f"{target}: {file}: {error.strerror}")
                continue
            directives = []
            code = strip(text, directives)
            for macro in left_defined(directives):
                macros[macro].append(file)
            spelling[file] = spelled(code, directives)
            for namespace, name, kind, private in names_in_code(code):
                owners[(namespace, name)][file].add(kind)
                if not private:
                    shared.add((namespace, name))
        for (namespace, name), where in sorted(owners.items()):
            if len(where) < 2:
                continue
            # Every file's kinds: a declaration and its definition count once,
            # and a file's overloads each count.
            kinds = [kind for file_kinds in where.values() for kind in file_kinds]
            if clashes(kinds):
                shown = f"{namespace}::{name}" if namespace else name
                what = "defined" if (namespace, name) in shared else "file-private"
                failures.append(f"{target}: `{shown}` is {what} in {len(where)} files: " + ", ".join(sorted(where)))
        for macro, definers in sorted(macros.items()):
            readers = sorted(f for f in spelling if f not in definers and macro in spelling[f])
            if len(definers) > 1 or readers:
                failures.append(f"{target}: the macro `{macro}` left defined in {', '.join(definers)} "
                                f"{'is defined in another too' if len(definers) > 1 else ''}"
                                f"{' and ' if len(definers) > 1 and readers else ''}"
                                f"{'is spelled in ' + ', '.join(readers) if readers else ''}: #undef it at the "
                                f"file's end, or define it in a header of theirs")
    return failures, missing


SELF_TEST = [
    # (what, first file, second file, clash expected)
    ("a constant in two anonymous namespaces",
     "namespace engine {\nnamespace {\nconstexpr float kPi = 3.14f;\n}\n}\n",
     "namespace engine { namespace { constexpr double kPi = 3.14; } }\n", True),
    ("a const at namespace scope has internal linkage",
     "namespace engine {\nconst unsigned kHeaderSize = 18;\n}\n",
     "namespace engine {\nnamespace {\nconstexpr unsigned kHeaderSize = 52;\n} // namespace\n}\n", True),
    ("one function of one signature twice",
     "namespace {\nconst char* orEmpty(const char* text) { return text ? text : \"\"; }\n}\n",
     "namespace {\nconst char *orEmpty(const char *s)\n{\n    return s ? s : \"{\";\n}\n}\n", True),
    ("a static function at file scope",
     "static void trimTrailingSpace(std::string& text) { while (!text.empty()) text.pop_back(); }\n",
     "namespace {\nvoid trimTrailingSpace(std::string& t) {}\n}\n", True),
    ("a pointer variable",
     "namespace {\nGUIReader* s_sharedReader = nullptr;\n}\n",
     "namespace {\nWidgetReader* s_sharedReader{};\n}\n", True),
    ("a class of each file",
     "namespace {\nclass TestView : public Base {\n  int x;\n};\n}\n",
     "namespace {\nstruct TestView {};\n}\n", True),
    ("overloads meet without a clash",
     "namespace {\nvoid decode(const XMLElement* e) {}\n}\n",
     "namespace {\nvoid decode(const rapidjson::Value& v) {}\n}\n", False),
    ("two overloads in one file and a third in another",
     "namespace {\nvoid decode(const XMLElement* e) {}\nvoid decode(const rapidjson::Value& v) {}\n}\n",
     "namespace {\nvoid decode(const char* text) {}\n}\n", False),
    ("a declaration and its definition in one file, an overload in another",
     "namespace {\nvoid decode(const char* text, int size = 0);\n}\nnamespace {\nvoid decode(const char* s, int n) {}\n}\n",
     "namespace {\nvoid decode(const XMLElement* e) {}\n}\n", False),
    ("two overloads in one file, one of them again in another",
     "namespace {\nvoid decode(const XMLElement* e) {}\nvoid decode(const rapidjson::Value& v) {}\n}\n",
     "namespace {\nvoid decode(const XMLElement* element) {}\n}\n", True),
    ("one alias of one type repeated",
     "namespace {\nusing Bytes = std::vector<unsigned char>;\n}\n",
     "namespace {\nusing Bytes = std::vector<unsigned char>;\n}\n", False),
    ("names of other namespaces, of functions' bodies and of classes' members",
     "namespace a {\nnamespace {\nint kSize = 1;\n}\n}\nvoid f() { static int kCount = 0; }\nstruct S { static const int kLimit = 1; };\n",
     "namespace b {\nnamespace {\nint kSize = 2;\n}\n}\nvoid g() { static int kCount = 0; }\nstruct T { static const int kLimit = 2; };\n", False),
    ("external names and comments or strings that look like definitions",
     "int shared = 1; // static int s_hidden = 1;\nconst char* text = \"namespace { int s_hidden; }\";\n",
     "extern const int kLimit;\n/* namespace { int s_hidden; } */\nvoid shared2();\n", False),
    # What the compiler reads past: attributes before a definition.
    ("a static variable behind an attribute",
     "[[maybe_unused]] static int s_count = 0;\n",
     "namespace {\nint s_count = 1;\n}\n", True),
    ("a static function behind an attribute, in each file",
     "[[nodiscard]] static bool ready() { return true; }\n",
     "[[nodiscard]] static bool ready()\n{\n    return false;\n}\n", True),
    ("GNU attributes and an alignment before a definition",
     "__attribute__((unused)) static int s_spare;\nalignas(16) static char s_buffer[64];\n",
     "namespace {\nint s_spare;\nchar s_buffer[8];\n}\n", True),
    # Types defined outside the anonymous namespace.
    ("a type of a named namespace in two files",
     "namespace engine::detail {\nstruct Row {\n    int a;\n};\n}\n",
     "namespace engine {\nnamespace detail {\nclass Row final : public Base {};\n}\n}\n", True),
    ("an enum of the global namespace in two files",
     "enum class Kind : int { A, B };\n",
     "enum Kind { C };\n", True),
    ("one specialisation of a template in two files",
     "namespace std {\ntemplate <> struct hash<engine::Key> {\n    size_t operator()(const engine::Key&) const;\n};\n}\n",
     "namespace std {\ntemplate <>\nstruct hash<engine::Key> {};\n}\n", True),
    ("types of one name in detail namespaces of their files' own, specialisations of two types",
     "namespace engine::atlas_detail {\nstruct Row {};\n}\nnamespace std {\ntemplate <> struct hash<A> {};\n}\n",
     "namespace engine::sheet_detail {\nstruct Row {};\n}\nnamespace std {\ntemplate <> struct hash<B> {};\n}\n",
     False),
    # Names of a namespace that no linker sees twice: the enumerators of
    # unscoped enums, the functions every file may define alike, and
    # namespace aliases.
    ("an enumerator of unscoped enums of two anonymous namespaces",
     "namespace engine {\nnamespace {\nenum Route { kRouteScene, kRouteOverlay };\n}\n}\n",
     "namespace engine {\nnamespace {\nenum Phase : int { kBegan = 1 << 0, kRouteOverlay = 2 };\n}\n}\n", True),
    ("an enumerator of an unnamed enum of a named namespace and a constant",
     "namespace engine {\nenum : unsigned { kCentre = 4 };\n}\n",
     "namespace engine {\nnamespace {\nconstexpr int kCentre = 4;\n}\n}\n", True),
    ("an inline function of a named namespace in two files",
     "namespace engine::text {\ninline int clampSize(int size) { return size < 1 ? 1 : size; }\n}\n",
     "namespace engine {\nnamespace text {\ninline int clampSize(int n)\n{\n    return n;\n}\n}\n}\n", True),
    ("a constexpr function of a named namespace in two files",
     "namespace engine {\nconstexpr float toRadians(float degrees) { return degrees * 0.01745329252f; }\n}\n",
     "namespace engine {\n[[nodiscard]] constexpr float toRadians(float d) { return d / 57.29578f; }\n}\n", True),
    ("a function template of a named namespace in two files",
     "namespace engine {\ntemplate <class T>\nT largest(T a, T b) { return a < b ? b : a; }\n}\n",
     "namespace engine {\ntemplate <class T> T largest(T a, T b) { return a > b ? a : b; }\n}\n", True),
    ("a namespace alias of two namespaces",
     "namespace {\nnamespace fs = std::filesystem;\n}\n",
     "namespace {\nnamespace fs = boost::filesystem;\n}\n", True),
    ("a namespace alias and a variable of its name",
     "namespace engine {\nnamespace text = engine::label_text;\n}\n",
     "namespace engine {\nnamespace {\nint text = 0;\n}\n}\n", True),
    ("scoped enums, enums of classes, external and declared functions, inline overloads, one alias repeated",
     "namespace engine {\nenum class Route { kScene };\nstruct Box { enum Side { kLeft }; };\n"
     "int area(int w, int h) { return w * h; }\ninline int twice(int n) { return 2 * n; }\n"
     "inline int twice(int n);\nnamespace fs = std::filesystem;\n}\n",
     "namespace engine {\nenum class Phase { kScene };\nstruct Row { enum Side { kLeft }; };\n"
     "int area(int w, int h) { return w + h; }\ninline float twice(float x) { return 2 * x; }\n"
     "inline int twice(int n);\nnamespace fs = std::filesystem;\n}\n", False),
    # Macros a file leaves defined reach the files after it in a group.
    ("a macro left defined in two files",
     "#define VELMO_ROW(n) (n)\nint a = VELMO_ROW(1);\n",
     "#define VELMO_ROW(n) \\\n    (n + 1)\nint b = VELMO_ROW(2);\n", True),
    ("a macro left defined that another file's code spells",
     "#define kLimit 4\n",
     "namespace engine {\nint limit() { return kLimit; }\n}\n", True),
    ("a macro left defined that another file's directive tests",
     "#define VELMO_FAST 1\n",
     "#ifdef VELMO_FAST\nint fast = 1;\n#endif\n", True),
    ("macros undefined at their files' ends, and one only its own file spells",
     "#define VELMO_ROW(n) (n)\nint a = VELMO_ROW(1);\n#undef VELMO_ROW\n#define VELMO_ONCE 1\nint b = VELMO_ONCE;\n",
     "#define VELMO_ROW(n) (n + 1)\nint c = VELMO_ROW(2);\n#undef VELMO_ROW\n// VELMO_ONCE in a comment\n", False),
]


# (what, a file, the names it defines as file-private with their kinds)
NAMES_TEST = [
    ("class templates whose defaults close two brackets or hold a parameter list",
     "namespace {\ntemplate <class T = std::vector<int>> struct Pool {};\n"
     "template <class F = std::function<void(int)>> class Handler : public Base {\n  F f;\n};\n}\n",
     {("Pool", "class"), ("Handler", "class")}),
    ("a function template with a default, then a variable template",
     "namespace {\ntemplate <class T = std::vector<int>> T make(T t) { return t; }\n"
     "template <class T = std::map<int, int>> constexpr T kEmpty{};\n}\n",
     {("make", "function (T)"), ("kEmpty", "variable")}),
    ("an operator's body, then a constant",
     "namespace {\nbool operator==(const Point& a, const Point& b) { return a.x == b.x; }\nconstexpr int kX = 1;\n}\n",
     {("kX", "variable")}),
    ("initialisers holding braces in a call and a lambda, then a function",
     "namespace {\nconst Table kTable = makeTable({1, 2});\nconst auto kTwice = [](int n) { return 2 * n; };\n"
     "void fill(Table& t) {}\n}\n",
     {("kTable", "variable"), ("kTwice", "variable"), ("fill", "function (Table &)")}),
    ("definitions behind attributes, each kind",
     "[[maybe_unused]] static int x = 1;\n[[nodiscard]] static bool f() { return true; }\n"
     "namespace {\n[[maybe_unused]] constexpr int kY = 2;\n[[nodiscard]] int g(int n);\n}\n"
     "__attribute__((unused)) static int z;\nalignas(16) static char buf[64];\nstruct [[nodiscard]] Result {};\n",
     {("x", "variable"), ("f", "function ()"), ("kY", "variable"), ("g", "function (int)"), ("z", "variable"),
      ("buf", "variable"), ("Result", "class")}),
    ("enumerators with initialisers and of an unnamed enum, inline, constexpr and template functions of a "
     "named namespace, and namespace aliases",
     "namespace a {\nenum Flags : unsigned { kOne = (1 << 0), kBoth = kOne | f(2, 3), kLast };\nenum { kAnon };\n"
     "enum class Scoped { kNot };\ninline int f(int n) { return n; }\nconstexpr int g() { return 1; }\n"
     "template <class T> T h(T t) { return t; }\ntemplate <> int h<int>(int t) { return t; }\n"
     "int external(int n) { return n; }\ninline void declared(int n);\nnamespace fs = std::filesystem;\n}\n",
     {("Flags", "class"), ("kOne", "enumerator"), ("kBoth", "enumerator"), ("kLast", "enumerator"),
      ("kAnon", "enumerator"), ("Scoped", "class"), ("f", "function (int)"), ("g", "function ()"),
      ("h", "function (T)"), ("h", "function (int)"), ("fs", "namespace alias std::filesystem")}),
    ("types of named namespaces by their whole names",
     "namespace a::b {\nclass Outer::Inner final : public Base {};\nenum class Kind : int { A };\n"
     "template <> struct hash<Key> {};\nstruct Declared;\n}\nvoid f() { struct Local {}; }\n",
     {("Outer::Inner", "class"), ("Kind", "class"), ("hash<Key>", "class")}),
]


def missing_self_test():
    """A file of the list that is not there, beside one that is: reported
    as missing, failing the check, and counted as no clash."""
    with tempfile.TemporaryDirectory() as scratch:
        there, gone = os.path.join(scratch, "there.cpp"), os.path.join(scratch, "gone.cpp")
        with open(there, "w", encoding="utf-8") as handle:
            handle.write("namespace {\nint s_count;\n}\n")
        r = subprocess.run([sys.executable, os.path.abspath(__file__), "--files", there, gone],
                           capture_output=True, text=True)
    said = r.stdout.splitlines()
    if r.returncode != 1 or f"missing: files: {gone}: No such file or directory" not in said or \
            any("clash" in line or "twice" in line for line in said):
        return [f"a missing file: exit {r.returncode}, said {r.stdout!r}: expected exit 1, the file named as "
                f"missing and no clash"]
    return []


def self_test():
    wrong = []
    for what, text, expected in NAMES_TEST:
        found = {(name, kind) for _, name, kind, _ in private_names(text)}
        if found != expected:
            wrong.append(f"{what}: {sorted(expected)} expected, {sorted(found)} found")
    for what, first, second, expected in SELF_TEST:
        # Each case's two files on disk, as one target, through the check itself.
        with tempfile.TemporaryDirectory() as scratch:
            paths = []
            for file, text in (("first.cpp", first), ("second.cpp", second)):
                path = os.path.join(scratch, file)
                with open(path, "w", encoding="utf-8") as handle:
                    handle.write(text)
                paths.append(path)
            found = bool(check([("self-test", paths)])[0])
        if found != expected:
            wrong.append(f"{what}: {'a clash' if expected else 'no clash'} expected, {'found one' if found else 'none found'}")
    wrong += missing_self_test()
    for line in wrong:
        print(line)
    cases = len(NAMES_TEST) + len(SELF_TEST) + 1
    print(f"self-test: {cases - len(wrong)} of {cases} cases right")
    return 1 if wrong else 0


def main(argv):
    if argv == ["--self-test"]:
        return self_test()
    if len(argv) >= 2 and argv[0] == "--files":
        targets = [("files", argv[1:])]
    elif len(argv) == 1:
        targets = []
        with open(argv[0], encoding="utf-8") as handle:
            for line in handle:
                line = line.strip()
                if not line:
                    continue
                target, _, files = line.partition(" ")
                sources = [f for f in files.split(";") if f.endswith((".cpp", ".c", ".cc", ".cxx"))]
                targets.append((target, sources))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    failures, missing = check(targets)
    for failure in failures:
        print(failure)
    for file in missing:
        print(f"missing: {file}")
    if failures:
        print(f"{len(failures)} names of one target's files clash: give each its own name, or one definition in a "
              f"header of theirs (a type a member uses: a named detail namespace of its file's own)")
    if missing:
        print(f"{len(missing)} files of the list cannot be read: configure the tree again")
    if failures or missing:
        return 1
    print(f"no file-private name, type or macro is defined twice in one target ({len(targets)} targets)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
