#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang and libFuzzer (build/fuzz)
# and runs each for a few seconds from its seed corpus. KK_FUZZ_DIR names a
# build folder that already holds them (./test.sh's, which builds the tests
# and the fuzz targets together) to run those instead. New inputs that the
# fuzzer finds go to build/fuzz/found/<target>/ and a crashing input to
# build/fuzz/logs/, never into the source tree.
# Without clang it says so and stops: the ordinary test build replays the
# corpora instead.
#   scripts/fuzz.sh [seconds per target, default 10]
#   scripts/fuzz.sh --budget SECONDS
# With --budget the whole pass is meant to take about that long on this
# machine: each target gets the budget times the parallel jobs over the
# number of targets, from 1 to 10 seconds. A small CI machine then fuzzes
# each target briefly instead of spending most of its time here.
# libFuzzer stops only once the whole seconds since its start exceed
# -max_total_time, so a target given N seconds is asked for N - 1; that
# cannot ask for one second, so a target given one is sent SIGUSR1 after it,
# on which libFuzzer finishes its input and stops as at its time limit (its
# own exit status kept). Not SIGINT: libFuzzer's handler for it prints and
# exits inside the signal, and hangs when the signal comes in the middle of
# an allocation. One that has not stopped ten seconds later is killed, and
# fails.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
budget=
if [ "${1:-}" = --budget ]; then
  budget=${2:?--budget needs a number of seconds}
  seconds=
else
  seconds=${1:-10}
fi
# A fixed seed makes a run repeatable: what a run finds, the same run finds
# again. KK_FUZZ_SEED=0 asks libFuzzer for a fresh seed each time.
seed=${KK_FUZZ_SEED:-1}
if ! command -v clang++-14 >/dev/null; then
  echo "fuzz: clang++-14 not found; the corpora are replayed by ctest only"
  exit 0
fi
jobs=${KK_FUZZ_JOBS:-$(nproc)}
dir=${KK_FUZZ_DIR:-}
if [ -z "$dir" ]; then
  dir=build/fuzz
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKK_FUZZ=ON -DKK_BUILD_TESTS=OFF -DKK_WERROR="${KK_WERROR:-OFF}" >/dev/null
  cmake --build "$dir" -j "$jobs" --target fuzz_targets
fi

# Each target's log stays in build/fuzz/logs/<target>.log; the log of every
# target that failed is printed whole at the end, after the parallel runs,
# so that no log is lost among the others' output.
# An input may take far longer than usual here: the build is unoptimised and
# sanitised, and on a small machine the targets share their processors with
# one another and with the game's route, so a slow input is reported only past
# a minute (a real hang still is). Under the address sanitizer a process holds
# its shadow and its quarantine of freed blocks as well, so the memory limit
# is on a single allocation (a real runaway one) more than on the process.
run_one() {
  local bin=$1 seconds=$2 seed=$3 name found log rc=0
  name=${bin##*/fuzz_}
  found=build/fuzz/found/$name
  log=build/fuzz/logs/$name.log
  mkdir -p "$found" build/fuzz/logs
  local limit=(-max_total_time="$((seconds - 1))") stop=()
  if [ "$seconds" -le 1 ]; then
    limit=()
    stop=(timeout --preserve-status -s USR1 -k 10 1)
  fi
  "${stop[@]}" "$bin" -seed="$seed" "${limit[@]}" -timeout=60 -rss_limit_mb=4096 -malloc_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/logs/$name-" \
    "$found" "tests/fuzz/corpus/$name" >"$log" 2>&1 || rc=$?
  if [ "$rc" = 0 ]; then
    echo "fuzz: $name clean ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz: $name FAILED (exit status $rc)"
    echo "$name" >>build/fuzz/logs/failed
    return 1
  fi
}
export -f run_one
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
mkdir -p build/fuzz/logs
rm -f build/fuzz/logs/failed
status=0
targets=$(find "$dir/tests/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | wc -l)
if [ -n "$budget" ]; then
  seconds=$((budget * jobs / (targets > 0 ? targets : 1)))
  seconds=$((seconds < 1 ? 1 : seconds > 10 ? 10 : seconds))
  echo "fuzz: $targets targets, $seconds s each, $jobs at a time"
fi
find "$dir/tests/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort |
  xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$seed" || status=$?
if [ -s build/fuzz/logs/failed ]; then
  for name in $(sort build/fuzz/logs/failed); do
    echo "==== fuzz: log of $name (build/fuzz/logs/$name.log) ===="
    cat "build/fuzz/logs/$name.log"
  done
  echo "fuzz: FAILED: $(sort build/fuzz/logs/failed | tr '\n' ' ')"
  exit 1
fi
if [ "$status" != 0 ]; then
  echo "fuzz: the runs stopped with status $status"
  exit 1
fi
