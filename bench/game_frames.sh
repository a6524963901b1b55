#!/bin/sh
# The game's frame cost: a recorded route (GAME_ROUTE, default "full") played
# by the release runner on the probe variant of the game, 960 x 720 offscreen
# on Mesa's llvmpipe, unpaced; the probe times each frame on the wall clock
# (the game's own clocks run on the playback clock) and says the mean, the
# 99th percentile and the frames over 1/60 s. Beside it the demo runs as many
# frames unpaced on the same runner (its window is its own 800 x 600), timed
# as a whole. The route runs under each driver of GAME_DRIVERS (default
# "offscreen x": x is an X window on an Xvfb display of its own, where Xvfb is
# installed): the presented frame, the filter's pass included. With
# GAME_BEFORE naming another runner binary (an older build, say), that one
# plays the route first under each driver, so the two alternate in one
# sitting; GAME_BEFORE_GAME names that runner's game folder, where the game's
# content changed as well. The machine's load is printed beside each figure: figures from a
# busy machine are only comparable within one sitting.
set -eu
cd "$(dirname "$0")/.."
build=${GAME_BUILD:-build/release-test}
route=${GAME_ROUTE:-full}
# A tree configured already keeps its own options.
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKK_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target runner game_content make_game_route >/dev/null
work=$(mktemp -d)
xserver=""
cleanup() {
  [ -n "$xserver" ] && kill "$xserver" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
"$build/tests/make_game_route" "$route" "$work/route.rec" >/dev/null
"$build/tests/make_game_route" quit "$work/idle.rec" >/dev/null
export SDL_AUDIODRIVER=dummy LANG=en_US.UTF-8
runner=$(cd "$build/src" && pwd)/runner
drivers=${GAME_DRIVERS:-offscreen x}
display=""
case " $drivers " in
  *" x "*)
    if command -v Xvfb >/dev/null 2>&1; then
      mkfifo "$work/display"
      Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
      xserver=$!
      read -r number <"$work/display" && display=":$number"
    else
      echo "no Xvfb here: offscreen only"
      drivers=offscreen
    fi
    ;;
esac
# Plays the route with runner $2 under driver $1, in game folder $3 (the
# build's by default), and prints the probe's line.
route_line() {
  (
    if [ "$1" = x ]; then
      unset SDL_VIDEODRIVER WAYLAND_DISPLAY
      export DISPLAY="$display"
    else
      export SDL_VIDEODRIVER=offscreen
    fi
    rm -rf "$work/data" "$work/config"
    cd "${3:-$build/game}" && XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" KK_PROBE_TIMES=1 \
      $timer "$2" -game probe.win -stepplayback "$work/route.rec" 2>&1 | grep "^probe: frames\|^processor" | tr '\n_' '  ' || true
  )
}
# The processor time of each run (user and system, every thread), where GNU
# time is installed.
timer=""
[ -x /usr/bin/time ] && timer="/usr/bin/time -f processor_%U_s_user_%S_s_system"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
game=""
for driver in $drivers; do
  if [ -n "${GAME_BEFORE:-}" ]; then
    line=$(route_line "$driver" "$GAME_BEFORE" "${GAME_BEFORE_GAME:-}")
    echo "before, $driver ($route route): ${line#probe: } (load $(cut -d' ' -f1 /proc/loadavg))"
  fi
  line=$(route_line "$driver" "$runner")
  echo "game, $driver ($route route): ${line#probe: } (load $(cut -d' ' -f1 /proc/loadavg))"
  [ -n "$game" ] || game=$line
done
frames=$(echo "$game" | sed -n 's/.*frames \([0-9]*\).*/\1/p')
frames=${frames:-600}
start=$(date +%s%N)
(cd "$build/game" && SDL_VIDEODRIVER=offscreen XDG_DATA_HOME="$work/data" KK_DEMO_STEPS=$frames \
  "$runner" -game demo.win -stepplayback "$work/idle.rec" >/dev/null 2>&1)
end=$(date +%s%N)
echo "demo: frames $frames mean $(awk "BEGIN { printf \"%.2f\", ($end - $start) / 1000000 / $frames }") ms (start-up included)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
