#!/usr/bin/env bash
# How long ./test.sh takes on a small machine, as CI runs it: in a fresh clone
# in a folder of its own, pinned to N processors (taskset), once with an empty
# compiler cache (cold) and once more in a second fresh clone that reuses the
# first one's cache (warm). For each run it prints the wall time, the CPU
# minutes (user + system), the cache's hits and the machine's load before and
# after: on a shared machine a pinned run competes with everything else on its
# processors, so a figure taken at a high load says little.
#
#   bench/test_cores.sh [N, default 2] [commit, default HEAD]
#
# TEST_CORES_WORK names the folder for the clones and the cache (default a new
# one under /tmp, removed at the end unless TEST_CORES_KEEP=1). TEST_CORES_MAX_LOAD
# (default 4) is the one-minute load above which it refuses to start.
# TEST_CORES_CPUS names the processors to pin to (default the first N): with
# every other process moved off them first, a figure can be taken beside
# other work.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cores=${1:-2}
commit=$(git rev-parse "${2:-HEAD}")
max_load=${TEST_CORES_MAX_LOAD:-4}
load=$(cut -d' ' -f1 /proc/loadavg)
if awk -v l="$load" -v m="$max_load" 'BEGIN { exit !(l > m) }'; then
  echo "test_cores: load $load is above $max_load; a pinned run would measure the other work, not this one"
  exit 2
fi
work=${TEST_CORES_WORK:-$(mktemp -d /tmp/test_cores.XXXXXX)}
mkdir -p "$work"
if [ "${TEST_CORES_KEEP:-0}" != 1 ]; then
  trap 'rm -rf "$work"' EXIT
fi
last=$((cores - 1))
cpus=${TEST_CORES_CPUS:-0-$last}
# Its own cache folder, empty at first: the cold run compiles everything.
export CCACHE_DIR=$work/ccache
mkdir -p "$CCACHE_DIR"
ccache --max-size=20G >/dev/null

run() {
  local label=$1 clone=$work/$1 start end times rc=0
  git clone -q --no-local "$PWD" "$clone"
  git -C "$clone" checkout -q "$commit"
  ccache -z >/dev/null
  echo "test_cores: $label run of $commit on processors $cpus, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  times=$work/$label.time
  start=$(date +%s)
  (cd "$clone" && CI=true /usr/bin/time -f '%e %U %S' -o "$times" taskset -c "$cpus" ./test.sh \
    >"$work/$label.log" 2>&1) || rc=$?
  end=$(date +%s)
  echo "test_cores: $label load after: $(cut -d' ' -f1-3 /proc/loadavg)"
  if [ "$rc" != 0 ]; then
    echo "test_cores: $label run FAILED (exit status $rc); its log:"
    tail -n 40 "$work/$label.log"
    return 1
  fi
  # /usr/bin/time writes its figures as the last line of its file.
  tail -n 1 "$times" | awk -v label="$label" '{
    printf "test_cores: %s: %.1f min wall, %.1f CPU-min (%.1f user + %.1f system)\n",
           label, $1 / 60, ($2 + $3) / 60, $2 / 60, $3 / 60 }'
  ccache -s | grep -E 'Hits:|Misses:' | sed "s/^/test_cores: $label cache /"
  echo "test_cores: $label took $((end - start)) s"
  rm -rf "$clone/build"
}

run cold
run warm
