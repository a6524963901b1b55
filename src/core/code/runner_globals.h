#pragma once
// The runner's process-wide objects as they stand when the entry function
// starts. They are built by static construction in a fixed order: the
// standard library's streams first, then the runner's own objects, then the
// compiled game code's string constants and registrations (which run at the
// default priority, after this file's initialiser).
//
// Built here (script runtime core): the variable name tables. Objects whose
// starting state needs no step (the builtin variable table, the global-flag
// table, the code registry, the script table and its caches, the consoles)
// are constant-initialised in their own files. The subsystems above the
// core build their globals of this kind in their own modules with the same
// initialiser priority (200), so that every runner global stands before the
// game code's statics.
#include <cstdint>

// Builds the runner's globals; runs once, before any default-priority static
// initialiser, and again harmlessly when called.
void RunnerGlobals_Construct();
bool RunnerGlobals_Constructed();

// Starting-state rules shared with the owners of the random generator and
// the rollback input layout.
constexpr int kRandomStateWords = 16;
// The generator state for a seed: x starts at the seed; each word in turn
// takes x = ((x * 214013 + 2531011) mod 2^32) >> 16. Before any seeding
// call the generator holds the state of seed 0 (its first word is 38).
// Constant-evaluable, so the generator's starting state is built at compile
// time.
constexpr void RandomState_Fill(uint32_t state[kRandomStateWords], uint32_t seed) {
  uint32_t x = seed;
  for (int i = 0; i < kRandomStateWords; ++i) {
    x = (x * 214013u + 2531011u) >> 16;
    state[i] = x;
  }
}
// The number of significant bits of n (9 for 500, 8 for 250, 14 for 16000).
int32_t BitWidth(uint32_t n);

// Checked mode (on unless the game runs in release mode): the grid
// accessors check their indices and the grid statistics warn about mixed
// values.
bool& Runner_CheckedMode();

// True while the runner's main loop runs; cleared when the window is told to
// quit (and never set where no runner runs, as in tools). While it is false
// no script's dispose method is called: a game that is ending runs no more
// of its code.
bool& Runner_Running();
