#!/usr/bin/env bash
# scripts/format.sh on a scratch copy of the repository's layout: the check
# passes on formatted files, lists and fails on one out of format (and never
# on a build folder's), the default run formats it in place, and a file
# clang-format cannot read fails the check.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/scripts" "$scratch/src/mod" "$scratch/tests" "$scratch/src/mod/build/gen"
cp "$root/scripts/format.sh" "$scratch/scripts/"
cp "$root/.clang-format" "$scratch/"
cd "$scratch"
printf 'int Add(int a) {\n  return a + 1;\n}\n' > src/mod/good.cpp
printf '#pragma once\nint Add(int a);\n' > tests/good.h
printf 'int   Loose( int a ){return a+1;}\n' > src/mod/build/gen/made.cpp

fail() { echo "format_check: $1" >&2; exit 1; }

./scripts/format.sh --check > out.txt || fail "formatted files fail the check: $(cat out.txt)"
[ ! -s out.txt ] || fail "formatted files listed: $(cat out.txt)"

printf 'int   Loose( int a ){return a+1;}\n' > src/mod/loose.cpp
printf 'struct  Loose{int x;};\n' > tests/loose.h
status=0
./scripts/format.sh --check > out.txt 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "files out of format: exit $status, not 1"
printf 'src/mod/loose.cpp\ntests/loose.h\n' | cmp -s - out.txt || fail "listed: $(cat out.txt)"

./scripts/format.sh || fail "formatting in place failed"
./scripts/format.sh --check > out.txt || fail "still out of format after formatting: $(cat out.txt)"
grep -q 'int Loose(int a)' src/mod/loose.cpp || fail "loose.cpp not rewritten"
grep -q 'int   Loose' src/mod/build/gen/made.cpp || fail "a build folder's file was formatted"

printf '\xff\xfeint x;\n' > src/mod/unreadable.cpp
status=0
./scripts/format.sh --check > /dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "a file clang-format cannot read: exit $status, not 1"
echo "format_check: ok"
