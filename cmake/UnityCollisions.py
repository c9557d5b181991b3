#!/usr/bin/env python3
"""Puts the test files of a test program into unity batches whose files cannot clash, and
checks batches made earlier against the files as they are now.

A unity build compiles a batch of test files as one translation unit, so that their anonymous
namespaces, static names and macros meet. Most clashes would fail to compile, but some change
meaning without a word: two functions of one name and different parameters become overloads,
and a call in one file may bind to the other file's function; a macro defined in one file
replaces a name of the next. So two files go into one batch only when neither declares at file
scope a name (function, type, variable, alias, macro) that the other declares too, neither
defines a macro that the other uses, and the program's headers they include (followed from the
source root) do not each put one global name there: two headers that are never included
together may both declare the enumerator sdLeft, or one define a global TVideoInfo that the
other brings in from a namespace by a using-declaration. Built on its own is a helper file (*_helper.cpp: kept apart
from the tests because its headers clash with theirs, as the system's sockets with the
platform's), a file that includes Xlib (whose macros None, Status, Bool ... break other headers)
and one that defines a macro before its last include.

    UnityCollisions.py --root SOURCE_ROOT --plan SIZE FILE...
        prints "GROUP FILE" for each file, GROUP a batch number, or "-" for a file built alone
    UnityCollisions.py --root SOURCE_ROOT --check STAMP --batch FILE... [--batch FILE...]
        fails, naming both files, when two files of a batch clash now (the batches are made
        again by configuring the build anew); writes STAMP otherwise
"""

import os
import re
import sys

KEYWORDS = {
    "alignas", "auto", "bool", "char", "char16_t", "char32_t", "char8_t", "const", "consteval", "constexpr",
    "constinit", "decltype", "double", "explicit", "extern", "float", "inline", "int", "long", "noexcept",
    "operator", "override", "return", "short", "signed", "sizeof", "static", "static_assert", "template",
    "thread_local", "typename", "unsigned", "void", "volatile", "requires", "final", "mutable",
}
# Macros of the test framework that declare what is named by their arguments, not by a name of
# the file (TEST(Suite, Name) clashes fail to link anyway).
FRAMEWORK_MACROS = re.compile(r"^(TEST|TEST_F|TEST_P|TYPED_TEST\w*|INSTANTIATE_\w+|MATCHER\w*|ACTION\w*|"
                              r"GTEST_\w+|FRIEND_TEST|REGISTER_\w+|BENCHMARK\w*)$")
TOKEN = re.compile(r"""
    (?P<raw>R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)")
  | (?P<string>"(?:\\.|[^"\\\n])*")
  | (?P<char>'(?:\\.|[^'\\\n])+')
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<number>\d[\w.']*)
  | (?P<punct>::|->|[{}()\[\];=<>,:*&~.#])
  | (?P<space>\s+)
  | (?P<other>.)
""", re.S | re.X)


def preprocess(text):
    """The text without preprocessor lines, and the macros it defines."""
    macros = set()
    lines = []
    continued = False
    for line in text.split("\n"):
        stripped = line.strip()
        if continued or stripped.startswith("#"):
            match = re.match(r"#\s*define\s+([A-Za-z_]\w*)", stripped)
            if match and not continued:
                macros.add(match.group(1))
            continued = stripped.endswith("\\")
            lines.append("")
        else:
            lines.append(line)
    return "\n".join(lines), macros


def tokens(text):
    line = 1
    for match in TOKEN.finditer(text):
        kind = match.lastgroup
        value = match.group(0)
        start_line = line
        line += value.count("\n")
        if kind in ("space", "comment"):
            continue
        if kind == "raw":
            kind = "string"
        yield kind, value, start_line


