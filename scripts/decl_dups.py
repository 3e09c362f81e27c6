#!/usr/bin/env python3
"""Fails when a free function is declared in two or more headers.

Reads every header (.h) under the folders given. A free function is a declaration or an inline
definition at namespace scope (class, struct, union and enum bodies, function bodies and initialisers
are skipped); it is known by its namespace, its name and its parameter types (names and default
values dropped), so overloads are different functions. Each one found in more than one header is
listed with the headers and lines, and the exit code is 1; 0 when there is none.

usage: decl_dups.py FOLDER...
"""
import collections
import os
import re
import sys

TOKEN = re.compile(r'[A-Za-z_]\w*|::|->|\.\.\.|[0-9][\w.\']*|\S')
KEYWORDS = {
    'const', 'volatile', 'unsigned', 'signed', 'short', 'long', 'int', 'char', 'bool', 'float', 'double',
    'void', 'auto', 'struct', 'class', 'enum', 'union', 'typename', 'wchar_t', 'char8_t', 'char16_t',
    'char32_t',
}
# Words that begin a statement at namespace scope that is not a function declaration.
NOT_FUNCTION = {'typedef', 'using', 'static_assert', 'friend', 'return', 'namespace', 'template_alias'}


def strip(text):
    """The text with comments, string and character literals and preprocessor lines blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == '#':
            # A preprocessor line, with its continuations.
            while i < n and text[i] != '\n':
                if text[i] == '\\' and i + 1 < n and text[i + 1] == '\n':
                    out.append('\n')
                    i += 2
                    continue
                i += 1
            continue
        if text.startswith('//', i):
            while i < n and text[i] != '\n':
                i += 1
            continue
        if text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append('\n' * text.count('\n', i, j))
            i = j
            continue
        if c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            if m:
                end = text.find(')' + m.group(1) + '"', i)
                end = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""' + '\n' * text.count('\n', i, end))
                i = end
                continue
        if c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(c + c)
            i = j + 1
            continue
        if c == '\n':
            line_start = True
        elif not c.isspace():
            line_start = False
        out.append(c)
        i += 1
    return ''.join(out)


def tokens(text):
    """(token, line) of a stripped text."""
    line = 1
    pos = 0
    for m in TOKEN.finditer(text):
        line += text.count('\n', pos, m.start())
        pos = m.start()
        yield m.group(0), line


def skip_group(toks, i, open_, close):
    """The index after the group that opens at toks[i]."""
    depth = 0
    while i < len(toks):
        t = toks[i][0]
        if t == open_:
            depth += 1
        elif t == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def param_types(toks):
    """The parameter list's types, names and default values dropped: a tuple of strings."""
    params, cur, depth = [], [], 0
    for t in toks:
        if t in '(<[{':
            depth += 1
        elif t in ')>]}':
            depth -= 1
        if t == ',' and depth == 0:
            params.append(cur)
            cur = []
        else:
            cur.append(t)
    if cur:
        params.append(cur)
    out = []
    for p in params:
        if '=' in p:
            p = p[: p.index('=')]
        # A function pointer's name: void (*name)(int).
        if '(' in p:
            k = p.index('(')
            if p[k + 1:k + 2] in (['*'], ['&']) and re.match(r'[A-Za-z_]', ''.join(p[k + 2:k + 3])) \
                    and p[k + 3:k + 4] == [')']:
                p = p[: k + 2] + p[k + 3:]
        # An array's name and bound: const uint8_t entry[32].
        if '[' in p:
            k = p.index('[')
            if k > 1 and re.match(r'[A-Za-z_]', p[k - 1]) and p[k - 1] not in KEYWORDS:
                p = p[: k - 1] + ['*']
            else:
                p = p[:k] + ['*']
        # A trailing name.
        elif len(p) > 1 and re.match(r'[A-Za-z_]\w*$', p[-1]) and p[-1] not in KEYWORDS and p[-2] != '::':
            p = p[:-1]
        s = ' '.join(p)
        if s and s != 'void':
            out.append(s)
    return tuple(out)


