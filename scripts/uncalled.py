#!/usr/bin/env python3
"""Fails on a function a header under src/ declares that no source under src/ or tools/ reaches.

A function counts as reached when its name appears under src/ or tools/ other than in its own
declarations and definitions: a call, a function pointer taken for a table or a module registry, a
macro argument. Token-pasting macros are expanded at each use (an X-macro list passed a row macro
included), so a name a macro builds and a table row that names it are seen. Tests and benchmarks are
not read. Names are compared without their class or namespace, so a virtual's override is reached by
a call through its base, and an overload or a same-named method elsewhere counts as a use (the check
errs towards leaving a name out).

A name that is not reached passes only when the allow-list (scripts/uncalled_allow.txt) takes it.
Each of its lines is a pattern, a category and a reason:
    NAME_OR_GLOB   category   the reason, in one line
A pattern holding a '/' is a path glob matched against the declaring header (relative to the root,
e.g. src/console/*), else a glob matched against the name. An entry that takes no unreached name is
stale and fails too, so the list shrinks as callers are built.

Exit 0 when every unreached name is allowed and no entry is stale; 1 otherwise, with the names (by
folder, with the header and line) and the stale entries printed. --list prints every unreached name,
allowed or not, and exits 0.

usage: scripts/uncalled.py [ROOT] [--allow FILE] [--list] [--folder PREFIX]
"""
import argparse
import collections
import fnmatch
import os
import re
import sys

SOURCE_EXT = (".cpp", ".cc", ".h", ".hpp", ".inl")
HEADER_EXT = (".h", ".hpp", ".inl")
KEYWORDS = {
    "if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "static_assert",
    "catch", "else", "case", "do", "new", "delete", "operator", "defined", "throw", "noexcept",
}
# The entry points the toolchain or the host calls, never named in the sources.
ENTRY_POINTS = {"main", "SDL_main", "LLVMFuzzerTestOneInput"}

IDENT = re.compile(r"[A-Za-z_]\w*")
# A declaration or definition at the start of a line: a return type (words, scopes, templates,
# pointers, references), then the (optionally qualified) name and its parameter list.
DECL = re.compile(
    r"^\s*(?:template\s*<[^>]*>\s*)?"
    r"(?:(?:static|inline|constexpr|consteval|extern|virtual|friend|explicit|\[\[[\w:]+\]\])\s+)*"
    r"(?!(?:return|else|case|default|delete|new|throw|goto|typedef|using|co_return|co_yield|co_await)\b)"
    r"[A-Za-z_][\w:<>,\s\*&]*?[\s\*&]+((?:\w+::)*)(~?[A-Za-z_]\w*)\s*\(")
# Comments, then string and character literals (a raw string first).
LEXEME = re.compile(
    r"//[^\n]*|/\*.*?\*/|R\"([^(\s]*)\((?:.|\n)*?\)\1\"|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'",
    re.S)
DEFINE = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)\(([^)]*)\)(.*)$", re.M)


def strip(text):
    """Blanks comments, string and character literals, keeping line breaks."""
    def blank(m):
        s = m.group(0)
        keep = "" if s.startswith("/") else s[0] * 2 if s[0] != "R" else '""'
        return keep + "\n" * s.count("\n")
    return LEXEME.sub(blank, text)


DIRECTIVE = re.compile(r"^[ \t]*#(?:\\\n|[^\n])*", re.M)


def blank_directives(text):
    """Blanks preprocessor lines with their continuations, keeping every offset."""
    return DIRECTIVE.sub(lambda d: re.sub(r"[^\n]", " ", d.group(0)), text)


def sources(root):
    for base, dirs, files in os.walk(root):
        dirs.sort()
        for f in sorted(files):
            if f.endswith(SOURCE_EXT):
                yield os.path.join(base, f)


