#!/usr/bin/env bash
# Sets up what is missing, builds everything optimised (-O1) with
# AddressSanitizer and UndefinedBehaviorSanitizer, runs every test with ctest
# in parallel, then runs each fuzz target for a few seconds. The game's whole
# route, the longest single run, plays on a release build beside all that.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# Each phase's end, in seconds since the start: where a slow CI run spent
# its time.
start=$SECONDS
phase() { echo "test.sh: $1 done at $((SECONDS - start)) s"; }
./scripts/setup.sh
phase set-up
# A file out of the repository's format (.clang-format) fails the run
# before anything is built; scripts/format.sh without --check formats it.
./scripts/format.sh --check
phase "the format check"
jobs=$(nproc)
# No display or sound device here; no HID gamepads either (the tests make
# virtual ones): SDL's HID layer leaves thread-local state that the leak
# checker's exit scan trips over.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SDL_JOYSTICK_HIDAPI=0

# What the sanitizers cannot carry runs in a release build: the core's tests
# of the memory manager with its own pools (the sanitizer build hands every
# block to the system allocator) and a block of 4 GiB (too large for their
# shadow), and the game's whole route (too slow there). The runner, the tools
# and the game's content are built there too, as ./run.sh builds them: the
# optimiser warns of more (an uninitialised read shows only there).
# A new compiler warning fails the run (KK_WERROR) in every build.
cmake -S . -B build/release-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DKK_BUILD_TESTS=ON -DKK_WERROR=ON >/dev/null
cmake --build build/release-test -j "$jobs" --target runner game_content test_memory_release test_game_path
build/release-test/tests/test_memory_release --gtest_filter='MemoryManager.*:MemoryPool*'
phase "the release build and its memory tests"
# The game's whole recorded route, played unpaced on the release runner (its
# first rooms at the same time in an X window under Xvfb). It starts here
# and plays beside the sanitizer build, the tests and the fuzzing, which
# fill the processors its frames leave idle. Mesa's rasteriser gets a
# thread per processor, up to eight: more only take turns on the same
# processors. Each run has a session of its own, so that a run stopped early
# ends it and the runners it started.
route_threads=$((jobs < 8 ? jobs : 8))
LP_NUM_THREADS=$route_threads setsid -w build/release-test/tests/test_game_path \
  > build/release-test/game_path.log 2>&1 &
game_path=$!
# The same route with sound switched off ("-noaudio"), beside it: the same
# milestones, saves and screens, and nothing mixed.
KK_ROUTE_NOAUDIO=1 LP_NUM_THREADS=$route_threads setsid -w build/release-test/tests/test_game_path \
  > build/release-test/game_path_noaudio.log 2>&1 &
game_path_noaudio=$!
trap 'kill -- -"$game_path" -"$game_path_noaudio" 2>/dev/null || true' EXIT

# With clang, the one sanitizer build holds the libFuzzer targets too (its
# code instrumented for them), so the engine is compiled twice in all: here
# and in the release build above, which GCC compiles.
fuzz_build=()
if command -v clang++-14 >/dev/null; then
  export CC=clang-14 CXX=clang++-14
  fuzz_build=(-DKK_FUZZ=ON)
fi
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKK_SANITIZE=ON -DKK_WERROR=ON \
  "${fuzz_build[@]}" >/dev/null
unset CC CXX
cmake --build build/test -j "$jobs"
phase "the sanitizer build"
# Mesa's software rasteriser starts a thread per processor; past about a
# dozen, the leak checker's exit scan reads a thread's dynamic TLS range
# wrongly and dies. Eight threads are plenty for the tests' small targets;
# with four or fewer the leak checker's exit scan of some drawing tests
# (the particles', the depth clears') dies every time.
export LP_NUM_THREADS=8
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
./scripts/ctest.sh build/test -j "$jobs" --timeout 600
phase ctest

# Each fuzz target runs briefly under libFuzzer when clang is present, the
# whole pass within about eight seconds of each of this machine's
# processors (ten seconds a target on a large one, one on a small one).
fuzz=0
if [ ${#fuzz_build[@]} -gt 0 ]; then
  KK_FUZZ_DIR=build/test ./scripts/fuzz.sh --budget $((8 * jobs)) || fuzz=$?
else
  ./scripts/fuzz.sh --budget $((8 * jobs)) || fuzz=$?
fi
phase fuzzing
status=0
wait "$game_path" || status=$?
silent=0
wait "$game_path_noaudio" || silent=$?
trap - EXIT
if [ "$status" != 0 ]; then
  cat build/release-test/game_path.log
  exit 1
fi
if [ "$silent" != 0 ]; then
  cat build/release-test/game_path_noaudio.log
  exit 1
fi
grep -v '^probe: ' build/release-test/game_path.log | tail -n 4
grep -v '^probe: ' build/release-test/game_path_noaudio.log | tail -n 4
phase "the game's route, with sound and without"
exit "$fuzz"
