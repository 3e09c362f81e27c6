#!/usr/bin/env python3
"""Fails when a library references a symbol that a library it does not depend on defines.

Reads a table of libraries, one a line: the name, its archive, then the libraries it depends on
directly (src/CMakeLists.txt's DEPS; the build writes the table, tests/layers). For each library,
every symbol its members leave undefined is looked up among the symbols the other libraries define;
one defined by a library outside its dependencies (followed through) is an upward or sideways
reference: it is listed under the caller's and the owner's names with the members that use it, and
the exit code is 1. A strong symbol defined by two members (of one library or of two) is listed too
and fails the same way: linked member by member, the first archive that has it would be taken and
the other copy dropped without a word. Exit code 2 for a table that cannot be read.

usage: layer_refs.py TABLE [-v]
"""
import collections
import re
import subprocess
import sys


def read_table(path):
    libs = {}
    try:
        with open(path) as f:
            for n, line in enumerate(f, 1):
                words = line.split()
                if not words:
                    continue
                if len(words) < 2:
                    raise ValueError(f'{path}:{n}: a library needs a name and an archive')
                libs[words[0]] = (words[1], words[2:])
    except (OSError, ValueError) as e:
        sys.exit(f'layer_refs: {e}' if isinstance(e, ValueError) else f'layer_refs: {path}: {e.strerror}')
    for name, (_, deps) in libs.items():
        for d in deps:
            if d not in libs:
                sys.exit(f'layer_refs: {path}: {name} depends on {d}, which the table does not list')
    return libs


def closure(libs, name):
    seen, todo = set(), list(libs[name][1])
    while todo:
        d = todo.pop()
        if d not in seen:
            seen.add(d)
            todo.extend(libs[d][1])
    return seen


LINE = re.compile(r'^([^:]*):\s*(?:[0-9a-fA-F]+)?\s+(\S)\s+(.*)$')


def nm(archive, *flags):
    """(member, type, symbol) for each symbol nm lists of an archive's members."""
    r = subprocess.run(['nm', '-C', '-A', *flags, archive], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f'layer_refs: {archive}: {r.stderr.strip() or "nm failed"}')
    out = []
    prefix = archive + ':'
    for line in r.stdout.splitlines():
        if not line.startswith(prefix):
            continue
        m = LINE.match(line[len(prefix):])
        if m:
            out.append(m.groups())
    return out


def main():
    args = [a for a in sys.argv[1:] if a != '-v']
    verbose = '-v' in sys.argv[1:]
    if len(args) != 1:
        sys.exit(__doc__.strip().splitlines()[-1])
    libs = read_table(args[0])
    owner = {}
    definers = collections.defaultdict(list)
    undefined = collections.defaultdict(lambda: collections.defaultdict(set))
    for name, (archive, _) in libs.items():
        # Strong definitions of code and data; weak and template (V, W, u) ones may come from anywhere.
        for member, kind, sym in nm(archive, '--defined-only', '-g'):
            if kind in 'TDBRG':
                owner.setdefault(sym, name)
                # Demangled, a constructor's or destructor's variants share a name: one member's count once.
                if (name, member) not in definers[sym]:
                    definers[sym].append((name, member))
        for member, kind, sym in nm(archive, '-u'):
            undefined[name][sym].add(member)
    total = 0
    for name in libs:
        allowed = closure(libs, name) | {name}
        bad = collections.defaultdict(list)
        for sym, members in undefined[name].items():
            o = owner.get(sym)
            if o is not None and o not in allowed:
                bad[o].append((sym, members))
        for o, refs in sorted(bad.items()):
            total += len(refs)
            print(f'{name} -> {o}: {len(refs)} reference(s) to a library it does not depend on')
            for sym, members in sorted(refs)[: None if verbose else 10]:
                print(f'    {sym}  [{", ".join(sorted(members))}]')
    twice = 0
    for sym, where in sorted(definers.items()):
        if len(where) > 1:
            twice += 1
            print(f'{sym} is defined {len(where)} times: '
                  + ', '.join(f'{lib} [{member}]' for lib, member in where))
    print(f'{total} reference(s) outside the dependencies of {len(libs)} libraries')
    if twice:
        print(f'{twice} symbol(s) defined more than once')
    return 1 if total or twice else 0


if __name__ == '__main__':
    sys.exit(main())
