#!/bin/sh
# The bunnymark: N bouncing 32 x 32 sprites in an 800 x 600 room, run by the
# release runner unpaced.
#
#   bench/bunnymark.sh        the runner alone, offscreen. For each N
#                             (BUNNY_COUNTS, default "5000 10000") the frame
#                             rate of three runs that split the frame time:
#                             "full" (step and draw), "tiny" (sprites drawn a
#                             texel wide: step and batch building, almost no
#                             fill) and "hidden" (step only); then the plain
#                             baseline, 10,000 such quads a frame straight
#                             through the GPU layer (bench_gfx_draw).
#   bench/bunnymark.sh like   like for like with the peer runtime (LOVE 11):
#                             the peer script's exact work (sprites always
#                             wholly inside the window, no background), the
#                             runner and the peer run alternately, BUNNY_ROUNDS
#                             times (default 2), at each N of BUNNY_COUNTS
#                             (default "0 5000 10000 20000"; 0 is the empty
#                             frame, also shown in milliseconds), under the
#                             offscreen driver and, where Xvfb is installed,
#                             under an X display of its own. The runner runs
#                             twice: through its application surface, its
#                             default and the main row, then drawing straight
#                             to the window as the peer does
#                             (application_surface_enable(false)). With
#                             BUNNY_BEFORE naming another runner binary (an
#                             older build, say), that one runs through its
#                             surface too, first in each round. The peer
#                             runs only where `love` is installed (apt-get
#                             install love), from BUNNY_PEER (default
#                             ../shared/peers/love-bunnymark beside the tree).
#
# Each run lets BUNNY_WARMUP frames pass (default 60) before it times
# BUNNY_FRAMES (default 600), so start-up is left out. The machine's load is
# printed before and after: figures from a busy machine are only comparable
# within one sitting.
set -eu
cd "$(dirname "$0")/.."
build=${BUNNY_BUILD:-build/bench}
# A tree configured already keeps its own options.
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKK_BUILD_TESTS=OFF -DKK_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target runner make_game_data bench_gfx_draw >/dev/null
work=$(mktemp -d)
xserver=""
cleanup() {
  [ -n "$xserver" ] && kill "$xserver" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work"
warmup=${BUNNY_WARMUP:-60}
frames=${BUNNY_FRAMES:-600}

if [ "${1:-}" != "like" ]; then
  export SDL_VIDEODRIVER=offscreen
  for n in ${BUNNY_COUNTS:-5000 10000}; do
    "$build/tools/make_game_data" --content content --bunnymark "$n" --out "$work/bunnies$n.win"
    for mode in full tiny hidden; do
      line=$(BUNNY_MODE=$mode "$build/src/runner" -game "$work/bunnies$n.win" 2>&1 | grep "^bunnymark:" || true)
      echo "$n sprites, $mode: ${line#bunnymark: }"
    done
  done
  echo "baseline, 10000 quads straight through the GPU layer:"
  "$build/bench/bench_gfx_draw" --benchmark_filter=Baseline 2>/dev/null | grep -i baseline || true
  exit 0
fi

peer=${BUNNY_PEER:-../shared/peers/love-bunnymark}
[ -d "$peer" ] || peer=../../shared/peers/love-bunnymark
havePeer=no
if command -v love >/dev/null 2>&1 && [ -f "$peer/main.lua" ]; then havePeer=yes; fi
[ "$havePeer" = yes ] || echo "no peer here (love not installed or no script at $peer): the runner alone"

# The frame rate of one run, or "-" when it printed none.
# $2 is "on" (the application surface, copied to the window) or "off" (the
# sprites drawn straight to the window, as the peer draws them).
# $3, if given, is the runner binary (default the build's).
runner_fps() {
  BUNNY_SURFACE=$2 BUNNY_WARMUP=$warmup BUNNY_FRAMES=$frames "${3:-$build/src/runner}" -game "$work/like$1.win" 2>&1 |
    sed -n 's/^bunnymark: .* s, \([0-9.]*\) frames per second$/\1/p' | tail -n 1 | grep . || echo -
}
peer_fps() {
  [ "$havePeer" = yes ] || { echo -; return; }
  BUNNIES=$1 WARMUP=$warmup FRAMES=$frames love "$peer" 2>&1 |
    sed -n 's/^bunnies=.* fps=\([0-9.]*\)$/\1/p' | tail -n 1 | grep . || echo -
}
# Runs a command under a driver: "offscreen", or an X display named ":N".
on() {
  (
    driver=$1
    shift
    if [ "$driver" = offscreen ]; then
      export SDL_VIDEODRIVER=offscreen
    else
      unset SDL_VIDEODRIVER WAYLAND_DISPLAY
      export DISPLAY="$driver"
    fi
    "$@"
  )
}
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'
}
ms() {
  awk -v a="$1" 'BEGIN { if (a == "-" || a == 0) print "-"; else printf "%.2f ms", 1000 / a }'
}

counts=${BUNNY_COUNTS:-0 5000 10000 20000}
for n in $counts; do
  "$build/tools/make_game_data" --content content --bunnymark-like "$n" --out "$work/like$n.win"
done

drivers=offscreen
if command -v Xvfb >/dev/null 2>&1; then
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xserver=$!
  read -r number <"$work/display" && drivers="offscreen :$number"
fi

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
before=${BUNNY_BEFORE:-}
# Each figure in milliseconds for the empty frame, else frames per second.
figure() {
  if [ "$1" -eq 0 ]; then ms "$2"; elif [ "$2" = - ]; then echo -; else echo "$2 fps"; fi
}
# "surface": through the application surface, the runner's default;
# "straight": straight to the window, the peer's work; "before": BUNNY_BEFORE
# through its surface. Each row ends with the load when it was taken.
printf '%-10s %7s %5s %12s %12s %12s %12s %8s %8s %8s %s\n' driver sprites round surface straight peer before \
  surf/peer str/peer bef/peer load
for driver in $drivers; do
  for n in $counts; do
    round=1
    while [ "$round" -le "${BUNNY_ROUNDS:-2}" ]; do
      b=-
      [ -n "$before" ] && b=$(on "$driver" runner_fps "$n" on "$before")
      s=$(on "$driver" runner_fps "$n" on)
      r=$(on "$driver" runner_fps "$n" off)
      p=$(on "$driver" peer_fps "$n")
      printf '%-10s %7s %5s %12s %12s %12s %12s %8s %8s %8s %s\n' "$driver" "$n" "$round" "$(figure "$n" "$s")" \
        "$(figure "$n" "$r")" "$(figure "$n" "$p")" "$(figure "$n" "$b")" "$(ratio "$s" "$p")" \
        "$(ratio "$r" "$p")" "$(ratio "$b" "$p")" "$(cut -d' ' -f1 /proc/loadavg)"
      round=$((round + 1))
    done
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
