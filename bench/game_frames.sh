#!/bin/sh
# The game's frame cost: a recorded route (GAME_ROUTE, default "full") played
# by the release runner on the probe variant of the game, 960 x 720 offscreen
# on Mesa's llvmpipe, unpaced; the probe times each frame on the wall clock
# (the game's own clocks run on the playback clock) and says the mean, the
# 99th percentile and the frames over 1/60 s. Beside it the demo runs as many
# frames unpaced on the same runner (its window is its own 800 x 600), timed
# as a whole. The machine's load is printed before and after: figures from a
# busy machine are only comparable within one sitting.
set -eu
cd "$(dirname "$0")/.."
build=${GAME_BUILD:-build/release-test}
route=${GAME_ROUTE:-full}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKK_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target runner game_content make_game_route >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tests/make_game_route" "$route" "$work/route.rec" >/dev/null
"$build/tests/make_game_route" quit "$work/idle.rec" >/dev/null
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LANG=en_US.UTF-8
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
game=$(cd "$build/game" && XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" KK_PROBE_TIMES=1 \
  ../src/runner -game probe.win -stepplayback "$work/route.rec" 2>&1 | grep "^probe: frames" || true)
echo "game ($route route): ${game#probe: }"
frames=$(echo "$game" | sed -n 's/.*frames \([0-9]*\).*/\1/p')
frames=${frames:-600}
start=$(date +%s%N)
(cd "$build/game" && XDG_DATA_HOME="$work/data" KK_DEMO_STEPS=$frames \
  ../src/runner -game demo.win -stepplayback "$work/idle.rec" >/dev/null 2>&1)
end=$(date +%s%N)
echo "demo: frames $frames mean $(awk "BEGIN { printf \"%.2f\", ($end - $start) / 1000000 / $frames }") ms (start-up included)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
