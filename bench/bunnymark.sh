#!/bin/sh
# The bunnymark: N bouncing 32 x 32 sprites in an 800 x 600 room, run by the
# release runner offscreen and unpaced. For each N (BUNNY_COUNTS, default
# "5000 10000") it prints the frame rate of three runs that split the frame
# time: "full" (step and draw), "tiny" (sprites drawn a texel wide: step and
# batch building, almost no fill) and "hidden" (step only). Each run lets
# BUNNY_WARMUP frames pass before it times BUNNY_FRAMES, so start-up is left
# out. The plain baseline that follows draws 10,000 such quads a frame
# straight through the GPU layer (bench_gfx_draw).
set -eu
cd "$(dirname "$0")/.."
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKK_BUILD_TESTS=OFF -DKK_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target runner make_game_data bench_gfx_draw >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work"
for n in ${BUNNY_COUNTS:-5000 10000}; do
  "$build/tools/make_game_data" --content content --bunnymark "$n" --out "$work/bunnies$n.win"
  for mode in full tiny hidden; do
    line=$(BUNNY_MODE=$mode "$build/src/runner" -game "$work/bunnies$n.win" 2>&1 | grep "^bunnymark:" || true)
    echo "$n sprites, $mode: ${line#bunnymark: }"
  done
done
echo "baseline, 10000 quads straight through the GPU layer:"
"$build/bench/bench_gfx_draw" --benchmark_filter=Baseline 2>/dev/null | grep -i baseline || true
