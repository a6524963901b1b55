#!/usr/bin/env python3
"""Lists the includes that run back up the module order.

   scripts/layers.py [--summary]

The modules of src/ and platform/, lowest first: a file may include its own
module and any module below it, never one above. The world (src/world/)
stands above the servers it uses and below the modules that use it. Exits 1
when an include runs back up, listing each (file:line -> included header).
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Lowest first. A module's name is its folder under src/ (platform/ and its
# gpu/ are the platform). The data-file writer (src/shell/writer/) is a
# build-time library beside the runner that shares the readers' layouts; it
# is not one of these.
ORDER = [
    'platform', 'core', 'io', 'ds', 'net', 'gfx', 'draw', 'audio', 'input', 'physics',
    'skelkit', 'skeleton', 'particles', 'effects', 'world', 'sequence', 'rollback', 'debug', 'shell',
]
RANK = {name: i for i, name in enumerate(ORDER)}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def module_of_path(rel):
    parts = rel.split('/')
    if parts[0] == 'platform':
        return 'platform'
    if parts[0] != 'src' or len(parts) < 3:
        return None
    if parts[1] == 'shell' and parts[2] == 'writer':
        return None
    return parts[1]


def module_of_include(text):
    parts = text.split('/')
    if len(parts) < 2:
        return None
    if parts[0] == 'platform':
        return 'platform'
    return parts[0] if parts[0] in RANK else None


def main():
    summary = '--summary' in sys.argv
    found = []
    for top in ('src', 'platform'):
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in sorted(files):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, ROOT)
                own = module_of_path(rel)
                if own not in RANK:
                    continue
                with open(path, errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        other = module_of_include(m.group(1))
                        if other and RANK[other] > RANK[own]:
                            found.append((own, other, rel, number, m.group(1)))
    if summary:
        pairs = {}
        for own, other, *_ in found:
            pairs[(own, other)] = pairs.get((own, other), 0) + 1
        for (own, other), n in sorted(pairs.items(), key=lambda p: (RANK[p[0][0]], RANK[p[0][1]])):
            print(f'{own} -> {other}: {n}')
    else:
        for own, other, rel, number, text in found:
            print(f'{rel}:{number}: {own} includes {text} ({other} stands above it)')
    print(f'{len(found)} includes run back up')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
