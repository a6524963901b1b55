#pragma once
// Per-frame scratch memory for short-lived texts and values that argument
// conversion makes on a builtin's behalf: one bump per allocation, one reset
// per frame, and after the first frames no allocation at all.
#include <cstddef>

// size bytes (zero-filled when they come from a new block), valid until the
// next ScratchReset.
void* ScratchAlloc(size_t size);
// Gives everything back; the runner calls it first in every frame.
void ScratchReset();

struct ScratchArenaStats {
  size_t mainSize;
  size_t highWater;
  size_t remaining;
  int overflowBlocks;
};
ScratchArenaStats Scratch_Stats();
