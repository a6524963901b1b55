#!/usr/bin/env bash
# Runs a build folder's tests with ctest. A test that failed only because
# LeakSanitizer's own exit scan died ("LeakSanitizer has encountered a fatal
# error": under heavy load it can read a thread's dynamic TLS while Mesa's
# rasteriser threads wind down) runs once more; any other failure fails at once.
#   scripts/ctest.sh <build folder> [ctest options]
set -euo pipefail
dir=$1
shift
if ctest --test-dir "$dir" --output-on-failure "$@"; then
  exit 0
fi
failed=$dir/Testing/Temporary/LastTestsFailed.log
log=$dir/Testing/Temporary/LastTest.log
[ -s "$failed" ] || exit 1
while IFS=: read -r _ name; do
  # The test's section of the log runs from its "Testing:" line to the next one.
  if ! awk -v t="Testing: $name" '
      index($0, t) && length($0) == index($0, t) + length(t) - 1 { on = 1; next }
      on && / Testing: / { exit }
      on && /LeakSanitizer has encountered a fatal error/ { found = 1 }
      END { exit !found }' "$log"; then
    echo "ctest: $name failed"
    exit 1
  fi
  echo "ctest: $name failed only in the leak checker's exit scan; running it again"
done <"$failed"
ctest --test-dir "$dir" --output-on-failure --rerun-failed "$@"
