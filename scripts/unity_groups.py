#!/usr/bin/env python3
"""Batches of a test program's sources that can share one compiler run.

  unity_groups.py [--size N] [--explain] LIST OUT

LIST holds one "target<TAB>source" line per source, in the order of the
target's sources; OUT receives "target<TAB>source<TAB>group" for every
source that joins a batch (cmake/kmo.cmake makes each group one compile).
A source left out is compiled alone.

In a batch the sources follow one another in one translation unit, so a
name one of them declares at namespace scope (a helper in an unnamed
namespace, a static constant, a fixture, an alias, an enumerator) is seen
by the sources after it. Where the names agree the compiler refuses the
redefinition, but an overload of another signature would be taken
silently, or hide a name a sibling finds in an outer namespace. So two
sources share a batch only when neither declares at namespace scope a name
the other mentions at all (member accesses after '.' or '->' aside), and
when both open the same namespaces with using-directives. A source that
defines a macro before one of its includes, or leaves one defined at its
end, or pulls in a non-header, is compiled alone: its macros would reach
its siblings' headers. The reading is of tokens, not a parse: it errs
towards compiling a source alone.
"""

import argparse
import os
import re
import sys

KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char
char8_t char16_t char32_t class compl concept const consteval constexpr
constinit const_cast continue co_await co_return co_yield decltype default
delete do double dynamic_cast else enum explicit export extern false float
for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register
reinterpret_cast requires return short signed sizeof static static_assert
static_cast struct switch template this thread_local throw true try typedef
typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq override final __attribute__ __restrict
""".split())

TOKEN = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"
              |(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"
              |(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<number>\.?[0-9](?:[eEpP][+-]|[A-Za-z0-9_.'])*)
  | (?P<punct>->|::|>>|[^\sA-Za-z0-9_])
""", re.S | re.X)

DIRECTIVE = re.compile(r"^[ \t]*#[ \t]*(\w+)(.*(?:\\\n.*)*)", re.M)


def split_preprocessor(text):
    """The text without its directive lines, and the directives in order."""
    directives = []
    for m in DIRECTIVE.finditer(text):
        directives.append((m.group(1), m.group(2).strip(), m.start()))
    body = DIRECTIVE.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    return body, directives


# System headers that define macros under plain words (X11's None, Bool,
# Status, True; GL's and EGL's; the kernel's input codes): every header a
# source includes after them sees those words replaced.
MACRO_HEADERS = re.compile(r"<(X11/|GL/|EGL/|GLES\d*/|KHR/|linux/input)")

_leaks = {}




_includes = {}
_unresolved = {}
# Where a quoted include is looked for after the including file's folder:
# the source root and the test programs' include folders.
SEARCH = []