def declared_name(statement):
    """The name a file-scope statement declares, or None."""
    words = [value for kind, value, _ in statement]
    if not words:
        return None
    first = words[0]
    if first == "namespace":
        return None  # an alias to the same namespace may repeat
    if first == "using" and len(words) > 1 and words[1] == "namespace":
        return None  # a using-directive may repeat
    if first == "using" and "=" not in words:
        # A using-declaration: the same one may repeat, but it clashes with a definition.
        return words[-1] if words[-1] not in ("::", ">") else None
    if first == "using":
        return words[1] if len(words) > 1 else None
    if FRAMEWORK_MACROS.match(first) or first in ("static_assert", "extern", "friend"):
        return None
    if first == "template":
        # Skip the template's parameter list.
        depth = 0
        for i, word in enumerate(words):
            if word == "<":
                depth += 1
            elif word == ">":
                depth -= 1
                if depth == 0:
                    return declared_name(statement[i + 1:])
        return None
    for i, word in enumerate(words):
        if word in ("struct", "class", "union", "enum"):
            rest = [w for w in words[i + 1:] if w not in ("class", "struct")]
            if rest and re.match(r"[A-Za-z_]\w*$", rest[0]) and rest[0] not in KEYWORDS:
                return rest[0]
            return None
    if first == "typedef":
        idents = [v for k, v, _ in statement if k == "ident" and v not in KEYWORDS]
        return idents[-1] if idents else None
    # A variable (the name before "=" or "{" or the end) or a function (the name before the first
    # parenthesis); a qualified name defines a member of something declared already.
    cut = len(words)
    for i, word in enumerate(words):
        if word in ("=", "(", "["):
            cut = i
            break
    before = [(k, v) for k, v, _ in statement[:cut]]
    if not before or before[-1][0] != "ident" or before[-1][1] in KEYWORDS:
        return None
    if len(before) >= 2 and before[-2][1] in ("::", "~", "."):
        return None
    if len(before) >= 2 and before[-2][1] == "operator":
        return None
    return before[-1][1]


def more_declarators(statement):
    """The names of the declarators after the first one: "int a = 1, b = 2" gives b. A statement
    that starts with a comma continues one whose declarator had a braced initialiser."""
    names = []
    depth = 0
    words = [(k, v) for k, v, _ in statement]
    for i, (kind, value) in enumerate(words):
        if value in ("(", "["):
            depth += 1
        elif value in (")", "]"):
            depth -= 1
        elif value == "," and depth == 0:
            rest = [(k, v) for k, v in words[i + 1:] if v not in ("*", "&")]
            # A comma between template arguments is followed by a type, not by a declarator.
            if (rest and rest[0][0] == "ident" and rest[0][1] not in KEYWORDS and
                    (len(rest) == 1 or rest[1][1] not in ("::", ">", ",", "<"))):
                names.append(rest[0][1])
    return names


# Names that must be overloaded in every file that needs them: the test framework finds a
# value's printer by this name in the value's namespace.
OVERLOADED = {"PrintTo"}
XLIB = re.compile(r'^\s*#\s*include\s*[<"](X11/|platform/testing/XConnection\.h)', re.M)