def functions(path):
    """(key, line) of every free function a header declares or defines inline."""
    with open(path, errors='replace') as f:
        toks = list(tokens(strip(f.read())))
    found = []
    scopes = []  # namespace names, None for an extern "C" block
    stmt = []  # tokens of the statement being read at namespace scope
    i = 0
    while i < len(toks):
        t, line = toks[i]
        if t == '}':
            if scopes:
                scopes.pop()
            stmt = []
            i += 1
            continue
        if t == '{':
            words = [w for w, _ in stmt]
            if words[:1] == ['namespace'] or words[:2] == ['inline', 'namespace']:
                name = [w for w in words if w not in ('namespace', 'inline')]
                scopes.append(''.join(name))
                stmt = []
                i += 1
                continue
            if words[:1] == ['extern'] and len(words) > 1 and set(words[1:]) == {'"'}:
                scopes.append(None)
                stmt = []
                i += 1
                continue
            key = declared(stmt, scopes)
            if key:
                found.append((key, stmt[0][1]))
            i = skip_group(toks, i, '{', '}')
            # A body or an initialiser ends the statement unless a declarator list goes on.
            if i < len(toks) and toks[i][0] == ';':
                i += 1
            stmt = []
            continue
        if t == ';':
            key = declared(stmt, scopes)
            if key:
                found.append((key, stmt[0][1]))
            stmt = []
            i += 1
            continue
        if t == '(':
            j = skip_group(toks, i, '(', ')')
            stmt.extend(toks[i:j])
            i = j
            continue
        stmt.append((t, line))
        i += 1
    return found


def declared(stmt, scopes):
    """The key of the free function a namespace-scope statement declares, or None."""
    words = [w for w, _ in stmt]
    if not words:
        return None
    # Templates: the parameter list dropped.
    while words[:1] == ['template']:
        if words[1:2] != ['<']:
            return None
        depth, k = 0, 1
        while k < len(words):
            if words[k] == '<':
                depth += 1
            elif words[k] == '>':
                depth -= 1
                if depth == 0:
                    break
            k += 1
        words = words[k + 1:]
    if not words or words[0] in NOT_FUNCTION:
        return None
    # A class, union or enum (its body or a forward declaration), unless it is a function's elaborated
    # return type: struct Unit* UnitFind(int).
    if words[0] in ('class', 'struct', 'union', 'enum') and '(' not in words:
        return None
    # Attributes: [[nodiscard]] and the like.
    while words[:2] == ['[', '[']:
        k = 2
        while k + 1 < len(words) and words[k:k + 2] != [']', ']']:
            k += 1
        words = words[k + 2:]
    if not words:
        return None
    # The declarator: the first name followed by a parameter list at depth 0, not after '=' .
    depth = 0
    for k, w in enumerate(words):
        if w == '=' and depth == 0:
            return None
        if w in '<':
            depth += 1
        elif w == '>':
            depth -= 1
        if w == '(' and depth == 0 and k > 0:
            name = words[k - 1]
            if not re.match(r'[A-Za-z_]\w*$', name) or name in KEYWORDS or name in ('operator', 'decltype',
                                                                                      'alignas', 'sizeof'):
                return None
            if k < 2:
                return None  # a call or a macro at namespace scope, no return type
            if words[k - 2] == '::':
                return None  # a member defined out of its class
            prev = words[k - 2]
            if prev in (',', '=', '(', 'return'):
                return None
            end = k
            d = 0
            while end < len(words):
                if words[end] == '(':
                    d += 1
                elif words[end] == ')':
                    d -= 1
                    if d == 0:
                        break
                end += 1
            inner = words[k + 1:end]
            # A variable initialised with parentheses: the list holds a literal or an expression.
            if inner and (re.match(r'[0-9\'"-]', inner[0]) or inner[0] in ('nullptr', 'true', 'false')):
                return None
            namespace = '::'.join(s for s in scopes if s)
            if any(s == '' for s in scopes):
                return None  # an unnamed namespace: one per header by design
            return (namespace + '::' if namespace else '') + name, param_types(inner)
    return None


def main():
    folders = sys.argv[1:]
    if not folders:
        sys.exit(__doc__.strip().splitlines()[-1])
    where = collections.defaultdict(list)
    for folder in folders:
        if not os.path.isdir(folder):
            sys.exit(f'decl_dups: {folder}: not a folder')
        for d, subdirs, files in os.walk(folder):
            subdirs.sort()
            for f in sorted(files):
                if f.endswith('.h'):
                    p = os.path.join(d, f)
                    seen = set()
                    for key, line in functions(p):
                        if key not in seen:
                            seen.add(key)
                            where[key].append(f'{p}:{line}')
    dups = {k: v for k, v in where.items() if len(v) > 1}
    for (name, params), places in sorted(dups.items()):
        print(f'{name}({", ".join(params)}) is declared in {len(places)} headers:')
        for p in places:
            print(f'    {p}')
    print(f'{len(dups)} free function(s) declared in more than one header, of {len(where)}')
    return 1 if dups else 0


if __name__ == '__main__':
    sys.exit(main())
