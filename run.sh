#!/usr/bin/env bash
# Sets up what is missing, builds the runner and the game's content in
# release mode, and starts the game (with --demo first: the demo). Other
# arguments go to the runner.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKK_BUILD_TESTS=OFF >/dev/null
cmake --build build/release
game=data.win
if [[ "${1:-}" == "--demo" ]]; then
  game=demo.win
  shift
fi
exec ./build/release/src/runner -game "build/release/game/$game" "$@"