class TestFile:
    """What a test file declares at file scope, the macros it defines and the names it uses."""

    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8", errors="replace") as f:
            original = f.read()
        text, self.macros = preprocess(original)
        self.alone = (path.endswith("_helper.cpp") or bool(XLIB.search(original)) or
                      defines_before_include(original))
        self.names = {}
        self.used = set()
        scopes = []  # True for a namespace (or extern "C") block, False for anything else
        statement = []
        paren = 0
        for kind, value, line in tokens(text):
            if kind == "ident":
                self.used.add(value)
            at_file_scope = all(scopes)
            if value == "(":
                paren += 1
            elif value == ")":
                paren -= 1
            if value == "{" and paren == 0:
                words = [v for _, v, _ in statement]
                is_namespace = bool(words) and words[0] in ("namespace", "extern") and "=" not in words
                if at_file_scope and not is_namespace:
                    self.declare(declared_name(statement), statement)
                scopes.append(is_namespace)
                statement = []
                continue
            if value == "}" and paren == 0:
                if scopes:
                    scopes.pop()
                statement = []
                continue
            if not at_file_scope:
                continue
            if value == ";" and paren == 0:
                # A function declared (not defined) outside an anonymous namespace names something
                # of another file of the program, declared wherever it is used.
                words = [v for _, v, _ in statement]
                if not ("(" in words and "=" not in words and "static" not in words):
                    self.declare(declared_name(statement), statement)
                statement = []
                continue
            statement.append((kind, value, line))

    def enumerators(self):
        """{enumerator: the program's headers this file includes that declare it}."""
        if not hasattr(self, "_enumerators"):
            self._enumerators = {}
            for header in sorted(included_headers(os.path.normpath(self.path)) - {os.path.normpath(self.path)}):
                for name in _headers[header][1]:
                    self._enumerators.setdefault(name, set()).add(os.path.relpath(header, SOURCE_ROOT))
            self._enumerators = {name: ", ".join(sorted(headers)) for name, headers in self._enumerators.items()}
        return self._enumerators

    def declare(self, name, statement):
        words = [v for _, v, _ in statement]
        # A function's parameters are not declarators of the statement.
        is_function = "(" in words and ("=" not in words or words.index("(") < words.index("="))
        names = [name] if name else []
        if words and not is_function and words[0] not in ("using", "namespace", "template", "typedef"):
            names += more_declarators(statement)
        # The same using-declaration in two files declares the same thing.
        same = " ".join(words) if words and words[0] == "using" and "=" not in words else None
        for each in names:
            if each not in OVERLOADED:
                self.names.setdefault(each, (statement[0][2], same))

    def clashes(self, other):
        """Descriptions of what keeps this file and `other` out of one batch."""
        found = []
        for name in sorted(self.names.keys() & other.names.keys()):
            (line, same), (other_line, other_same) = self.names[name], other.names[name]
            if same is not None and same == other_same:
                continue
            found.append(f"{self.path}:{line}: '{name}' is declared at file scope here and in "
                         f"{other.path}:{other_line}")
        mine, theirs = self.enumerators(), other.enumerators()
        for name in sorted(mine.keys() & theirs.keys()):
            if mine[name] != theirs[name]:
                found.append(f"{self.path}: the global name '{name}' of {mine[name]}, which it includes, is one of "
                             f"{theirs[name]} too, which {other.path} includes")
        for name in sorted(self.macros & (other.used | other.macros)):
            found.append(f"{self.path}: the macro '{name}' defined here is a name of {other.path} too")
        for name in sorted(other.macros & self.used - self.macros):
            found.append(f"{other.path}: the macro '{name}' defined here is a name of {self.path} too")
        return found


SOURCE_ROOT = "."
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
ENUM_MACRO = re.compile(r"\bBRANTWELL_ENUM\(\s*\w+\s*,([^)]*)\)")
PLAIN_ENUM = re.compile(r"\benum\s+(?!class\b|struct\b)\w*\s*(?::\s*[\w:\s]+)?\{([^}]*)\}")
# What a header puts into the global namespace under a name that another header may give to
# something else: a using-declaration at the start of a line, and in a header that opens no
# namespace, a class defined at the start of a line.
GLOBAL_USING = re.compile(r"^using\s+(?:::)?[A-Za-z_][\w:]*::([A-Za-z_]\w*)\s*;", re.M)
GLOBAL_CLASS = re.compile(r"^(?:struct|class)\s+([A-Za-z_]\w*)\s*(?:final\s*)?[{:]", re.M)
OPENS_NAMESPACE = re.compile(r"^\s*namespace\b[^;=]*\{", re.M)
NAMED_NAMESPACE = re.compile(r"\bnamespace\s+[A-Za-z_][\w:]*\s*\{")
_headers = {}


