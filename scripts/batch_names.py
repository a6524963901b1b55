#!/usr/bin/env python3
"""Lists the file-local functions that two files of one library batch share.

   scripts/batch_names.py build/test

Two such functions with other parameters would overload inside the batch, and
a call in the later file could quietly take the earlier file's. Each line
names the batch, the function and the files; the later files go into
cmake/BatchAlone.cmake (configure again, then run this again). Reads the
declarations at the start of a line only: a static function, or a function
inside an unnamed namespace.
"""
import collections
import glob
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STATIC = re.compile(r'^static\s+(?:inline\s+|constexpr\s+)*[\w:<>,\s*&]+?\b(\w+)\s*\(')
PLAIN = re.compile(r'^(?:inline\s+|constexpr\s+|static\s+)*[\w:<>,*&]+[\s*&]+(\w+)\s*\(')


def local_names(path):
    names = set()
    unnamed = 0
    with open(os.path.join(ROOT, path), errors='replace') as f:
        for line in f:
            if re.match(r'^namespace\s*\{', line):
                unnamed += 1
                continue
            if unnamed and re.match(r'^\}\s*//\s*namespace\s*$', line):
                unnamed -= 1
                continue
            m = STATIC.match(line) or (PLAIN.match(line) if unnamed else None)
            if m and m.group(1) not in ('if', 'for', 'while', 'return', 'switch'):
                names.add(m.group(1))
    return names


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    found = 0
    for batch in sorted(glob.glob(os.path.join(sys.argv[1], '**/batches/kk_*.cpp'), recursive=True)):
        with open(batch) as f:
            files = re.findall(r'#include "(.*)"', f.read())
        seen = collections.defaultdict(list)
        for path in files:
            # A batch file left from an earlier layout names files gone since.
            if not os.path.exists(os.path.join(ROOT, path)):
                continue
            for name in local_names(path):
                seen[name].append(path)
        for name, paths in sorted(seen.items()):
            if len(paths) > 1:
                found += 1
                print(os.path.basename(batch), name, ' '.join(paths))
    sys.exit(1 if found else 0)


if __name__ == '__main__':
    main()