class Macros:
    """The function-like macros that paste tokens or call a parameter (X-macros), and those that use them."""

    def __init__(self, texts):
        table = {}
        for text in texts:
            joined = text.replace("\\\n", " ")
            for m in DEFINE.finditer(joined):
                params = [p.strip() for p in m.group(2).split(",") if p.strip()]
                table[m.group(1)] = (params, m.group(3))
        wanted = {n for n, (ps, body) in table.items()
                  if "##" in body or any(re.search(r"\b%s\s*\(" % re.escape(p), body) for p in ps if p != "...")}
        grew = True
        while grew:
            grew = False
            for n, (_, body) in table.items():
                if n not in wanted and any(i in wanted for i in IDENT.findall(body)):
                    wanted.add(n)
                    grew = True
        self.table = table
        self.wanted = wanted

    @staticmethod
    def arguments(text, start):
        """The arguments of the call whose '(' is at start, and the index after its ')' (None if open)."""
        depth, args, cur, i = 0, [], [], start
        while i < len(text):
            c = text[i]
            if c == "(":
                depth += 1
                if depth > 1:
                    cur.append(c)
            elif c == ")":
                depth -= 1
                if depth == 0:
                    args.append("".join(cur).strip())
                    return args, i + 1
                cur.append(c)
            elif c == "," and depth == 1:
                args.append("".join(cur).strip())
                cur = []
            else:
                cur.append(c)
            i += 1
        return None, len(text)

    def each_call(self, text):
        """(name, start, end, arguments) of each wanted macro call in the text, outermost first."""
        pos = 0
        for m in IDENT.finditer(text):
            if m.start() < pos or m.group(0) not in self.wanted:
                continue
            j = m.end()
            while j < len(text) and text[j] in " \t\n":
                j += 1
            if j < len(text) and text[j] == "(":
                args, end = self.arguments(text, j)
                if args is not None:
                    yield m.group(0), m.start(), end, args
                    pos = end

    def expand(self, text, depth=0):
        """The text with every wanted macro call replaced by its body, rescanned."""
        if depth > 12:
            return text
        out, pos = [], 0
        for name, start, end, args in self.each_call(text):
            params, body = self.table[name]
            subst = {}
            for k, p in enumerate(params):
                if p == "...":
                    subst["__VA_ARGS__"] = ", ".join(args[k:])
                else:
                    subst[p] = args[k] if k < len(args) else ""
            body = re.sub(r"#\s*(?!#)\w+", " ", body.replace("##", "\0"))
            body = IDENT.sub(lambda t: subst.get(t.group(0), t.group(0)), body)
            body = re.sub(r"\s*\0\s*", "", body)
            out.append(text[pos:start])
            out.append(" " + self.expand(body, depth + 1) + " ")
            pos = end
        out.append(text[pos:])
        return "".join(out)

    def calls(self, text):
        """(start, end, expansion) of each wanted macro call in a file's text, outside its #defines."""
        text = blank_directives(text)
        return [(start, end, self.expand(text[start:end])) for _, start, end, _ in self.each_call(text)]


def declaration(piece):
    """(qualifier, name) of the declaration or definition a piece of text starts with, else None."""
    m = DECL.match(piece)
    if not m or m.group(2) in KEYWORDS:
        return None
    return m.group(1), m.group(2), m


