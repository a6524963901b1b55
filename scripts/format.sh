#!/usr/bin/env bash
# Formats our own C and C++ sources and headers with the installed
# clang-format and the repository's .clang-format.
#
#   scripts/format.sh            rewrites every file that differs, in place
#   scripts/format.sh --check    lists each file that differs; exits 1 if any
#
# Build folders (build*) are left out; the tree holds no third-party code.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

check=0
case "${1:-}" in
  '') ;;
  --check) check=1 ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
if ! command -v clang-format >/dev/null; then
  echo "format.sh: clang-format is not installed (scripts/setup.sh installs it)" >&2
  exit 2
fi
if [ ! -f .clang-format ]; then
  echo "format.sh: no .clang-format in $root" >&2
  exit 2
fi

folders=()
for folder in src game platform tools content tests bench; do
  [ -d "$folder" ] && folders+=("$folder")
done
[ ${#folders[@]} -gt 0 ] || exit 0

list_sources() {
  find "${folders[@]}" \( -type d \( -name 'build*' -o -name '.*' \) -prune \) -o \
    -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' \) \
    -print0
}

jobs=$(nproc 2>/dev/null || echo 4)
if [ "$check" -eq 0 ]; then
  list_sources | xargs -0 -r -n 16 -P "$jobs" clang-format -i --style=file
  exit 0
fi

# Each differing file's name, one a line, sorted: clang-format names each
# file it would change in a "code should be clang-formatted" diagnostic (the
# first one a file is enough). Each batch filters its own diagnostics, so
# that batches running side by side do not mix their lines. Any other failure
# of clang-format (a file it cannot read, a bad style) fails the check with
# clang-format's own message.
status=0
differs=$(list_sources | xargs -0 -r -n 32 -P "$jobs" sh -c '
  out=$(clang-format --style=file --dry-run -Werror --ferror-limit=1 "$@" 2>&1) && exit 0
  names=$(printf "%s\n" "$out" | sed -n "s/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p")
  if [ -z "$names" ]; then printf "%s\n" "$out" >&2; exit 1; fi
  printf "%s\n" "$names"' sh) || status=$?
differs=$(printf '%s' "$differs" | sort -u)
if [ -n "$differs" ]; then
  echo "$differs"
  echo "format.sh: $(echo "$differs" | wc -l) file(s) differ from .clang-format (scripts/format.sh formats them)" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "format.sh: clang-format failed" >&2
  exit 1
fi