def outside_named_namespaces(body):
    """The text without what named namespaces hold: names there are not global (an anonymous
    namespace's are, for the files that include it)."""
    kept = []
    at = 0
    while True:
        match = NAMED_NAMESPACE.search(body, at)
        if not match:
            kept.append(body[at:])
            return "".join(kept)
        kept.append(body[at:match.start()])
        depth = 0
        end = match.end() - 1
        while end < len(body):
            if body[end] == "{":
                depth += 1
            elif body[end] == "}":
                depth -= 1
                if depth == 0:
                    break
            end += 1
        at = end + 1


def included_headers(path):
    """The program's headers that a file includes, itself included, followed through."""
    found = set()
    pending = [path]
    while pending:
        current = pending.pop()
        if current in found:
            continue
        found.add(current)
        if current not in _headers:
            names = []
            try:
                with open(current, encoding="utf-8", errors="replace") as f:
                    text = f.read()
            except OSError:
                text = ""
            for include in INCLUDE.findall(text):
                for candidate in (os.path.join(SOURCE_ROOT, include), os.path.join(os.path.dirname(current), include)):
                    if os.path.isfile(candidate):
                        names.append(os.path.normpath(candidate))
                        break
            enumerators = set()
            body = re.sub(r"//[^\n]*|/\*.*?\*/", "", text, flags=re.S)
            global_body = outside_named_namespaces(body)
            for match in ENUM_MACRO.finditer(global_body):
                enumerators.update(re.findall(r"^\s*([A-Za-z_]\w*)", part)[0] for part in match.group(1).split(",")
                                   if re.match(r"^\s*[A-Za-z_]", part))
            for match in PLAIN_ENUM.finditer(global_body):
                enumerators.update(re.findall(r"^\s*([A-Za-z_]\w*)", part)[0] for part in match.group(1).split(",")
                                   if re.match(r"^\s*[A-Za-z_]", part))
            enumerators.update(GLOBAL_USING.findall(body))
            if not OPENS_NAMESPACE.search(body):
                enumerators.update(GLOBAL_CLASS.findall(body))
            _headers[current] = (names, enumerators)
        pending.extend(_headers[current][0])
    return found


def defines_before_include(text):
    last_include = max((m.start() for m in re.finditer(r"^\s*#\s*include", text, re.M)), default=-1)
    return any(m.start() < last_include for m in re.finditer(r"^\s*#\s*define", text, re.M))


def plan(size, paths):
    """First fit: each file, in name order, into the first batch with room that it does not clash
    with."""
    batches = []
    lines = []
    for path in sorted(paths):
        test = TestFile(path)
        if test.alone:
            lines.append(f"- {path}")
            continue
        for number, batch in enumerate(batches):
            if len(batch) < size and not any(test.clashes(member) for member in batch):
                batch.append(test)
                break
        else:
            number = len(batches)
            batches.append([test])
        lines.append(f"{number} {path}")
    return lines


def check(batches):
    problems = []
    for batch in batches:
        tests = [TestFile(path) for path in batch]
        for i, first in enumerate(tests):
            if first.alone:
                problems.append(f"{first.path}: must be built on its own (a helper, a file that includes Xlib "
                                f"or defines a macro before an include), but is in a unity batch")
            for second in tests[i + 1:]:
                problems.extend(first.clashes(second))
    return problems


def main(argv):
    global SOURCE_ROOT
    if len(argv) >= 3 and argv[1] == "--root":
        SOURCE_ROOT = argv[2]
        argv = argv[:1] + argv[3:]
    if len(argv) >= 3 and argv[1] == "--plan":
        print("\n".join(plan(int(argv[2]), argv[3:])))
        return 0
    if len(argv) >= 3 and argv[1] == "--check":
        stamp = argv[2]
        batches = []
        for arg in argv[3:]:
            if arg == "--batch":
                batches.append([])
            elif batches:
                batches[-1].append(arg)
        problems = check(batches)
        if problems:
            for problem in problems:
                sys.stderr.write(f"error: {problem}; the two files are built in one unity batch. Configure the "
                                 f"build again (scripts/test does), which puts them in different batches.\n")
            return 1
        with open(stamp, "w") as f:
            f.write("".join(f"{len(batch)}\n" for batch in batches))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