def scan(root, folders):
    """(header declarations {name: [(file, line)]}, declaration counts, name counts) over the folders."""
    texts = {}
    for folder in folders:
        top = os.path.join(root, folder)
        for path in sources(top):
            with open(path, encoding="utf-8", errors="replace") as f:
                texts[path] = strip(f.read())
    macros = Macros(texts.values())
    declared_in_header = collections.defaultdict(list)
    declared = collections.Counter()
    uses = collections.Counter()
    src_top = os.path.join(root, "src") + os.sep
    for path, text in texts.items():
        header = path.endswith(HEADER_EXT) and path.startswith(src_top)
        plain = blank_directives(text).split("\n")
        for number, line in enumerate(text.split("\n"), 1):
            found = declaration(plain[number - 1])
            if found:
                qual, name, m = found
                declared[name] += 1
                if header and not name.startswith("~") and name not in ENTRY_POINTS:
                    if not qual.endswith(name + "::"):
                        declared_in_header[name].append((path, number))
            for ident in IDENT.findall(line):
                uses[ident] += 1
        if not any(n in text for n in macros.wanted):
            continue
        for start, end, expanded in macros.calls(text):
            number = text.count("\n", 0, start) + 1
            # What the macro builds: its declarations and definitions count as such, the rest as uses.
            for piece in re.split(r"[;{}]", expanded):
                found = declaration(piece)
                if found:
                    declared[found[1]] += 1
                    if header and not found[1].startswith("~"):
                        declared_in_header[found[1]].append((path, number))
            for ident in IDENT.findall(expanded):
                uses[ident] += 1
            # The call's own text was counted with its lines.
            for ident in IDENT.findall(text[start:end]):
                uses[ident] -= 1
    return declared_in_header, declared, uses


def read_allow(path):
    """[(pattern, category, reason, line number)]; a line without a category and reason is an error."""
    entries, errors = [], []
    if not os.path.exists(path):
        return entries, errors
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 2)
            if len(parts) < 3:
                errors.append(f"{path}:{number}: an entry needs a pattern, a category and a reason")
                continue
            entries.append((parts[0], parts[1], parts[2], number))
    return entries, errors


def allowed_by(entries, name, rel):
    for entry in entries:
        pattern = entry[0]
        if fnmatch.fnmatchcase(rel if "/" in pattern else name, pattern):
            return entry
    return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("root", nargs="?", default=os.path.join(here, ".."))
    parser.add_argument("--allow", help="the allow-list (default: ROOT/scripts/uncalled_allow.txt)")
    parser.add_argument("--list", action="store_true", help="print every unreached name and exit 0")
    parser.add_argument("--folder", default="", help="with --list: only headers whose path starts with this")
    args = parser.parse_args()
    root = os.path.normpath(args.root)
    allow_path = args.allow or os.path.join(root, "scripts", "uncalled_allow.txt")
    declared_in_header, declared, uses = scan(root, ["src", "tools"])
    entries, errors = read_allow(allow_path)

    unreached = []
    for name, places in declared_in_header.items():
        if uses[name] > declared[name]:
            continue
        for path, line in places:
            unreached.append((name, os.path.relpath(path, root), line))
    unreached.sort(key=lambda e: (os.path.dirname(e[1]), e[1], e[2]))

    failing, taken, categories = [], collections.Counter(), collections.Counter()
    for name, rel, line in unreached:
        entry = allowed_by(entries, name, rel)
        if entry:
            taken[entry[3]] += 1
            categories[entry[1]] += 1
        else:
            failing.append((name, rel, line))
    shown = unreached if args.list else failing
    by_folder = collections.defaultdict(list)
    for name, rel, line in shown:
        if rel.startswith(args.folder):
            by_folder[os.path.dirname(rel)].append((name, rel, line))
    for folder in sorted(by_folder):
        print(f"{folder} ({len(by_folder[folder])})")
        for name, rel, line in by_folder[folder]:
            mark = "" if not args.list or not allowed_by(entries, name, rel) else "  [allowed]"
            print(f"  {name}  {os.path.basename(rel)}:{line}{mark}")
    stale = [e for e in entries if not taken[e[3]]]
    if not args.list:
        for pattern, _, _, number in stale:
            errors.append(f"{allow_path}:{number}: '{pattern}' takes no unreached name: remove the line")
    for error in errors:
        print(error)
    names = len(declared_in_header)
    reached = names - len({n for n, _, _ in unreached})
    summary = ", ".join(f"{c} {n}" for c, n in sorted(categories.items()))
    print(f"{names} names declared in headers: {reached} reached, {len(unreached) - len(failing)} allowed"
          f" ({summary or 'none'}), {len(failing)} failing")
    if args.list:
        return 0
    return 1 if failing or errors else 0


if __name__ == "__main__":
    sys.exit(main())
