#!/usr/bin/env python3
"""Lists the functions defined under src/ that no other code under src/ names.

A function counts as reached when its name appears anywhere under src/ other than in its own
declarations and definitions: a call, a function pointer taken for a table or a module registry, a
macro argument. Tests and benchmarks are not read. Names are compared without their class or
namespace, so an overload or a same-named method elsewhere counts as a use (the list errs towards
leaving a name out). Output: one block per folder, the functions with the file and line of their
definition.

usage: scripts/uncalled.py [--root DIR] [--folder PREFIX]
"""
import argparse
import collections
import os
import re
import sys

SOURCE_EXT = (".cpp", ".cc", ".h", ".hpp", ".inl")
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
    r"(?:(?:static|inline|constexpr|consteval|extern|virtual|friend|explicit|\[\[\w+\]\])\s+)*"
    r"(?!return\b|else\b|case\b|delete\b|new\b|throw\b|goto\b)"
    r"[A-Za-z_][\w:<>,\s\*&]*?[\s\*&]+((?:\w+::)*)(~?[A-Za-z_]\w*)\s*\(")


def strip(text):
    """Blanks comments, string and character literals, keeping line breaks."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or c == "'":
            m = re.match(r'R"([^(]*)\(', text[i:]) if c == '"' and i > 0 and text[i - 1] == "R" else None
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                end = n if end < 0 else end + len(m.group(1)) + 2
            else:
                end = i + 1
                while end < n and text[end] != c and text[end] != "\n":
                    end += 2 if text[end] == "\\" else 1
                end += 1
            out.append(c + c + "\n" * text.count("\n", i, min(end, n)))
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def sources(root):
    for base, dirs, files in os.walk(root):
        dirs.sort()
        for f in sorted(files):
            if f.endswith(SOURCE_EXT):
                yield os.path.join(base, f)


def scan(root):
    """(definitions {name: [(file, line)]}, declaration counts, name counts)."""
    definitions = collections.defaultdict(list)
    declared = collections.Counter()
    uses = collections.Counter()
    for path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = strip(f.read())
        lines = text.split("\n")
        for number, line in enumerate(lines, 1):
            m = DECL.match(line)
            if m and m.group(2) not in KEYWORDS:
                name = m.group(2)
                declared[name] += 1
                rest = line[m.end():]
                # A definition: the body opens on this line or one of the next few (a parameter list
                # broken over lines), before any ';'.
                tail = rest + " " + " ".join(lines[number:number + 4])
                brace, semi = tail.find("{"), tail.find(";")
                if brace >= 0 and (semi < 0 or brace < semi) and not m.group(1).endswith(name + "::"):
                    if not name.startswith("~") and name not in ENTRY_POINTS:
                        definitions[name].append((path, number))
            for ident in IDENT.findall(line):
                uses[ident] += 1
    return definitions, declared, uses


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src"))
    parser.add_argument("--folder", default="", help="only definitions whose path starts with this")
    args = parser.parse_args()
    root = os.path.normpath(args.root)
    definitions, declared, uses = scan(root)
    by_folder = collections.defaultdict(list)
    for name, places in definitions.items():
        if uses[name] > declared[name]:
            continue
        for path, line in places:
            rel = os.path.relpath(path, os.path.dirname(root))
            if rel.startswith(args.folder):
                by_folder[os.path.dirname(rel)].append((name, os.path.basename(path), line))
    total = 0
    for folder in sorted(by_folder):
        entries = sorted(by_folder[folder], key=lambda e: (e[1], e[2]))
        print(f"{folder} ({len(entries)})")
        for name, file, line in entries:
            print(f"  {name}  {file}:{line}")
        total += len(entries)
    print(f"{total} functions in {len(by_folder)} folders", file=sys.stderr)


if __name__ == "__main__":
    main()