def quoted_includes(path, root=None):
    """The project's headers PATH includes by quotes (next to it or in the
    folders of SEARCH); those found nowhere go to _unresolved."""
    if path not in _includes:
        found, missing = [], []
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            text = ""
        for m in re.finditer(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', text, re.M):
            for base in [os.path.dirname(path)] + (SEARCH or [root or os.path.dirname(path)]):
                cand = os.path.normpath(os.path.join(base, m.group(1)))
                if os.path.isfile(cand):
                    found.append(cand)
                    break
            else:
                missing.append(m.group(1))
        _includes[path] = found
        _unresolved[path] = missing
    return _includes[path]


def project_headers(path, root, out):
    """The project's headers PATH includes, itself or through them, into OUT."""
    for h in quoted_includes(path, root):
        if h not in out:
            out.add(h)
            project_headers(h, root, out)


_header_names = {}
_names_of_sets = {}


def header_names(path):
    """The names a header mentions (member accesses aside)."""
    if path not in _header_names:
        with open(path, encoding="utf-8", errors="replace") as f:
            body, _ = split_preprocessor(f.read())
        _header_names[path] = mentions(tokens(body))
    return _header_names[path]


# System headers that define macros under plain words (X11's None, Bool,
# Status, True; GL's and EGL's; the kernel's input codes): every header a
# source includes after them sees those words replaced.
MACRO_HEADERS = re.compile(r"<(X11/|GL/|EGL/|GLES\d*/|KHR/|linux/input)")


def includes_macro_header(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return False
    return any(MACRO_HEADERS.match(m.group(1))
               for m in re.finditer(r'^[ \t]*#[ \t]*include[ \t]*(<[^>]+>)', text, re.M))


def tokens(text):
    out = []
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ("comment", "string", "delim"):
            continue
        if kind == "number":
            continue
        out.append(m.group(0))
    return out


def is_ident(t):
    return t[0].isalpha() or t[0] == "_"


def mentions(toks):
    """Every name the source mentions, except members named after . or ->."""
    names = set()
    for i, t in enumerate(toks):
        if is_ident(t) and t not in KEYWORDS and not (i and toks[i - 1] in (".", "->")):
            names.add(t)
    return names


def skip_group(toks, i, open_, close):
    """The index after the bracket closing the one at i."""
    depth = 0
    while i < len(toks):
        if toks[i] == open_:
            depth += 1
        elif toks[i] == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


class Source:
    def __init__(self, path, root=None):
        self.path = path
        self.leaks = False
        self.names = set()
        self.headers = set()
        self.defined = set()  # names declared at namespace scope
        self.used = {}  # name -> target of a using-declaration
        self.directives = []  # using-directives, in order
        self.alone = None  # why it is compiled alone
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError as e:
            self.alone = f"unreadable: {e}"
            self.names = set()
            return
        body, pp = split_preprocessor(text)
        self.check_macros(pp)
        toks = tokens(body)
        self.names = mentions(toks)
        self.scan(toks)
        # The project's headers it includes, itself or through them.
        self.headers = set()
        project_headers(os.path.normpath(path), root or os.path.dirname(path), self.headers)
        files = self.headers | {os.path.normpath(path)}
        self.leaks = any(includes_macro_header(h) for h in files)
        missing = sorted(m for h in files for m in _unresolved.get(h, []))
        if missing and not self.alone:
            self.alone = f"includes {missing[0]}, which is not found"
        # An operator or a printer at namespace scope is found through the
        # types it takes, which a sibling need not name: it stays alone.
        hooks = sorted(d for d in self.defined if d.startswith("operator") or d == "PrintTo")
        if hooks and not self.alone:
            self.alone = "defines " + hooks[0].rstrip("([")

    def check_macros(self, pp):
        last_include = max((pos for d, _, pos in pp if d == "include"), default=-1)
        live = {}
        for d, rest, pos in pp:
            if d == "include" and not re.match(r'[<"][^>"]*\.(h|hpp|hh|inc)?[>"]', rest + " "):
                if not re.match(r"<[^>.]*>", rest):
                    self.alone = f"includes {rest}"
            if d == "define":
                name = re.match(r"\w+", rest).group(0) if re.match(r"\w+", rest) else rest
                if pos < last_include:
                    self.alone = f"defines {name} before an include"
                live[name] = pos
            elif d == "undef":
                name = rest.split()[0] if rest.split() else ""
                if name in live:
                    del live[name]
                else:
                    self.alone = f"undefines {name}"
            elif d == "pragma" and not rest.startswith("once"):
                self.alone = f"#pragma {rest}"
        if live and not self.alone:
            self.alone = "leaves " + ", ".join(sorted(live)) + " defined"

    def scan(self, toks):
        """Names declared at namespace scope, by statement."""
        i = 0
        stmt = []
        while i < len(toks):
            t = toks[i]
            if t == "{":
                if self.namespace_head(stmt):
                    stmt = []
                    i += 1
                    continue
                end = skip_group(toks, i, "{", "}")
                if self.unscoped_enum(stmt):
                    self.enumerators(toks[i + 1:end - 1])
                in_init = self.declarators(stmt)
                if in_init:
                    stmt.append("{}")
                else:
                    stmt = []
                i = end
                continue
            if t == "}":  # a namespace closes
                stmt = []
            elif t == ";":
                self.declarators(stmt)
                stmt = []
            else:
                stmt.append(t)
            i += 1
        self.declarators(stmt)

    @staticmethod
    def namespace_head(stmt):
        if not stmt:
            return False
        if stmt[0] == "extern" and len(stmt) == 1:
            return True  # extern "C" (the string is gone)
        if stmt[0] == "inline":
            stmt = stmt[1:]
        if not stmt or stmt[0] != "namespace":
            return False
        return all(is_ident(t) or t == "::" for t in stmt[1:])

    @staticmethod
    def unscoped_enum(stmt):
        for k, t in enumerate(stmt):
            if t == "enum":
                return k + 1 >= len(stmt) or stmt[k + 1] not in ("class", "struct")
        return False

    def enumerators(self, body):
        depth = 0
        expect = True
        for t in body:
            if t in "([{":
                depth += 1
            elif t in ")]}":
                depth -= 1
            elif depth == 0 and t == ",":
                expect = True
            elif depth == 0 and expect and is_ident(t):
                self.defined.add(t)
                expect = False

    def declarators(self, stmt):
        """Adds the names STMT declares; whether it ends in an initialiser."""
        if not stmt:
            return False
        s = list(stmt)
        while s and s[0] == "template":
            j = 1
            if j < len(s) and s[j] == "<":
                depth = 0
                while j < len(s):
                    if s[j] == "<":
                        depth += 1
                    elif s[j] == ">":
                        depth -= 1
                    elif s[j] == ">>":
                        depth -= 2
                    j += 1
                    if depth <= 0:
                        break
            s = s[j:]
        if not s:
            return False
        if s[0] == "using":
            if len(s) > 1 and s[1] == "namespace":
                self.directives.append("".join(s[2:]))
            elif len(s) > 2 and s[2] == "=":
                self.defined.add(s[1])
            elif len(s) > 1:
                names = [t for t in s[1:] if is_ident(t) and t != "typename"]
                if names:
                    self.used[names[-1]] = "::".join(names)
            return False
        if s[0] == "typedef":
            self.defined.update(t for t in s[1:] if is_ident(t) and t not in KEYWORDS)
            return False
        if s[0] == "static_assert":
            return False
        if s[0].isupper() and len(s) > 1 and s[1] == "(":
            # A macro at namespace scope (TEST, MATCHER_P, ...): the names it
            # makes come from its arguments, which collide loudly, except a
            # matcher's or action's own name.
            if s[0].startswith(("MATCHER", "ACTION")) and len(s) > 2 and is_ident(s[2]):
                self.defined.add(s[2])
            return False
        for k, t in enumerate(s):
            if t in ("class", "struct", "union", "enum"):
                rest = [x for x in s[k + 1:] if x not in ("class", "struct", "final", "alignas")]
                name = None
                for j, x in enumerate(rest):  # the last part of a qualified name
                    if is_ident(x) and (j == 0 or rest[j - 1] == "::"):
                        name = x
                    elif x != "::":
                        break
                if name:
                    self.defined.add(name)
                if "=" not in s and "(" not in s:
                    return False  # a class head: what follows names its bases
                break
        return self.plain_declarators(s)

    def plain_declarators(self, s):
        depth = 0
        in_init = False
        follows = {"(", "=", ";", ",", "[", "{", "{}", ":"}
        for k, t in enumerate(s):
            if t in ("(", "["):
                depth += 1
            elif t in (")", "]"):
                depth -= 1
            elif t == "<" and not in_init and k and (is_ident(s[k - 1]) or s[k - 1] == ">"):
                depth += 1
            elif t == ">" and not in_init and depth > 0:
                depth -= 1
            elif t == ">>" and not in_init and depth > 0:
                depth = max(0, depth - 2)
            elif depth == 0 and t == "=":
                in_init = True
            elif depth == 0 and t == ",":
                in_init = False
            elif depth == 0 and not in_init and t == "operator":
                self.defined.add("operator" + "".join(s[k + 1:k + 3]))
            elif depth == 0 and not in_init and is_ident(t) and t not in KEYWORDS:
                nxt = s[k + 1] if k + 1 < len(s) else ";"
                # A qualified name (a member defined outside its class)
                # declares nothing new at namespace scope.
                if nxt in follows and not (k and s[k - 1] == "::"):
                    self.defined.add(t)
        return in_init


def names_of(headers):
    """The names the headers HEADERS mention."""
    key = frozenset(headers)
    if key not in _names_of_sets:
        names = set()
        for h in headers:
            names |= header_names(h)
        _names_of_sets[key] = names
    return _names_of_sets[key]


def declared_in(x, names, y=None):
    """A name X declares (or brings in by using) that NAMES holds, or None;
    a using-declaration Y repeats is none."""
    hit = sorted(x.defined & names)
    for n in sorted(x.used):
        if n in names and not (y is not None and y.used.get(n) == x.used[n]):
            hit.append(n)
    return hit[0] if hit else None


def clash(group, s):
    """Why S cannot come after the sources of GROUP in one batch, or None.
    S's text follows theirs, and so do the headers S includes that none of
    them did: no name they declare may be named there, and S may declare
    no name their text names."""
    for o in group:
        if o.directives != s.directives:
            return "different using-directives"
    for o in group:
        for x, y in ((o, s), (s, o)):
            hit = declared_in(x, y.names, y)
            if hit:
                return f"{x.path} declares {hit}, which {y.path} names"
    seen = set().union(*(o.headers for o in group))
    later = names_of(s.headers - seen)
    for o in group:
        hit = declared_in(o, later)
        if hit:
            return f"{o.path} declares {hit}, which a header of {s.path} names"
    return None


def group(sources, size):
    """First fit, in source order, into groups of at most SIZE. A source
    whose system headers define plain words closes its group: it comes last
    in it, so no sibling's header follows those macros."""
    groups = []
    closed = set()
    for s in sources:
        if s.alone:
            continue
        for n, g in enumerate(groups):
            if n not in closed and len(g) < size and clash(g, s) is None:
                g.append(s)
                break
        else:
            n = len(groups)
            groups.append([s])
        if s.leaks:
            closed.add(n)
    return [g for g in groups if len(g) > 1]


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--size", type=int, default=8)
    p.add_argument("--explain", action="store_true", help="print why sources stay alone")
    p.add_argument("--root", help="the source root, for the project's headers")
    p.add_argument("--include", action="append", default=[],
                   help="a folder quoted includes are looked for in (after --root)")
    p.add_argument("list")
    p.add_argument("out")
    args = p.parse_args(argv)
    SEARCH[:] = ([args.root] if args.root else []) + args.include
    targets = {}
    with open(args.list, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line:
                t, path = line.split("\t", 1)
                targets.setdefault(t, []).append(path)
    owners = {}
    for t, paths in targets.items():
        for path in paths:
            owners.setdefault(path, set()).add(t)
    lines = []
    for t, paths in targets.items():
        sources = [Source(p, args.root) for p in paths]
        for s in sources:
            if len(owners[s.path]) > 1 and not s.alone:
                s.alone = "a source of more than one program"
        for n, g in enumerate(group(sources, args.size)):
            lines.extend(f"{t}\t{s.path}\t{t}_{n}\n" for s in g)
        if args.explain:
            for s in sources:
                if s.alone:
                    print(f"{t}: {s.path}: {s.alone}")
    with open(args.out, "w", encoding="utf-8") as f:
        f.writelines(lines)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
